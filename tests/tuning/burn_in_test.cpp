/*
 * Exercises BurnIn, which turns the choices of setup questions into clock frequencies and back,
 * against fake questions and a fake clock. SetUp fills the fixture's questions, board and clock
 * with defaults, a test adjusts them, and Make installs the clock state and builds the object.
 * Results are read from the question values, from BurnIn's getters and from the frequencies the
 * fake clock recorded. Once the object exists, a test alters the running clock through
 * FakeClock::State(), because the fixture's clock member is just the template that Make copies.
 */
#include "engine/engine_constants.h"
#include "fake_clock.h"
#include "fake_questions.h"
#include "platform/error.h"
#include "platform/reading_pass.h"
#include "tuning/burn_in.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qmon::tuning {
namespace {

using namespace qmon::engine; // UQIs, FsbStep, BusStep
using test::FakeClock;
using test::FakeClockState;
using test::FakeQuestions;

// A board with percentage FSB steps around 266.666 MHz, three PCI Express and three PCI
// steps, and a clock that runs at its defaults in the default mode.
class BurnInTest : public ::testing::Test {
protected:
    // Also called again inside table tests to start each case afresh.
    void SetUp() override {
        // Whole new objects replace the old ones, so nothing an earlier case changed, failure
        // statuses included, leaks into the next.
        q = FakeQuestions();
        board = BurnInBoard();
        clock = FakeClockState();
        board.FsbUsesPercentage = 1;
        board.CPU_Multiplier = 9;
        board.product = engine::BoardProduct::kKR77210W;
        // A step holds direction (0 up, 1 down), amount, frequency and label, and fsbChoice() is
        // an index into this list. For example, 5 % of 266.666 is 13.333, which gives 280.0
        // upwards and 253.333 downwards. "Default" stands at index 0 and again at index 4, so one
        // frequency can match two steps.
        board.fsbFrequencySSDList = {
            {0, 0, 266.666f, "Default"}, {0, 3, 274.666f, "+3.0%"},   {0, 5, 280.0f, "+5.0%"},
            {1, 5, 253.333f, "-5.0%"},   {1, 0, 266.666f, "Default"},
        };
        board.pcieFrequencySSDList = {{0, 100.0f}, {1, 105.0f}, {2, 110.0f}};
        board.pciFrequencySSDList = {{0, 33.333f}, {1, 35.0f}, {2, 36.666f}};
        // The choice values are indexes into the step lists above: "37 MHz" has the value 2 and so
        // means the PCI step at 36.666.
        q.Choices(PCI_Express_Burn_in_Mode_UQI, {{"100 MHz", 0}, {"105 MHz", 1}, {"110 MHz", 2}});
        q.Choices(PCI_Burn_in_Mode_UQI, {{"33 MHz", 0}, {"35 MHz", 1}, {"37 MHz", 2}});
        // The numbers in these texts enter the arithmetic of GetMemoryFrequency: 533 from "533
        // MHz", and on KR77220W also 280 from the override text.
        q.Choices(Memory_Frequency_UQI, {{"533 MHz", 0}, {"667 MHz", 1}});
        q.Choices(FSB_Frequency_Override_KR2_UQI, {{"Default", 0}, {"280 MHz", 1}});

        clock.mode = MODE_DEFAULT;
        // ApplyNow looks for its target among these triples. 280.0 is allowed together with 105.0
        // and 35.0, so +5.0% with 100 and 33 MHz is in no set.
        clock.sets = {{266.666, 100.0, 33.333}, {280.0, 105.0, 35.0}, {253.333, 100.0, 33.333}};
        clock.current = clock.sets[0];
        // Equal to the current frequencies, so the clock counts as being at its defaults unless a
        // test moves one of the two.
        clock.base = {266.666, 100.0, 33.333};
        FakeClock::Reset(clock);
    }

    // Builds the object under test from the fixture as it stands now. The clock state goes into
    // the fake first because the constructor already queries the clock; a later edit of the clock
    // member has no effect until the next call.
    BurnIn Make() {
        FakeClock::Reset(clock);
        // The copy leaves board intact, so a test can still compare results with its step list
        // after construction.
        BurnInBoard copy = board;
        // The lookup holds the address of q. Values a test writes to q later are therefore visible
        // to the object, and q has to outlive it.
        copy.question = q.Lookup();
        return BurnIn(std::move(copy), FakeClock::Api());
    }

    FakeQuestions q;
    BurnInBoard board;
    FakeClockState clock;
};

// With the clock at its base frequencies the stored answer decides. Answer 0 puts the GUI values
// of percentage and type back to 0 while 5 and 1 stay stored, and that difference makes the object
// dirty. Answer 1 leaves the 5 in place, so stored and GUI values agree and nothing is dirty.
TEST_F(BurnInTest, AtDefaultsTheContinueQuestionDecidesAndClearsThePercentages) {
    q.Store(Do_you_wish_to_continue_BurnIn_UQI, 0);
    q.Store(Host_Burn_in_Mode_Percentage_UQI, 5);
    q.Store(Host_Burn_in_Mode_Type_UQI, 1);
    BurnIn burn_in = Make();
    EXPECT_FALSE(burn_in.IsBurnInEnabled());
    EXPECT_EQ(q[Host_Burn_in_Mode_Percentage_UQI].QuestionGUIValue, 0u);
    EXPECT_EQ(q[Host_Burn_in_Mode_Type_UQI].QuestionGUIValue, 0u);
    EXPECT_TRUE(burn_in.IsDirty());

    SetUp();
    q.Store(Do_you_wish_to_continue_BurnIn_UQI, 1);
    q.Store(Host_Burn_in_Mode_Percentage_UQI, 5);
    BurnIn enabled = Make();
    EXPECT_TRUE(enabled.IsBurnInEnabled());
    EXPECT_FALSE(enabled.IsDirty());
}

// The answer 0 is overruled: the clock runs at 274.666 against a base of 266.666, although its
// mode is still the default one.
TEST_F(BurnInTest, AClockOffItsDefaultsMeansBurnInIsOn) {
    q.Store(Do_you_wish_to_continue_BurnIn_UQI, 0);
    clock.current = {274.666, 100.0, 33.333}; // 3 % up
    BurnIn burn_in = Make();
    EXPECT_TRUE(burn_in.IsBurnInEnabled());
    EXPECT_EQ(burn_in.cmosClockSettings()[FSB_FREQUENCY], "+3.0%");
}

// The cases start from a working fixture and spoil it before Make, since the constructor itself
// queries the clock and matches its frequencies to steps and choices.
TEST_F(BurnInTest, ConstructionFailuresCarryTheirTexts) {
    const struct {
        const char* name;
        std::function<void(FakeClockState&, FakeQuestions&)> arrange;
        const char* kind;
        const char* text;
    } cases[] = {
        {"mode", [](FakeClockState& c, FakeQuestions&) { c.mode_status = 1; }, "",
         "Not able to get the current mode from the clock"},
        {"count", [](FakeClockState& c, FakeQuestions&) { c.count_status = 1; }, "INTERNAL_ERROR",
         "Not able to get the number of frequency sets from clock.dll"},
        {"sets", [](FakeClockState& c, FakeQuestions&) { c.indexed_status = 2; },
         "GET_FREQUENCY_ERROR", "Not able to obtain all available frequencies"},
        {"current", [](FakeClockState& c, FakeQuestions&) { c.current_status = 3; },
         "GetFrequencyError", "Not able to obtain the current frequency values"},
        {"continue state",
         [](FakeClockState&, FakeQuestions& questions) {
             // The answers in use are 0 and 1; a 2 must be refused and not be taken for "on".
             questions.Store(Do_you_wish_to_continue_BurnIn_UQI, 2);
         },
         "INTERNAL_ERROR", "Unexpected BurnIn State returned"},
        {"type", [](FakeClockState& c, FakeQuestions&) { c.type_status = 1; }, "",
         "Not able to get the current type from the clock"},
        {"style 0", [](FakeClockState& c, FakeQuestions&) { c.type = BURNIN_1_STYLE; }, "",
         "Unknown Burn-In style requested."},
        {"FSB off every step",
         [](FakeClockState& c, FakeQuestions&) {
             // Matching is done in whole MHz, and 300 is none of the steps' 253, 266, 274 and 280.
             c.current = {300.5, 100.0, 33.333};
         },
         "INTERNAL_ERROR", "front-side bus frequency 300.500 MHz matches no burn-in step"},
        {"PCI Express off every step",
         [](FakeClockState& c, FakeQuestions&) {
             // The FSB value stays on a step so that the error is about PCI Express.
             c.current = {266.666, 120.0, 33.333};
         },
         "INTERNAL_ERROR", "PCI Express frequency 120.000 MHz matches no burn-in choice"},
        {"PCI step without a choice",
         [](FakeClockState& c, FakeQuestions& questions) {
             // 36.666 does match PCI step 2, but the shortened list below has no choice with the
             // value 2, so there is no text for the step.
             c.current = {266.666, 100.0, 36.666};
             questions.Choices(PCI_Burn_in_Mode_UQI, {{"33 MHz", 0}, {"35 MHz", 1}});
         },
         "INTERNAL_ERROR", "PCI frequency 36.666 MHz matches no burn-in choice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Stored before arrange runs, so that the "continue state" case can overwrite it with 2.
        q.Store(Do_you_wish_to_continue_BurnIn_UQI, 0);
        c.arrange(clock, q);
        try {
            Make();
            // Reached when the constructor did not throw. ADD_FAILURE records that and lets the
            // remaining cases run.
            ADD_FAILURE() << "constructed";
        } catch (const Error& e) {
            EXPECT_EQ(e.Kind(), c.kind);
            // A substring is enough, as the message may hold more than the listed text.
            EXPECT_NE(e.Text().find(c.text), std::string::npos) << e.Text();
        }
    }
}

TEST_F(BurnInTest, OptionListsConfigurationAndStartSettings) {
    clock.current = {280.4, 105.9, 35.2}; // whole MHz match 280 / 105 / 35
    BurnIn burn_in = Make();
    EXPECT_EQ(burn_in.fsbOptionList(),
              (std::vector<std::string>{"Default", "+3.0%", "+5.0%", "-5.0%", "Default"}));
    EXPECT_EQ(burn_in.pcieOptionList(),
              (std::vector<std::string>{"100 MHz", "105 MHz", "110 MHz"}));
    EXPECT_EQ(burn_in.pciOptionList(), (std::vector<std::string>{"33 MHz", "35 MHz", "37 MHz"}));
    ASSERT_EQ(burn_in.GetConfiguration().size(), 1u);
    EXPECT_EQ(burn_in.GetConfiguration()[0].first, MODE_FREE);
    EXPECT_EQ(std::get<1>(burn_in.GetConfiguration()[0].second[1]), "pcie");
    EXPECT_EQ(burn_in.cmosClockSettings(),
              (std::array<std::string, 3>{"+5.0%", "105 MHz", "35 MHz"}));
    EXPECT_EQ(burn_in.allowableFrequencies().size(), 3u);
    EXPECT_EQ(burn_in.GetBurnInStyle(), BURNIN_2_STYLE);

    // The last matching step wins; two choices with one value: the last text wins.
    SetUp();
    q.Choices(PCI_Express_Burn_in_Mode_UQI, {{"100 MHz", 0}, {"Auto", 0}, {"105 MHz", 1}});
    BurnIn last = Make();
    EXPECT_EQ(last.cmosClockSettings()[FSB_FREQUENCY], "Default");
    EXPECT_EQ(last.cmosClockSettings()[PCIE_FREQUENCY], "Auto");

    // On KR77220W the PCI clock has no choice of its own, whatever it runs at.
    SetUp();
    board.product = engine::BoardProduct::kKR77220W;
    // 48.0 lies on no PCI step, yet construction succeeds, because on this board the PCI clock
    // follows the PCI Express step.
    clock.current = {266.666, 100.0, 48.0};
    EXPECT_EQ(Make().cmosClockSettings()[PCI_FREQUENCY], "");
}

TEST_F(BurnInTest, PercentageLabelsGoToTheSelectedQuestion) {
    for (const std::uint32_t extended : {0u, 1u}) {
        SCOPED_TRACE(extended);
        SetUp();
        q.Store(Extended_Burn_in_Mode_UQI, extended);
        BurnIn burn_in = Make();
        // Direction and amount go to separate questions: "-5.0%" becomes type 1 and percentage 5.
        // The extended mode question selects which of the two percentage questions receives the 5,
        // and the other must end at 0.
        EXPECT_EQ(burn_in.SetfsbQuestionValue("-5.0%"), engine::SUCCESS);
        const Uqi chosen =
            extended ? Host_Extended_Burn_in_Mode_Percentage_UQI : Host_Burn_in_Mode_Percentage_UQI;
        const Uqi other =
            extended ? Host_Burn_in_Mode_Percentage_UQI : Host_Extended_Burn_in_Mode_Percentage_UQI;
        EXPECT_EQ(q[Host_Burn_in_Mode_Type_UQI].QuestionGUIValue, 1u);
        EXPECT_EQ(q[chosen].QuestionGUIValue, 5u);
        EXPECT_EQ(q[other].QuestionGUIValue, 0u);
        // Type and percentage are needed together to find the step again: percentage 5 alone would
        // also fit "+5.0%" at index 2.
        EXPECT_EQ(burn_in.fsbChoice(), 3u);
        EXPECT_EQ(burn_in.GetfsbQuestionValue(), "-5.0%");
        EXPECT_EQ(burn_in.requestedClockMode(), MODE_FREE);
    }
}

// An unknown label is an error that changes nothing: neither a question, nor the step the
// clock would be set to, nor the clock mode asked for.
TEST_F(BurnInTest, AnUnknownLabelIsRefusedAndChangesNothing) {
    clock.mode = MODE_FREE;
    clock.current = clock.sets[0];
    BurnIn burn_in = Make();
    const std::size_t running = burn_in.fsbChoice();
    EXPECT_EQ(board.fsbFrequencySSDList.at(running).label, burn_in.cmosClockSettings()[0]);
    EXPECT_THROW(burn_in.SetfsbQuestionValue("+7.0%"), Error);
    // The label has to be checked before the first write; a question changed ahead of the throw
    // would show up as dirty here.
    for (const Uqi uqi : QMON_BURNIN_UQIList) {
        EXPECT_FALSE(q[uqi].IsDirty()) << uqi;
    }
    EXPECT_FALSE(burn_in.requestedClockMode().has_value());
    EXPECT_EQ(burn_in.fsbChoice(), running);
    EXPECT_FALSE(burn_in.IsRebootRequired());
}

// Switching burn-in off asks for the clock's defaults: ApplyNow sets nothing, and a clock
// running free needs the restart.
TEST_F(BurnInTest, DisablingBurnInAppliesNothingAndAsksForTheRestart) {
    clock.mode = MODE_FREE;
    BurnIn burn_in = Make();
    burn_in.EnableBurnIn();
    burn_in.SetfsbQuestionValue("+5.0%");
    // This withdraws the free mode that choosing "+5.0%" asked for, so ApplyNow fails even though
    // the clock itself runs free.
    burn_in.DisableBurnIn();
    EXPECT_EQ(burn_in.ApplyNow(), engine::FAIL);
    EXPECT_TRUE(FakeClock::State().applied.empty());
    EXPECT_TRUE(burn_in.IsRebootRequired());
}

TEST_F(BurnInTest, WholeMHzStepsGoToTheMHzQuestion) {
    // Without percentages the second field of a step is its frequency in whole MHz, and that
    // number goes to FSB_Frequency_MHz_UQI while the percentage question stays at 0.
    board.FsbUsesPercentage = 0;
    board.fsbFrequencySSDList.clear();
    for (int f = 200; f <= 204; ++f) {
        board.fsbFrequencySSDList.push_back({0, f, double(f), std::to_string(f)});
    }
    clock.sets = {{200.0, 100.0, 33.333}, {203.0, 100.0, 33.333}};
    clock.current = clock.sets[0];
    // GetfsbQuestionValue looks for the step whose amount equals this question's value, so the
    // stored value is made to agree with the running 200 MHz.
    q.Store(FSB_Frequency_MHz_UQI, 200);
    BurnIn burn_in = Make();
    EXPECT_EQ(burn_in.GetfsbQuestionValue(), "200");
    burn_in.SetfsbQuestionValue("203");
    EXPECT_EQ(q[FSB_Frequency_MHz_UQI].QuestionGUIValue, 203u);
    EXPECT_EQ(q[Host_Burn_in_Mode_Percentage_UQI].QuestionGUIValue, 0u);
    EXPECT_EQ(burn_in.GetfsbQuestionValue(), "203");
    // A value no step has keeps the last choice.
    q[FSB_Frequency_MHz_UQI].QuestionGUIValue = 250;
    EXPECT_EQ(burn_in.GetfsbQuestionValue(), "203");
}

TEST_F(BurnInTest, BusChoicesUseTheQuestionsTexts) {
    BurnIn burn_in = Make();
    EXPECT_EQ(burn_in.GetpcieQuestionValue(), "100 MHz");
    burn_in.SetpcieQuestionValue("110 MHz");
    // An unknown bus text is ignored and the old choice stays, unlike an unknown FSB label, which
    // throws.
    burn_in.SetpciQuestionValue("no such text");
    EXPECT_EQ(burn_in.GetpcieQuestionValue(), "110 MHz");
    EXPECT_EQ(burn_in.GetpciQuestionValue(), "33 MHz");
    EXPECT_EQ(burn_in.requestedClockMode(), MODE_FREE);
}

TEST_F(BurnInTest, ApplyNowSnapsToTheClocksSetOnlyInTheFreeMode) {
    board.fsbFrequencySSDList[2].frequency = 266.0; // "+5.0%" at 266.0, set 0 at 266.666
    clock.mode = MODE_FREE;
    BurnIn burn_in = Make();
    burn_in.SetfsbQuestionValue("+5.0%");
    // The step's 266.0 and the set's 266.666 are both 266 in whole MHz, as are 100 and 33 on the
    // other buses, so the clock gets its own exact triple and not the step's value.
    EXPECT_EQ(burn_in.ApplyNow(), engine::SUCCESS);
    ASSERT_EQ(FakeClock::State().applied.size(), 1u);
    EXPECT_EQ(FakeClock::State().applied[0], (FrequencyTriple{266.666, 100.0, 33.333}));
    EXPECT_FALSE(burn_in.IsRebootRequired());

    // Without an allowed set in whole MHz the chosen values go as they are.
    burn_in.SetpcieQuestionValue("110 MHz");
    burn_in.SetpciQuestionValue("37 MHz");
    // The FSB choice is still "+5.0%", so the triple looked for is 266 / 110 / 36, which is in
    // none of the sets.
    EXPECT_EQ(burn_in.ApplyNow(), engine::SUCCESS);
    // The bus steps were filled from float literals, so the expected values are widened from float
    // as well; 36.666 written as a double is a different number.
    EXPECT_EQ(FakeClock::State().applied.back(),
              (FrequencyTriple{266.0, double(110.0f), double(36.666f)}));

    // The fake now refuses the call before recording it. ApplyNow has to report that as an
    // exception, while FAIL is kept for the cases where it does not try to set anything.
    FakeClock::State().set_status = 4;
    try {
        burn_in.ApplyNow();
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.Text(), "Set frequency error.  Not able to set frequencies");
    }
}

// In the default mode a choice can't take effect at once. FAIL is returned both here and when
// nothing was requested, so a caller needs IsRebootRequired to know that a restart is due.
TEST_F(BurnInTest, ApplyNowWaitsForTheRebootInTheDefaultMode) {
    BurnIn burn_in = Make();
    EXPECT_EQ(burn_in.ApplyNow(), engine::FAIL); // nothing requested yet
    burn_in.SetfsbQuestionValue("+5.0%");
    EXPECT_EQ(burn_in.ApplyNow(), engine::FAIL);
    EXPECT_TRUE(FakeClock::State().applied.empty());
    EXPECT_TRUE(burn_in.IsRebootRequired());

    // The question's value is used as a step index, and the list ends at index 2. This throws even
    // in the default mode, where a valid choice just gives FAIL.
    q[PCI_Express_Burn_in_Mode_UQI].QuestionGUIValue = 7; // beyond the step list
    EXPECT_THROW(burn_in.ApplyNow(), Error);
}

TEST_F(BurnInTest, OnKR77220WThePciClockFollowsPciExpress) {
    board.product = engine::BoardProduct::kKR77220W;
    clock.mode = MODE_FREE;
    BurnIn burn_in = Make();
    burn_in.SetpcieQuestionValue("105 MHz");
    q[PCI_Burn_in_Mode_UQI].QuestionGUIValue = 2; // ignored on this board
    // 105 and 35 are allowed with 280 and not with 266, so no set matches and the steps' own
    // values reach the clock.
    EXPECT_EQ(burn_in.ApplyNow(), engine::SUCCESS);
    // PCI Express 105 MHz is step 1, so PCI takes PCI step 1 (35 MHz), not the question's 2.
    EXPECT_EQ(FakeClock::State().applied.back(),
              (FrequencyTriple{double(266.666f), double(105.0f), double(35.0f)}));
}

TEST_F(BurnInTest, FrequencyReadings) {
    clock.current = {266.67, 100.0, 33.333};
    // Set 0 moves along with the current frequencies, while base stays at 266.666; the memory
    // check below can tell the two apart.
    clock.sets[0] = {266.67, 100.0, 33.333};
    BurnIn burn_in = Make();
    // The FSB reading is four times the clock, 4 * 266.67 = 1066.68. PCI Express is reported as it
    // runs, and the processor frequency is the plain clock times the multiplier 9.
    EXPECT_DOUBLE_EQ(burn_in.GetBusFrequency(FSB_FREQUENCY), 1066.68);
    EXPECT_DOUBLE_EQ(burn_in.GetBusFrequency(PCIE_FREQUENCY), 100.0);
    EXPECT_DOUBLE_EQ(burn_in.GetCpuFrequency(), 266.67 * 9);
    EXPECT_NEAR(burn_in.GetCpuFrequency(), 2400.03, 1e-9);
    EXPECT_NEAR(*burn_in.processorFrequency(), 2400.03, 1e-9);
    EXPECT_EQ(burn_in.GetBaseFrequency(), clock.base);
    EXPECT_THROW(burn_in.GetBusFrequency(3), Error);

    // Changed after construction to show that the memory frequency follows the running clock: 533
    // * 280.0 / 266.67 is about 559.64. Dividing by the base of 266.666 would give about 559.65,
    // which the tolerance of 1e-9 rejects.
    FakeClock::State().current = {280.0, 100.0, 33.333};
    EXPECT_NEAR(burn_in.GetMemoryFrequency(), 533 * 280.0 / 266.67, 1e-9);
    EXPECT_NEAR(burn_in.GetMemoryFrequency(), 559.6, 0.05);

    FakeClock::State().current_status = 1;
    try {
        burn_in.GetBusFrequency(FSB_FREQUENCY);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.Kind(), "GetFrequencyError");
        EXPECT_EQ(e.Text(), "Not able to obtain the current frequency values");
    }
    FakeClock::State().base_status = 1;
    EXPECT_THROW(burn_in.GetBaseFrequency(), Error);
}

// The gauges of one tick share one reading of the clock; the next tick reads it again, and
// a frequency set within the tick is what the gauges show after it.
TEST_F(BurnInTest, TheGaugesOfOneTickShareOneClockReading) {
    clock.current = {266.67, 100.0, 33.333};
    clock.mode = MODE_FREE;
    BurnIn burn_in = Make();
    {
        // The pass lasts until the closing brace. Current and base frequencies come from separate
        // clock calls, so both are asked for once before the fake's values change below; the later
        // checks must still see the first values.
        const platform::ReadingPass tick;
        EXPECT_DOUBLE_EQ(burn_in.GetBusFrequency(FSB_FREQUENCY), 1066.68);
        EXPECT_EQ(burn_in.GetBaseFrequency(), clock.base);
        FakeClock::State().current = {280.0, 101.0, 33.5};
        FakeClock::State().base = {1, 2, 3};
        EXPECT_DOUBLE_EQ(burn_in.GetBusFrequency(PCIE_FREQUENCY), 100.0);
        EXPECT_DOUBLE_EQ(burn_in.GetCpuFrequency(), 266.67 * 9);
        EXPECT_EQ(burn_in.GetBaseFrequency(), clock.base);
    }
    {
        const platform::ReadingPass tick;
        EXPECT_DOUBLE_EQ(burn_in.GetBusFrequency(PCI_FREQUENCY), 33.5);
        EXPECT_EQ(burn_in.GetBaseFrequency(), (FrequencyTriple{1, 2, 3}));
        burn_in.SetpcieQuestionValue("110 MHz");
        ASSERT_EQ(burn_in.ApplyNow(), engine::SUCCESS);
        ASSERT_EQ(FakeClock::State().applied.size(), 1u);
        // The PCI reading above already fetched 101.0 for PCI Express in this tick. ApplyNow has
        // to discard that reading, or the old value would be returned here.
        EXPECT_DOUBLE_EQ(burn_in.GetBusFrequency(PCIE_FREQUENCY),
                         FakeClock::State().applied.back()[PCIE_FREQUENCY]);
        // Gives the check above its force: if the applied value were 101.0 too, an outdated
        // reading would pass unnoticed.
        EXPECT_NE(FakeClock::State().applied.back()[PCIE_FREQUENCY], 101.0);
    }
}

TEST_F(BurnInTest, MemoryFrequencyOnKR77220WTakesTheFsbOverride) {
    board.product = engine::BoardProduct::kKR77220W;
    // Kept apart from the running 266.666 so that the result shows which frequency is the divisor.
    clock.base = {250.0, 100.0, 33.333};
    q.Store(Memory_Frequency_UQI, 1); // 667 MHz
    BurnIn burn_in = Make();
    FakeClock::State().current = {280.0, 100.0, 33.333};
    // With the override at "Default" this is 667 * 280.0 / 250.0 = 747.04. With "280 MHz" the
    // divisor equals the running clock and 667 remains. The questions are consulted at the time of
    // the call, so Store works without a new object.
    EXPECT_NEAR(burn_in.GetMemoryFrequency(), 667 * 280.0 / 250.0, 1e-9); // "Default": base
    q.Store(FSB_Frequency_Override_KR2_UQI, 1);                           // "280 MHz"
    EXPECT_NEAR(burn_in.GetMemoryFrequency(), 667.0, 1e-9);
    q.Store(Memory_Frequency_UQI, 9); // no option text
    EXPECT_THROW(burn_in.GetMemoryFrequency(), Error);
}

TEST_F(BurnInTest, EnableDisableRestoreAndResumeBit) {
    q.Store(Do_you_wish_to_continue_BurnIn_UQI, 1);
    q.Store(Host_Burn_in_Mode_Percentage_UQI, 5);
    // Differs from the stored 0, so that RestoreDefaults has something visible to change.
    q[PCI_Burn_in_Mode_UQI].QuestionDefaultValue = 1;
    BurnIn burn_in = Make();
    EXPECT_EQ(burn_in.DisableBurnIn(), engine::SUCCESS);
    EXPECT_FALSE(burn_in.IsBurnInEnabled());
    EXPECT_EQ(q[Do_you_wish_to_continue_BurnIn_UQI].QuestionGUIValue, 0u);
    EXPECT_EQ(q[Host_Burn_in_Mode_Percentage_UQI].QuestionGUIValue, 0u);
    // Enabling sets the answer back to 1 but does not bring back the percentage that DisableBurnIn
    // cleared.
    EXPECT_EQ(burn_in.EnableBurnIn(), engine::SUCCESS);
    EXPECT_TRUE(burn_in.IsBurnInEnabled());
    EXPECT_EQ(q[Do_you_wish_to_continue_BurnIn_UQI].QuestionGUIValue, 1u);
    EXPECT_TRUE(burn_in.IsDirty()); // the percentage went from 5 to 0
    burn_in.RestoreDefaults();
    EXPECT_EQ(q[PCI_Burn_in_Mode_UQI].QuestionGUIValue, 1u);
    EXPECT_EQ(q[Do_you_wish_to_continue_BurnIn_UQI].QuestionGUIValue, 0u);

    burn_in.ClearResModeBit();
    EXPECT_EQ(FakeClock::State().clear_calls, 1);
    FakeClock::State().clear_status = 1;
    try {
        burn_in.ClearResModeBit();
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.Text(), "Not able to clear resume mode bit in clock chip.");
    }
}

// Gauge readers on worker threads while the GUI thread changes the choices; run under
// ThreadSanitizer this shows that the shared state is protected.
TEST_F(BurnInTest, ReadingsOnWorkersWhileChoicesChange) {
    // In the free mode ApplyNow takes effect at once, so the clock's current frequencies really
    // change under the readers.
    clock.mode = MODE_FREE;
    BurnIn burn_in = Make();
    // Atomic because the workers poll it while this thread writes it. They hold it and burn_in by
    // reference, so both must outlive the threads.
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w) {
        workers.emplace_back([&] {
            while (!stop) {
                EXPECT_GT(burn_in.GetBusFrequency(FSB_FREQUENCY), 0);
                EXPECT_GT(burn_in.GetCpuFrequency(), 0);
                EXPECT_GT(burn_in.GetMemoryFrequency(), 0);
                (void)burn_in.processorFrequency();
                (void)burn_in.IsRebootRequired();
            }
        });
    }
    // These labels all have a step, so SetfsbQuestionValue does not throw while the workers are
    // still running.
    const char* labels[] = {"Default", "+3.0%", "+5.0%", "-5.0%"};
    for (int i = 0; i < 400; ++i) {
        burn_in.SetfsbQuestionValue(labels[i % 4]);
        burn_in.SetpcieQuestionValue(i % 2 ? "105 MHz" : "100 MHz");
        EXPECT_EQ(burn_in.ApplyNow(), engine::SUCCESS);
        (void)burn_in.GetfsbQuestionValue();
        // Happens at i = 0, 50 and so on up to 350, mixing the undoing of choices with the
        // readings.
        if (i % 50 == 0) {
            burn_in.CancelChanges();
        }
    }
    // Set before the joins, or the workers would loop on and join would not return. Destroying a
    // thread that is still joinable would end the program.
    stop = true;
    for (auto& t : workers) {
        t.join();
    }
}

} // namespace
} // namespace qmon::tuning
