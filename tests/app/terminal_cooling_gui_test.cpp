// The terminal's cooling screen on the virtual board, offscreen: the zone boxes against the
// board's zone limits, the chassis-fan-off switch, the temperature unit and the zone kinds.

#include "terminal_test_support.h"

#include "cooling/cooling.h"
#include "engine/cmos.h"
#include "engine/uqi.h"
#include "windows/terminal_cooling.h"
#include "windows/terminal_tuning.h"

#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace qmon::app::testing {
namespace {

using windows::TerminalCooling;
using TerminalCoolingTest = AppHarness;

// Opens the board's directory in a session of its own and returns a copy of the zones, so the
// values are those the board has stored and not what the program's boxes hold. The session ends on
// return; a test takes one snapshot before a click and one after it and compares them.
std::array<board::ZoneState, board::kZones> BoardZones(const std::string& dir) {
    board::Session session(dir, false);
    return session.state().zones;
}

// The point is in the arrow's own coordinates. Press and release go to the same spot, which makes
// one click and so one step of the box.
void ClickArrow(QToolButton* arrow) {
    const QPoint centre = arrow->rect().center();
    SendMouse(arrow, QEvent::MouseButtonPress, centre);
    SendMouse(arrow, QEvent::MouseButtonRelease, centre);
}

// The number is in the unit the terminal shows at that moment, so values read before and after a
// change of unit do not compare directly.
int Shown(ui::TBox* box) {
    return box->SpinBox()->value();
}

// The slide has to end before a test clicks on the screen. A failing ASSERT in here returns from
// this helper but not from the test that called it.
void OpenCooling(Application& a) {
    windows::Terminal& terminal = *a.terminal();
    ClickTag(*terminal.canvas(), "TUNE_TAB");
    ASSERT_TRUE(SlideEnded(terminal));
}

TEST_F(TerminalCoolingTest, ZoneABoxesMoveTheBoardsZoneLimitsAndCancelSetsThemBack) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    OpenCooling(a);
    ClickTag(*terminal.canvas(), "ZONE_A_TAB_event");
    const TerminalCooling::Zone& zone = terminal.cooling().zone(TerminalCooling::kZoneA);
    ASSERT_NE(zone.low, nullptr);
    const auto before = BoardZones(boardDir());
    const int low = Shown(zone.low);
    const int high = Shown(zone.high);

    // Low carries High along, because the board keeps a zone as a low limit and a range: with 50
    // and 80 the click gives 51 and 81, and the range stays as it was.
    ClickArrow(zone.low->UpButton());
    EXPECT_EQ(Shown(zone.low), low + 1);
    EXPECT_EQ(Shown(zone.high), high + 1);
    auto after = BoardZones(boardDir());
    int changed = 0;
    // Looks through all zones instead of assuming which index belongs to zone A; exactly one may
    // have moved.
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i].low != before[i].low) {
            ++changed;
            EXPECT_EQ(after[i].low, low + 1);
            EXPECT_EQ(after[i].range, before[i].range);
        }
    }
    EXPECT_EQ(changed, 1);
    GrabForPeople(terminal, "terminal-zone-a");

    // High up widens the zone's range on the board, by one step of its list.
    ClickArrow(zone.high->UpButton());
    after = BoardZones(boardDir());
    bool widened = false;
    for (std::size_t i = 0; i < after.size(); ++i) {
        widened = widened || after[i].range > before[i].range;
    }
    EXPECT_TRUE(widened);
    // High already stood at high + 1 from the first click, and the ranges come from a list, so the
    // step is tested as an increase and not as an exact number.
    EXPECT_GT(Shown(zone.high), high + 1);

    // The answer is queued first, since the question comes up and is answered while the click is
    // being handled.
    dialogs.PushAnswer(true);
    ClickTag(*terminal.canvas(), "SAVE_CANCEL_CHANGES_BTN");
    const auto restored = BoardZones(boardDir());
    // Every zone is compared, so a cancel that disturbed another zone would fail too.
    for (std::size_t i = 0; i < restored.size(); ++i) {
        EXPECT_EQ(restored[i].low, before[i].low) << i;
        EXPECT_EQ(restored[i].range, before[i].range) << i;
    }
    EXPECT_EQ(Shown(zone.low), low);
    EXPECT_EQ(Shown(zone.high), high);
}

TEST_F(TerminalCoolingTest, CountersHaveTheSkinsWidthAndTheirDigitsClearOfTheArrows) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    OpenCooling(a);
    for (int z : {TerminalCooling::kZoneCpu, TerminalCooling::kZoneA, TerminalCooling::kZoneB}) {
        const TerminalCooling::Zone& zone = terminal.cooling().zone(z);
        for (ui::TBox* box : {zone.low, zone.high, zone.all}) {
            // The pointer is null where the zone has no such box, as with Low in a locked zone.
            if (box == nullptr) {
                continue;
            }
            ASSERT_TRUE(box->IsBuilt());
            EXPECT_EQ(box->FixedWidth(), 60) << z;
            EXPECT_EQ(box->Control()->width(), box->FixedWidth()) << z;
            QSpinBox* spin = box->SpinBox();
            const QRect up(box->UpButton()->mapTo(box->Control(), QPoint(0, 0)),
                           box->UpButton()->size());
            const QRect entry(spin->mapTo(box->Control(), QPoint(0, 0)), spin->size());
            // QRect::right() is the last column inside the rectangle: an entry 40 wide at 0 ends
            // at 39, left of an arrow at 40.
            EXPECT_LE(entry.right(), up.left()) << z;
            // The widest value a box shows: a negative offset or 230 degrees Fahrenheit.
            EXPECT_GE(spin->contentsRect().width(), spin->fontMetrics().horizontalAdvance("-230"))
                << z;
        }
    }
}

TEST_F(TerminalCoolingTest, TheLowBoxStopsWhereHighWouldPassTheMaximum) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    OpenCooling(a);
    ClickTag(*terminal.canvas(), "ZONE_A_TAB_event");
    const TerminalCooling::Zone& zone = terminal.cooling().zone(TerminalCooling::kZoneA);
    // The range stays the same while Low is stepped, so High reaches its maximum of 110 first.
    // With Low at 50 and High at 80 the range is 30, and Low can go up to 80.
    const int range = Shown(zone.high) - Shown(zone.low);
    // One below the top, then the arrow: the last step goes through, the next one not.
    const int top = 110 - range;
    zone.low->SpinBox()->setValue(top - 1);
    ClickArrow(zone.low->UpButton());
    EXPECT_EQ(Shown(zone.low), top);
    ClickArrow(zone.low->UpButton());
    EXPECT_EQ(Shown(zone.low), top);
    // One zone's low limit has to be at the top on the board too; had the refused step got
    // through, the count would not be 1.
    int atTop = 0;
    for (const board::ZoneState& state : BoardZones(boardDir())) {
        atTop += state.low == top ? 1 : 0;
    }
    EXPECT_EQ(atTop, 1);
}

TEST_F(TerminalCoolingTest, TickingChassisFansOffSwapsTheTextsAndMakesTheQuestionPending) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    ASSERT_TRUE(a.engine().Cooling->GetMinOff());
    OpenCooling(a);
    ClickTag(*terminal.canvas(), "ZONE_A_TAB_event");
    EXPECT_FALSE(ItemWithTag(*terminal.canvas(), "OFF_TEMP_STR"));
    ClickTag(*terminal.canvas(), "FAN_OFF_CHECK");
    EXPECT_FALSE(a.engine().Cooling->GetMinOff());
    // The question's value runs opposite to GetMinOff: 1 while that is false, 0 while it is true.
    EXPECT_EQ(a.engine().CMOS->Question(engine::Lowest_Fan_Speed_UQI).QuestionGUIValue.load(), 1u);
    ClickTag(*terminal.canvas(), "ZONE_A_TAB_event");
    const auto spinning = ItemWithTag(*terminal.canvas(), "OFF_TEMP_STR");
    ASSERT_TRUE(spinning);
    EXPECT_EQ(spinning->text, "As temperature exceeds Low Temp fans\nwill start spinning");
    GrabForPeople(terminal, "terminal-zone-a-fans-off");

    ClickTag(*terminal.canvas(), "FAN_OFF_CHECK");
    EXPECT_TRUE(a.engine().Cooling->GetMinOff());
    EXPECT_EQ(a.engine().CMOS->Question(engine::Lowest_Fan_Speed_UQI).QuestionGUIValue.load(), 0u);
}

TEST_F(TerminalCoolingTest, FahrenheitGivesNewRangesAndConvertedValues) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    const TerminalCooling::Zone& zone = terminal.cooling().zone(TerminalCooling::kZoneA);
    const int lowCelsius = Shown(zone.low);
    ClickTag(*terminal.canvas(), "PREF_TAB");
    ASSERT_TRUE(SlideEnded(terminal));
    ClickTag(*terminal.canvas(), "PREF_FAHRENHEIT_BUTTON");
    EXPECT_FALSE(a.engine().Cooling->GetCelsiusFlag());
    // The bounds are 0 and 110 degrees Celsius converted: 0 * 1.8 + 32 = 32 and 110 * 1.8 + 32 =
    // 230.
    EXPECT_EQ(zone.low->GetMinRange(), 32);
    EXPECT_EQ(zone.low->GetMaxRange(), 230);
    // Whole-number arithmetic drops the fraction: 45 gives 81 + 32 = 113, and 52 gives 93 + 32 =
    // 125 where the exact value is 125.6.
    EXPECT_EQ(Shown(zone.low), lowCelsius * 9 / 5 + 32);
    // The processor zone (absolute kind here) reaches the processor's maximum in Fahrenheit.
    const TerminalCooling::Zone& cpu = terminal.cooling().zone(TerminalCooling::kZoneCpu);
    const auto maximum = a.engine().Cooling->GetCpuMaxTemp();
    ASSERT_TRUE(maximum);
    EXPECT_EQ(cpu.low->GetMinRange(), 32);
    // The cast cuts the fraction off, so a maximum of 98 gives 208 from 208.4. The box checked
    // next is not held to the processor's maximum and reaches 230.
    EXPECT_EQ(cpu.low->GetMaxRange(), static_cast<int>(maximum->AsDouble() * 1.8 + 32));
    EXPECT_EQ(cpu.all->GetMaxRange(), 230);
    ClickTag(*terminal.canvas(), "PREF_CELSIUS_BUTTON");
    // The way back must give the first number even where a fraction was lost: 52 shows as 125,
    // which is 51.7 degrees.
    EXPECT_EQ(Shown(zone.low), lowCelsius);
    EXPECT_EQ(zone.low->GetMaxRange(), 110);
}

TEST_F(TerminalCoolingTest, RedetectFansQueuesTheRedetectionOnTheBoardAndSaysSo) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    ClickTag(*terminal.canvas(), "PREF_TAB");
    ASSERT_TRUE(SlideEnded(terminal));
    {
        board::Session session(boardDir(), false);
        // Makes sure the flag is clear before the click. This session ends with its block, and a
        // new one opened after the click reads what the board then holds.
        ASSERT_FALSE(session.state().fanRedetectQueued);
    }
    ClickTag(*terminal.canvas(), "REDETECT_FANS_BTN");
    ASSERT_FALSE(dialogs.History().empty());
    EXPECT_EQ(dialogs.History().back().title, "Redetect Fans");
    EXPECT_EQ(dialogs.History().back().text,
              "The fans in your system will be redetected after your system is restarted.");
    board::Session session(boardDir(), false);
    EXPECT_TRUE(session.state().fanRedetectQueued);
}

// One run of the bound test. offset says that the profile's processor zone counts from the
// processor's maximum, and celsius false makes the test switch the unit first. offsetMinimum is
// read only when offset is true, so the other rows leave it 0.
struct BoundCase {
    const char* profile;
    bool offset;
    bool celsius;
    // The offset box has no validator to ask: its bounds, from the unit's offset range.
    int offsetMinimum;
};

class TerminalCounterBoundTest : public AppHarness,
                                 public ::testing::WithParamInterface<BoundCase> {};

// The board's value, in Celsius, of a value shown in the terminal's unit.
double OnBoard(int shown, const BoundCase& c) {
    if (c.celsius) {
        return shown;
    }
    // An offset is a difference, so it is scaled without the 32: -178 gives -98.9, while the
    // absolute 212 gives 100.
    return c.offset ? shown / 1.8 : (shown - 32) / 1.8;
}

// The processor zone's Low box is stepped with its arrows onto both of its bounds and once
// beyond each: the board's zone limit follows to the bound and stays there.
TEST_P(TerminalCounterBoundTest, TheProcessorLowBoxStopsAtItsBoundsOnTheBoard) {
    const BoundCase& c = GetParam();
    MakeBoard(c.profile);
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    // The unit is changed before a bound or value is read, so the numbers below are in the unit of
    // the case.
    if (!c.celsius) {
        ClickTag(*terminal.canvas(), "PREF_TAB");
        ASSERT_TRUE(SlideEnded(terminal));
        ClickTag(*terminal.canvas(), "PREF_FAHRENHEIT_BUTTON");
        ASSERT_FALSE(a.engine().Cooling->GetCelsiusFlag());
    }
    OpenCooling(a);
    const TerminalCooling::Zone& cpu = terminal.cooling().zone(TerminalCooling::kZoneCpu);
    ASSERT_NE(cpu.low, nullptr);
    // An offset counts down from the processor's maximum and never passes it.
    const auto minimum = c.offset ? std::optional<int>(c.offsetMinimum) : cpu.low->GetMinRange();
    const auto maximum = c.offset ? std::optional<int>(0) : cpu.low->GetMaxRange();
    ASSERT_TRUE(minimum && maximum);
    const int range = Shown(cpu.high) - Shown(cpu.low);
    const auto before = BoardZones(boardDir());

    // Set one short of the bound, so that the last step is made by the arrow: for a minimum of 32
    // the box is set to 33 and clicked down to 32.
    cpu.low->SpinBox()->setValue(*minimum + 1);
    ClickArrow(cpu.low->DownButton());
    ASSERT_EQ(Shown(cpu.low), *minimum);
    const auto atMinimum = BoardZones(boardDir());
    // The size of the array stands for no zone found yet. A second changed zone finds another
    // value there and fails, and the ASSERT below keeps the index valid for the later reads.
    std::size_t zone = atMinimum.size();
    for (std::size_t i = 0; i < atMinimum.size(); ++i) {
        if (atMinimum[i].low != before[i].low) {
            EXPECT_EQ(zone, atMinimum.size()) << "a second zone changed: " << i;
            zone = i;
        }
    }
    ASSERT_LT(zone, atMinimum.size()) << "no zone limit changed on the board";
    // A degree of slack for the conversion: -178 comes to -98.9, which is no whole degree.
    EXPECT_NEAR(atMinimum[zone].low, OnBoard(*minimum, c), 1.0);
    ClickArrow(cpu.low->DownButton());
    EXPECT_EQ(Shown(cpu.low), *minimum);
    EXPECT_EQ(BoardZones(boardDir())[zone].low, atMinimum[zone].low);

    // High meets its bound first. For an offset with a range of 20 the top for Low is 0 - 20 =
    // -20, which puts High at 0.
    const int top = *maximum - range;
    cpu.low->SpinBox()->setValue(top - 1);
    ClickArrow(cpu.low->UpButton());
    ASSERT_EQ(Shown(cpu.low), top);
    EXPECT_EQ(Shown(cpu.high), *maximum);
    const auto atTop = BoardZones(boardDir());
    EXPECT_NEAR(atTop[zone].low, OnBoard(top, c), 1.0);
    EXPECT_EQ(atTop[zone].range, before[zone].range);
    ClickArrow(cpu.low->UpButton());
    EXPECT_EQ(Shown(cpu.low), top);
    EXPECT_EQ(BoardZones(boardDir())[zone].low, atTop[zone].low);
}

// Two profiles in two units. The Fahrenheit offset bound is the Celsius one scaled, -99 * 1.8 =
// -178.2, with the fraction dropped.
INSTANTIATE_TEST_SUITE_P(Boards, TerminalCounterBoundTest,
                         ::testing::Values(BoundCase{"KR77220W", false, true, 0},
                                           BoundCase{"KR77220W", false, false, 0},
                                           BoundCase{"KS77240B", true, true, -99},
                                           BoundCase{"KS77240B", true, false, -178}),
                         [](const auto& test) {
                             // Test names must differ within a suite, and a profile comes twice
                             // here, so the unit is added, as in KR77220W_Celsius.
                             return std::string(test.param.profile) +
                                    (test.param.celsius ? "_Celsius" : "_Fahrenheit");
                         });

// lowText is both the label expected and the sign of the kind: the offset label makes the test
// check the offset bounds as well.
struct KindCase {
    const char* profile;
    const char* lowText;
    bool zoneBLocked;
};

class TerminalZoneKindTest : public AppHarness, public ::testing::WithParamInterface<KindCase> {};

TEST_P(TerminalZoneKindTest, TheProcessorZoneSpeaksOfItsKindAndLockedZonesShowLocked) {
    const KindCase& c = GetParam();
    MakeBoard(c.profile);
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    OpenCooling(a);
    // The cast gives null both for an absent widget and for one of another class, so the ASSERT
    // covers the two.
    auto* lowText = dynamic_cast<ui::TextString*>(WidgetTagged(a, "CpuZoneTab", "LOW_TEMP_STR"));
    ASSERT_NE(lowText, nullptr);
    EXPECT_EQ(lowText->Text(), c.lowText);
    const TerminalCooling::Zone& cpu = terminal.cooling().zone(TerminalCooling::kZoneCpu);
    // Compared as a std::string, because == on two character pointers would compare addresses.
    if (std::string(c.lowText) == "Low TCC Offset:") {
        // Offsets are negative; the All Fans on box stops at 0 and may go down to -99.
        EXPECT_LT(Shown(cpu.all), 0);
        cpu.all->SpinBox()->setValue(-1);
        // The first click goes from -1 to 0 and the second is refused; below, -98 goes to -99 and
        // stays there.
        ClickArrow(cpu.all->UpButton());
        ClickArrow(cpu.all->UpButton());
        EXPECT_EQ(Shown(cpu.all), 0);
        cpu.all->SpinBox()->setValue(-98);
        ClickArrow(cpu.all->DownButton());
        ClickArrow(cpu.all->DownButton());
        EXPECT_EQ(Shown(cpu.all), -99);
    }
    const TerminalCooling::Zone& zoneB = terminal.cooling().zone(TerminalCooling::kZoneB);
    EXPECT_EQ(zoneB.locked, c.zoneBLocked);
    if (c.zoneBLocked) {
        // A locked zone has no Low box but keeps the one for all fans.
        EXPECT_EQ(zoneB.low, nullptr);
        EXPECT_NE(zoneB.all, nullptr);
        ClickTag(*terminal.canvas(), "ZONE_B_TAB_event");
        auto* locked =
            dynamic_cast<ui::TextString*>(WidgetTagged(a, "ZoneBTab", "LOW_TEMP_LOCKED"));
        ASSERT_NE(locked, nullptr);
        EXPECT_EQ(locked->Text(), "Locked");
        EXPECT_TRUE(ItemWithTag(*terminal.canvas(), "LOW_TEMP_LOCKED"));
    }
    GrabForPeople(terminal, std::string("terminal-cooling-") + c.profile);
}

// Each profile comes once here, so its name alone is enough to tell the tests apart.
INSTANTIATE_TEST_SUITE_P(Boards, TerminalZoneKindTest,
                         ::testing::Values(KindCase{"DB75220B", "Low Temp:", false},
                                           KindCase{"KS77240B", "Low TCC Offset:", true},
                                           KindCase{"DQ74210C", "Low Temp:", true}),
                         [](const auto& test) { return std::string(test.param.profile); });

} // namespace
} // namespace qmon::app::testing
