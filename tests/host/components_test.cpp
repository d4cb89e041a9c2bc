// The host board's component libraries, loaded as the program loads them, over each recorded
// machine: which reading is which sensor, its value in the sensor library's unit, its name,
// and the fan outputs as the fan controller reports them.

#include "components/component_apis.h"
#include "components/component_status.h"
#include "platform/dynamic_library.h"
#include "tests/support/test_dir.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using qmon::testing::TestDir;

// Loads the component libraries with QMON_SYSROOT pointing at a recorded or hand-made machine and
// compares what their functions return with tables. Machines() supplies the main table and the
// parameterized test walks it, with HostBoard holding the loaded libraries and Keys() working out
// the chip keys separately from the tree. Later tests copy a tree or build a small one, so that
// attempted writes and removed files do not touch the recordings. The root reaches the libraries
// through process-wide environment variables, so it is set before a library is loaded, and two
// machines cannot be open at once.
const std::string kTrees = QMON_HOST_TREES;
const std::string kLibraries = QMON_HOST_COMPONENT_DIR;

constexpr std::int32_t kTemperature = SENVIO_TYPE_TEMPERATURE;
constexpr std::int32_t kVoltage = SENVIO_TYPE_VOLTAGE;
constexpr std::int32_t kFanSpeed = SENVIO_TYPE_FAN_TACH;
constexpr std::int32_t kFanOutput = SENVIO_TYPE_FAN_CONTROLLED;
// Stands for a sensor that is listed but has no usable reading. NaN is unequal to itself, so it is
// matched through its printed text, not with ==.
constexpr double kNone = NAN;

// The host board loaded over one machine; unloaded (and its sampler stopped) at the end.
struct HostBoard {
    // Both variables are set before the first Load, so no code in the libraries can run against
    // the real machine. An empty or absent config_home folder means no host.conf.
    explicit HostBoard(const std::string& root, const std::string& config_home) {
        ::setenv("QMON_SYSROOT", root.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
        senvio_lib = qmon::platform::DynamicLibrary::Load(kLibraries + "/Senvio",
                                                          QMON_COMPONENT_INTERFACE_VERSION);
        vornix_lib = qmon::platform::DynamicLibrary::Load(kLibraries + "/Vornix",
                                                          QMON_COMPONENT_INTERFACE_VERSION);
        senvio = qmon::components::SenvioApi::Bind(senvio_lib);
        vornix = qmon::components::VornixApi::Bind(vornix_lib);
        name = senvio_lib.Function<GetSensorNameFn>("GetSensorName");
    }
    // The body runs before the members are destroyed, so the variables are already gone when the
    // libraries unload. They are removed, not put back to an earlier value.
    ~HostBoard() {
        ::unsetenv("QMON_SYSROOT");
        ::unsetenv("XDG_CONFIG_HOME");
    }

    // One line per sensor of the type: "id chip|label value".
    std::vector<std::string> List(std::int32_t type) const {
        std::vector<std::string> lines;
        const std::int32_t count = senvio.GetSensorCount(type);
        for (std::int32_t i = 0; i < count; ++i) {
            char chip[256];
            char label[80];
            EXPECT_EQ(name(type, i, chip, sizeof chip, label, sizeof label), 0);
            std::ostringstream line;
            // The value is printed with the stream's default six digits. The expected line is
            // built the same way, so 35.85 matches even if the last bits of the two doubles
            // differ.
            line << senvio.IdentifySensor(type, i) << ' ' << chip << '|' << label << ' '
                 << senvio.GetSensorCurrentValue(type, i);
            lines.push_back(line.str());
        }
        return lines;
    }

    // The libraries are declared before the function tables bound from them: members are destroyed
    // in reverse order, so the tables go first.
    qmon::platform::DynamicLibrary senvio_lib;
    qmon::platform::DynamicLibrary vornix_lib;
    qmon::components::SenvioApi senvio;
    qmon::components::VornixApi vornix;
    GetSensorNameFn name = nullptr;
};

// A sensor as the board should report it.
struct Sensor {
    std::int32_t type;
    std::int32_t id;
    std::string chip; // the key's name part; the whole key is checked once per chip below
    std::string label;
    double value;
};

// A fan-controller output as the board should report it: duty and manual flag, or absent.
struct Output {
    // Fans count from 0 in the fan controller's order, not the chip's: on the nct6798 machine fan
    // 0 is pwm2 and fan 1 is pwm1.
    std::int32_t fan;
    // Expected from both the duty and the manual-mode query. When it is not 0, duty and manual
    // below are not compared.
    std::int32_t status;
    int duty;
    int manual;
};

struct Machine {
    std::string tree;
    std::string config; // host.conf, empty for none
    // Number of sensors by sensor type. Unlike the sensors below it is exact, so an extra or a
    // lost reading shows up here.
    std::map<std::int32_t, std::int32_t> counts;
    std::vector<Sensor> sensors; // a selection: every role and the cases worth a look
    std::vector<Output> outputs;
};

const std::string kNct = "nct6798";

// Readings with a role have small fixed identifiers, such as 6 for the processor and 4 and 5 for
// zones A and B. The other temperatures count up from 100 in the order of their chips' keys, which
// is why a change to one chip can move the identifiers of those after it.
std::vector<Machine> Machines() {
    const std::vector<Sensor> desktop = {
        {kTemperature, 6, "coretemp", "Package id 0", 42.0},
        {kTemperature, 4, kNct, "SYSTIN", 33.0},
        {kTemperature, 5, kNct, "AUXTIN0", 30.5},
        {kTemperature, 100, "acpitz", "temp1", 27.8},
        {kTemperature, 105, kNct, "CPUTIN", 38.5},
        {kTemperature, 106, kNct, "AUXTIN1", kNone}, // reads 0: a dead sensor
        {kTemperature, 108, "nvme", "Composite", 35.85},
        {kVoltage, 300, kNct, "in0", 1.032},
        {kVoltage, 308, kNct, "in8", 3.248},
        {kFanSpeed, 200, kNct, "fan1", 0.0},
        {kFanSpeed, 201, kNct, "fan2", 1180.0},
        // Outputs show the speed of their fan: CPUFAN is pwm2 on this chip.
        {kFanOutput, 10, kNct, "pwm2", 1180.0},
        {kFanOutput, 11, kNct, "pwm1", 0.0},
        {kFanOutput, 15, kNct, "pwm3", 845.0},
    };
    // Fan 2 is pwm3, whose pwm3_enable holds 1, so it is the one reported as manual. The other two
    // hold 5 there and are reported as not manual.
    const std::vector<Output> desktop_outputs = {{0, 0, 153, 0}, {1, 0, 128, 0}, {2, 0, 102, 1}};
    // The same machine without its coretemp chip. It loses five temperatures, the package and four
    // cores, so the count falls from 13 to 8 and identifier 6 is left unused; zones A and B stay
    // where they were.
    std::vector<Sensor> vanished;
    for (const Sensor& s : desktop) {
        if (s.chip != "coretemp") {
            vanished.push_back(s);
        }
    }
    for (Sensor& s : vanished) {
        // Only identifiers after the cores move: nvme goes from 108 to 104 and CPUTIN from 105 to
        // 101. acpitz keeps 100 because it comes before coretemp, and the roles keep their fixed
        // numbers.
        if (s.type == kTemperature && s.id > 100) {
            s.id -= 4; // four core temperatures fewer before them
        }
    }
    const std::string thinkpad = "thinkpad@/sys/devices/platform/thinkpad_hwmon";
    return {
        {"nct6798-coretemp", "", {{0, 13}, {1, 9}, {2, 3}, {4, 3}}, desktop, desktop_outputs},
        // Renumbered chips change nothing.
        {"nct6798-coretemp-shuffled",
         "",
         {{0, 13}, {1, 9}, {2, 3}, {4, 3}},
         desktop,
         desktop_outputs},
        {"nct6798-coretemp-vanished",
         "",
         {{0, 8}, {1, 9}, {2, 3}, {4, 3}},
         vanished,
         desktop_outputs},
        {"k10temp-amdgpu",
         "",
         {{0, 5}, {1, 2}, {2, 1}, {4, 1}},
         {
             {kTemperature, 6, "k10temp", "Tctl", 48.25},
             {kTemperature, 100, "amdgpu", "edge", 46.0},
             {kTemperature, 103, "k10temp", "Tccd1", 45.5},
             {kVoltage, 300, "amdgpu", "vddgfx", 0.806},
             // A graphics card's fan is no fan of the board: no role.
             {kFanOutput, 400, "amdgpu", "pwm1", 0.0},
         },
         {{0, QMON_STATUS_NOT_SUPPORTED, 0, 0}, {1, QMON_STATUS_NOT_SUPPORTED, 0, 0}}},
        {"thinkpad-laptop",
         "",
         {{0, 8}, {1, 0}, {2, 1}, {4, 1}},
         {
             {kTemperature, 6, "coretemp", "Package id 0", 49.0},
             {kTemperature, 100, "acpitz", "temp1", 48.0},
             {kTemperature, 105, "thinkpad", "temp3", kNone},
             {kFanOutput, 10, "thinkpad", "pwm1", 2812.0},
         },
         {{0, 0, 85, 0}, {1, QMON_STATUS_NOT_SUPPORTED, 0, 0}}},
        // The user's file: the embedded controller's second sensor is zone A, the processor
        // zone is left empty, and two readings get names.
        {"thinkpad-laptop",
         "processor = none\nzone-a = " + thinkpad + " temp2\nname " + thinkpad +
             " pwm1 = Lüfter\nname " + thinkpad + " temp1 = CPU (EC)\n",
         {{0, 8}, {1, 0}, {2, 1}, {4, 1}},
         {
             {kTemperature, 4, "thinkpad", "temp2", 43.0},
             {kTemperature, 100, "acpitz", "temp1", 48.0},
             {kTemperature, 101, "coretemp", "Package id 0", 49.0},
             {kTemperature, 104, "thinkpad", "CPU (EC)", 49.0},
             {kFanOutput, 10, "thinkpad", "Lüfter", 2812.0},
         },
         {{0, 0, 85, 0}}},
        // A name given to a fan's speed reading names the output that drives it too, unless
        // the output has a name of its own.
        {"nct6798-coretemp",
         "name nct6798@/sys/devices/platform/nct6775.656 fan2 = Pump\n"
         "name nct6798@/sys/devices/platform/nct6775.656 fan3 = Rear\n"
         "name nct6798@/sys/devices/platform/nct6775.656 pwm3 = Front\n",
         {{0, 13}, {1, 9}, {2, 3}, {4, 3}},
         {
             {kFanSpeed, 201, kNct, "Pump", 1180.0},
             {kFanOutput, 10, kNct, "Pump", 1180.0},
             {kFanOutput, 11, kNct, "pwm1", 0.0},
             {kFanOutput, 15, kNct, "Front", 845.0},
         },
         desktop_outputs},
        // No labels on the board chip: zones A and B by order; it87's processor fan is pwm1.
        {"it8728-nolabels",
         "",
         {{0, 5}, {1, 11}, {2, 3}, {4, 3}},
         {
             {kTemperature, 6, "zenpower", "Tdie", 51.375},
             {kTemperature, 4, "it8728", "temp1", 35.0},
             {kTemperature, 5, "it8728", "temp2", 42.0},
             {kTemperature, 100, "it8728", "temp3", kNone}, // -128 °C: unconnected
             {kVoltage, 309, "zenpower", "SVI2_Core", 1.356},
             {kFanOutput, 10, "it8728", "pwm1", 1320.0},
             {kFanOutput, 11, "it8728", "pwm2", 0.0},
             {kFanOutput, 15, "it8728", "pwm3", 985.0},
         },
         // pwm3_enable 0 is full speed whatever pwm3 holds.
         {{0, 0, 96, 0}, {1, 0, 180, 0}, {2, 0, 255, 1}}},
    };
}

// The key of every chip of the tree, by chip name.
std::map<std::string, std::string> Keys(const std::string& root) {
    // Chip names serve as map keys, so of two chips with one name only the last one visited would
    // remain. The recorded trees used here must not need both.
    std::map<std::string, std::string> keys;
    for (const auto& link : fs::directory_iterator(root + "/sys/class/hwmon")) {
        std::ifstream in(link.path() / "name");
        std::string name;
        std::getline(in, name);
        // A chip without a device link, such as a purely virtual one, is named by its own
        // directory instead.
        const fs::path device = fs::exists(link.path() / "device")
                                    ? fs::canonical(link.path() / "device")
                                    : fs::canonical(link.path());
        // The root is made canonical as well, because its length is cut from a canonical path.
        // With a symlink in the root the two lengths could differ and the key would be cut in the
        // wrong place. What remains starts with "/sys/".
        keys[name] = name + "@" + device.string().substr(fs::canonical(root).string().size());
    }
    return keys;
}

// Carries no state; each Machine becomes a test of its own with freshly loaded libraries. The
// plain TESTs below share the name but do not use this class, and the parameterized ones run under
// the prefix RecordedTrees/.
class HostComponents : public ::testing::TestWithParam<Machine> {};

TEST_P(HostComponents, ReportTheMachinesReadingsWithRolesNamesAndUnits) {
    const Machine& m = GetParam();
    const std::string root = kTrees + "/" + m.tree;
    TestDir config_home;
    // With no configuration the file is not written at all, so these cases cover a missing
    // host.conf, not an empty one.
    if (!m.config.empty()) {
        config_home.Write("qmon/host.conf", m.config);
    }
    const HostBoard board(root, config_home.str());
    const auto keys = Keys(root);

    for (const auto& [type, count] : m.counts) {
        EXPECT_EQ(board.senvio.GetSensorCount(type), count) << "type " << type;
    }
    // Type 3 has no entry in the counts, and asking for it must give none instead of another
    // type's sensors.
    EXPECT_EQ(board.senvio.GetSensorCount(3), 0);
    for (const Sensor& s : m.sensors) {
        std::ostringstream want;
        want << s.id << ' ' << keys.at(s.chip) << '|' << s.label << ' ' << s.value;
        const auto list = board.List(s.type);
        // The line is looked up anywhere in the list, since the table fixes identifiers, not
        // positions. at() throws for a chip name the tree does not have, which fails the test.
        EXPECT_NE(std::find(list.begin(), list.end(), want.str()), list.end())
            << "type " << s.type << " lacks \"" << want.str() << "\"; it has:\n"
            << ::testing::PrintToString(list);
    }
    // Identifiers are unique across the types the cooling model reads.
    std::set<std::int32_t> ids;
    for (const std::int32_t type : {kTemperature, kFanOutput}) {
        for (std::int32_t i = 0; i < board.senvio.GetSensorCount(type); ++i) {
            // insert() reports false for an identifier already in the set. Both types share one
            // set, so a temperature and a fan output with the same number fail too.
            EXPECT_TRUE(ids.insert(board.senvio.IdentifySensor(type, i)).second);
        }
    }

    for (const Output& o : m.outputs) {
        SCOPED_TRACE("fan " + std::to_string(o.fan));
        std::uint8_t duty = 0;
        // Starts at a value no machine expects, so a call that reports success without storing
        // anything is noticed.
        std::int32_t manual = -1;
        EXPECT_EQ(board.vornix.GetCurrentPwmDuty(o.fan, &duty), o.status);
        EXPECT_EQ(board.vornix.GetManualMode(o.fan, &manual), o.status);
        if (o.status == 0) {
            EXPECT_EQ(duty, o.duty);
            EXPECT_EQ(manual, o.manual);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RecordedTrees, HostComponents, ::testing::ValuesIn(Machines()),
                         [](const auto& param_info) {
                             // Test names must be unique and may not hold a dash. Two trees appear
                             // both with and without a configuration, so the second form gets a
                             // suffix: "thinkpad-laptop" becomes "thinkpad_laptop_configured". A
                             // second configured entry for one tree would need a further
                             // distinction.
                             std::string name =
                                 param_info.param.tree +
                                 (param_info.param.config.empty() ? "" : "-configured");
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(HostComponents, FanWritesAreRefusedAndLeaveTheChipAlone) {
    TestDir root;
    // Works on a copy, so a write that does get through lands there. Links are copied as links:
    // following them would give the chip's files a second place, and a write made there would
    // escape the reads below.
    fs::copy(kTrees + "/nct6798-coretemp/sys", root.path() / "sys",
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // The copy doubles as the configuration folder. Only sys was copied into it, so there is no
    // host.conf.
    const HostBoard board(root.str(), root.str());
    const fs::path chip = root.path() / "sys/devices/platform/nct6775.656/hwmon/hwmon2";
    const auto read = [&](const char* file) {
        std::ifstream in(chip / file);
        std::string text;
        std::getline(in, text);
        return text;
    };
    // The duty and the mode exist on this chip, so setting them is not permitted, while the
    // temperature limit and the minimum duty are not supported at all.
    for (std::int32_t fan = 0; fan < 3; ++fan) {
        EXPECT_EQ(board.vornix.SetManualMode(fan, 1), QMON_STATUS_NOT_PERMITTED);
        EXPECT_EQ(board.vornix.SetCurrentPwmDuty(fan, 40), QMON_STATUS_NOT_PERMITTED);
        EXPECT_EQ(board.vornix.SetTempLimit(fan, 40), QMON_STATUS_NOT_SUPPORTED);
        EXPECT_EQ(board.vornix.SetMinPWM(fan, 40), QMON_STATUS_NOT_SUPPORTED);
    }
    // The machine has three outputs, 0 to 2. For a fan that does not exist the answer is "not
    // supported", even though the same call on a real one is "not permitted".
    EXPECT_EQ(board.vornix.SetManualMode(3, 1), QMON_STATUS_NOT_SUPPORTED);
    // This call succeeds, yet temp1_max must still read 80000 below; 70 degrees written to the
    // chip would read 70000.
    EXPECT_EQ(board.senvio.SetSensorThresholdHigh(kTemperature, 0, 70.0, 0), 0);
    EXPECT_EQ(read("pwm1"), "128");
    EXPECT_EQ(read("pwm1_enable"), "5");
    EXPECT_EQ(read("pwm2"), "153");
    EXPECT_EQ(read("pwm2_enable"), "5");
    EXPECT_EQ(read("pwm3"), "102");
    EXPECT_EQ(read("pwm3_enable"), "1");
    EXPECT_EQ(read("temp1_max"), "80000");
}

// A zone's All Fans On limit is the high threshold its temperature's chip holds: tempN_max,
// else tempN_crit; a zone without either has none. The limits cannot be set.
TEST(HostComponents, ZoneLimitsAreTheChipsThresholds) {
    // Kept relative on purpose: joining an absolute path with / would drop the root in front of
    // it.
    const fs::path coretemp = "sys/devices/platform/coretemp.0/hwmon/hwmon1";
    const struct {
        const char* name;
        bool drop_package_max;
        std::int32_t processor; // zone 0: coretemp's package temperature
    } cases[] = {
        {"as recorded", false, 80},
        {"without tempN_max", true, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir root;
        fs::copy(kTrees + "/nct6798-coretemp/sys", root.path() / "sys",
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        if (c.drop_package_max) {
            // remove() returns false when there was no such file. Going on then would repeat the
            // first case under another name.
            ASSERT_TRUE(fs::remove(root.path() / coretemp / "temp1_max"));
        }
        const HostBoard board(root.str(), root.str());
        const struct {
            std::int32_t zone;
            std::int32_t status;
            std::int32_t limit;
        } zones[] = {
            {0, 0, c.processor},
            {1, 0, 80},                        // SYSTIN: temp1_max
            {2, QMON_STATUS_NOT_SUPPORTED, 0}, // AUXTIN0: no threshold
            {3, QMON_STATUS_NOT_SUPPORTED, 0}, // no such zone
        };
        for (const auto& z : zones) {
            // The limit comes back in whole degrees, so temp1_max of 80000 gives 80. The -1 shows
            // up if a successful call stores nothing.
            std::int32_t limit = -1;
            EXPECT_EQ(board.vornix.GetAbsoluteLimit(z.zone, &limit), z.status) << "zone " << z.zone;
            if (z.status == 0) {
                EXPECT_EQ(limit, z.limit) << "zone " << z.zone;
            }
            // Tried for every zone, including those with no limit and the one that does not exist;
            // the answer is the same for all.
            EXPECT_EQ(board.vornix.SetAbsoluteLimit(z.zone, 60), QMON_STATUS_NOT_SUPPORTED);
        }
        // Read after the attempts to set 60, which would have left 60000 here had one reached the
        // chip.
        std::ifstream max(root.path() / "sys/devices/platform/nct6775.656/hwmon/hwmon2/temp1_max");
        std::string text;
        std::getline(max, text);
        EXPECT_EQ(text, "80000") << "the chip's threshold was left alone";
    }
}

TEST(HostComponents, AMachineWithoutHwmonHasNoSensorsAndSaysSo) {
    TestDir root;
    // The root is an empty folder. The libraries must still load and answer, so each call below
    // checks a plain result, not a failure to start.
    const HostBoard board(root.str(), root.str());
    EXPECT_EQ(board.senvio.SensorSupported(), 0);
    for (const std::int32_t type : {kTemperature, kVoltage, kFanSpeed, kFanOutput}) {
        EXPECT_EQ(board.senvio.GetSensorCount(type), 0);
    }
    EXPECT_TRUE(std::isnan(board.senvio.GetSensorCurrentValue(kTemperature, 0)));
    char chip[8];
    char label[8];
    EXPECT_EQ(board.name(kTemperature, 0, chip, sizeof chip, label, sizeof label),
              SENVIO_NAME_NO_SENSOR);
    std::uint8_t duty = 0;
    EXPECT_EQ(board.vornix.GetCurrentPwmDuty(0, &duty), QMON_STATUS_NOT_SUPPORTED);
}

TEST(HostComponents, ANameThatDoesNotFitIsRefusedWhole) {
    const HostBoard board(kTrees + "/nct6798-coretemp", "/nonexistent");
    char chip[256];
    char label[12]; // "Package id 0" needs 13 bytes with its terminator
    // The key would fit its buffer and only the label is a byte too long, yet both come back
    // empty. A caller never sees a cut label or a key without one.
    EXPECT_EQ(board.name(kTemperature, 0, chip, sizeof chip, label, sizeof label),
              SENVIO_NAME_TOO_SMALL);
    EXPECT_STREQ(chip, "");
    EXPECT_STREQ(label, "");
    char enough[13];
    EXPECT_EQ(board.name(kTemperature, 0, chip, sizeof chip, enough, sizeof enough), 0);
    EXPECT_STREQ(enough, "Package id 0");
}

} // namespace

namespace {

TEST(HostComponents, ClockGivesTheFastestProcessorAndSetsNothing) {
    // The second processor is the faster one, so taking the first entry instead of the highest
    // would fail.
    TestDir cpuinfo_only;
    cpuinfo_only.Write("proc/cpuinfo", "processor\t: 0\ncpu MHz\t\t: 2893.204\n\n"
                                       "processor\t: 1\ncpu MHz\t\t: 3400.5\n\n");
    struct Case {
        std::string root;
        std::int32_t status;
        double mhz;
    };
    const Case cases[] = {
        {kTrees + "/nct6798-coretemp", 0, 4100.0}, // cpufreq: the highest of four processors
        {cpuinfo_only.str(), 0, 3400.5},           // no cpufreq: /proc/cpuinfo
        {kTrees + "/k10temp-amdgpu", QMON_STATUS_NOT_SUPPORTED, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        ::setenv("QMON_SYSROOT", c.root.c_str(), 1);
        // Loaded inside the loop, after the case's root is set, and released at the end of the
        // round, so each case starts with its own load.
        const auto lib = qmon::platform::DynamicLibrary::Load(kLibraries + "/clock",
                                                              QMON_COMPONENT_INTERFACE_VERSION);
        const auto clock = qmon::components::ClockApi::Bind(lib);
        const auto processor = lib.Function<ClockProcessorFreqFn>("GetProcessorFrequency");
        ASSERT_NE(processor, nullptr);
        double mhz = 0;
        EXPECT_EQ(processor(&mhz), c.status);
        // Also checked on failure, where the 0 from above must remain. Comparing doubles exactly
        // works because 4100 and 3400.5 have exact binary forms.
        EXPECT_EQ(mhz, c.mhz);
        double fsb = 0, pcie = 0, pci = 0;
        EXPECT_EQ(clock.GetCurrentFreq(&fsb, &pcie, &pci), QMON_STATUS_NOT_SUPPORTED);
        EXPECT_EQ(clock.SetRealTimeFreq(200, 100, 33), QMON_STATUS_NOT_SUPPORTED);
        ::unsetenv("QMON_SYSROOT");
    }
}

TEST(HostComponents, SystemInformationComesFromTheMachinesDmi) {
    ::setenv("QMON_SYSROOT", (kTrees + "/nct6798-coretemp").c_str(), 1);
    const auto lib = qmon::platform::DynamicLibrary::Load(kLibraries + "/SystemInfoQMON",
                                                          QMON_COMPONENT_INTERFACE_VERSION);
    const auto api = qmon::components::SysInfoApi::Bind(lib);
    // The variable is removed right after this call, before any value is asked for, so the nodes
    // must keep what they need and not look the root up again.
    QmonSysInfoNode* root = api.SysInfoCreate();
    ::unsetenv("QMON_SYSROOT");
    ASSERT_NE(root, nullptr);
    // Gives "?" for a failed call and for a value that is not text, which keeps both apart from
    // the library's own "Unknown".
    const auto text = [&](QmonSysInfoNode* node, const char* name) {
        QmonSysInfoValue value{};
        char buffer[256];
        std::uint32_t size = sizeof buffer;
        const std::int32_t status = api.SysInfoChildValue(node, name, &value, buffer, &size);
        return status == QMON_SYSINFO_OK && value.kind == QMON_SYSINFO_TEXT ? std::string(buffer)
                                                                            : std::string("?");
    };
    QmonSysInfoValue board{};
    // An object value has no text, so no buffer is passed. These checks stop the test because
    // board.object is used right after.
    ASSERT_EQ(api.SysInfoChildValue(root, "Baseboard", &board, nullptr, nullptr), QMON_SYSINFO_OK);
    ASSERT_EQ(board.kind, QMON_SYSINFO_OBJECT);
    EXPECT_EQ(text(board.object, "Manufacturer"), "Example Boards Ltd.");
    EXPECT_EQ(text(board.object, "Product"), "Z790 EXAMPLE");
    // Not in the tree (root-only on a real machine): unknown, not a failure.
    EXPECT_EQ(text(board.object, "Serial Number"), "Unknown");
    QmonSysInfoValue bios{};
    ASSERT_EQ(api.SysInfoChildValue(root, "BIOS", &bios, nullptr, nullptr), QMON_SYSINFO_OK);
    EXPECT_EQ(text(bios.object, "Version"), "1.20");
    // Releases the root only, and last: the Baseboard and BIOS nodes were obtained from it and are
    // read until here.
    api.SysInfoRelease(root);
}

} // namespace
