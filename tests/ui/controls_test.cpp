/*
 * Drives the combo box CBox and the counter TBox with synthetic Qt events and checks the text they
 * show and the calls they make. The fixture gives each test a visible window with a canvas in it;
 * a test builds a control, may register a callback, and lets RenderObject create the Qt widget. A
 * value or a disabled flag may also be set before that first render and must then show up in the
 * widget. Rollback returns a control to a remembered value and reports it to whatever is
 * registered. The tests collect these reports in vectors, so both their order and their number are
 * checked.
 */
#include "ui/controls.h"

#include "platform/error.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <climits>

namespace qmon::ui {
namespace {

using testing::ProcessEvents;
using testing::SolidImage;

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(300, 200);
        canvas = std::make_unique<Canvas>(300, 200, &window);
        window.show();
    }
    // The last argument is the index of the starting choice: 1 selects "4" from the three entries.
    // Passing std::nullopt for grey builds a box without a greyed picture, which Disable leaves as
    // it is.
    std::unique_ptr<CBox> Combo(std::optional<QImage> grey = SolidImage(60, 20, Qt::gray)) {
        return std::make_unique<CBox>(
            "cb", "tCL", std::vector<std::string>{"3", "4", "Default"}, Point{10, 10}, "w", 5,
            std::make_pair(SolidImage(8, 6, Qt::white), SolidImage(8, 6, Qt::black)),
            std::move(grey), 1);
    }
    // Sends one press per character with key code 0, so the widget has just the text to act on.
    // sendEvent runs the handler before it returns, so a test can check the result at once.
    static void Type(QWidget* target, const QString& text) {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
        }
    }
    static void Key(QWidget* target, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
    // A Qt mouse event carries both the button that changed and the buttons still held. Left
    // counts as held on a press and no longer on a release, hence the choice by type.
    static void Mouse(QWidget* target, QEvent::Type type) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    // Members are destroyed in reverse order, so the canvas goes before the window it was built
    // on.
    QWidget window;
    std::unique_ptr<Canvas> canvas;
    std::vector<std::string> chosen;
};

TEST_F(ControlsTest, ComboDisabledBeforeItsFirstRenderStartsGreyedWithDefault) {
    auto combo = Combo();
    combo->RegisterCallback([&](const std::string& text) { chosen.push_back(text); });
    // The flag is set before the widget exists, so the first render has to apply it: the text
    // turns to "Default" and the callback hears of it once.
    combo->disable = true;
    combo->RenderObject(canvas.get());
    EXPECT_TRUE(combo->IsGreyed());
    EXPECT_EQ(combo->EntryText(), "Default");
    EXPECT_EQ(chosen, (std::vector<std::string>{"Default"}));
    EXPECT_EQ(canvas->FindWithTag("cb").size(), 1u); // the greyed picture
    const auto siblings = window.children();
    // Qt keeps child widgets in stacking order, lowest first. A smaller index means that the box
    // lies under the canvas, and Enable has to bring it above again.
    EXPECT_LT(siblings.indexOf(combo->Control()), siblings.indexOf(canvas->Widget()));
    combo->Enable();
    EXPECT_GT(window.children().indexOf(combo->Control()),
              window.children().indexOf(canvas->Widget()));
}

TEST_F(ControlsTest, ComboDisableNeedsDefaultAndCallback) {
    auto combo = Combo();
    combo->RenderObject(canvas.get());
    EXPECT_THROW(combo->Disable(), Error); // no callback
    auto plain = Combo(std::nullopt);
    plain->RenderObject(canvas.get());
    plain->Disable(); // without a greyed picture: nothing
    EXPECT_FALSE(plain->IsGreyed());
}

TEST_F(ControlsTest, ComboSelectionSetValueAndRollback) {
    auto combo = Combo();
    combo->RegisterCallback([&](const std::string& text) { chosen.push_back(text); });
    combo->RenderObject(canvas.get());
    EXPECT_EQ(combo->EntryText(), "4"); // default index 1
    // setCurrentIndex does not emit activated, which Qt sends for a user's choice, so the test
    // emits it itself.
    combo->Combo()->setCurrentIndex(0); // what a choice in the list does
    combo->Combo()->activated(0);
    EXPECT_EQ(chosen, (std::vector<std::string>{"3"}));
    combo->SetRollbackValue();
    // SetValue changes the text alone: the index stays at 0 and the callback is not called.
    // Rollback does call back, which gives the second "3" below.
    combo->SetValue("Default");
    EXPECT_EQ(combo->EntryText(), "Default");
    EXPECT_EQ(combo->Combo()->currentIndex(), 0);
    EXPECT_EQ(chosen.size(), 1u);
    combo->RollbackControl();
    EXPECT_EQ(combo->EntryText(), "3");
    EXPECT_EQ(chosen, (std::vector<std::string>{"3", "3"}));
}

TEST_F(ControlsTest, AValueSetBeforeTheFirstRenderIsWhatTheBuiltControlShows) {
    auto combo = Combo();
    combo->SetValue("Default");
    EXPECT_FALSE(combo->IsBuilt());
    combo->RenderObject(canvas.get());
    EXPECT_EQ(combo->EntryText(), "Default");
    combo->SetValue("3");
    combo->RollbackControl(); // the rollback point is what the box showed when built
    EXPECT_EQ(combo->EntryText(), "Default");
    // Drawn again after its removal, the box starts from its own choice, not an old text.
    combo->RemoveObject();
    combo->RenderObject(canvas.get());
    EXPECT_EQ(combo->EntryText(), "4");

    TBox counter("Low", {20, 50}, "w", 40, {0, 100});
    counter.SetValue(70);
    counter.RenderObject(canvas.get());
    EXPECT_EQ(counter.EntryText(), "70");
    // A value out of the counter's range is held to it, as it is in a built counter.
    TBox high("High", {20, 80}, "w", 40, {0, 100});
    high.SetValue(150);
    high.RenderObject(canvas.get());
    EXPECT_EQ(high.EntryText(), "100");
}

TEST_F(ControlsTest, HeldArrowRepeatsTheStepAndCallsBackOnceOnRelease) {
    std::vector<std::pair<int, int>> steps;
    // The step function gets the current value, the direction and the range's high end, and
    // returns the next value. This one moves by 2, so 40 is followed by 42, 44 and so on.
    TBox counter("Low", {20, 50}, "w", 40, {0, 100}, [&](int value, int direction, int maximum) {
        steps.emplace_back(value, direction);
        EXPECT_EQ(maximum, 100);
        return value + 2 * direction;
    });
    std::vector<int> reported;
    counter.RegisterCallback([&](int value) { reported.push_back(value); });
    counter.RenderObject(canvas.get());
    Mouse(counter.UpButton(), QEvent::MouseButtonPress);
    ASSERT_EQ(steps.size(), 1u); // one step at once
    ASSERT_TRUE(testing::WaitFor([&] { return steps.size() >= 4; }, 3000));
    Mouse(counter.UpButton(), QEvent::MouseButtonRelease);
    // How often the step repeats depends on timing, so the expected values are derived from the
    // total at release. With four steps the function saw 40, 42, 44 and 46, and the single report
    // is 48.
    const std::size_t total = steps.size();
    ProcessEvents();
    // msleep blocks this thread, so a repeat timer that was still running would come due meanwhile
    // and fire in the next ProcessEvents.
    QThread::msleep(120);
    ProcessEvents();
    EXPECT_EQ(steps.size(), total); // the repetition stopped
    for (std::size_t i = 0; i < total; ++i) {
        EXPECT_EQ(steps[i], std::make_pair(40 + 2 * static_cast<int>(i), 1));
    }
    EXPECT_EQ(reported, (std::vector<int>{40 + 2 * static_cast<int>(total)}));
}

TEST_F(ControlsTest, RejectedStepStopsCountingAndKeepsTheText) {
    TBox counter("Low", {20, 50}, "w", 99, {0, 100}, [](int value, int, int) { return value + 5; });
    std::vector<int> reported;
    counter.RegisterCallback([&](int value) { reported.push_back(value); });
    counter.RenderObject(canvas.get());
    // 99 + 5 is 104, above the high end 100, so the step is dropped and 99 stays. The counter
    // reports 99 during the press already, and the release must not report it again.
    Mouse(counter.UpButton(), QEvent::MouseButtonPress);
    EXPECT_EQ(counter.EntryText(), "99");
    EXPECT_EQ(reported, (std::vector<int>{99}));
    Mouse(counter.UpButton(), QEvent::MouseButtonRelease);
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(ControlsTest, PlainCountingKeysAndValidator) {
    TBox counter("Preset", {20, 50}, "n", 3, {1, 6});
    std::vector<int> reported;
    counter.RegisterCallback([&](int value) { reported.push_back(value); });
    // The result tests false although the constructor was given 1 to 6; after UpdateRange it is
    // the new high end, 20.
    EXPECT_FALSE(counter.GetMaxRange());
    counter.RenderObject(canvas.get());
    Key(counter.SpinBox(), Qt::Key_Up);
    EXPECT_EQ(counter.EntryText(), "4");
    EXPECT_TRUE(reported.empty()); // keys do not report
    Mouse(counter.DownButton(), QEvent::MouseButtonPress);
    Mouse(counter.DownButton(), QEvent::MouseButtonRelease);
    EXPECT_EQ(reported, (std::vector<int>{3}));
    // With the whole text selected, the typed 9 would replace the 3. As 9 is above the high end 6,
    // the keystroke is refused and the 3 remains.
    counter.SpinBox()->selectAll();
    Type(counter.SpinBox(), "9");
    EXPECT_EQ(counter.EntryText(), "3"); // refused keystroke
    counter.UpdateRange({0, 20});
    EXPECT_EQ(counter.GetMaxRange(), 20);
}

TEST_F(ControlsTest, UnlabelledCounterWithNegativeMinimumAcceptsAnyNumber) {
    TBox counter(std::nullopt, {20, 50}, "w", 0, {-10, 10});
    counter.RenderObject(canvas.get());
    counter.SpinBox()->selectAll();
    Type(counter.SpinBox(), "-500");
    EXPECT_EQ(counter.EntryText(), "-500");
    EXPECT_EQ(counter.SpinBox()->minimum(), INT_MIN);
}

TEST_F(ControlsTest, CounterRollbackUsesTheCallbackOrTheStepFunction) {
    std::vector<std::pair<int, int>> steps;
    TBox counter("Low", {20, 50}, "w", 40, {0, 100}, [&](int value, int direction, int) {
        steps.emplace_back(value, direction);
        return value + direction;
    });
    counter.RenderObject(canvas.get());
    EXPECT_EQ(counter.EntryText(), "40");
    counter.SetValue(55);
    // Without a callback, rollback passes the restored value to the step function with direction
    // 0. No rollback point was set, so that value is the 40 shown when the counter was built. Once
    // a callback is registered, it receives the 40.
    counter.RollbackControl();
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{40, 0}}));
    std::vector<int> reported;
    counter.RegisterCallback([&](int value) { reported.push_back(value); });
    counter.SetValue(12);
    counter.RollbackControl();
    EXPECT_EQ(reported, (std::vector<int>{40}));
    EXPECT_EQ(counter.EntryText(), "40");
}

} // namespace
} // namespace qmon::ui
