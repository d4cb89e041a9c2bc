// The qmon-board command: clear errors for bad profiles and arguments, and the commands a
// demo or a tester uses to drive the board.

#include "board_fixture.h"
#include "components/component_abi.h"

#include "board/cli/board_cli.h"
#include "board/core/firmware_ids.h"
#include "board/core/platform_records.h"
#include "platform/atomic_file.h"

#include <sstream>

namespace qmon::board::test {
namespace {

struct CliResult {
    int status;
    std::string out, err;
};

// Runs the command inside the test process with both streams captured. In these tests status 0
// means done, 1 a well-formed command that failed, and 2 a command line with a missing argument or
// an unknown name.
CliResult Cli(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = RunBoardCli(args, out, err);
    return {status, out.str(), err.str()};
}

class CliTest : public BoardTest {};

TEST_F(CliTest, CreateRejectsBadProfilesAndOccupiedDirectories) {
    // All the failing attempts aim at this one directory. Finding no board there afterwards shows
    // that a rejected profile leaves nothing half made.
    const std::string fresh = root_ + "/fresh";
    CliResult r = Cli({"create", fresh, "--profile", "NOPE"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("unknown board profile 'NOPE'"), std::string::npos) << r.err;

    const std::string bad = root_ + "/bad.profile";
    platform::WriteFileAtomically(bad, "[board]\nname = Broken\nform_factor = ATX\n");
    r = Cli({"create", fresh, "--profile", bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing key"), std::string::npos) << r.err;
    EXPECT_FALSE(BoardExists(fresh));

    // The default profile with one fault each.
    const struct {
        // Must match the default profile's text character for character, spaces included.
        const char* from;
        const char* to;
        const char* error;
    } faults[] = {
        {"fan_zones = 0, 1, 1", "fan_zones = 0, 1", "one zone (0..3) per fan-controller output"},
        {"fan_zones = 0, 1, 1", "fan_zones = 0, 4, 1", "sensors.fan_zones"},
        {"zone_2 = 45, 13.33, 65", "zone_2 = 55, 13.33, 65", "must not pass the all-on limit"},
    };
    // The first case lists two zones for three outputs, and the second uses zone 4 where 3 is the
    // highest. In the third, 55 + 13.33 = 68.33 passes the limit of 65, while the original 45 +
    // 13.33 = 58.33 stays below it.
    for (const auto& fault : faults) {
        // Each round starts from a new copy of the default text, so the faults do not add up.
        std::string text(BuiltinProfileText(kDefaultProfileName));
        const std::size_t at = text.find(fault.from);
        // If the profile's wording changes, the test stops here with the missing text; replace()
        // would throw on npos.
        ASSERT_NE(at, std::string::npos) << fault.from;
        text.replace(at, std::string(fault.from).size(), fault.to);
        platform::WriteFileAtomically(bad, text);
        r = Cli({"create", fresh, "--profile", bad});
        EXPECT_EQ(r.status, 1) << fault.to;
        EXPECT_NE(r.err.find(fault.error), std::string::npos) << r.err;
        EXPECT_FALSE(BoardExists(fresh));
    }

    r = Cli({"create", dir_});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("already holds a board"), std::string::npos);
    // The same directory is accepted once --replace is given, and a new Session then finds the
    // other profile in it.
    EXPECT_EQ(Cli({"create", dir_, "--profile", "DP71210A", "--replace"}).status, 0);
    EXPECT_EQ(Session(dir_).profile().name, "DP71210A");

    EXPECT_EQ(Cli({"create"}).status, 2);
    EXPECT_EQ(Cli({"frobnicate"}).status, 2);
    EXPECT_EQ(Cli({"--board", root_ + "/none", "show"}).status, 1);
}

TEST_F(CliTest, ShowReportsIdentityStateAndVariables) {
    const CliResult r = Cli({"--board", dir_, "show"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Only the presence of these pieces is checked, so the order and layout of the output are free
    // to change.
    for (const char* text : {"KR77220W.73K.0123.2006.0815.1200", "chipset 772", "OEM 73K",
                             "STRAYN6E", "pending reboot no", "temperature 6", "fan 10",
                             "zone 1: low", "Clock", "QmonDataVar-1044e69d", "Faults"}) {
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
    }
}

TEST_F(CliTest, SetValidatesAndAdvanceStepsTheManualClock) {
    EXPECT_EQ(Cli({"--board", dir_, "set", "zone1.low", "48"}).status, 0);
    // The value is read through a new Session, which shows that the command stored it in the board
    // directory.
    EXPECT_EQ(Session(dir_).state().zones[1].low, 48);
    CliResult r = Cli({"--board", dir_, "set", "zone1.range", "7"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("zone range"), std::string::npos) << r.err;
    EXPECT_EQ(Cli({"--board", dir_, "set", "no.such.key", "1"}).status, 2);
    EXPECT_EQ(Cli({"--board", dir_, "advance", "10"}).status, 1) << "real time cannot be stepped";
    ASSERT_EQ(Cli({"--board", dir_, "set", "sim.time_source", "manual"}).status, 0);
    const double t = Session(dir_).state().manualTime;
    // 1e9 seconds after the Unix epoch falls in 2001, so a clock that began at zero or some small
    // fixed time would fail here.
    EXPECT_GT(t, 1e9) << "the manual clock starts where real time stood";
    ASSERT_EQ(Cli({"--board", dir_, "advance", "90"}).status, 0);
    EXPECT_EQ(Session(dir_).state().manualTime, t + 90);
}

TEST_F(CliTest, SetupChangeAppearsAfterPowerOn) {
    // The option is given by its text here, while the next call passes a number; 999 is refused
    // because a byte ends at 255.
    CliResult r = Cli({"--board", dir_, "set", "setup.138", "533 MHz"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Cli({"--board", dir_, "set", "setup.138", "999"}).status, 1) << "wider than a byte";
    // A numbered setup key is accepted as a key name, so 9999 fails with 1 and not with the 2 that
    // no.such.key gets.
    EXPECT_EQ(Cli({"--board", dir_, "set", "setup.9999", "1"}).status, 1);
    // The new memory speed is looked for only after a power-on, the step that makes a changed
    // setup value take effect.
    r = Cli({"--board", dir_, "power-on"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("memory 533 MHz"), std::string::npos) << r.out;
}

TEST_F(CliTest, FaultsCanBeSetListedAndCleared) {
    EXPECT_EQ(Cli({"--board", dir_, "faults", "set", "GetVariable", "14"}).status, 0);
    EXPECT_EQ(Cli({"--board", dir_, "faults", "fail-load", "Quilm"}).status, 0);
    // An unknown call must be stopped at this point: once in the faults file, such a name makes
    // other component calls fail.
    EXPECT_EQ(Cli({"--board", dir_, "faults", "set", "NoSuchCall", "1"}).status, 2);
    CliResult r = Cli({"--board", dir_, "faults"});
    EXPECT_NE(r.out.find("GetVariable = 14"), std::string::npos);
    EXPECT_NE(r.out.find("load.Quilm = fail"), std::string::npos);
    // The command's entry acts on a real load in this process, not just on the listing.
    EXPECT_TRUE(platform::DynamicLibrary::Load(std::string(QMON_BOARD_COMPONENT_DIR) + "/Quilm",
                                               QMON_COMPONENT_INTERFACE_VERSION)
                    .IsNull());
    // With a name, clear removes that one entry, and the library is given without the "load."
    // prefix. Without a name, as further down, it empties the whole list, including the
    // GetVariable fault still present.
    EXPECT_EQ(Cli({"--board", dir_, "faults", "clear", "Quilm"}).status, 0);
    EXPECT_FALSE(platform::DynamicLibrary::Load(std::string(QMON_BOARD_COMPONENT_DIR) + "/Quilm",
                                                QMON_COMPONENT_INTERFACE_VERSION)
                     .IsNull());
    EXPECT_EQ(Cli({"--board", dir_, "faults", "clear"}).status, 0);
    EXPECT_NE(Cli({"--board", dir_, "faults"}).out.find("no faults"), std::string::npos);
}

} // namespace
} // namespace qmon::board::test
