/*
 * Writes a constructed engine to a stream as labelled plain text, one section after another, from
 * board identity down to the system report. It reads through a const reference and keeps no state
 * of its own. Text goes out as it is produced, so an exception from the engine leaves the sections
 * before it already printed. Only the memory timings have their failure turned into a line of the
 * report; other exceptions reach the caller.
 */
#include "engine/engine_report.h"

#include "engine/qmon_engine.h"

#include <ostream>

namespace qmon::engine {
namespace {

void PrintQuestion(const CMOSQuestion& q, Uqi uqi, std::ostream& out) {
    out << "  " << uqi << " \"" << q.QuestionText() << "\": stored " << q.QuestionCMOSValue;
    // A question without text for its stored value prints the bare number, without empty
    // parentheses.
    if (const std::string text = q.GetCMOSOptionString(); !text.empty()) {
        out << " (" << text << ")";
    }
    out << ", chosen " << q.QuestionGUIValue.load() << ", default " << q.QuestionDefaultValue
        << (q.IsDirty() ? ", changed" : "") << "\n    choices:";
    for (const Choice& choice : q.ChoiceList) {
        out << " [" << choice.value << "] " << choice.text << ";";
    }
    out << "\n";
}

} // namespace

void PrintEngineReport(const QMONEngine& e, std::ostream& out) {
    // Only form factor 1 reads as BTX. Every other value, 0 included, reads as ATX, so the raw
    // number follows in parentheses: 2 prints "ATX (2)".
    out << "Board\n"
        << "  firmware version: " << e.identity().BIOSID << "\n"
        << "  product name: " << e.identity().ProductName << "\n"
        << "  chipset number: " << e.identity().ChipsetNumber << "\n"
        << "  OEM id: " << e.identity().OEMID << "\n"
        << "  form factor: " << (e.platform().BoardFormFactor == 1 ? "BTX" : "ATX") << " ("
        << e.platform().BoardFormFactor << ")\n"
        << "  installed memory: " << e.TotalPhys() << " MB\n";

    out << "Platform data\n"
        << "  memory frequency: " << e.platform().CurrentMemoryFrequency << "\n"
        << "  tControl: " << e.platform().tControl << "\n"
        << "  processor multiplier: " << e.platform().CPU_Multiplier << "\n"
        << "  processor information: " << e.platform().ProcessorInfo << " (unconstrained "
        << e.platform().ProcessorInfoUnconstrained << ", unlocked "
        << e.platform().ProcessorInfoUnlocked << ", Ardane " << e.platform().ProcessorInfoArdane
        << ", Bressel " << e.platform().ProcessorInfoBressel << ")\n"
        << "  FSB steps (" << (e.platform().FsbUsesPercentage ? "percent" : "MHz") << "):";
    // Labels come from the record parser: a percentage step of direction 1 and percent 5 is
    // "-5.0%", while a range from 200 to 203 lists 200, 201 and 202.
    for (const FsbStep& step : e.platform().fsbFrequencySSDList) {
        out << " " << step.label << "=" << step.frequency;
    }
    out << "\n  PCI Express steps:";
    for (const BusStep& step : e.platform().pcieFrequencySSDList) {
        // The option value is an 8-bit integer, which a stream would print as a character; without
        // the cast, 65 would appear as "A".
        out << " [" << int(step.option_value) << "] " << step.frequency;
    }
    out << "\n  PCI steps:";
    for (const BusStep& step : e.platform().pciFrequencySSDList) {
        out << " [" << int(step.option_value) << "] " << step.frequency;
    }
    out << "\n  setup value block: " << e.QuestionValueSize() << " bytes\n";

    out << "Setup questions (language " << e.CMOS().language << ", DBCS " << e.CMOS().DBCSFlag
        << ")\n";
    for (const Uqi uqi : QMON_UQIList) {
        PrintQuestion(e.CMOS().Question(uqi), uqi, out);
    }
    out << "Setup pages\n";
    // Page numbers are positions in the list, counted from 0.
    int number = 0;
    for (const CMOSPage& page : e.CMOS().GetCMOSPages()) {
        out << "  page " << number++ << ":";
        for (const CMOSQuestion* q : page.GetCMOSQuestionObjectList()) {
            out << " \"" << q->QuestionText() << "\" = " << q->GetCurrentOptionString();
        }
        out << "\n";
    }
    // Timings that cannot be read must not cost the reader the system report below. All four are
    // fetched before anything is printed, so a failure leaves no half-written line.
    try {
        const auto [tras, cas, trcd, trp] = e.CMOS().GetMemoryTimings();
        out << "Memory timings: tRAS " << tras << ", CAS " << cas << ", tRCD " << trcd << ", tRP "
            << trp << "\n";
    } catch (const std::exception& error) {
        out << "Memory timings: unavailable (" << error.what() << ")\n";
    }

    out << "System report\n";
    // A category can hold several instances, told apart by their index from 0; one with no
    // instances prints nothing.
    for (const auto& [category, instances] : e.SysInfo().GetSysInfo()) {
        for (std::size_t i = 0; i < instances.size(); ++i) {
            out << "  " << category << " #" << i << "\n";
            for (const auto& [key, value] : instances[i]) {
                // The reported value of "System Memory" is replaced by the engine's own figure, so
                // it agrees with the installed memory in the board section.
                out << "    " << key << ": "
                    << (key == "System Memory" ? std::to_string(e.TotalPhys()) + " MB" : value)
                    << "\n";
            }
        }
    }
    out << "  processor: " << e.SysInfo().GetProcIdentifierStr() << "\n"
        << "  board assembly: " << e.SysInfo().GetBoardAAStr() << "\n";
}

} // namespace qmon::engine
