/*
 * Checks the canvas as a list of tagged items: how they are created, changed, stacked and deleted,
 * how calls from other threads arrive, and how pointer events reach handlers. Calls from a worker
 * are queued and carried out when the GUI thread runs its event loop or queries the canvas.
 * Handlers belong to an item, a tag or the whole canvas, and the pointer tests log what arrives to
 * compare the order. The last test covers a canvas whose window is gone.
 */
#include "ui/canvas.h"

#include "platform/error.h"
#include "platform/user_error.h"
#include "ui/user_errors.h"
#include "ui_test_support.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace qmon::ui {
namespace {

using testing::Pointer;
using testing::ProcessEvents;
using testing::SolidImage;

class CanvasTest : public ::testing::Test {
protected:
    Canvas canvas{200, 100};
};

TEST_F(CanvasTest, ItemsCarryTagsAndAreDeletedByIdOrTag) {
    const int a = canvas.CreateImage(1, 2, SolidImage(10, 5, Qt::red), {"gauge", "drag"});
    const int b = canvas.CreateText(50, 50, "42", "Arial 8", "#FFFFFF", TextAnchor::NW, {"gauge"});
    const int c = canvas.CreatePolygon({0, 0, 10, 0, 10, 10}, {"zone"});
    EXPECT_EQ(canvas.FindWithTag("gauge"), (std::vector<int>{a, b}));
    EXPECT_EQ(canvas.FindWithTag("all").size(), 3u);
    auto info = canvas.Info(a);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->x, 1);
    EXPECT_EQ(info->width, 10);
    EXPECT_EQ(info->tags, (Tags{"gauge", "drag"}));

    canvas.Delete("gauge");
    EXPECT_FALSE(canvas.Info(a));
    EXPECT_FALSE(canvas.Info(b));
    canvas.Delete(c);
    EXPECT_TRUE(canvas.FindWithTag("all").empty());
}

TEST_F(CanvasTest, TextAnchorsPlaceTheNamedCornerOnThePoint) {
    const int nw = canvas.CreateText(100, 50, "Text", "Arial 10", "#000000", TextAnchor::NW, {});
    const int se = canvas.CreateText(100, 50, "Text", "Arial 10", "#000000", TextAnchor::SE, {});
    const int center =
        canvas.CreateText(100, 50, "Text", "Arial 10", "#000000", TextAnchor::Center, {});
    // Info gives the top left corner whatever the anchor, so the SE text is checked by its right
    // and lower edges and the centred one by x + width / 2.
    auto a = *canvas.Info(nw);
    auto b = *canvas.Info(se);
    auto c = *canvas.Info(center);
    EXPECT_DOUBLE_EQ(a.x, 100);
    EXPECT_DOUBLE_EQ(a.y, 50);
    EXPECT_DOUBLE_EQ(b.x + b.width, 100);
    EXPECT_DOUBLE_EQ(b.y + b.height, 50);
    EXPECT_DOUBLE_EQ(c.x + c.width / 2, 100);
    EXPECT_THROW(ParseTextAnchor("UP"), Error);
    EXPECT_EQ(ParseTextAnchor("center"), TextAnchor::Center);
}

TEST_F(CanvasTest, ANewTextInPlaceKeepsTheItemAndItsAnchorAndComesOnTop) {
    const int text = canvas.CreateText(100, 50, "7", "Arial 10", "#FF0000", TextAnchor::SE, {"t"});
    const int image = canvas.CreateImage(0, 0, SolidImage(5, 5, Qt::red), {"i"});
    // The point is applied through the anchor given at creation, so the right edge lands on 120
    // however wide the text is. The text was made before the image and lay below it; this call
    // lifts it.
    canvas.SetText(text, 120, 60, "1234");
    const auto info = canvas.Info(text);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->text, "1234");
    EXPECT_EQ(info->font, "Arial 10");
    EXPECT_EQ(info->color, "#FF0000");
    EXPECT_EQ(info->tags, (Tags{"t"}));
    EXPECT_DOUBLE_EQ(info->x + info->width, 120); // the wider text still ends on the point
    EXPECT_DOUBLE_EQ(info->y + info->height, 60);
    EXPECT_EQ(canvas.StackingOrder(), (std::vector<int>{image, text}));
    // An image is no text item: it stays as it was.
    canvas.SetText(image, 30, 30, "x");
    EXPECT_EQ(canvas.Info(image)->x, 0);
    EXPECT_EQ(canvas.StackingOrder(), (std::vector<int>{image, text}));
}

TEST_F(CanvasTest, RaiseAndLowerFollowTheDisplayList) {
    const int a = canvas.CreateImage(0, 0, SolidImage(5, 5, Qt::red), {"a"});
    const int b = canvas.CreateImage(0, 0, SolidImage(5, 5, Qt::red), {"b"});
    const int c = canvas.CreateImage(0, 0, SolidImage(5, 5, Qt::red), {"c"});
    // The list runs from bottom to top. Without a second target, Raise and Lower move an item to
    // the end of the list; with one, they put it directly above or below that item. From a, b, c,
    // raising a over b gives b, a, c.
    EXPECT_EQ(canvas.StackingOrder(), (std::vector<int>{a, b, c}));
    canvas.Raise("a");
    EXPECT_EQ(canvas.StackingOrder(), (std::vector<int>{b, c, a}));
    canvas.Lower(a);
    EXPECT_EQ(canvas.StackingOrder(), (std::vector<int>{a, b, c}));
    canvas.Raise("a", Target("b"));
    EXPECT_EQ(canvas.StackingOrder(), (std::vector<int>{b, a, c}));
    canvas.Lower("c", Target("a"));
    EXPECT_EQ(canvas.StackingOrder(), (std::vector<int>{b, c, a}));
}

TEST_F(CanvasTest, MoveShiftsEveryTaggedItem) {
    const int a = canvas.CreateImage(1, 1, SolidImage(5, 5, Qt::red), {"knob"});
    const int p = canvas.CreatePolygon({0, 0, 4, 0, 4, 4}, {"knob"});
    canvas.Move("knob", 10, 3);
    EXPECT_EQ(canvas.Info(a)->x, 11);
    EXPECT_EQ(canvas.Info(a)->y, 4);
    EXPECT_EQ(canvas.Info(p)->coords, (std::vector<double>{10, 3, 14, 3, 14, 7}));
}

TEST_F(CanvasTest, CallsFromAWorkerArriveInOrderWithoutWaiting) {
    std::vector<int> ids;
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) {
            const int id = canvas.CreateImage(i, 0, SolidImage(2, 2, Qt::blue), {"w"});
            ids.push_back(id);
            if (i % 2 == 0) {
                canvas.Delete(id); // ids are usable at once
            }
        }
        // Sent last, so it must find the 100 items with odd i that were not deleted. An item
        // created after it would still be at y = 0.
        canvas.Move("w", 0, 7);
    });
    // The GUI thread is blocked here and handles no events, so a worker call that waited for it
    // would hang the test.
    worker.join(); // the worker never waited for the GUI thread
    ProcessEvents();
    const auto left = canvas.FindWithTag("w");
    ASSERT_EQ(left.size(), 100u);
    for (int id : left) {
        EXPECT_EQ(canvas.Info(id)->y, 7);
    }
}

TEST_F(CanvasTest, AWorkersBatchArrivesWhenTheLastBatchCloses) {
    // Kept outside the lambda so that the outer batch outlives the thread that opened it; a second
    // thread closes it below.
    std::optional<Canvas::Batch> outer;
    std::thread([&] {
        outer.emplace(&canvas);
        const Canvas::Batch inner(&canvas);
        canvas.CreateImage(0, 0, SolidImage(2, 2, Qt::blue), {"held"});
    }).join(); // the inner batch closed; the outer one is still open
    // Looked at in the scene itself: the canvas's own queries would carry out the calls.
    const QGraphicsScene* scene = qobject_cast<QGraphicsView*>(canvas.Widget())->scene();
    ProcessEvents();
    EXPECT_EQ(scene->items().size(), 0);
    std::thread([&] { outer.reset(); }).join();
    ProcessEvents();
    EXPECT_EQ(scene->items().size(), 1);
}

TEST_F(CanvasTest, OperationsAreCounted) {
    // Comparing with an earlier count makes the starting value irrelevant. Create, move and delete
    // add 3, while the query adds nothing.
    const auto before = canvas.OperationCount();
    const int a = canvas.CreateImage(0, 0, SolidImage(2, 2, Qt::blue), {});
    canvas.Move(a, 1, 1);
    canvas.Delete(a);
    canvas.FindWithTag("all");
    EXPECT_EQ(canvas.OperationCount() - before, 3u);
}

// The background image covers 0 to 99 on both axes and has no handlers; the polygon from 10 to 40
// lies on top and logs five event types through its tag. So (20, 20) hits the zone and (60, 60)
// the background.
class CanvasPointerTest : public CanvasTest {
protected:
    void SetUp() override {
        canvas.Widget()->show();
        low = canvas.CreateImage(0, 0, SolidImage(100, 100, Qt::gray), {"bg"});
        zone = canvas.CreatePolygon({10, 10, 40, 10, 40, 40, 10, 40}, {"zone"});
        for (auto type : {CanvasEventType::Enter, CanvasEventType::Leave, CanvasEventType::Press,
                          CanvasEventType::Release, CanvasEventType::Motion}) {
            canvas.Bind("zone", type, [this](CanvasEvent& event) { Record(event); });
        }
    }
    void Record(const CanvasEvent& event) {
        // Indexed by the number of the event type, so the names must keep the order of the
        // enumeration, and a sixth type would need a name here.
        static const char* names[] = {"enter", "leave", "press", "release", "motion"};
        log.push_back(names[static_cast<int>(event.type)]);
    }

    int low = 0;
    int zone = 0;
    std::vector<std::string> log;
    Pointer pointer{canvas};
};

TEST_F(CanvasPointerTest, EnterLeaveFollowThePointer) {
    pointer.MoveTo(5, 5);
    EXPECT_EQ(canvas.Current(), low);
    pointer.MoveTo(20, 20);
    EXPECT_EQ(canvas.Current(), zone);
    // With no button held, a move inside the zone logs nothing, although Motion is bound. The next
    // test gets motion because the button is down.
    pointer.MoveTo(25, 25);
    pointer.MoveTo(60, 60);
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "leave"}));
}

TEST_F(CanvasPointerTest, TheItemPressedKeepsTheEventsUntilRelease) {
    pointer.MoveTo(20, 20);
    pointer.Press();
    // A crossing is logged ahead of the motion from the same move, so this step gives leave,
    // motion and the return gives enter, motion.
    pointer.MoveTo(60, 60); // leaves while held: leave, then motion still reported
    pointer.MoveTo(70, 70);
    pointer.MoveTo(20, 20); // comes back: enter
    pointer.MoveTo(60, 60);
    pointer.Release(); // the release goes to the pressed item
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "press", "leave", "motion", "motion", "enter",
                                             "motion", "leave", "motion", "release"}));
    EXPECT_EQ(canvas.Current(), low);
}

TEST_F(CanvasPointerTest, ItemAndTagAndCanvasBindingsAllRun) {
    std::vector<std::string> seen;
    canvas.Bind(zone, CanvasEventType::Press, [&](CanvasEvent&) { seen.push_back("item"); });
    // Bound after the item's handler yet run before it: the order is tag, item, canvas, whatever
    // the order of binding.
    canvas.Bind("zone", CanvasEventType::Press, [&](CanvasEvent&) { seen.push_back("tag"); });
    canvas.BindCanvas(CanvasEventType::Press, [&](CanvasEvent&) { seen.push_back("canvas"); });
    pointer.MoveTo(20, 20);
    pointer.Press();
    pointer.Release();
    EXPECT_EQ(seen, (std::vector<std::string>{"tag", "item", "canvas"}));
    canvas.Unbind("zone", CanvasEventType::Press);
    EXPECT_FALSE(canvas.IsBound("zone", CanvasEventType::Press));
}

// An error a handler raises is reported once and goes no further: the other handlers of the
// event still run, and nothing reaches the event loop. The box gets the user's words, the log
// the kind and the technical text.
TEST_F(CanvasPointerTest, AnErrorInAHandlerIsReportedAndGoesNoFurther) {
    std::vector<std::pair<std::string, std::string>> reported;
    SetUserErrorReporter([&](const std::string& shown, const std::string& logged) {
        reported.emplace_back(shown, logged);
    });
    std::vector<std::string> seen;
    canvas.Bind("zone", CanvasEventType::Press, [&](CanvasEvent&) -> void {
        throw UserError("INTERNAL_ERROR", "refused (status 7)", "Not now.");
    });
    // Canvas handlers run after those of the tag, so an entry from this one proves that the error
    // did not end the event.
    canvas.BindCanvas(CanvasEventType::Press, [&](CanvasEvent&) { seen.push_back("canvas"); });
    pointer.MoveTo(20, 20);
    EXPECT_NO_THROW(pointer.Press());
    pointer.Release();
    // The reporter is not part of the fixture and refers to a local list, so it must be removed
    // before the test returns.
    SetUserErrorReporter({});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Not now.", "INTERNAL_ERROR: refused (status 7)"}};
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(seen, std::vector<std::string>{"canvas"});
}

TEST_F(CanvasPointerTest, GeneratedEnterArrivesAfterTheHandlerReturned) {
    pointer.MoveTo(20, 20);
    log.clear();
    bool enterSeenInHandler = false;
    // Replaces the recorder that SetUp bound to the same tag and type, which is why release is
    // missing from the expected log.
    canvas.Bind("zone", CanvasEventType::Release, [&](CanvasEvent&) {
        canvas.GenerateEnter();
        enterSeenInHandler = std::find(log.begin(), log.end(), "enter") != log.end();
    });
    pointer.Press();
    pointer.Release();
    EXPECT_FALSE(enterSeenInHandler);
    ProcessEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"press", "enter"}));
}

TEST_F(CanvasPointerTest, AnItemCreatedUnderTheRestingPointerIsEntered) {
    pointer.MoveTo(80, 80);
    log.clear();
    // The handlers were bound to the tag before this item existed and apply to it all the same.
    // The pointer does not move; the enter comes from the event loop.
    canvas.CreatePolygon({70, 70, 90, 70, 90, 90, 70, 90}, {"zone"});
    ProcessEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"enter"}));
}

} // namespace
} // namespace qmon::ui

namespace qmon::ui {
namespace {

TEST(CanvasLifetime, ACanvasMayOutliveItsWindow) {
    // The canvas's view is a child of this window, so Qt deletes it along with the window. The
    // canvas must then neither use the view nor delete it again.
    auto* window = new QWidget;
    Canvas canvas(50, 50, window);
    delete window; // takes the view with it
    const int id = canvas.CreateImage(0, 0, testing::SolidImage(4, 4, Qt::red), {"x"});
    // Has no view left to raise and must simply return; items can still be created and queried.
    canvas.RaiseWidget();
    EXPECT_EQ(canvas.Viewport(), nullptr);
    EXPECT_TRUE(canvas.Info(id).has_value());
}

} // namespace
} // namespace qmon::ui
