/*
 * Builds the catalogue of setup questions for one board and moves their values in and out of the
 * setup block. BuildQuestionCatalogue first derives the profile-dependent option lists and ranges,
 * then four Add functions append QuestionDef entries that carry texts, default, offset and length.
 * DefaultSetupBlock, ReadQuestionValue and WriteQuestionValue use that offset and length to place
 * a value in the block, while EncodeQuestionRecord turns one entry into a fixed-layout binary
 * record in a chosen language. No state is kept between calls: the caller holds the catalogue and
 * the block, and both must follow from the same profile for offsets, defaults and ranges to agree.
 */
#include "board/core/questions.h"

#include "board/core/firmware_ids.h"
#include "board/core/utf16.h"
#include "platform/error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace qmon::board {
namespace {

std::string Mhz(double f) {
    char buffer[32];
    // The tolerance matches the two-decimal output: a value closer than 0.005 to a whole number
    // would otherwise show pointless zeros such as "100.00 MHz".
    if (std::fabs(f - std::round(f)) < 0.005) {
        std::snprintf(buffer, sizeof buffer, "%d MHz", static_cast<int>(std::lround(f)));
    } else {
        std::snprintf(buffer, sizeof buffer, "%.2f MHz", f);
    }
    return buffer;
}

// The caller sets the precision, so all entries of one list have equal width: 1.85 with three
// decimals gives "1.850V". The unit follows without a space, unlike in Mhz.
std::string Volts(double v, int decimals) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*fV", decimals, v);
    return buffer;
}

// Options whose text is the same in both languages.
std::vector<OptionDef> Same(std::initializer_list<std::pair<std::uint16_t, const char*>> list) {
    // Values are kept as given and need not be positions: the PCI latency list passes 32, 64 and
    // so on.
    std::vector<OptionDef> out;
    for (const auto& [value, text] : list) {
        out.push_back({value, text, text});
    }
    return out;
}

// In this and the next three helpers value 0 is the passive answer and 1 the active one, so a
// default of 0 leaves the setting off, automatic or at its standard.
std::vector<OptionDef> DisabledEnabled() {
    return {{0, "Disabled", "Deaktiviert"}, {1, "Enabled", "Aktiviert"}};
}
std::vector<OptionDef> AutoManual() {
    return {{0, "Automatic", "Automatisch"}, {1, "Manual", "Manuell"}};
}
std::vector<OptionDef> NoYes() {
    return {{0, "No", "Nein"}, {1, "Yes", "Ja"}};
}
std::vector<OptionDef> DefaultManual() {
    return {{0, "Default", "Standard"}, {1, "Manual", "Manuell"}};
}

// "Default" followed by voltages from `first` in steps of `step`.
std::vector<OptionDef> VoltageOptions(const char* first_en, const char* first_de, double first,
                                      double step, int count, int decimals) {
    // Value 0 is reserved for the non-voltage choice, so the list has count + 1 entries and the
    // voltages start at value 1.
    std::vector<OptionDef> out{{0, first_en, first_de}};
    for (int i = 0; i < count; ++i) {
        // Each voltage is computed from the start instead of by repeated addition, so rounding
        // errors do not build up. With first 1.8, step 0.05 and count 9, value 1 is "1.800V" and
        // value 9 is 1.8 + 0.05 * 8, "2.200V".
        const std::string text = Volts(first + step * i, decimals);
        out.push_back({static_cast<std::uint16_t>(i + 1), text, text});
    }
    return out;
}

// Makes a question answered by picking one option. The default is an option value, not a position
// in the list, and has to equal the value of one option for EncodeQuestionRecord to mark a
// default.
QuestionDef OneOf(std::uint16_t id, const char* name, std::uint16_t offset, const char* en,
                  const char* de, const char* help_en, const char* help_de,
                  std::vector<OptionDef> options, std::uint16_t default_value) {
    QuestionDef q;
    q.uqi = id;
    q.uqiText = name;
    q.kind = kOneOfKind;
    q.offset = offset;
    // One-of answers take a single byte in the setup block, so option values must stay at or below
    // 255 although OptionDef values are written to records as 16 bits.
    q.length = 1;
    q.defaultValue = default_value;
    q.englishText = en;
    q.germanText = de;
    q.englishHelp = help_en;
    q.germanHelp = help_de;
    // The parameter is already the function's own copy, so moving it leaves lists such as
    // ProfileChoices::timing intact for the next question that uses them.
    q.options = std::move(options);
    return q;
}

// Makes a question answered by a number. Length is 1 or 2 bytes and must be 2 as soon as the
// maximum exceeds 255. The range and step are only recorded for the encoded record;
// WriteQuestionValue does not compare a value with them.
QuestionDef Numeric(std::uint16_t id, const char* name, std::uint16_t offset, std::uint8_t length,
                    const char* en, const char* de, const char* help_en, const char* help_de,
                    std::uint16_t min, std::uint16_t max, std::uint16_t step,
                    std::uint16_t default_value) {
    QuestionDef q;
    q.uqi = id;
    q.uqiText = name;
    q.kind = kNumericKind;
    q.offset = offset;
    q.length = length;
    q.defaultValue = default_value;
    q.englishText = en;
    q.germanText = de;
    q.englishHelp = help_en;
    q.germanHelp = help_de;
    q.minimum = min;
    q.maximum = max;
    q.step = step;
    return q;
}

// Turns a frequency into its option value, which is its position: 667 in {533, 667, 800} gives 1.
// The first match wins when a value is listed twice.
std::uint16_t IndexOf(const std::vector<std::uint32_t>& list, std::uint32_t value) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == value) {
            return static_cast<std::uint16_t>(i);
        }
    }
    // A value that is not listed selects the first option. The result is also 0 for an empty list,
    // where no option exists to carry that value.
    return 0;
}

// Stores the low 16 bits with the low byte first, whatever the host's byte order: 0x1234 becomes
// 34 12. There is no bounds check, so at + 1 must lie inside the vector.
void PutU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// Same byte order as PutU16, over four bytes; at + 3 must lie inside the vector.
void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
    }
}

// Writes UTF-16LE text into a fixed field, always leaving room for the terminating zero.
void PutText(std::vector<std::uint8_t>& out, std::size_t at, std::size_t field_bytes,
             const std::string& utf8) {
    // The length is checked after conversion because the field counts UTF-16 units: an umlaut is
    // two bytes in UTF-8 but one unit here.
    const std::u16string units = Utf8ToUtf16(utf8);
    // One unit is held back for the terminator, so a 256-byte field takes 127 units and a
    // 1024-byte field 511. The field must be at least two bytes, or the unsigned subtraction wraps
    // around.
    const std::size_t max_units = field_bytes / 2 - 1;
    // Overlong text is an error rather than being cut, which also keeps it from running into the
    // next field of the record.
    if (units.size() > max_units) {
        throw Error(error_kind::kInternal, "setup text too long for its field: " + utf8);
    }
    // The terminating zero is not written here: it comes from the buffer, which the callers create
    // filled with zeros.
    for (std::size_t i = 0; i < units.size(); ++i) {
        PutU16(out, at + 2 * i, units[i]);
    }
}

// The options that follow the board's profile: memory frequencies, bus steps, timings, the
// burn-in percentage range and the host clock's range.
struct ProfileChoices {
    // In the memory, pcie and pci lists the option value is the position in the profile's list, so
    // the setup block holds an index and not a frequency.
    std::vector<OptionDef> memory;
    std::vector<OptionDef> pcie;
    std::vector<OptionDef> pci;
    // In both timing lists the option value is the number of clocks itself.
    std::vector<OptionDef> timing_cl;
    std::vector<OptionDef> timing;
    // One upper bound serves the normal and the extended percentage question, in both directions.
    int percent_max = 0;
    // Both host clock bounds are whole MHz and inclusive.
    std::uint16_t fsb_min = 0;
    std::uint16_t fsb_max = 0;
};

// Derives once what several Add functions need. An empty list in the profile gives a question
// without options.
ProfileChoices MakeProfileChoices(const Profile& p) {
    ProfileChoices o;
    // The position becomes the option value, which is what IndexOf relies on when it picks the
    // default memory frequency.
    for (std::size_t i = 0; i < p.memoryFrequencies.size(); ++i) {
        const std::string text = std::to_string(p.memoryFrequencies[i]) + " MHz";
        o.memory.push_back({static_cast<std::uint16_t>(i), text, text});
    }
    for (std::size_t i = 0; i < p.pcieSteps.size(); ++i) {
        o.pcie.push_back({static_cast<std::uint16_t>(i), Mhz(p.pcieSteps[i]), Mhz(p.pcieSteps[i])});
    }
    for (std::size_t i = 0; i < p.pciSteps.size(); ++i) {
        o.pci.push_back({static_cast<std::uint16_t>(i), Mhz(p.pciSteps[i]), Mhz(p.pciSteps[i])});
    }
    // CAS latency starts at 3 clocks, the other timings at 2. A profile timing outside its list
    // matches no option, so the encoded record would have no entry flagged as default.
    for (std::uint16_t v = 3; v <= 6; ++v) {
        o.timing_cl.push_back({v, std::to_string(v), std::to_string(v)});
    }
    for (std::uint16_t v = 2; v <= 6; ++v) {
        o.timing.push_back({v, std::to_string(v), std::to_string(v)});
    }
    // The direction is a separate question, so the range has to reach the larger of the two
    // limits: 10 up and 5 down give 10. Boards with whole-MHz steps get a fixed 10.
    o.percent_max = p.fsbPercent ? std::max(p.fsbUpSteps, p.fsbDownSteps) : 10;
    const double base_fsb = p.baseFreq[0];
    // Percentage boards get a window around the base clock, rounded outwards: for 266.67 MHz,
    // 213.336 becomes 213 and 346.671 becomes 347. Whole-MHz boards take the profile's minimum
    // unchanged.
    o.fsb_min = p.fsbPercent ? static_cast<std::uint16_t>(std::floor(base_fsb * 0.8))
                             : static_cast<std::uint16_t>(p.fsbMinMHz);
    // The upper end is capped at 500 MHz, so a 400 MHz base gives 500 and not 520. The profile's
    // fsbMaxMHz is exclusive, hence the minus one: 400 gives a highest value of 399.
    o.fsb_max = p.fsbPercent
                    ? static_cast<std::uint16_t>(std::min(500.0, std::ceil(base_fsb * 1.3)))
                    : static_cast<std::uint16_t>(p.fsbMaxMHz - 1);

    return o;
}

// The bus latency, the processor's power saving and the memory questions.
void AddMemoryQuestions(std::vector<QuestionDef>& c, const Profile& p, const ProfileChoices& o) {
    // Catalogue offsets start at 0x20, above the bytes DefaultSetupBlock fills by itself. A new
    // question needs bytes that no other question uses, since all answers share one block. The
    // values here are the clock counts themselves, and the largest, 248, still fits the single
    // byte.
    c.push_back(OneOf(uqi::PCI_Latency_Timer, "PCI_Latency_Timer", 0x20, "PCI Latency Timer",
                      "PCI-Latenz-Timer", "Sets how many PCI bus clocks a device may keep the bus.",
                      "Legt fest, wie viele PCI-Bustakte ein Gerät den Bus belegen darf.",
                      Same({{32, "32"},
                            {64, "64"},
                            {96, "96"},
                            {128, "128"},
                            {160, "160"},
                            {192, "192"},
                            {224, "224"},
                            {248, "248"}}),
                      32));
    c.push_back(OneOf(uqi::KLOV, "KLOV", 0x21, "Enhanced Orvane Pacewell Technology",
                      "Erweiterte Orvane-Pacewell-Technologie",
                      "Lets the processor lower its clock and voltage when it is idle.",
                      "Lässt den Prozessor im Leerlauf Takt und Spannung senken.",
                      DisabledEnabled(), 1));
    // The default is looked up as a position because the options carry positions. A default
    // frequency missing from the profile's list falls back to the first one.
    c.push_back(OneOf(uqi::Memory_Frequency, "Memory_Frequency", 0x22, "Memory Frequency",
                      "Speicherfrequenz", "Selects the frequency of the system memory.",
                      "Wählt die Frequenz des Arbeitsspeichers.", o.memory,
                      IndexOf(p.memoryFrequencies, p.memoryDefaultFrequency)));
    c.push_back(OneOf(uqi::SDRAM_Control, "SDRAM_Control", 0x23, "Memory Configuration",
                      "Speicherkonfiguration",
                      "Automatic uses the timings stored on the memory modules.",
                      "Automatisch verwendet die auf den Modulen gespeicherten Zeiten.",
                      {{0, "Automatic", "Automatisch"},
                       {1, "Manual - Aggressive", "Manuell - Aggressiv"},
                       {2, "Manual - User Defined", "Manuell - Benutzerdefiniert"}},
                      0));
    c.push_back(OneOf(uqi::Perf_Memory_Profile, "Perf_Memory_Profile", 0x24,
                      "Performance Memory Profiles", "Leistungs-Speicherprofile",
                      "Selects a memory profile or the values set by hand.",
                      "Wählt ein Speicherprofil oder die von Hand gesetzten Werte.",
                      {{0, "Automatic", "Automatisch"},
                       {1, "Performance", "Leistung"},
                       {2, "Manual - User Defined", "Manuell - Benutzerdefiniert"}},
                      0));
    // Here the default is passed as the clock count, without a lookup: a timing of 5 selects the
    // option whose value is 5.
    c.push_back(OneOf(uqi::SDRAM_tCL, "SDRAM_tCL", 0x25, "SDRAM CAS# Latency (tCL)",
                      "SDRAM CAS#-Latenz (tCL)", "Clocks from a read command to the first data.",
                      "Takte vom Lesebefehl bis zu den ersten Daten.", o.timing_cl,
                      static_cast<std::uint16_t>(p.timings[0])));
    c.push_back(OneOf(uqi::SDRAM_tRCD, "SDRAM_tRCD", 0x26, "SDRAM RAS# to CAS# Delay (tRCD)",
                      "SDRAM RAS#-zu-CAS#-Verzögerung (tRCD)",
                      "Clocks from row activation to a column command.",
                      "Takte von der Zeilenaktivierung bis zum Spaltenbefehl.", o.timing,
                      static_cast<std::uint16_t>(p.timings[1])));
    c.push_back(OneOf(uqi::SDRAM_tRP, "SDRAM_tRP", 0x27, "SDRAM RAS# Precharge (tRP)",
                      "SDRAM RAS#-Vorladezeit (tRP)", "Clocks needed to close a row.",
                      "Takte, die das Schließen einer Zeile braucht.", o.timing,
                      static_cast<std::uint16_t>(p.timings[2])));
    // Value 0 is "Auto"; values 1 to 9 stand for 1.800V to 2.200V.
    c.push_back(OneOf(uqi::DDR2_Voltage, "DDR2_Voltage", 0x28, "Memory Voltage", "Speicherspannung",
                      "Supply voltage of the memory modules.",
                      "Versorgungsspannung der Speichermodule.",
                      VoltageOptions("Auto", "Auto", 1.8, 0.05, 9, 3), 0));
}

// The fan modes, the burn-in consent questions and the bus clocks.
void AddFanAndBurnInQuestions(std::vector<QuestionDef>& c, const ProfileChoices& o) {
    c.push_back(OneOf(uqi::CPU_Fan_Control, "CPU_Fan_Control", 0x29, "Processor Fan Control",
                      "Prozessorlüftersteuerung",
                      "Automatic lets the board drive the processor fan from its temperature.",
                      "Automatisch lässt die Platine den Prozessorlüfter nach der Temperatur "
                      "regeln.",
                      AutoManual(), 0));
    c.push_back(OneOf(uqi::System_Fan_Control, "System_Fan_Control", 0x2A, "System Fan Control",
                      "Systemlüftersteuerung",
                      "Automatic lets the board drive the system fans from the zone "
                      "temperatures.",
                      "Automatisch lässt die Platine die Systemlüfter nach den "
                      "Zonentemperaturen regeln.",
                      AutoManual(), 0));
    c.push_back(OneOf(uqi::Lowest_Fan_Speed, "Lowest_Fan_Speed", 0x2B, "Lowest System Fan Speed",
                      "Niedrigste Systemlüfterdrehzahl",
                      "What the system fans do below the low temperature limit.",
                      "Verhalten der Systemlüfter unterhalb der unteren Temperaturgrenze.",
                      {{0, "Slow", "Langsam"}, {1, "Off", "Aus"}}, 0));
    // Both consent questions start at No. The answer is only stored: WriteQuestionValue accepts
    // burn-in values whatever it is, so code that applies the settings has to consult it.
    c.push_back(OneOf(uqi::Do_you_wish_to_continue_BurnIn, "Do_you_wish_to_continue_BurnIn", 0x2C,
                      "Clock burn-in may damage the system. Do you wish to continue?",
                      "Der Takt-Burn-in kann das System beschädigen. Möchten Sie fortfahren?",
                      "Yes enables the host, PCI Express and PCI burn-in settings.",
                      "Ja aktiviert die Burn-in-Einstellungen für Host, PCI Express und PCI.",
                      NoYes(), 0));
    c.push_back(OneOf(uqi::Do_you_wish_to_continue_CPU_BurnIn, "Do_you_wish_to_continue_CPU_BurnIn",
                      0x2D, "Processor burn-in may damage the system. Do you wish to continue?",
                      "Der Prozessor-Burn-in kann das System beschädigen. Möchten Sie "
                      "fortfahren?",
                      "Yes enables the processor multiplier and voltage settings.",
                      "Ja aktiviert die Einstellungen für Multiplikator und Spannung.", NoYes(),
                      0));
    // The sign has its own question because the percentages are unsigned numbers counted from 0.
    c.push_back(OneOf(uqi::Host_Burn_in_Mode_Type, "Host_Burn_in_Mode_Type", 0x2E,
                      "Host Burn-in Mode Type", "Host-Burn-in-Modus",
                      "Raises or lowers the host clock by the burn-in percentage.",
                      "Erhöht oder senkt den Host-Takt um den Burn-in-Prozentsatz.",
                      {{0, "Positive", "Positiv"}, {1, "Negative", "Negativ"}}, 0));
    c.push_back(OneOf(uqi::Extended_Burn_in_Mode, "Extended_Burn_in_Mode", 0x2F,
                      "Extended Burn-in Mode", "Erweiterter Burn-in-Modus",
                      "Takes the host clock percentage from the extended setting.",
                      "Nimmt den Prozentsatz des Host-Takts aus der erweiterten Einstellung.",
                      DisabledEnabled(), 0));
    // The default is the first entry of the profile's list, so the order of pciSteps decides the
    // standard clock. The same holds for pcieSteps in the next question.
    c.push_back(OneOf(uqi::PCI_Burn_in_Mode, "PCI_Burn_in_Mode", 0x30, "PCI Burn-in Mode",
                      "PCI-Burn-in-Modus", "Selects the PCI bus clock.",
                      "Wählt den Takt des PCI-Busses.", o.pci, 0));
    c.push_back(OneOf(uqi::PCI_Express_Burn_in_Mode, "PCI_Express_Burn_in_Mode", 0x31,
                      "PCI Express Burn-in Mode", "PCI-Express-Burn-in-Modus",
                      "Selects the PCI Express clock.", "Wählt den Takt von PCI Express.", o.pcie,
                      0));
}

// The processor and chipset overrides.
void AddOverrideQuestions(std::vector<QuestionDef>& c) {
    // Mode and voltage are separate bytes, so switching back to Default does not erase the voltage
    // that was chosen.
    c.push_back(OneOf(
        uqi::VID_Override_Mode, "VID_Override_Mode", 0x32, "Processor Voltage Override",
        "Prozessorspannung überschreiben", "Manual applies the processor voltage chosen below.",
        "Manuell verwendet die unten gewählte Prozessorspannung.", DefaultManual(), 0));
    // Seventeen steps of 0.025 run from value 1, "1.2000V", to value 17, "1.6000V"; value 5 is
    // "1.3000V".
    c.push_back(OneOf(uqi::CPU_VID_Value, "CPU_VID_Value", 0x33, "Processor Voltage",
                      "Prozessorspannung", "Core voltage of the processor.",
                      "Kernspannung des Prozessors.",
                      VoltageOptions("Default", "Standard", 1.2, 0.025, 17, 4), 0));
    c.push_back(OneOf(
        uqi::CPU_Power, "CPU_Power", 0x34, "Processor Power Limit",
        "Leistungsgrenze des Prozessors", "How much power the processor may draw under load.",
        "Wie viel Leistung der Prozessor unter Last aufnehmen darf.",
        {{0, "Default", "Standard"}, {1, "Increased", "Erhöht"}, {2, "Maximum", "Maximal"}}, 0));
    // This function takes no profile, so the plain and the KR2 variants are in the catalogue for
    // every board. Each has its own offset, so setting one does not disturb the other.
    c.push_back(OneOf(uqi::FSB_Frequency_Override, "FSB_Frequency_Override", 0x35,
                      "Host Clock Frequency Override", "Host-Taktfrequenz überschreiben",
                      "Selects the front-side bus speed.",
                      "Wählt die Geschwindigkeit des Frontside-Busses.",
                      Same({{0, "Auto"}, {1, "533 MHz"}, {2, "800 MHz"}, {3, "1066 MHz"}}), 0));
    // The override's first option is the marker "Default" in every language: the firmware
    // and its tools compare that text, and the other options start with their MHz value.
    c.push_back(OneOf(uqi::FSB_Frequency_Override_KR2, "FSB_Frequency_Override_KR2", 0x36,
                      "Front Side Bus Frequency", "Frontside-Bus-Frequenz",
                      "Overrides the base front-side bus clock.",
                      "Überschreibt den Grundtakt des Frontside-Busses.",
                      Same({{0, "Default"}, {1, "200 MHz"}, {2, "266 MHz"}, {3, "333 MHz"}}), 0));
    // Values 1 to 5 mean 1.300V to 1.500V. The KR2 variant below starts at 1.250V and has seven
    // steps, so a stored value cannot be carried over: value 3 is 1.400V here but 1.350V there.
    c.push_back(OneOf(uqi::MCH_Voltage_Override, "MCH_Voltage_Override", 0x37,
                      "Memory Controller Voltage", "Speichercontroller-Spannung",
                      "Core voltage of the memory controller hub.",
                      "Kernspannung des Speichercontrollers.",
                      VoltageOptions("Default", "Standard", 1.3, 0.05, 5, 3), 0));
    c.push_back(OneOf(uqi::MCH_Voltage_Override_KR2, "MCH_Voltage_Override_KR2", 0x38,
                      "MCH Voltage Override", "MCH-Spannung überschreiben",
                      "Core voltage of the memory controller hub.",
                      "Kernspannung des Speichercontrollers.",
                      VoltageOptions("Default", "Standard", 1.25, 0.05, 7, 3), 0));
    // The two termination voltage questions differ in the same way: this one runs from 1.200V in
    // five steps, the KR2 one from 1.150V in six, and both end at 1.400V.
    c.push_back(OneOf(uqi::FSB_Voltage_Override, "FSB_Voltage_Override", 0x39,
                      "FSB Termination Voltage", "FSB-Abschlussspannung",
                      "Termination voltage of the front-side bus.",
                      "Abschlussspannung des Frontside-Busses.",
                      VoltageOptions("Default", "Standard", 1.2, 0.05, 5, 3), 0));
    c.push_back(OneOf(uqi::FSB_Voltage_Override_KR2, "FSB_Voltage_Override_KR2", 0x3A,
                      "FSB Voltage Override", "FSB-Spannung überschreiben",
                      "Termination voltage of the front-side bus.",
                      "Abschlussspannung des Frontside-Busses.",
                      VoltageOptions("Default", "Standard", 1.15, 0.05, 6, 3), 0));
    // Works together with the FSB_Frequency_MHz question, which holds the clock itself.
    c.push_back(OneOf(uqi::FSB_Frequency_Override_Auto_Manual, "FSB_Frequency_Override_Auto_Manual",
                      0x3B, "Host Clock Override Mode", "Modus der Host-Takt-Überschreibung",
                      "Manual applies the host clock frequency in MHz.",
                      "Manuell verwendet die Host-Taktfrequenz in MHz.", AutoManual(), 0));
    // Works together with Set_Processor_Multiplier, which holds the ratio itself.
    c.push_back(OneOf(uqi::Processor_Ratio_Multiplier, "Processor_Ratio_Multiplier", 0x3C,
                      "Processor Ratio Override", "Prozessormultiplikator überschreiben",
                      "Manual applies the processor multiplier chosen below.",
                      "Manuell verwendet den unten gewählten Multiplikator.", DefaultManual(), 0));
}

// The numeric questions: burn-in percentages, tRAS, the multiplier and the host clock.
void AddNumericQuestions(std::vector<QuestionDef>& c, const Profile& p, const ProfileChoices& o) {
    // A percentage of 0 is both the minimum and the default, so the host clock starts unchanged
    // whichever direction is set.
    c.push_back(Numeric(uqi::Host_Burn_in_Mode_Percentage, "Host_Burn_in_Mode_Percentage", 0x3D, 1,
                        "Host Burn-in Percentage", "Host-Burn-in-Prozentsatz",
                        "Percentage by which the host clock is changed.",
                        "Prozentsatz, um den der Host-Takt geändert wird.", 0,
                        static_cast<std::uint16_t>(o.percent_max), 1, 0));
    c.push_back(Numeric(uqi::Host_Extended_Burn_in_Mode_Percentage,
                        "Host_Extended_Burn_in_Mode_Percentage", 0x3E, 1,
                        "Extended Burn-in Percentage", "Erweiterter Burn-in-Prozentsatz",
                        "Percentage by which the host clock is changed in extended mode.",
                        "Prozentsatz der Host-Takt-Änderung im erweiterten Modus.", 0,
                        static_cast<std::uint16_t>(o.percent_max), 1, 0));
    // tRAS has a wider range than the other timings and is asked as a number from 4 to 18 instead
    // of as a list. The default comes from the fourth timing, 15 unless the profile changes it.
    c.push_back(Numeric(
        uqi::SDRAM_tRASmin, "SDRAM_tRASmin", 0x3F, 1, "SDRAM RAS# Activate to Precharge (tRAS)",
        "SDRAM RAS#-Aktivierung bis Vorladen (tRAS)", "Minimum clocks a row stays open.",
        "Mindestzahl der Takte, die eine Zeile offen bleibt.", 4, 18, 1,
        static_cast<std::uint16_t>(p.timings[3])));
    // The range and default come straight from the profile, 6 to 12 with 9 when it sets nothing
    // else.
    c.push_back(Numeric(
        uqi::Set_Processor_Multiplier, "Set_Processor_Multiplier", 0x40, 1, "Processor Multiplier",
        "Prozessormultiplikator", "Ratio of the processor clock to the host clock.",
        "Verhältnis von Prozessortakt zu Host-Takt.", static_cast<std::uint16_t>(p.multiplierMin),
        static_cast<std::uint16_t>(p.multiplierMax), 1, static_cast<std::uint16_t>(p.multiplier)));
    // The one two-byte question: a host clock such as 266 does not fit one byte, so it takes 0x42
    // and 0x43. The default is rounded down, 266.67 to 266, which lies inside the 213 to 347
    // window worked out for that base clock.
    c.push_back(Numeric(
        uqi::FSB_Frequency_MHz, "FSB_Frequency_MHz", 0x42, 2, "Host Clock Frequency (MHz)",
        "Host-Taktfrequenz (MHz)", "Host clock in whole MHz when the override mode is manual.",
        "Host-Takt in ganzen MHz, wenn der Überschreibungsmodus manuell ist.", o.fsb_min, o.fsb_max,
        1, static_cast<std::uint16_t>(std::floor(p.baseFreq[0]))));
}

} // namespace

// Returns a new, self-contained catalogue: option lists are copied into the questions, so neither
// the profile nor the choices must outlive the call. One-of questions come first and numeric ones
// last.
std::vector<QuestionDef> BuildQuestionCatalogue(const Profile& p) {
    // Values of the memory, clock and processor questions follow the board's profile.
    const ProfileChoices choices = MakeProfileChoices(p);
    std::vector<QuestionDef> c;
    AddMemoryQuestions(c, p, choices);
    AddFanAndBurnInQuestions(c, choices);
    AddOverrideQuestions(c);
    AddNumericQuestions(c, p, choices);
    return c;
}

// Searches in order and returns null when the identifier is absent. The pointer refers into the
// caller's vector, so it dies with that vector or when the vector reallocates; do not pass a
// temporary catalogue and keep the result.
const QuestionDef* FindQuestion(const std::vector<QuestionDef>& catalogue, std::uint16_t id) {
    for (const QuestionDef& q : catalogue) {
        if (q.uqi == id) {
            return &q;
        }
    }
    return nullptr;
}

// Builds a packed record with fixed byte positions, one layout for numeric questions and another
// for everything else. Throws for an unknown language, for text that does not fit its field and
// for too many options.
std::vector<std::uint8_t> EncodeQuestionRecord(const QuestionDef& q, std::int32_t language) {
    if (language < kLanguageEnglish || language > kLanguageGerman) {
        throw Error(error_kind::kInternal, "unsupported language " + std::to_string(language));
    }
    // The store holds English and German texts; French and Spanish fall back to English, the
    // UQI language names the question by its identifier.
    const bool german = language == kLanguageGerman;
    // The three flags lead to one text choice per field. Only the question and option texts change
    // for the UQI language; its help stays English.
    const bool uqi_lang = language == kLanguageUqi;
    const std::string& text = uqi_lang ? q.uqiText : (german ? q.germanText : q.englishText);
    const std::string& help = german ? q.germanHelp : q.englishHelp;
    // The name field spans bytes 3 to 66, 64 bytes in both layouts. Cutting the name to 63 leaves
    // at least one zero byte behind it.
    const std::string uqi_field = q.uqiText.substr(0, 63);

    if (q.kind == kNumericKind) {
        // The zero fill is needed, not just tidy: it supplies the terminators of the name and the
        // texts.
        std::vector<std::uint8_t> r(kNumericRecordSize, 0);
        r[0] = kNumericKind;
        // This is the length after cutting, so it matches the bytes that follow.
        PutU16(r, 1, static_cast<std::uint32_t>(uqi_field.size()));
        std::memcpy(&r[3], uqi_field.data(), uqi_field.size());
        PutU16(r, 67, q.offset);
        r[69] = q.length;
        PutU16(r, 70, q.minimum);
        PutU16(r, 72, q.maximum);
        PutU16(r, 74, q.step);
        // Set to 1 for two-byte values; in this catalogue that applies to FSB_Frequency_MHz alone.
        r[76] = q.length == 2 ? 0x01 : 0x00;
        PutU16(r, 77, 0);
        PutU16(r, 79, q.defaultValue);
        // The fields join without gaps: 81 + 256 = 337 for the help, 337 + 1024 = 1361 for the
        // GUID, which ends at 1377. Changing one size means moving all later positions.
        PutText(r, 81, 256, text);
        PutText(r, 337, 1024, help);
        std::memcpy(&r[1361], kSetupGuid.data(), 16);
        return r;
    }
    // Checked before the record is allocated, so a record never exceeds kOneOfBufferSize.
    if (kOneOfHeaderSize + kOptionSize * q.options.size() > kOneOfBufferSize) {
        throw Error(error_kind::kInternal, "question " + q.uqiText + " has too many options");
    }
    std::vector<std::uint8_t> r(kOneOfHeaderSize + kOptionSize * q.options.size(), 0);
    r[0] = kOneOfKind;
    PutU16(r, 1, static_cast<std::uint32_t>(uqi_field.size()));
    std::memcpy(&r[3], uqi_field.data(), uqi_field.size());
    // The default takes four bytes here but two in the numeric layout, so the fields after the
    // name sit at other positions: offset at 71, length at 73, text at 74.
    PutU32(r, 67, q.defaultValue);
    PutU16(r, 71, q.offset);
    r[73] = q.length;
    PutText(r, 74, 256, text);
    PutText(r, 330, 1024, help);
    // The option count tells a reader how many entries follow the header, since the record's size
    // varies with it.
    PutU16(r, 1354, static_cast<std::uint32_t>(q.options.size()));
    std::memcpy(&r[1356], kSetupGuid.data(), 16);
    for (std::size_t i = 0; i < q.options.size(); ++i) {
        // Each entry holds a two-byte value, a flag byte, a two-byte number and 256 bytes of text,
        // 261 bytes in all.
        const std::size_t at = kOneOfHeaderSize + kOptionSize * i;
        const OptionDef& o = q.options[i];
        PutU16(r, at, o.value);
        // Flag 0x10 marks the default option.
        r[at + 2] = o.value == q.defaultValue ? 0x10 : 0x00;
        // The number counts entries from 1 and is independent of the value: the PCI latency option
        // 64 has value 64 and number 2.
        PutU16(r, at + 3, static_cast<std::uint32_t>(i + 1));
        // In the UQI language an option is named by question and value, for example "SDRAM_tCL_5".
        // The full name is used here, not the one cut to 63 characters.
        const std::string option_text =
            uqi_lang ? q.uqiText + "_" + std::to_string(o.value) : (german ? o.german : o.english);
        PutText(r, at + 5, 256, option_text);
    }
    return r;
}

// Produces the block of a board whose settings are untouched. The order is fixed bytes, form
// factor, then question defaults, so a question would win if its offset ever overlapped the
// earlier bytes.
std::vector<std::uint8_t> DefaultSetupBlock(const Profile& profile,
                                            const std::vector<QuestionDef>& catalogue) {
    std::vector<std::uint8_t> block(kSetupBlockSize, 0);
    // Bytes of the firmware's other questions (boot, devices, power): a fixed, plausible
    // pattern that no tool of this program changes.
    const std::uint8_t others[] = {0x01, 0x00, 0x03, 0x01, 0x01, 0x00, 0x02, 0x01,
                                   0x00, 0x01, 0x01, 0x05, 0x00, 0x01, 0x0A, 0x00};
    std::memcpy(block.data(), others, sizeof others);
    // The sixteen pattern bytes end at 0x0F and this is the next one. It belongs to no question,
    // so it is not reachable through WriteQuestionValue with a catalogue entry.
    block[0x10] = static_cast<std::uint8_t>(profile.formFactor);
    for (const QuestionDef& q : catalogue) {
        // A host clock default of 266, 0x010A, is stored as 0x0A at 0x42 and 0x01 at 0x43.
        WriteQuestionValue(block, q, q.defaultValue);
    }
    return block;
}

// Returns the raw stored number: an option value for one-of questions, the number itself for
// numeric ones.
std::uint32_t ReadQuestionValue(const std::vector<std::uint8_t>& block, const QuestionDef& q) {
    // Covers the last byte of the value, so a two-byte question that only half fits is refused as
    // well. The 0 returned then cannot be told from a stored 0.
    if (q.offset + q.length > block.size()) {
        return 0;
    }
    std::uint32_t v = block[q.offset];
    // The high byte follows the low one, matching WriteQuestionValue. Any length other than 2 is
    // read as one byte.
    if (q.length == 2) {
        v |= static_cast<std::uint32_t>(block[q.offset + 1u]) << 8;
    }
    return v;
}

// Counterpart of ReadQuestionValue. The value is not checked against the options or range, and
// bits beyond the length are dropped: 300 written to a one-byte question is stored as 44.
void WriteQuestionValue(std::vector<std::uint8_t>& block, const QuestionDef& q,
                        std::uint32_t value) {
    // A question outside the block is skipped without an error, so a caller that must know has to
    // compare the sizes itself.
    if (q.offset + q.length > block.size()) {
        return;
    }
    block[q.offset] = static_cast<std::uint8_t>(value & 0xFF);
    if (q.length == 2) {
        block[q.offset + 1u] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    }
}

// Returns the English text whatever language is in use, so callers can compare it with fixed
// strings: value 2 of FSB_Frequency_Override_KR2 gives "266 MHz".
std::string OptionText(const QuestionDef& question, std::uint32_t value) {
    for (const OptionDef& o : question.options) {
        if (o.value == value) {
            return o.english;
        }
    }
    // Empty for a value no option has, and for numeric questions, which Numeric builds without
    // options.
    return {};
}

} // namespace qmon::board
