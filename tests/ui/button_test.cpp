/*
 * Drives Button and ButtonSet on a canvas with a simulated pointer and checks the state they
 * reach, the callbacks they run and the picture they show. The base fixture builds buttons whose
 * pictures carry the state number in their red value, so a test can read the shown state back from
 * the canvas. Callbacks append state names to one shared list, which tests compare in order.
 * Pointer scripts run the event loop after each step, because some enter events arrive only from
 * there.
 */
#include "ui/button.h"

#include "ui_test_support.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <sstream>

namespace qmon::ui {
namespace {

using testing::Pointer;
using testing::ProcessEvents;

// A 20x20 picture: a filled square from (2, 2) to (17, 17) on a transparent ground, in a
// colour that tells the state it was made for.
QImage StateImage(int state) {
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int x = 2; x <= 17; ++x) {
        for (int y = 2; y <= 17; ++y) {
            // State 4 gives red 45 and state 20 gives 205. ShownImage reverses this, so both
            // formulas must change together; a state above 25 would not fit the 8-bit channel.
            image.setPixel(x, y, qRgb(10 * state + 5, 0, 0));
        }
    }
    return image;
}

std::vector<std::optional<Picture>> NineImages() {
    std::vector<std::optional<Picture>> images;
    for (int i = 0; i < kButtonStates; ++i) {
        images.emplace_back(StateImage(i));
    }
    return images;
}

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override { canvas.Widget()->show(); }

    // Hooks a recorder on each state before the button is drawn. At the default anchor the image
    // covers 40 to 59 on both axes and its filled square 42 to 57, which the points in Run rely
    // on. The callbacks point to the fixture, so the button must not outlive it.
    std::unique_ptr<Button> Make(Transition transition,
                                 std::vector<std::optional<Picture>> images = NineImages(),
                                 std::string tag = "btn", Point anchor = {40, 40}) {
        ButtonParams params;
        params.tag = std::move(tag);
        params.images = std::move(images);
        params.anchor = anchor;
        params.transition = transition;
        params.helpText = "Help text";
        auto button = std::make_unique<Button>(std::move(params));
        for (int i = 0; i < kButtonStates; ++i) {
            const auto state = static_cast<ButtonState>(i);
            button->RegisterCallback(
                [this, state](CanvasEvent*, const std::any&) { calls.push_back(StateName(state)); },
                state);
        }
        button->RenderObject(&canvas);
        return button;
    }
    // Runs words: enter, leave, press, release, drag.
    void Run(const std::string& script) {
        std::istringstream words(script);
        std::string word;
        while (words >> word) {
            if (word == "enter") {
                // This point and the drag target (52, 51) both lie inside the filled square at the
                // default anchor, so a drag crosses no border; (150, 150) is outside.
                pointer.MoveTo(50, 50);
            } else if (word == "leave") {
                pointer.MoveTo(150, 150);
            } else if (word == "press") {
                pointer.Press();
            } else if (word == "release") {
                pointer.Release();
            } else if (word == "drag") {
                pointer.MoveTo(52, 51);
            }
            ProcessEvents(); // generated enter events arrive from the event loop
        }
    }
    // Red value of the button's image on the canvas.
    int ShownImage(const std::string& tag) {
        // Reads a pixel from the middle of the square in the first image item with this tag,
        // passing over items of other kinds. Red 45 gives (45 - 5) / 10 = 4; -1 means no image was
        // found.
        const auto ids = canvas.FindWithTag(tag);
        for (int id : ids) {
            const auto info = canvas.Info(id);
            if (info->kind == ItemKind::Image) {
                return (qRed(info->image.pixel(10, 10)) - 5) / 10;
            }
        }
        return -1;
    }

    Canvas canvas{200, 200};
    Pointer pointer{canvas};
    std::vector<std::string> calls;
};

// One row of the table: the script is played on a fresh button, and calls is the exact list of
// callbacks expected, so an empty list demands that none ran.
struct TableCase {
    const char* name;
    Transition transition;
    const char* script;
    ButtonState final;
    std::vector<std::string> calls;
};

class TransitionTableTest : public ButtonTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(TransitionTableTest, EventsGiveStatesAndCallbacks) {
    const TableCase& c = GetParam();
    // The pointer must be away before the button exists: an item that appears under a resting
    // pointer is entered, and the script would not start from normal.
    pointer.MoveTo(150, 150);
    auto button = Make(c.transition);
    Run(c.script);
    EXPECT_EQ(StateName(button->currentstate()), std::string(StateName(c.final)));
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(ShownImage("btn"), static_cast<int>(c.final));
}

using S = ButtonState;
using T = Transition;
// The rows show where callbacks and final state differ. A ONESTATE click reports active yet ends
// in hot_n, as the pointer is still inside; released outside, it reports normal. A cancelled
// TWOSTATE or CHECKBOX press reports nothing and keeps the earlier state. TWOSTATE, once on, is
// hot_a under the pointer and active after it leaves, while CHECKBOX goes straight to active. A
// RADIO button that is on ignores further clicks. SLIDE reports each step from the press on, but
// not the enter before it.
INSTANTIATE_TEST_SUITE_P(
    Tables, TransitionTableTest,
    ::testing::Values(
        TableCase{"OneStateHover", T::ONESTATE, "enter leave", S::normal, {}},
        TableCase{"OneStateClick", T::ONESTATE, "enter press release", S::hot_n, {"active"}},
        TableCase{"OneStateReleaseOutside",
                  T::ONESTATE,
                  "enter press leave release",
                  S::normal,
                  {"normal"}},
        TableCase{"OneStateBackInside",
                  T::ONESTATE,
                  "enter press leave enter release",
                  S::hot_n,
                  {"active"}},
        TableCase{"TwoStateOn", T::TWOSTATE, "enter press release", S::hot_a, {"active"}},
        TableCase{"TwoStateOnOff",
                  T::TWOSTATE,
                  "enter press release press release",
                  S::hot_n,
                  {"active", "normal"}},
        TableCase{"TwoStateCancelled", T::TWOSTATE, "enter press leave release", S::normal, {}},
        TableCase{
            "TwoStateOnThenLeave", T::TWOSTATE, "enter press release leave", S::active, {"active"}},
        TableCase{"TwoStateOffCancelled",
                  T::TWOSTATE,
                  "enter press release press leave release",
                  S::active,
                  {"active"}},
        TableCase{"CheckBoxNoHover", T::CHECKBOX, "enter", S::normal, {}},
        TableCase{"CheckBoxPressShowsAtOnce", T::CHECKBOX, "enter press", S::down_n, {}},
        TableCase{"CheckBoxOn", T::CHECKBOX, "enter press release", S::active, {"active"}},
        TableCase{"CheckBoxOnOff",
                  T::CHECKBOX,
                  "enter press release press release",
                  S::normal,
                  {"active", "normal"}},
        TableCase{"CheckBoxCancelled", T::CHECKBOX, "enter press leave release", S::normal, {}},
        TableCase{"RadioOn", T::RADIO, "enter press release", S::active, {"active"}},
        TableCase{
            "RadioStaysOn", T::RADIO, "enter press release press release", S::active, {"active"}},
        TableCase{
            "RadioHoverWhenOn", T::RADIO, "enter press release leave enter", S::hot_a, {"active"}},
        TableCase{"SlideClick", T::SLIDE, "enter press release", S::hot_n, {"down_n", "hot_n"}},
        TableCase{"SlideDrag",
                  T::SLIDE,
                  "enter press drag release",
                  S::hot_n,
                  {"down_n", "moving_n", "hot_n"}},
        TableCase{"SlideDragOut",
                  T::SLIDE,
                  "enter press drag leave release",
                  S::normal,
                  {"down_n", "moving_n", "down_out_n", "normal"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ButtonTest, ClicksOutsideTheOutlineButInsideTheImageDoNothing) {
    pointer.MoveTo(150, 150);
    auto button = Make(Transition::ONESTATE);
    // The outline is the filled square shifted by the anchor: 40 + 2 = 42 and 40 + 17 = 57, as x,
    // y pairs.
    EXPECT_EQ(button->Polygon(), (std::vector<double>{42, 42, 57, 42, 57, 57, 42, 57}));
    pointer.MoveTo(41, 41); // inside the 20x20 image, outside the square
    pointer.Press();
    pointer.Release();
    ProcessEvents();
    EXPECT_EQ(button->currentstate(), ButtonState::normal);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ButtonTest, MissingStateImagesFallBackToNormal) {
    pointer.MoveTo(150, 150);
    // Picture 3 sits in slot 0, so reading 3 after a change to hot_a proves that the normal slot
    // was used. The second button has slots 0 and 1: active, number 4, falls back to 0, while
    // hot_n, number 1, finds its own.
    auto single = Make(Transition::ONESTATE, {StateImage(3)}, "one", {10, 10});
    auto partial = Make(Transition::ONESTATE, {StateImage(0), StateImage(1)}, "two", {100, 10});
    single->ChangeState(ButtonState::hot_a);
    partial->ChangeState(ButtonState::active);
    EXPECT_EQ(ShownImage("one"), 3);
    EXPECT_EQ(ShownImage("two"), 0);
    partial->ChangeState(ButtonState::hot_n);
    EXPECT_EQ(ShownImage("two"), 1);
}

TEST_F(ButtonTest, ChangeStateCallsBackEvenForTheSameState) {
    auto button = Make(Transition::TWOSTATE);
    button->ChangeState(ButtonState::normal);
    button->ChangeState(ButtonState::active);
    button->ChangeState(ButtonState::active);
    EXPECT_EQ(calls, (std::vector<std::string>{"normal", "active", "active"}));
    EXPECT_EQ(ShownImage("btn"), 4);
    button->SetState(ButtonState::normal); // no drawing, no callback
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(ShownImage("btn"), 4);
}

TEST_F(ButtonTest, LockedButtonShowsItsPictureAndIgnoresEvents) {
    pointer.MoveTo(150, 150);
    auto plain = Make(Transition::ONESTATE);
    plain->LockButton("save"); // without a locked image: ignored
    EXPECT_FALSE(plain->IsLocked());

    ButtonParams params;
    params.tag = "lk";
    params.images = NineImages();
    params.anchor = {100, 100};
    params.lockedImg = StateImage(20);
    Button button(std::move(params));
    int called = 0;
    button.RegisterCallback([&](CanvasEvent*, const std::any&) { ++called; }, ButtonState::active);
    button.RenderObject(&canvas);
    // Locks are kept by name, not counted: the second lock with a adds nothing, so one unlock per
    // name is enough. The button opens when both a and b are gone, and an unknown name changes
    // nothing.
    button.LockButton("a");
    button.LockButton("b");
    button.LockButton("a");
    button.ChangeState(ButtonState::active);
    EXPECT_EQ(called, 0);
    // The pointer handlers sit on the button's tag followed by _event; while locked, Enter is not
    // bound there.
    EXPECT_FALSE(canvas.IsBound("lk_event", CanvasEventType::Enter));
    button.UnlockButton("a");
    EXPECT_TRUE(button.IsLocked());
    button.UnlockButton("zzz");
    EXPECT_TRUE(button.IsLocked());
    button.UnlockButton("b");
    EXPECT_FALSE(button.IsLocked());
    button.ChangeState(ButtonState::active);
    EXPECT_EQ(called, 1);
}

TEST_F(ButtonTest, RemoveObjectKeepsTheActiveZoneAndItsHelp) {
    auto button = Make(Transition::ONESTATE);
    // The zone is an item of its own without the tag btn, so it stays when RemoveObject takes away
    // the items that carry that tag.
    const auto zone = button->ZoneItem();
    ASSERT_TRUE(zone);
    EXPECT_EQ(canvas.Info(*zone)->toolTip, "Help text");
    button->EnableDisableToolTips(1);
    EXPECT_EQ(canvas.Info(*zone)->toolTip, "");
    button->EnableDisableToolTips(0);
    button->RemoveObject();
    EXPECT_EQ(canvas.FindWithTag("btn").size(), 0u);
    ASSERT_TRUE(canvas.Info(*zone));
    EXPECT_EQ(canvas.Info(*zone)->toolTip, "Help text");
}

TEST_F(ButtonTest, RollbackRestoresTheRememberedState) {
    auto button = Make(Transition::TWOSTATE);
    button->SetRollbackValue();
    button->ChangeState(ButtonState::active);
    calls.clear();
    // Goes back to the state stored by SetRollbackValue and runs its callback. Unlike ChangeState,
    // it does nothing when that state is already the current one.
    button->RollbackControl();
    EXPECT_EQ(button->currentstate(), ButtonState::normal);
    EXPECT_EQ(calls, (std::vector<std::string>{"normal"}));
    button->RollbackControl(); // same state now: nothing
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ButtonTest, LabelUsesThePerStateFont) {
    ButtonParams params;
    params.tag = "lbl";
    params.images = NineImages();
    params.anchor = {10, 10};
    params.fontPos = Point{10, 10};
    params.fontVal = "Go";
    // Fonts are chosen by state number, like the pictures: the first for normal, the second for
    // hot_n, hence #222222 after the change.
    params.font = {FontRecord{"Arial 8", "#111111", "", ""},
                   FontRecord{"Arial 9", "#222222", "", ""}};
    Button button(std::move(params));
    button.RenderObject(&canvas);
    button.ChangeState(ButtonState::hot_n);
    // Without this flag the test would pass with no text item at all, since the checks in the loop
    // would not run.
    bool found = false;
    for (int id : canvas.FindWithTag("lbl")) {
        const auto info = canvas.Info(id);
        if (info->kind == ItemKind::Text) {
            found = true;
            EXPECT_EQ(info->text, "Go");
            EXPECT_EQ(info->color, "#222222");
            EXPECT_DOUBLE_EQ(info->x + info->width / 2, 20);
        }
    }
    EXPECT_TRUE(found);
}

class ButtonSetTest : public ButtonTest {
protected:
    void SetUp() override {
        ButtonTest::SetUp();
        pointer.MoveTo(190, 190);
        a = Make(Transition::RADIO, NineImages(), "a", {10, 10});
        b = Make(Transition::RADIO, NineImages(), "b", {60, 10});
        // Each member is a button, a callback and the argument for that callback. The first
        // callback records its argument, the second whether an event came with the call.
        set = std::make_unique<ButtonSet>(std::vector<ButtonSetMember>{
            {a.get(),
             [this](CanvasEvent*, const std::any& arg) {
                 chosen.push_back(std::any_cast<std::string>(arg));
             },
             std::string("A")},
            {b.get(),
             [this](CanvasEvent* e, const std::any&) { chosen.push_back(e ? "event" : "none"); },
             {}}});
        set->RenderObject(&canvas);
        calls.clear();
    }
    // Ends with the pointer off both buttons, so the next click begins with an enter and the
    // states compared afterwards are not hover states.
    void Click(int x, int y) {
        pointer.MoveTo(x, y);
        pointer.Press();
        pointer.Release();
        ProcessEvents();
        pointer.MoveTo(190, 190);
        ProcessEvents();
    }

    std::unique_ptr<Button> a;
    std::unique_ptr<Button> b;
    // Declared after the buttons so that it is destroyed before them, as it works with raw
    // pointers to both.
    std::unique_ptr<ButtonSet> set;
    std::vector<std::string> chosen;
};

TEST_F(ButtonSetTest, ClickActivatesOneMemberAndResetsTheOthers) {
    Click(20, 20);
    EXPECT_EQ(chosen, (std::vector<std::string>{"A"}));
    // A click makes the event tag the active name; SetActive uses the plain tag, as the later
    // tests show.
    EXPECT_EQ(set->active(), "a_event");
    Click(70, 20);
    EXPECT_EQ(chosen, (std::vector<std::string>{"A", "event"}));
    EXPECT_EQ(a->currentstate(), ButtonState::normal);
    EXPECT_EQ(b->currentstate(), ButtonState::active);
    EXPECT_EQ(set->activeButton(), b.get());
}

TEST_F(ButtonSetTest, ClickingTheActiveRadioMemberCallsNothingHoweverItBecameActive) {
    Click(20, 20);
    Click(20, 20);
    EXPECT_EQ(chosen, (std::vector<std::string>{"A"}));
    // Switches without running b's callback, which would have added an entry to chosen.
    set->SetActive(b.get());
    EXPECT_EQ(set->active(), "b");
    Click(70, 20); // a radio button stays active: the set is not asked again
    EXPECT_EQ(chosen, (std::vector<std::string>{"A"}));
    Click(20, 20);
    EXPECT_EQ(chosen, (std::vector<std::string>{"A", "A"}));
    EXPECT_EQ(b->currentstate(), ButtonState::normal);
}

TEST_F(ButtonSetTest, SetActiveClearActiveAndRollback) {
    set->SetActive(a.get());
    EXPECT_EQ(set->active(), "a");
    EXPECT_EQ(a->currentstate(), ButtonState::active);
    set->SetRollbackValue();
    set->ClearActive();
    EXPECT_FALSE(set->active());
    // 1 means that the active member differs from the remembered one, here none against a; with a
    // active again the result is 0.
    EXPECT_EQ(set->RollbackChange(), 1);
    set->SetActive();
    EXPECT_EQ(set->active(), "a");
    EXPECT_EQ(set->RollbackChange(), 0);
    set->SetActive(b.get());
    set->RollbackControl();
    EXPECT_EQ(set->active(), "a");
    EXPECT_EQ(chosen, (std::vector<std::string>{"A"}));
}

} // namespace
} // namespace qmon::ui
