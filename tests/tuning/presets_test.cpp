/*
 * Exercises loading, storing and first-run setup of presets against a fake clock, fake questions,
 * a fake fan controller and a real preset file in a temporary directory. The fixture copies the
 * shipped file there and points an in-memory registry at it, then Build wires the burn-in and
 * cooling models to a Presets object. Tests load a preset and inspect the controller, questions
 * and clock, or store one and read the file again. Anything Build copies, such as the clock mode
 * or the offset flag, must be set before it is called. The last test stands apart and kills a
 * writing process to check that file replacement is atomic.
 */
#include "cooling/cooling_constants.h"
#include "fake_clock.h"
#include "fake_cooling.h"
#include "fake_questions.h"
#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "tests/support/test_dir.h"
#include "tuning/preset_file.h"
#include "tuning/presets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qmon::tuning {
namespace {

using namespace qmon::engine; // UQIs
using test::FakeClock;
using test::FakeClockState;
using test::FakeCoolingHost;
using test::FakeQuestions;

// The first-run limits of a board of `chipset` in `form_factor` (0 ATX, 1 BTX).
FirstRunTemps FirstRunTempsOf(const std::string& chipset, std::uint32_t form_factor) {
    BoardFacts facts;
    facts.chipsetNumber = chipset;
    facts.formFactor = form_factor;
    return WorkOutBoardTraits(facts).firstRunTemps;
}

std::string ShippedPresetFile() {
    return platform::ReadWholeFile(QMON_SHIPPED_PRESET_FILE);
}

class PresetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The configured file and the installed copy share this directory. A test can therefore
        // point ConfigFile at another file and still have the shipped presets available through
        // InstallDir.
        dir = temp.str();
        path = dir + "/QMON.ini";
        platform::WriteFileAtomically(path, ShippedPresetFile());
        registry->CreateKey(platform::kAppKey);
        registry->SetValue(platform::kAppKey, "ConfigFile", path);
        registry->SetValue(platform::kAppKey, "InstallDir", dir);
    }

    // The burn-in model: percentage FSB steps, or whole-MHz steps 260..280 on KR77220W.
    void Build(const std::string& product = "KR77210W", test::FakeFanController state = {}) {
        BoardFacts facts;
        facts.productName = product;
        const BoardProduct board_product = WorkOutBoardTraits(facts).product;
        BurnInBoard board;
        board.product = board_product;
        // Each pair ties a question's stored number to a frequency, and the choices below give the
        // same numbers their display text. The two must agree, because presets name a frequency by
        // its text, as in "105 MHz" for 1.
        board.pcieFrequencySSDList = {{0, 100.0f}, {1, 105.0f}};
        board.pciFrequencySSDList = {{0, 33.333f}, {1, 35.0f}};
        q.Choices(PCI_Express_Burn_in_Mode_UQI, {{"100 MHz", 0}, {"105 MHz", 1}});
        q.Choices(PCI_Burn_in_Mode_UQI, {{"33 MHz", 0}, {"35 MHz", 1}});
        FakeClockState clock;
        if (product == "KR77220W") {
            for (int f = 260; f <= 280; ++f) {
                // On this board the entries are named by the frequency itself, so a preset says
                // "266" and not a percentage.
                board.fsbFrequencySSDList.push_back({0, f, double(f), std::to_string(f)});
            }
            q.Store(FSB_Frequency_MHz_UQI, 266);
            clock.sets = {{266.67, 100.0, 33.333}, {275.0, 100.0, 33.333}};
        } else {
            board.FsbUsesPercentage = 1;
            // The step is relative to the default: 266.666 raised by 5 percent is 280.0 after
            // rounding. The clock sets below use the same frequencies, so a chosen step has a
            // matching set.
            board.fsbFrequencySSDList = {{0, 0, 266.666f, "Default"}, {0, 5, 280.0f, "+5.0%"}};
            clock.sets = {{266.666, 100.0, 33.333}, {280.0, 105.0, 35.0}};
        }
        clock.current = clock.sets[0];
        clock.base = clock.sets[0];
        // Copied at this moment. A test that wants the free mode has to set clock_mode before
        // calling Build.
        clock.mode = clock_mode;
        // The fake clock's state is reached through static functions and is shared between tests,
        // so it is reset with each build.
        FakeClock::Reset(clock);
        board.question = q.Lookup();
        burn_in = std::make_unique<BurnIn>(std::move(board), FakeClock::Api());
        // The thermal limit that processor zone temperatures in a preset are relative to. With 70,
        // a stored -10 means 60 degrees.
        host.t_control = 70;
        host.cpu_temp_is_offset = offset != 0;
        cooling = test::MakeCooling(host, *registry, state);
        // Presets works on the same cooling and burn-in objects the fixture holds, so changes a
        // test makes to them after Build are seen by a later load or store.
        presets = std::make_unique<Presets>(
            PresetsBoard{registry.get(), board_product, [this] { return offset != 0; }, {}},
            *cooling, *burn_in);
    }

    PresetFile File() const { return PresetFile::Parse(platform::ReadWholeFile(path)); }
    std::string Key(const std::string& section, const std::string& key) const {
        // Gives a recognisable text for an absent key, so a failed comparison shows that the key
        // was missing and not empty.
        return File().Get(section, key).value_or("<missing>");
    }
    // Swaps the body of one section and copies the others. The body is inserted as raw text, so a
    // test can leave out keys on purpose. A section name that is not in the file changes no
    // entries.
    void ReplaceSection(const std::string& section, const std::string& body) {
        PresetFile file = File();
        std::string text;
        for (const auto& s : file.Sections()) {
            text += "[" + s.name + "]\n";
            if (s.name == section) {
                text += body;
            } else {
                for (const auto& [k, v] : s.entries) {
                    text += k + " = " + v + "\n";
                }
            }
        }
        platform::WriteFileAtomically(path, text);
    }

    qmon::testing::TestDir temp;
    std::string dir, path;
    // Declared before the models that use it. Members are destroyed in reverse order, so the
    // registry, questions and host outlive the burn-in, cooling and preset objects.
    std::shared_ptr<platform::Registry> registry = platform::MakeMemoryRegistry();
    FakeQuestions q;
    FakeCoolingHost host;
    // Any nonzero value makes the processor temperature count as an offset from the thermal limit.
    // Build passes it to the host, while Presets asks for it through a callback.
    int offset = 0;
    int clock_mode = MODE_DEFAULT;
    std::unique_ptr<BurnIn> burn_in;
    std::unique_ptr<cooling::Cooling> cooling;
    std::unique_ptr<Presets> presets;
};

TEST_F(PresetsTest, PresetOneSetsTheProcessorZoneRelativeToTheThermalLimit) {
    // tControl 70; preset one: low -10, range 10, all-on 3.
    const struct {
        // The limit of 70 gives 70 - 10 = 60 for the low point and 70 + 3 = 73 for all-on.
        bool celsius;
        std::int32_t low, all_on;
    } cases[] = {{true, 60, 73}, {false, 60, 73}}; // the display unit changes nothing
    for (const auto& c : cases) {
        SCOPED_TRACE(c.celsius);
        Build();
        cooling->SetCelsiusFlag(c.celsius ? 1 : 0);
        // The second half of the pair is true when the preset's choice needs a reboot, as the
        // KR77220W test shows. Nothing here does.
        EXPECT_EQ(presets->LoadPreset(PRESET_ONE_ID), std::make_pair(false, false));
        EXPECT_EQ(test::Controller().low[0], c.low);
        EXPECT_EQ(test::Controller().all_on[0], c.all_on);
        EXPECT_DOUBLE_EQ(test::Controller().range[0], 10.0);
        EXPECT_EQ(test::Controller().manual, (std::array<std::int32_t, 3>{0, 0, 0}));
        EXPECT_EQ(presets->PresetNumber, PRESET_ONE_ID);
    }
}

TEST_F(PresetsTest, ZoneAOfPresetTwoSurvivesTheFahrenheitRoundTrip) {
    test::FakeFanController state;
    // Starts zone A away from the expected 45, so the check cannot pass on values that were there
    // before.
    state.low = {50, 30, 30};
    state.range = {10.0, 2.0, 2.0};
    Build("KR77210W", state);
    cooling->SetCelsiusFlag(0);
    presets->LoadPreset(PRESET_TWO_ID);
    EXPECT_EQ(test::Controller().low[1], 45);
    // In Fahrenheit a range of 13.33 is 13.33 * 1.8 = 23.994, and 23.994 * 5 / 9 must give 13.33
    // again. Rounding to whole degrees on the way would lose the fraction.
    EXPECT_DOUBLE_EQ(test::Controller().range[1], 13.33);
    EXPECT_EQ(test::Controller().all_on[1], 65);
    EXPECT_EQ(test::Controller().low[2], 55); // zone B too
}

TEST_F(PresetsTest, BothFansManualSetsOnlyModesAndDuties) {
    ReplaceSection("preset three", "cpufanmanualmode = 1\nsystemfansmanualmode = 1\n"
                                   "fan1currentpwmduty% = 50\nfan2currentpwmduty% = 40\n"
                                   "fan3currentpwmduty% = 30\nfan4currentpwmduty% = 20\n"
                                   "minoff = 0\nfsbmode = Default\npciemode = 100 MHz\n"
                                   "pcimode = 33 MHz\nbimode = 0\n");
    Build();
    // A copy, while the one after the load is a reference to the live state. Two references would
    // compare the controller with itself.
    const test::FakeFanController before = test::Controller();
    presets->LoadPreset(PRESET_THREE_ID);
    const test::FakeFanController& after = test::Controller();
    EXPECT_EQ(after.manual, (std::array<std::int32_t, 3>{1, 1, 1}));
    // 50 % is byte 127; fans 3 and 4 share output 3, the later one wins.
    EXPECT_EQ(after.duty, (std::array<std::uint8_t, 3>{127, 102, 51}));
    EXPECT_EQ(after.low, before.low);
    EXPECT_EQ(after.all_on, before.all_on);
    EXPECT_EQ(after.range, before.range);
    EXPECT_EQ(after.min_off, before.min_off); // the temperature keys are absent: never read
}

TEST_F(PresetsTest, InvalidNumbersAreRefusedAndLeaveTheFileUntouched) {
    Build();
    const std::string before = platform::ReadWholeFile(path);
    // Only presets one to three can be stored. Numbers 4 to 6 are refused here although loading is
    // tried below only with 0 and 7.
    for (const int number : {0, 4, 5, 6, 7}) {
        try {
            presets->SavePresetToConfig(number);
            ADD_FAILURE() << number;
        } catch (const Error& e) {
            EXPECT_EQ(e.Kind(), "Invalid Preset");
            EXPECT_EQ(e.Text(), "Invalid preset selected");
        }
    }
    EXPECT_EQ(platform::ReadWholeFile(path), before);
    for (const int number : {0, 7}) {
        EXPECT_THROW(presets->LoadPreset(number), Error) << number;
    }
    // A refused load must not mark any preset as the current one.
    EXPECT_EQ(presets->PresetNumber, 0);
}

TEST_F(PresetsTest, StoringWithAManualProcessorFanKeepsItsZoneKeys) {
    Build();
    // With the processor fan in manual mode its zone settings are not in use, so storing must
    // leave the temp1 keys as the file has them and write the duty instead.
    cooling->SetManualModeCpu(1);
    cooling->FindFan(cooling::SENSOR_VFAN1)->SetCurrentPwmDutyPercent(50);
    // Changed behind the model's back, directly in the controller. The stored zone A values below
    // must come from there.
    test::ChangeController([](test::FakeFanController& c) {
        c.low[1] = 41; // zone A as the user left it
        c.range[1] = 16.0;
    });
    burn_in->EnableBurnIn();
    burn_in->SetfsbQuestionValue("+5.0%");
    burn_in->SetpcieQuestionValue("105 MHz");
    const PresetFile before = File();
    presets->SavePresetToConfig(PRESET_TWO_ID);

    EXPECT_EQ(Key("preset two", "cpufanmanualmode"), "1");
    // One percent is lost on the way through the duty byte: 50 percent becomes 127, and 127 of 255
    // is 49.8, cut to 49.
    EXPECT_EQ(Key("preset two", "fan1currentpwmduty%"), "49");
    EXPECT_EQ(Key("preset two", "systemfansmanualmode"), "0");
    for (const char* key : {"temp1templow", "temp1temprange", "temp1tempallon"}) {
        EXPECT_EQ(File().Get("preset two", key), before.Get("preset two", key)) << key;
    }
    EXPECT_EQ(Key("preset two", "temp2templow"), "41");
    EXPECT_EQ(Key("preset two", "temp2temprange"), "16.0");
    EXPECT_EQ(Key("preset two", "temp2tempallon"), "65");
    EXPECT_EQ(Key("preset two", "minoff"), "1");
    EXPECT_EQ(Key("preset two", "fsbmode"), "+5.0%");
    EXPECT_EQ(Key("preset two", "pciemode"), "105 MHz");
    EXPECT_EQ(Key("preset two", "pcimode"), "33 MHz");
    EXPECT_EQ(Key("preset two", "bimode"), "1");
    // Other sections are written back as they were.
    EXPECT_EQ(File().Sections().size(), 6u);
    EXPECT_EQ(File().Get("preset high", "fan1currentpwmduty%"), "80");
    // Storing touches no setup question.
    EXPECT_EQ(q[FSB_Frequency_MHz_UQI].QuestionGUIValue, 0u);
}

TEST_F(PresetsTest, StoringTheProcessorZoneInFahrenheitAndOffsetMode) {
    const struct {
        // The display unit, which must have no effect on the stored text.
        bool celsius;
        int offset;
        // Controller values. In the first two rows the limit of 70 is taken off, so 60 becomes
        // "-10" and 73 becomes "3". In offset mode a low of -7 is stored as "-7", since taking off
        // 70 again would give -77.
        std::int32_t low, all_on;
        double range;
        const char* low_text;
        const char* range_text;
        const char* all_on_text;
    } cases[] = {
        {true, 0, 60, 73, 10.0, "-10", "10.0", "3"},
        // Stored in Celsius whatever the display unit: no degree is lost.
        {false, 0, 60, 73, 10.0, "-10", "10.0", "3"},
        // Offsets are relative to the thermal limit already and are stored as they are.
        {true, 1, -7, -3, 6.67, "-7", "6.67", "-3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.low_text);
        // Set before Build, which passes the flag on to the cooling host.
        offset = c.offset;
        test::FakeFanController state;
        state.low[0] = c.low;
        state.all_on[0] = c.all_on;
        state.range[0] = c.range;
        Build("KR77210W", state);
        cooling->SetCelsiusFlag(c.celsius ? 1 : 0);
        presets->SavePresetToConfig(PRESET_ONE_ID);
        EXPECT_EQ(Key("preset one", "temp1templow"), c.low_text);
        EXPECT_EQ(Key("preset one", "temp1temprange"), c.range_text);
        EXPECT_EQ(Key("preset one", "temp1tempallon"), c.all_on_text);
    }
}

TEST_F(PresetsTest, FirstRunFillsTheTemperatureKeysFromTheBoardsTable) {
    Build();
    const PresetFile before = File();
    presets->InitPresetSettingsToConfig(FirstRunTempsOf("752", 1)); // BTX
    // The same key can hold a fraction or a whole number, depending on the preset: preset high
    // gets "-16" a few lines down.
    EXPECT_EQ(Key("preset one", "temp1templow"), "-6.67");
    EXPECT_EQ(Key("preset low", "temp1temprange"), "6.67");
    EXPECT_EQ(Key("preset one", "temp2temprange"), "2.0");
    EXPECT_EQ(Key("preset medium", "temp2templow"), "85");
    EXPECT_EQ(Key("preset high", "temp1templow"), "-16");
    EXPECT_EQ(Key("preset three", "temp3tempallon"), "53");

    presets->InitPresetSettingsToConfig(FirstRunTempsOf("772", 0)); // ATX
    // A second run replaces the values of the first, so the table for the given board wins over
    // whatever is stored.
    EXPECT_EQ(Key("preset one", "temp1templow"), "-10");
    EXPECT_EQ(Key("preset two", "temp2temprange"), "13.33");
    EXPECT_EQ(Key("preset high", "temp1temprange"), "20.0");
    // Only temperature keys change.
    for (const auto& section : before.Sections()) {
        for (const auto& [key, value] : section.entries) {
            // True for keys that do not start with "temp". Searching backwards from position 0 can
            // match only at the very beginning.
            if (key.rfind("temp", 0) != 0) {
                EXPECT_EQ(File().Get(section.name, key), value) << section.name << "." << key;
            }
        }
    }

    // Other chipsets and form factors have no table: the file stays byte for byte.
    const std::string text = platform::ReadWholeFile(path);
    // An unlisted chipset and an unlisted form factor are tried separately, since either one alone
    // must be enough to leave the file as it is.
    presets->InitPresetSettingsToConfig(FirstRunTempsOf("712", 0));
    presets->InitPresetSettingsToConfig(FirstRunTempsOf("772", 2));
    EXPECT_EQ(platform::ReadWholeFile(path), text);

    // A missing file stays missing and the first run goes on; a lacking section is skipped.
    std::filesystem::remove(path);
    EXPECT_NO_THROW(presets->InitPresetSettingsToConfig(FirstRunTempsOf("772", 0)));
    EXPECT_FALSE(std::filesystem::exists(path));
    // Holds a single section, so the other presets have nowhere to go. They must not be added.
    platform::WriteFileAtomically(path, "[preset two]\nbimode = 0\n");
    presets->InitPresetSettingsToConfig(FirstRunTempsOf("772", 0));
    EXPECT_EQ(Key("preset two", "temp2temprange"), "13.33");
    EXPECT_FALSE(File().HasSection("preset one"));
}

TEST_F(PresetsTest, KR77220WAppliesTheBaseFrequencyForDefault) {
    ReplaceSection("preset one", "cpufanmanualmode = 0\nsystemfansmanualmode = 0\nminoff = 1\n"
                                 "temp1templow = -10\ntemp1temprange = 10\ntemp1tempallon = 3\n"
                                 "temp2templow = 45\ntemp2temprange = 13.33\ntemp2tempallon = 65\n"
                                 "temp3templow = 55\ntemp3temprange = 13.33\ntemp3tempallon = 75\n"
                                 "fsbmodenumeric = Default\npciemode = 105 MHz\n"
                                 "pcimode = 35 MHz\nbimode = 1\n");
    Build("KR77220W");
    // Set to a value other than the base, so the 266 expected below must have come from the
    // preset's "Default".
    q[FSB_Frequency_MHz_UQI].QuestionGUIValue = 275;
    const int writes = test::Controller().writes;
    // The clock runs in the default mode: the burn-in choice needs a reboot, so the cooling
    // part waits (its keys are checked, not applied).
    EXPECT_EQ(presets->LoadPreset(PRESET_ONE_ID), std::make_pair(false, true));
    // The base of 266.67 has to be matched to one of the whole-MHz choices, and it is cut to 266
    // instead of rounded to 267.
    EXPECT_EQ(q[FSB_Frequency_MHz_UQI].QuestionGUIValue, 266u); // base 266.67 -> "266"
    EXPECT_EQ(q[PCI_Express_Burn_in_Mode_UQI].QuestionGUIValue, 1u);
    EXPECT_EQ(q[Do_you_wish_to_continue_BurnIn_UQI].QuestionGUIValue, 1u);
    // An unchanged write counter is stronger than comparing settings: it also rules out writing
    // the same values again.
    EXPECT_EQ(test::Controller().writes, writes);
    EXPECT_TRUE(FakeClock::State().applied.empty());

    // Storing on this board writes the numeric key.
    presets->SavePresetToConfig(PRESET_TWO_ID);
    EXPECT_EQ(Key("preset two", "fsbmodenumeric"), "266");
    // The percentage key is not used on this board, so storing leaves the text already in the
    // file.
    EXPECT_EQ(Key("preset two", "fsbmode"), "Default");
}

TEST_F(PresetsTest, InTheFreeModeThePresetsFrequenciesApplyAtOnce) {
    ReplaceSection("preset two", "cpufanmanualmode = 0\nsystemfansmanualmode = 0\nminoff = 0\n"
                                 "temp1templow = -10\ntemp1temprange = 10\ntemp1tempallon = 3\n"
                                 "temp2templow = 45\ntemp2temprange = 13.33\ntemp2tempallon = 65\n"
                                 "temp3templow = 55\ntemp3temprange = 13.33\ntemp3tempallon = 75\n"
                                 "fsbmode = +5.0%\npciemode = 105 MHz\npcimode = 35 MHz\n"
                                 "bimode = 1\n");
    // Must come before Build, which copies the mode into the fake clock.
    clock_mode = MODE_FREE;
    Build();
    EXPECT_EQ(presets->LoadPreset(PRESET_TWO_ID), std::make_pair(false, false));
    ASSERT_EQ(FakeClock::State().applied.size(), 1u);
    // The three numbers are FSB, PCI Express and PCI. Together they equal the second clock set
    // that Build prepared for the percentage board.
    EXPECT_EQ(FakeClock::State().applied[0], (FrequencyTriple{280.0, 105.0, 35.0}));
    // A minoff of 0 in the preset ends up as a 1 for the first output and 0 for the other two.
    EXPECT_EQ(test::Controller().min_off, (std::array<std::int32_t, 3>{1, 0, 0}));
}

TEST_F(PresetsTest, MissingKeysAndBadFilesGiveClearErrors) {
    Build();
    ReplaceSection("preset one", "fsbmode = Default\npciemode = 100 MHz\n");
    try {
        presets->LoadPreset(PRESET_ONE_ID);
        ADD_FAILURE();
    } catch (const Error& e) {
        // The section lacks the fan keys and bimode as well. That pcimode is the one reported
        // shows that the frequency keys are read ahead of the fan keys.
        EXPECT_NE(e.Text().find("\"pcimode\" in [preset one]"), std::string::npos) << e.Text();
    }
    // A missing key in the middle: nothing before it is applied either.
    ReplaceSection("preset two", "cpufanmanualmode = 0\nsystemfansmanualmode = 0\nminoff = 0\n"
                                 "fsbmode = Default\npciemode = 100 MHz\npcimode = 33 MHz\n"
                                 "bimode = 0\n");
    const test::FakeFanController before = test::Controller();
    try {
        presets->LoadPreset(PRESET_TWO_ID);
        ADD_FAILURE();
    } catch (const Error& e) {
        // Both fan modes are automatic, so the temperature keys are needed. All of them are
        // absent, and the first one asked for is the range of zone temp2.
        EXPECT_NE(e.Text().find("\"temp2temprange\" in [preset two]"), std::string::npos)
            << e.Text();
    }
    EXPECT_EQ(test::Controller().min_off, before.min_off);
    EXPECT_EQ(test::Controller().manual, before.manual);
    // Reading has to be finished before anything is applied. Applying key by key would leave the
    // controller half changed when a later key turned out to be missing.
    EXPECT_EQ(test::Controller().writes, before.writes);

    platform::WriteFileAtomically(path, "[preset one]\nthis is not a key\n");
    try {
        presets->LoadPreset(PRESET_ONE_ID);
        ADD_FAILURE();
    } catch (const Error& e) {
        // The file is read again on each load, so a line spoiled after Build is noticed, and the
        // parser's line number reaches the caller.
        EXPECT_NE(e.Text().find("line 2"), std::string::npos) << e.Text();
    }
    platform::WriteFileAtomically(path, "[preset one]\nbimode = yes\nfsbmode = x\n"
                                        "pciemode = x\npcimode = x\n");
    try {
        presets->LoadPreset(PRESET_ONE_ID);
        ADD_FAILURE();
    } catch (const Error& e) {
        // The frequency names are not valid choices either. The number is reported first, and the
        // message carries both the bad text and the full name of the key.
        EXPECT_NE(e.Text().find("\"yes\" for preset one.bimode"), std::string::npos) << e.Text();
    }
}

// The built-in presets are taken from the installed copy when the user's file lacks them;
// the user's own sections stay the user's.
TEST_F(PresetsTest, BuiltInPresetsComeFromTheInstalledCopyWhenTheUsersFileLacksThem) {
    // Takes the place of the configured file, while QMON.ini in the same directory stays as the
    // installed copy.
    const std::string user = dir + "/user.ini";
    platform::WriteFileAtomically(user, "[preset one]\ncpufanmanualmode = 0\n");
    registry->SetValue(platform::kAppKey, "ConfigFile", user);
    test::FakeFanController state;
    // Zone A starts at 30, so the 40 expected below can only come from the loaded preset.
    state.low = {50, 30, 30};
    Build("KR77210W", state);
    EXPECT_EQ(presets->LoadPreset(PRESET_HIGH_MODE_ID), std::make_pair(false, false));
    EXPECT_EQ(test::Controller().low[1], 40); // zone A of preset high
    EXPECT_THROW(presets->LoadPreset(PRESET_ONE_ID), Error) << "the user's own, incomplete";
    // The presets taken from the installed copy are merged in memory only. Loading does not write
    // them into the user's file.
    EXPECT_EQ(platform::ReadWholeFile(user), "[preset one]\ncpufanmanualmode = 0\n");
}

TEST_F(PresetsTest, StoringNeedsTheFileAndItsSection) {
    Build();
    platform::WriteFileAtomically(path, "[preset two]\nbimode = 0\n");
    const std::string before = platform::ReadWholeFile(path);
    // Storing does not add a lacking section, and the file must come through the failed attempt
    // unchanged.
    EXPECT_THROW(presets->SavePresetToConfig(PRESET_ONE_ID), Error);
    EXPECT_EQ(platform::ReadWholeFile(path), before);

    std::filesystem::remove(path);
    // Unlike the first-run setup, which passes over a missing file in silence, storing reports it.
    // Neither of them creates the file.
    EXPECT_THROW(presets->SavePresetToConfig(PRESET_TWO_ID), Error);
    EXPECT_FALSE(std::filesystem::exists(path));

    // Without the registry value there is no path to read from, so loading fails as well.
    registry->DeleteValue(platform::kAppKey, "ConfigFile");
    EXPECT_THROW(presets->LoadPreset(PRESET_ONE_ID), Error);
}

TEST_F(PresetsTest, AStoredPresetAppliesBackToTheSameSettings) {
    test::FakeFanController state;
    // The processor zone goes through the relative form: 58 is stored as 58 - 70 = -12 and comes
    // back as 70 - 12 = 58. The other two zones are stored as plain temperatures.
    state.low = {58, 42, 51};
    state.all_on = {71, 62, 80}; // each at or above low + range
    state.range = {6.67, 5.0, 26.67};
    state.min_off = {1, 0, 0};
    Build("KR77210W", state);
    presets->SavePresetToConfig(PRESET_THREE_ID);
    // Presets are read from the file, which survives the rebuild. The old controller state does
    // not, so matching values can only have come from the stored section.
    Build("KR77210W"); // a controller with other settings
    presets->LoadPreset(PRESET_THREE_ID);
    EXPECT_EQ(test::Controller().low, state.low);
    EXPECT_EQ(test::Controller().all_on, state.all_on);
    // Compared exactly. The fractions 6.67 and 26.67 must survive being written as text and parsed
    // again.
    EXPECT_EQ(test::Controller().range, state.range);
    EXPECT_EQ(test::Controller().min_off, (std::array<std::int32_t, 3>{1, 0, 0}));
}

// A writer killed at random moments leaves the old or the new file, never a mix, and never
// a pile of temporary files.
TEST(PresetFileWrite, AKilledWriterLeavesTheOldOrTheNewFile) {
    const qmon::testing::TestDir temp;
    const std::string dir = temp.str();
    const std::string path = dir + "/QMON.ini";
    PresetFile a = PresetFile::Parse(ShippedPresetFile());
    PresetFile b = a;
    for (const auto& [id, section] : PresetSections()) {
        (void)id;
        // The long padding makes the second text far larger than the first and different in each
        // listed section, so a cut or mixed file matches neither text.
        b.Set(section, "temp2templow", "41");
        b.Set(section, "padding", std::string(4000, 'x'));
    }
    const std::string text_a = a.Serialize();
    const std::string text_b = b.Serialize();
    // Gives the first trial a complete file to find, even if its child is killed before it has
    // written anything.
    WriteConfigDataToFile(path, a);

    // The fixed seed repeats the same delays from run to run. Where in a write the signal lands
    // still depends on the scheduler.
    std::mt19937 random(12345);
    for (int trial = 0; trial < 200; ++trial) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop, so it cannot return into the test framework and
            // run the remaining tests a second time. It starts with the longer text and then
            // alternates.
            for (int i = 0;; ++i) {
                WriteConfigDataToFile(path, i % 2 ? a : b);
            }
        }
        // Waits between 0 and 2999 microseconds, so the kill can come before the first write, in
        // the middle of one or after several.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        ::kill(child, SIGKILL);
        // The child is waited for before the file is read. That leaves no process that could still
        // replace the file during the check, and no zombies pile up over the 200 trials.
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = platform::ReadWholeFile(path);
        ASSERT_TRUE(now == text_a || now == text_b) << "trial " << trial;
    }
    WriteConfigDataToFile(path, a); // clears what the last kill left
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++files;
    }
    // Only QMON.ini may be left. A writer that never removed the temporary files of its killed
    // predecessors would leave more entries behind.
    EXPECT_EQ(files, 1u);
}

} // namespace
} // namespace qmon::tuning
