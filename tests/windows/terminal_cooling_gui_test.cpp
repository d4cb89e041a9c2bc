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

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

namespace qmon::app::testing {
namespace {

using windows::TerminalCooling;
using TerminalCoolingTest = AppHarness;

std::array<board::ZoneState, board::kZones> BoardZones(const std::string& dir) {
    board::Session session(dir, false);
    return session.state().zones;
}

void ClickArrow(QToolButton* arrow) {
    const QPoint centre = arrow->rect().center();
    SendMouse(arrow, QEvent::MouseButtonPress, centre);
    SendMouse(arrow, QEvent::MouseButtonRelease, centre);
}

int Shown(ui::TBox* box) {
    return box->SpinBox()->value();
}

void OpenCooling(Application& a) {
    windows::Terminal& terminal = *a.terminal();
    ClickTag(*terminal.canvas(), "TUNE_TAB");
    ASSERT_TRUE(SlideEnded(terminal));
}

void ChooseFahrenheit(Application& a) {
    windows::Terminal& terminal = *a.terminal();
    ClickTag(*terminal.canvas(), "PREF_TAB");
    ASSERT_TRUE(SlideEnded(terminal));
    ClickTag(*terminal.canvas(), "PREF_FAHRENHEIT_BUTTON");
    ASSERT_FALSE(a.models().cooling->GetCelsiusFlag());
}

void Press(ui::TBox* box, bool up, int times) {
    for (int i = 0; i < times; ++i) {
        ClickArrow(up ? box->UpButton() : box->DownButton());
    }
}

// The board's zone behind a terminal zone: the board keeps the processor zone first.
std::size_t BoardZone(int terminalZone) {
    switch (terminalZone) {
    case TerminalCooling::kZoneCpu:
        return 0;
    case TerminalCooling::kZoneA:
        return 1;
    default:
        return 2;
    }
}

// A board value (degrees Celsius, or an offset in degrees) as a box in the given unit shows
// it: converted, then cut toward zero to a whole number.
int AsShown(double celsius, bool fahrenheit, bool offset) {
    if (!fahrenheit) {
        return static_cast<int>(std::trunc(celsius));
    }
    const double shown = offset ? celsius * 1.8 : celsius * 1.8 + 32;
    return static_cast<int>(std::trunc(shown + (shown < 0 ? -1e-6 : 1e-6)));
}

// Every box the terminal shows holds the board's value in the display unit, and on the board
// every zone the user edits keeps Low <= High <= All Fans On with High within its maximum
// (110, the processor's limit, or 0 for an offset) and Low at or above its minimum.
void ExpectBoxesShowTheBoardAndZonesHoldTogether(Application& a, const std::string& dir) {
    board::Session session(dir, false);
    const auto zones = session.state().zones;
    const bool fahrenheit = !a.models().cooling->GetCelsiusFlag();
    const TerminalCooling& cooling = a.terminal()->cooling();
    for (int z : {TerminalCooling::kZoneA, TerminalCooling::kZoneB, TerminalCooling::kZoneCpu}) {
        const TerminalCooling::Zone& zone = cooling.zone(z);
        if (zone.temp == nullptr) {
            continue;
        }
        SCOPED_TRACE("zone " + std::to_string(z));
        const board::ZoneState& held = zones[BoardZone(z)];
        const bool offset = zone.kind == engine::TEMP_TYPE_OFFSET;
        EXPECT_EQ(Shown(zone.all), AsShown(held.allOn, fahrenheit, offset));
        if (zone.locked) {
            continue;
        }
        const double high = held.low + held.range;
        EXPECT_EQ(Shown(zone.low), AsShown(held.low, fahrenheit, offset));
        EXPECT_EQ(Shown(zone.high), AsShown(high, fahrenheit, offset));
        EXPECT_LE(high, held.allOn + 1e-9) << "High passes All Fans On";
        const double maximum =
            z != TerminalCooling::kZoneCpu ? 110 : (offset ? 0 : session.profile().tControl);
        EXPECT_LE(high, maximum + 1e-9) << "High passes its maximum";
        EXPECT_GE(held.low, offset ? -99 : 0);
    }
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

    ClickArrow(zone.low->UpButton());
    EXPECT_EQ(Shown(zone.low), low + 1);
    EXPECT_EQ(Shown(zone.high), high + 1);
    auto after = BoardZones(boardDir());
    int changed = 0;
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
    EXPECT_GT(Shown(zone.high), high + 1);

    dialogs.PushAnswer(true);
    ClickTag(*terminal.canvas(), "SAVE_CANCEL_CHANGES_BTN");
    const auto restored = BoardZones(boardDir());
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
            EXPECT_LE(entry.right(), up.left()) << z;
            // The widest value a box shows: a negative offset or 230 degrees Fahrenheit.
            EXPECT_GE(spin->contentsRect().width(), spin->fontMetrics().horizontalAdvance("-230"))
                << z;
        }
    }
}

// Zone A's Low box stops where High would pass All Fans On and, with All Fans On at the top,
// where it would pass the maximum.
TEST_F(TerminalCoolingTest, TheLowBoxStopsWhereHighWouldPassAllFansOnOrTheMaximum) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    OpenCooling(a);
    ClickTag(*terminal.canvas(), "ZONE_A_TAB_event");
    const TerminalCooling::Zone& zone = terminal.cooling().zone(TerminalCooling::kZoneA);
    const std::size_t onBoard = BoardZone(TerminalCooling::kZoneA);
    const board::ZoneState before = BoardZones(boardDir())[onBoard];
    for (const int allOn : {before.allOn, 110}) {
        SCOPED_TRACE(allOn);
        zone.all->SpinBox()->setValue(allOn - 1);
        ClickArrow(zone.all->UpButton());
        ASSERT_EQ(BoardZones(boardDir())[onBoard].allOn, allOn);
        // One below the top, then the arrow: the last step goes through, the next one not.
        const int top = static_cast<int>(std::floor(allOn - before.range));
        zone.low->SpinBox()->setValue(top - 1);
        ClickArrow(zone.low->UpButton());
        EXPECT_EQ(Shown(zone.low), top);
        ClickArrow(zone.low->UpButton());
        EXPECT_EQ(Shown(zone.low), top);
        EXPECT_EQ(BoardZones(boardDir())[onBoard].low, top);
        EXPECT_EQ(Shown(zone.high), static_cast<int>(top + before.range));
    }
}

TEST_F(TerminalCoolingTest, TickingChassisFansOffSwapsTheTextsAndMakesTheQuestionPending) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    ASSERT_TRUE(a.models().cooling->GetMinOff());
    OpenCooling(a);
    ClickTag(*terminal.canvas(), "ZONE_A_TAB_event");
    EXPECT_FALSE(ItemWithTag(*terminal.canvas(), "OFF_TEMP_STR"));
    ClickTag(*terminal.canvas(), "FAN_OFF_CHECK");
    EXPECT_FALSE(a.models().cooling->GetMinOff());
    EXPECT_EQ(a.engine().CMOS().Question(engine::Lowest_Fan_Speed_UQI).QuestionGUIValue.load(), 1u);
    ClickTag(*terminal.canvas(), "ZONE_A_TAB_event");
    const auto spinning = ItemWithTag(*terminal.canvas(), "OFF_TEMP_STR");
    ASSERT_TRUE(spinning);
    EXPECT_EQ(spinning->text, "As temperature exceeds Low Temp fans\nwill start spinning");
    GrabForPeople(terminal, "terminal-zone-a-fans-off");

    ClickTag(*terminal.canvas(), "FAN_OFF_CHECK");
    EXPECT_TRUE(a.models().cooling->GetMinOff());
    EXPECT_EQ(a.engine().CMOS().Question(engine::Lowest_Fan_Speed_UQI).QuestionGUIValue.load(), 0u);
}

TEST_F(TerminalCoolingTest, FahrenheitGivesNewRangesAndConvertedValues) {
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    const TerminalCooling::Zone& zone = terminal.cooling().zone(TerminalCooling::kZoneA);
    ClickTag(*terminal.canvas(), "PREF_TAB");
    ASSERT_TRUE(SlideEnded(terminal));
    const int lowCelsius = Shown(zone.low);
    ClickTag(*terminal.canvas(), "PREF_FAHRENHEIT_BUTTON");
    EXPECT_FALSE(a.models().cooling->GetCelsiusFlag());
    EXPECT_EQ(zone.low->GetMinRange(), 32);
    EXPECT_EQ(zone.low->GetMaxRange(), 230);
    EXPECT_EQ(Shown(zone.low), lowCelsius * 9 / 5 + 32);
    // The processor zone (absolute kind here) reaches the processor's maximum in Fahrenheit.
    const TerminalCooling::Zone& cpu = terminal.cooling().zone(TerminalCooling::kZoneCpu);
    const auto maximum = a.models().cooling->GetCpuMaxTemp();
    ASSERT_TRUE(maximum);
    EXPECT_EQ(cpu.low->GetMinRange(), 32);
    EXPECT_EQ(cpu.low->GetMaxRange(), static_cast<int>(maximum->AsDouble() * 1.8 + 32));
    EXPECT_EQ(cpu.all->GetMaxRange(), 230);
    ClickTag(*terminal.canvas(), "PREF_CELSIUS_BUTTON");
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

struct BoundCase {
    const char* profile;
    bool offset;
    bool celsius;
    // The offset box has no validator to ask: its bounds, from the unit's offset range.
    int offsetMinimum;
};

class TerminalCounterBoundTest : public AppHarness,
                                 public ::testing::WithParamInterface<BoundCase> {};

// The processor zone's Low box is stepped with its arrows onto both of its bounds and beyond
// each: the board's zone limit follows to the bound and stays there. At the top, High meets
// the lower of the processor's maximum and All Fans On.
TEST_P(TerminalCounterBoundTest, TheProcessorLowBoxStopsAtItsBoundsOnTheBoard) {
    const BoundCase& c = GetParam();
    MakeBoard(c.profile);
    Application& a = StartOk();
    windows::Terminal& terminal = *a.terminal();
    if (!c.celsius) {
        ChooseFahrenheit(a);
    }
    OpenCooling(a);
    const TerminalCooling::Zone& cpu = terminal.cooling().zone(TerminalCooling::kZoneCpu);
    ASSERT_NE(cpu.low, nullptr);
    const std::size_t onBoard = BoardZone(TerminalCooling::kZoneCpu);
    const board::ZoneState before = BoardZones(boardDir())[onBoard];
    // An offset counts down from the processor's maximum and never passes it.
    const auto minimum = c.offset ? std::optional<int>(c.offsetMinimum) : cpu.low->GetMinRange();
    ASSERT_TRUE(minimum);

    cpu.low->SpinBox()->setValue(*minimum + 3);
    Press(cpu.low, false, 4);
    EXPECT_EQ(Shown(cpu.low), *minimum);
    EXPECT_EQ(BoardZones(boardDir())[onBoard].low, c.offset ? -99 : 0);

    const int maximum = c.offset ? 0 : board::Session(boardDir(), false).profile().tControl;
    const int top = static_cast<int>(std::floor(std::min(maximum, before.allOn) - before.range));
    cpu.low->SpinBox()->setValue(AsShown(top - 1, !c.celsius, c.offset));
    ClickArrow(cpu.low->UpButton());
    EXPECT_EQ(BoardZones(boardDir())[onBoard].low, top);
    ClickArrow(cpu.low->UpButton());
    const board::ZoneState atTop = BoardZones(boardDir())[onBoard];
    EXPECT_EQ(atTop.low, top);
    EXPECT_EQ(atTop.range, before.range);
    EXPECT_EQ(Shown(cpu.low), AsShown(top, !c.celsius, c.offset));
    EXPECT_EQ(Shown(cpu.high), AsShown(top + before.range, !c.celsius, c.offset));
}

INSTANTIATE_TEST_SUITE_P(Boards, TerminalCounterBoundTest,
                         ::testing::Values(BoundCase{"KR77220W", false, true, 0},
                                           BoundCase{"KR77220W", false, false, 0},
                                           BoundCase{"KS77240B", true, true, -99},
                                           BoundCase{"KS77240B", true, false, -178}),
                         [](const auto& test) {
                             return std::string(test.param.profile) +
                                    (test.param.celsius ? "_Celsius" : "_Fahrenheit");
                         });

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
    auto* lowText = dynamic_cast<ui::TextString*>(WidgetTagged(a, "CpuZoneTab", "LOW_TEMP_STR"));
    ASSERT_NE(lowText, nullptr);
    EXPECT_EQ(lowText->Text(), c.lowText);
    const TerminalCooling::Zone& cpu = terminal.cooling().zone(TerminalCooling::kZoneCpu);
    if (std::string(c.lowText) == "Low TCC Offset:") {
        // Offsets are negative; the All Fans on box stops at 0 and, going down, at High.
        EXPECT_LT(Shown(cpu.all), 0);
        cpu.all->SpinBox()->setValue(-1);
        ClickArrow(cpu.all->UpButton());
        ClickArrow(cpu.all->UpButton());
        EXPECT_EQ(Shown(cpu.all), 0);
        const board::ZoneState held = BoardZones(boardDir())[BoardZone(TerminalCooling::kZoneCpu)];
        EXPECT_EQ(held.allOn, 0);
        const int high = static_cast<int>(std::ceil(held.low + held.range));
        cpu.all->SpinBox()->setValue(high + 1);
        ClickArrow(cpu.all->DownButton());
        ClickArrow(cpu.all->DownButton());
        EXPECT_EQ(Shown(cpu.all), high);
        EXPECT_EQ(BoardZones(boardDir())[BoardZone(TerminalCooling::kZoneCpu)].allOn, high);
    }
    const TerminalCooling::Zone& zoneB = terminal.cooling().zone(TerminalCooling::kZoneB);
    EXPECT_EQ(zoneB.locked, c.zoneBLocked);
    if (c.zoneBLocked) {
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

INSTANTIATE_TEST_SUITE_P(Boards, TerminalZoneKindTest,
                         ::testing::Values(KindCase{"DB75220B", "Low Temp:", false},
                                           KindCase{"KS77240B", "Low TCC Offset:", true},
                                           KindCase{"DQ74210C", "Low Temp:", true}),
                         [](const auto& test) { return std::string(test.param.profile); });

// The fan lists of the zone pages, their locks and the main window's zone gauges against the
// zone associations the board's fan controller holds: a zone page lists exactly the fans (as
// the screens number them) whose controller output follows that zone, the processor zone's
// output drives the processor fan alone, and a zone that drives a fan is neither locked nor
// shown without its limit markers.
class TerminalZoneFansTest : public AppHarness,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(TerminalZoneFansTest, FanListsLocksAndMarkersFollowTheBoardsZoneAssociations) {
    MakeBoard(GetParam());
    Application& a = StartOk();
    board::Session session(boardDir(), false);
    const board::Profile& profile = session.profile();
    const auto& outputs = session.state().fans;
    // The screens' numbers of the system fans: fan 1 and 2 on sensors 15 and 16, fan 3 on 11.
    const std::array<std::pair<std::int32_t, const char*>, 3> numbered = {
        {{15, "1"}, {16, "2"}, {11, "3"}}};
    std::array<std::string, 3> driven; // by board zone
    for (const auto& [sensor, number] : numbered) {
        for (const board::FanSpec& fan : profile.fans) {
            if (fan.id != sensor || fan.output < 0) {
                continue;
            }
            const std::int32_t zone = outputs[static_cast<std::size_t>(fan.output)].association;
            ASSERT_NE(zone, 0) << "system fan " << number << " follows the processor zone";
            if (zone < 3) {
                std::string& list = driven[static_cast<std::size_t>(zone)];
                list += (list.empty() ? "" : ", ") + std::string(number);
            }
        }
    }
    EXPECT_EQ(outputs[0].association, 0) << "the processor fan follows another zone";

    const TerminalCooling& cooling = a.terminal()->cooling();
    const struct {
        int zone;
        const char* page;
        const char* key;
        ui::Gauge* gauge;
    } pages[] = {
        {TerminalCooling::kZoneA, "ZoneATab", "ZONE_A_FAN_STR", a.monitor()->zoneAGauge()},
        {TerminalCooling::kZoneB, "ZoneBTab", "ZONE_B_FAN_STR", a.monitor()->zoneBGauge()}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.page);
        const std::string& expected = driven[BoardZone(page.zone)];
        const TerminalCooling::Zone& zone = cooling.zone(page.zone);
        if (zone.temp == nullptr) {
            EXPECT_EQ(expected, "") << "fans follow a zone the terminal does not show";
        } else {
            auto* list = dynamic_cast<ui::TextString*>(WidgetTagged(a, page.page, page.key));
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->Text(), expected.empty() ? " " : expected);
            EXPECT_EQ(zone.low != nullptr, !zone.locked);
        }
        const bool locked = zone.temp != nullptr && zone.locked;
        EXPECT_FALSE(locked && !expected.empty()) << "a locked zone drives fans " << expected;
        ASSERT_TRUE(WaitFor([&] { return page.gauge->State().value.Real() > 0; }, 3000));
        // The upper marker stands in for a missing limit unpainted.
        const ui::GaugeState state = page.gauge->State();
        EXPECT_EQ(state.minWarn.has_value(), !locked);
        EXPECT_EQ(state.maxWarn.has_value() && !state.noPaint, !locked);
    }
    GrabForPeople(*a.terminal(), std::string("terminal-zone-fans-") + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Boards, TerminalZoneFansTest,
                         ::testing::Values("KR77220W", "KR77210W", "KS77240B", "DP71210A",
                                           "DQ74210C", "DP75230A", "DB75220B"),
                         [](const auto& test) { return std::string(test.param); });

// Every way a zone limit changes keeps Low <= High <= All Fans On on the board and shows the
// board's values: the arrows pushed past their bounds in either unit and on an offset
// processor, the factory presets from the main window, and Restore Defaults.
class TerminalZonePathTest;

struct PathCase {
    const char* name;
    const char* profile;
    bool fahrenheit;
    std::function<void(TerminalZonePathTest&)> path;
};

class TerminalZonePathTest : public AppHarness, public ::testing::WithParamInterface<PathCase> {
public:
    Application& App() { return *app; }
    const std::string& Board() const { return boardDir(); }
    ui::ScriptedDialogs& Dialogs() { return dialogs; }
    // Presses one box of every zone the user edits, `times` times.
    void PressEvery(ui::TBox* TerminalCooling::Zone::*box, bool up, int times) {
        windows::Terminal& terminal = *App().terminal();
        const std::array<std::pair<int, const char*>, 3> tabs = {
            {{TerminalCooling::kZoneA, "ZONE_A_TAB_event"},
             {TerminalCooling::kZoneB, "ZONE_B_TAB_event"},
             {TerminalCooling::kZoneCpu, "CPU_ZONE_TAB_event"}}};
        for (const auto& [z, tab] : tabs) {
            const TerminalCooling::Zone& zone = terminal.cooling().zone(z);
            if (zone.temp != nullptr && zone.*box != nullptr) {
                ClickTag(*terminal.canvas(), tab);
                Press(zone.*box, up, times);
            }
        }
    }
};

TEST_P(TerminalZonePathTest, ZoneLimitsStayInOrderOnTheBoard) {
    const PathCase& c = GetParam();
    MakeBoard(c.profile);
    Application& a = StartOk();
    if (c.fahrenheit) {
        ChooseFahrenheit(a);
    }
    OpenCooling(a);
    c.path(*this);
    ExpectBoxesShowTheBoardAndZonesHoldTogether(a, boardDir());
}

void LowUp(TerminalZonePathTest& t) {
    t.PressEvery(&TerminalCooling::Zone::low, true, 20);
}
void HighUp(TerminalZonePathTest& t) {
    t.PressEvery(&TerminalCooling::Zone::high, true, 17);
}
void AllDownThenHighAndLowUp(TerminalZonePathTest& t) {
    t.PressEvery(&TerminalCooling::Zone::all, false, 25);
    t.PressEvery(&TerminalCooling::Zone::high, true, 2);
    t.PressEvery(&TerminalCooling::Zone::low, true, 2);
}
void Preset(TerminalZonePathTest& t, const char* button) {
    ClickTag(*t.App().monitor()->canvas(), button);
    EXPECT_TRUE(t.Dialogs().History().empty());
}
void MediumPreset(TerminalZonePathTest& t) {
    Preset(t, "PRESET_BURNIN_MEDIUM");
}
void HighPreset(TerminalZonePathTest& t) {
    Preset(t, "PRESET_BURNIN_HIGH");
}
// The low preset puts the processor's Low at its top: both arrows still move the board.
void LowPresetThenArrows(TerminalZonePathTest& t) {
    Preset(t, "PRESET_BURNIN_LOW");
    const std::size_t cpu = BoardZone(TerminalCooling::kZoneCpu);
    const int low = BoardZones(t.Board())[cpu].low;
    ui::TBox* box = t.App().terminal()->cooling().zone(TerminalCooling::kZoneCpu).low;
    ClickArrow(box->DownButton());
    EXPECT_EQ(BoardZones(t.Board())[cpu].low, low - 1);
    ClickArrow(box->UpButton());
    EXPECT_EQ(BoardZones(t.Board())[cpu].low, low);
    t.PressEvery(&TerminalCooling::Zone::high, true, 3);
}
void RestoreDefaults(TerminalZonePathTest& t) {
    LowUp(t);
    windows::Terminal& terminal = *t.App().terminal();
    ClickTag(*terminal.canvas(), "PREF_TAB");
    ASSERT_TRUE(SlideEnded(terminal));
    t.Dialogs().PushAnswer(true);
    ClickTag(*terminal.canvas(), "RESTORE_DEFAULTS_BTN");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TerminalZonePathTest,
    ::testing::Values(PathCase{"LowUpCelsius", "KR77220W", false, LowUp},
                      PathCase{"LowUpFahrenheit", "KR77220W", true, LowUp},
                      PathCase{"HighUpCelsius", "KR77220W", false, HighUp},
                      PathCase{"HighUpFahrenheit", "KR77220W", true, HighUp},
                      PathCase{"AllDownCelsius", "KR77220W", false, AllDownThenHighAndLowUp},
                      PathCase{"AllDownFahrenheit", "KR77220W", true, AllDownThenHighAndLowUp},
                      PathCase{"OffsetLowUp", "KS77240B", false, LowUp},
                      PathCase{"OffsetHighUpFahrenheit", "KS77240B", true, HighUp},
                      PathCase{"OffsetAllDownFahrenheit", "KS77240B", true,
                               AllDownThenHighAndLowUp},
                      PathCase{"UnlockedZoneBHighUp", "DB75220B", false, HighUp},
                      PathCase{"LowPreset", "KR77220W", false, LowPresetThenArrows},
                      PathCase{"LowPresetFahrenheit", "KR77220W", true, LowPresetThenArrows},
                      PathCase{"MediumPreset", "KR77220W", false, MediumPreset},
                      PathCase{"HighPresetFahrenheit", "KR77220W", true, HighPreset},
                      PathCase{"RestoreDefaults", "KR77220W", false, RestoreDefaults}),
    [](const auto& test) { return std::string(test.param.name); });

// In Fahrenheit each click of an arrow moves the board's value (a whole degree Celsius, or a
// step of the range table) and the box shows the board's value converted; letting go of the
// arrow writes nothing else.
TEST_F(TerminalCoolingTest, InFahrenheitEveryClickMovesTheBoardAndTheBoxShowsIt) {
    Application& a = StartOk();
    ChooseFahrenheit(a);
    OpenCooling(a);
    ClickTag(*a.terminal()->canvas(), "ZONE_A_TAB_event");
    const TerminalCooling::Zone& zone = a.terminal()->cooling().zone(TerminalCooling::kZoneA);
    const std::size_t onBoard = BoardZone(TerminalCooling::kZoneA);
    // All Fans On goes up first to leave High room to widen.
    const struct {
        const char* box;
        ui::TBox* TerminalCooling::Zone::*member;
        bool up;
        int clicks;
    } steps[] = {{"All up", &TerminalCooling::Zone::all, true, 20},
                 {"High up", &TerminalCooling::Zone::high, true, 3},
                 {"High down", &TerminalCooling::Zone::high, false, 3},
                 {"All down", &TerminalCooling::Zone::all, false, 4},
                 {"Low down", &TerminalCooling::Zone::low, false, 4},
                 {"Low up", &TerminalCooling::Zone::low, true, 4}};
    for (const auto& step : steps) {
        for (int click = 0; click < step.clicks; ++click) {
            SCOPED_TRACE(std::string(step.box) + " click " + std::to_string(click));
            const board::ZoneState before = BoardZones(boardDir())[onBoard];
            ui::TBox* box = zone.*step.member;
            ClickArrow(step.up ? box->UpButton() : box->DownButton());
            const board::ZoneState after = BoardZones(boardDir())[onBoard];
            const int sign = step.up ? 1 : -1;
            if (step.member == &TerminalCooling::Zone::low) {
                EXPECT_EQ(after.low, before.low + sign);
            } else if (step.member == &TerminalCooling::Zone::all) {
                EXPECT_EQ(after.allOn, before.allOn + sign);
            } else {
                EXPECT_EQ(after.range > before.range, step.up);
                EXPECT_NE(after.range, before.range);
            }
            EXPECT_EQ(Shown(zone.low), AsShown(after.low, true, false));
            EXPECT_EQ(Shown(zone.high), AsShown(after.low + after.range, true, false));
            EXPECT_EQ(Shown(zone.all), AsShown(after.allOn, true, false));
        }
    }
}

} // namespace
} // namespace qmon::app::testing
