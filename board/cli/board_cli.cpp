/*
 * Implements the qmon-board command line: it picks a command from the arguments, finds the board
 * directory and works on the board through a session. Commands that change the board's state or
 * setup edit it in the session and then commit, so an error thrown before the commit leaves that
 * edit unsaved. Faults are the exception: they are read through a session but written straight to
 * their own file. Errors travel as exceptions to the entry point, which turns them into a message
 * and an exit status.
 */
#include "board/cli/board_cli.h"

#include "board/core/board.h"
#include "board/core/firmware_ids.h"
#include "board/core/key_value.h"
#include "board/core/sensor_kinds.h"
#include "platform/atomic_file.h"
#include "platform/error.h"

#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace qmon::board {
namespace {

constexpr const char* kUsage =
    "usage: qmon-board [--board DIR] COMMAND ...\n"
    "\n"
    "  create DIR [--profile NAME|FILE] [--replace]  make a board and power it on\n"
    "  show                                          identity, sensors, fans, zones, clock,\n"
    "                                                pending reboot, variables, faults\n"
    "  set KEY VALUE                                 change a state value (see 'show --raw'),\n"
    "                                                or setup.UQI for a setup question's value\n"
    "  advance SECONDS                               step the manual simulated clock\n"
    "  power-on                                      start the board: apply the saved setup\n"
    "  faults                                        list injected faults\n"
    "  faults set CALL STATUS                        make a component call return STATUS\n"
    "                                                (nan: a reading that cannot be taken)\n"
    "  faults fail-load LIBRARY                      make a component library refuse to load\n"
    "  faults clear [NAME]                           remove one or every fault\n"
    "  profiles                                      list the built-in profiles\n"
    "\n"
    "The board directory is --board DIR, else $QMON_BOARD.\n";

// Marks a mistake in the command line itself. RunBoardCli answers it with the usage text and
// status 2, where other errors give a single message and status 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string Fixed(double v, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

std::string ModeName(std::int32_t mode) {
    return mode == 3 ? "free (3)" : "default (0)";
}

// Prints the whole board from one session. With `raw` it prints the serialized state instead,
// whose keys are the ones Set accepts.
void Show(const std::string& dir, bool raw, std::ostream& out) {
    Session s(dir);
    const Profile& p = s.profile();
    BoardState& st = s.state();
    if (raw) {
        out << SerializeState(st);
        s.Commit();
        return;
    }
    out << "Board        " << dir << "\n";
    out << "Profile      " << p.name << (p.description.empty() ? "" : " - " + p.description)
        << "\n";
    // The OEM part is characters 10 to 12 of the firmware version. The length test is needed
    // because substr throws when the start lies beyond the end of the text.
    out << "Firmware     " << p.firmwareVersion << " (product " << p.ProductName() << ", chipset "
        << p.ChipsetNumber() << ", OEM "
        << (p.firmwareVersion.size() > 9 ? p.firmwareVersion.substr(9, 3) : "") << ")\n";
    out << "Form factor  " << (p.formFactor == 1 ? "BTX" : "ATX") << "; monitor chip "
        << (p.monitorChip == kMonitorChipP ? "STRAYN6P" : "STRAYN6E") << "\n";
    out << "Processor    " << p.cpuBrand << "; " << p.logicalProcessors << " logical, "
        << "multiplier " << st.multiplier << ", VID " << Fixed(st.vid, 4) << " V, tControl "
        << p.tControl << " C" << (p.CpuTempIsOffset() ? " (temperature as offset)" : "") << "\n";
    out << "Power        " << (st.powered ? "on" : "off") << ", boots " << st.bootCount
        << ", pending reboot " << (st.pendingReboot ? "yes" : "no") << ", fan redetect "
        << (st.fanRedetectQueued ? "queued" : "no") << "\n";
    out << "Simulation   time " << st.timeSource
        << (st.timeSource == "manual" ? " at " + FormatNumber(st.manualTime) + " s" : "")
        << ", load " << st.load << "\n";
    out << "\nSensors\n";
    // Read once, so that every sensor is described for the same moment.
    const double now = s.Now();
    for (const SimulatedKind& kind : SimulatedKinds()) {
        // A kind without a describe function has nothing to print and is passed over; the count
        // depends on the profile.
        for (std::size_t i = 0; kind.describe != nullptr && i < kind.count(p); ++i) {
            out << "  " << kind.describe(p, st, i, now) << "\n";
        }
    }
    out << "\nFan controller\n";
    for (int o = 0; o < kFanOutputs; ++o) {
        const FanChannel& f = st.fans[static_cast<std::size_t>(o)];
        // Duties are held as 0 to 255 and the current one is shown as a rounded percentage: 128 *
        // 100 / 255 is 50.2, printed as 50%.
        out << "  output " << o << ": " << (f.manual ? "manual" : "automatic") << ", duty "
            << Fixed(f.duty * 100.0 / 255.0, 0) << "% (manual " << int(f.manualDuty)
            << "/255, minimum " << f.minPwm << "/255), smoothing " << FormatNumber(f.smoothing)
            << " s, " << (f.minOff ? "minimum speed" : "stops") << " below low, follows "
            << (f.association == 3 ? std::string("always on")
                                   : "zone " + std::to_string(f.association))
            << "\n";
    }
    for (int z = 0; z < kZones; ++z) {
        const ZoneState& zone = st.zones[static_cast<std::size_t>(z)];
        // A zone stores its low point and a range, not its high point: low 40 with range 10 prints
        // high 50. Zone 0 holds offsets instead of degrees when the profile gives the processor
        // temperature as an offset.
        out << "  zone " << z << ": low " << zone.low << ", range " << FormatNumber(zone.range)
            << " (high " << FormatNumber(zone.low + zone.range) << "), all-on " << zone.allOn
            << ((z == 0 && p.CpuTempIsOffset()) ? " (offsets)" : " C") << "\n";
    }
    out << "\nClock        mode " << ModeName(st.clock.mode) << ", resume bit "
        << st.clock.resumeBit << "\n";
    out << "  base       " << FormatNumber(st.clock.base[0]) << " / "
        << FormatNumber(st.clock.base[1]) << " / " << FormatNumber(st.clock.base[2])
        << " MHz (FSB / PCI Express / PCI)\n";
    out << "  current    " << FormatNumber(st.clock.current[0]) << " / "
        << FormatNumber(st.clock.current[1]) << " / " << FormatNumber(st.clock.current[2])
        << " MHz\n";
    out << "\nVariables\n";
    for (const std::string& file : s.variables().List()) {
        struct stat info {};
        const std::string path = s.variables().Directory() + "/" + file;
        ::stat(path.c_str(), &info);
        // The first four bytes of the file are not counted as data: a file of 120 bytes is listed
        // with 116. A shorter file shows 0, never a negative size.
        out << "  " << file << "  " << (info.st_size >= 4 ? info.st_size - 4 : 0) << " bytes\n";
    }
    out << "\nFaults\n";
    if (s.faults().calls.empty() && s.faults().loads.empty()) {
        out << "  none\n";
    }
    for (const auto& [lib, fail] : s.faults().loads) {
        out << "  " << lib << " refuses to load\n";
    }
    for (const auto& [call, status] : s.faults().calls) {
        out << "  " << call << " returns " << FormatNumber(status) << "\n";
    }
    s.Commit();
}

// Changes one answer in the saved setup variable, not the running state, which is why the new
// value waits for the next power-on. The caller commits.
void SetSetupQuestion(Session& s, const std::string& key, const std::string& value,
                      std::ostream& out) {
    // Skips the six characters of "setup.": the key "setup.42" gives question 42.
    const auto id =
        static_cast<std::uint16_t>(ParseInteger(key.substr(6), 0, 65535, "setup question number"));
    const QuestionDef* q = FindQuestion(s.questions(), id);
    if (q == nullptr) {
        throw Error(error_kind::kBoard, "the board has no setup question " + std::to_string(id));
    }
    // Stays -1 until an option text matches. The text must equal the option's English wording
    // exactly, case included.
    std::int64_t v = -1;
    for (const OptionDef& o : q->options) {
        if (o.english == value) {
            v = o.value;
        }
    }
    // No option text matched, so the value is read as a number that must fit the question's width:
    // up to 65535 for two bytes, otherwise up to 255.
    if (v < 0) {
        v = ParseInteger(value, 0, q->length == 2 ? 65535 : 255,
                         "value of " + q->uqiText + " (a number or an option text)");
    }
    std::optional<Variable> setup = s.variables().Read(kSetupName, kSetupGuid);
    if (!setup) {
        // Without a saved setup the block starts from the defaults, so that the other questions
        // keep their default answers when this one is written.
        setup = Variable{kDefaultAttributes, DefaultSetupBlock(s.profile(), s.questions())};
    }
    WriteQuestionValue(setup->data, *q, static_cast<std::uint32_t>(v));
    s.variables().Write(kSetupName, kSetupGuid, *setup);
    out << q->uqiText << " = " << v << " (takes effect at the next power-on)\n";
}

// Changes a state value by way of the state's text form: serialize, replace one key, parse again.
// The parser thereby checks the new value, and a new state key needs no code here.
void Set(const std::string& dir, const std::string& key, const std::string& value,
         std::ostream& out) {
    Session s(dir);
    if (key.rfind("setup.", 0) == 0) {
        SetSetupQuestion(s, key, value, out);
        s.Commit();
        return;
    }
    // Taken before the state is replaced, since changing the time source changes what Now returns.
    const double before = s.Now();
    KeyValueText kv = KeyValueText::Parse(SerializeState(s.state()), "state");
    // Only keys already present in the serialized state can be set, so a mistyped key is refused
    // instead of being added.
    if (!kv.Has(key)) {
        throw UsageError("unknown state key '" + key + "' (see 'qmon-board show --raw')");
    }
    kv.Set(key, value);
    s.state() = ParseState(kv.Serialize(), s.profile(), "new value");
    if (key == "sim.time_source" && value == "manual") {
        // The simulated clock stops where the real one stood.
        s.state().manualTime = before;
    }
    if (key == "sim.time_source" || key == "sim.time") {
        // Moves the model's own time along with the clock, so that the jump is not taken for
        // simulated time that has passed.
        s.state().modelTime = s.Now();
    }
    // The state was edited directly, so the session is told with Touch before the commit.
    s.Touch();
    s.Commit();
    out << key << " = " << value << "\n";
}

// Lists or changes the injected faults; `i` is the index after the command word. The file is
// rewritten as a whole from the edited copy, so a rejected argument leaves it as it was.
void EditFaults(const std::string& dir, const std::vector<std::string>& a, std::size_t i,
                std::ostream& out) {
    const std::string path = dir + "/faults";
    Faults f;
    {
        // The block ends the session once the faults are copied; the rest works on the copy and
        // needs no open session.
        Session s(dir, false);
        f = s.faults();
    }
    // A bare "faults" means the same as "faults list".
    if (i >= a.size() || a[i] == "list") {
        if (f.calls.empty() && f.loads.empty()) {
            out << "no faults\n";
        }
        for (const auto& [lib, fail] : f.loads) {
            out << "load." << lib << " = fail\n";
        }
        for (const auto& [call, status] : f.calls) {
            out << call << " = " << FormatNumber(status) << "\n";
        }
        return;
    }
    const std::string& verb = a[i];
    if (verb == "set") {
        if (i + 3 != a.size()) {
            throw UsageError("faults set CALL STATUS");
        }
        if (!IsComponentCall(a[i + 1])) {
            throw UsageError("unknown component call '" + a[i + 1] + "'");
        }
        f.calls[a[i + 1]] = ParseFaultStatus(a[i + 2], "status");
    } else if (verb == "fail-load") {
        // The count is tested first: when the library name is absent, the second half, which reads
        // it, is not evaluated.
        if (i + 2 != a.size() || !IsComponentLibrary(a[i + 1])) {
            throw UsageError("faults fail-load LIBRARY (Torvel, Quilm, Senvio, Vornix, clock, "
                             "SystemInfoQMON)");
        }
        f.loads[a[i + 1]] = true;
    } else if (verb == "clear") {
        if (i + 1 == a.size()) {
            f = Faults{};
        } else if (i + 2 == a.size()) {
            // The name is looked up among the calls first and among the libraries only when no
            // call had it. It is an error only when neither holds it.
            if (f.calls.erase(a[i + 1]) == 0 && f.loads.erase(a[i + 1]) == 0) {
                throw Error(error_kind::kBoard, "no fault named '" + a[i + 1] + "'");
            }
        } else {
            throw UsageError("faults clear [NAME]");
        }
    } else {
        throw UsageError("unknown faults command '" + verb + "'");
    }
    platform::WriteFileAtomically(path, SerializeFaults(f));
    out << "faults updated\n";
}

// create DIR [--profile NAME] [--replace]; `i` is the index after the command.
void Create(const std::vector<std::string>& a, std::size_t i, std::ostream& out) {
    if (i >= a.size()) {
        throw UsageError("create needs a directory");
    }
    const std::string target = a[i++];
    std::string profile = kDefaultProfileName;
    bool replace = false;
    while (i < a.size()) {
        // When "--profile" is the last argument it fails this test and ends in the branch for
        // unexpected arguments.
        if (a[i] == "--profile" && i + 1 < a.size()) {
            profile = a[i + 1];
            i += 2;
        } else if (a[i] == "--replace") {
            replace = true;
            ++i;
        } else {
            throw UsageError("unexpected argument '" + a[i] + "'");
        }
    }
    CreateBoard(target, profile, replace);
    out << "created board '" << target << "' from profile " << profile << "\n";
}

// advance SECONDS: moves the simulated time of a board on manual time.
void Advance(const std::string& dir, const std::vector<std::string>& a, std::size_t i,
             std::ostream& out) {
    if (i + 1 != a.size()) {
        throw UsageError("advance SECONDS");
    }
    // One step is limited to 365 days, 31,536,000 seconds, and cannot go backwards.
    const double seconds = ParseNumber(a[i], 0, 86400.0 * 365, "seconds");
    Session s(dir, false);
    // Only a manual clock can be stepped; a board on real time takes its time from elsewhere, so
    // the step is refused with a hint on how to switch.
    if (s.state().timeSource != "manual") {
        throw Error(error_kind::kBoard, "the board follows real time; first run "
                                        "'qmon-board set sim.time_source manual'");
    }
    s.state().manualTime += seconds;
    s.Touch();
    s.Commit();
    out << "simulated time " << FormatNumber(s.state().manualTime) << " s\n";
}

// Starts the board and prints the notes the session returns, one per line, before saving the
// result.
void PowerOn(const std::string& dir, std::ostream& out) {
    Session s(dir);
    for (const std::string& note : s.PowerOn()) {
        out << note << "\n";
    }
    s.Commit();
}

// Reads an optional leading "--board DIR", then the command, and leaves `i` on the command's first
// argument. The order matters: help, profiles and create come before the search for a board,
// because they need none.
int Run(const std::vector<std::string>& a, std::ostream& out) {
    std::size_t i = 0;
    std::string dir;
    if (i < a.size() && a[i] == "--board") {
        if (i + 1 >= a.size()) {
            throw UsageError("--board needs a directory");
        }
        dir = a[i + 1];
        i += 2;
    }
    if (i >= a.size()) {
        throw UsageError("no command given");
    }
    const std::string command = a[i++];
    if (command == "help" || command == "--help" || command == "-h") {
        out << kUsage;
        return 0;
    }
    if (command == "profiles") {
        for (const std::string& name : BuiltinProfileNames()) {
            out << name << "\n";
        }
        return 0;
    }
    // The new board's directory is the command's own argument; one given with --board is not used
    // here.
    if (command == "create") {
        Create(a, i, out);
        return 0;
    }
    if (dir.empty()) {
        const char* env = std::getenv("QMON_BOARD");
        // An empty QMON_BOARD counts as not set.
        if (env == nullptr || *env == '\0') {
            throw UsageError("no board: give --board DIR or set QMON_BOARD");
        }
        dir = env;
    }
    // Checked before any session is opened, so a wrong directory gets a message that tells how to
    // create a board. The faults command makes its own check below.
    if (command != "faults" && !BoardExists(dir)) {
        throw Error(error_kind::kBoard, "'" + dir +
                                            "' holds no board; create it with 'qmon-board "
                                            "create " +
                                            dir + "'");
    }
    if (command == "show") {
        const bool raw = i < a.size() && a[i] == "--raw";
        // Counts "--raw" only when it was given, so any further argument is refused.
        if (i + (raw ? 1 : 0) != a.size()) {
            throw UsageError("show [--raw]");
        }
        Show(dir, raw, out);
        return 0;
    }
    if (command == "set") {
        if (i + 2 != a.size()) {
            throw UsageError("set KEY VALUE");
        }
        Set(dir, a[i], a[i + 1], out);
        return 0;
    }
    if (command == "advance") {
        Advance(dir, a, i, out);
        return 0;
    }
    if (command == "power-on") {
        if (i != a.size()) {
            throw UsageError("power-on takes no arguments");
        }
        PowerOn(dir, out);
        return 0;
    }
    if (command == "faults") {
        if (!BoardExists(dir)) {
            throw Error(error_kind::kBoard, "'" + dir + "' holds no board");
        }
        EditFaults(dir, a, i, out);
        return 0;
    }
    throw UsageError("unknown command '" + command + "'");
}

} // namespace

// No standard exception leaves this function: each becomes a message on `err` and a status, 0 for
// success, 2 for a wrong command line and 1 for the rest. UsageError must be caught ahead of
// std::exception, its base, or it would lose the usage text and its own status.
int RunBoardCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        return Run(args, out);
    } catch (const UsageError& e) {
        err << "qmon-board: " << e.what() << "\n\n" << kUsage;
        return 2;
    } catch (const Error& e) {
        err << "qmon-board: " << e.Text() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "qmon-board: " << e.what() << "\n";
        return 1;
    }
}

} // namespace qmon::board
