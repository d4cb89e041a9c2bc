/*
 * Checks the sliding drawer paths, the outline tracer, the window group and the registry access of
 * the windows. The group tests share a fixture with one master, one drawer and a one-thread pool;
 * each test registers the windows itself, because registration order and start position are part
 * of what is tested. Windows are shown and events pumped before positions are compared, since
 * placement happens on mapping. Drawer slides run on timers, so those tests wait for a path index
 * instead of a fixed time.
 */
#include "platform/error.h"
#include "platform/registry.h"
#include "ui/outline.h"
#include "ui/page_manager.h"
#include "ui/slide_path.h"
#include "ui/window_manager.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace qmon::ui {
namespace {

using testing::Pointer;
using testing::ProcessEvents;
using testing::SolidImage;

// Reduces a path to its x values, so that a horizontal slide can be compared as one plain list.
std::vector<int> Xs(const std::vector<Point>& path) {
    std::vector<int> xs;
    for (const Point& p : path) {
        xs.push_back(p.x);
    }
    return xs;
}

TEST(RenderPath, SixteenStepsAccelerateRunAndBrake) {
    // Sixteen steps give sixteen points, both ends included. The distances between them are 2, 4,
    // 8 and 12, then five of 13, one of 29, and 14, 12, 8, 4 and 2 to brake, which add up to 160.
    const auto path = RenderPath({0, 0}, {160, 0}, 16);
    EXPECT_EQ(Xs(path), (std::vector<int>{0, 2, 6, 14, 26, 39, 52, 65, 78, 91, 120, 134, 146, 154,
                                          158, 160}));
    for (const Point& p : path) {
        EXPECT_EQ(p.y, 0);
    }
}

TEST(RenderPath, TenStepsOrFewerJumpStraightToTheEnd) {
    // A short slide has no points in between: the path is just start and end, whatever the
    // distance.
    EXPECT_EQ(RenderPath({3, 4}, {50, -60}, 10), (std::vector<Point>{{3, 4}, {50, -60}}));
    EXPECT_EQ(RenderPath({7, 7}, {7, 8}, 3), (std::vector<Point>{{7, 7}, {7, 8}}));
}

TEST(RenderPath, BothAxesMoveAndTheEndIsReached) {
    const auto path = RenderPath({0, 0}, {-40, 300}, 24);
    EXPECT_EQ(path.front(), (Point{0, 0}));
    EXPECT_EQ(path.back(), (Point{-40, 300}));
    for (std::size_t i = 1; i < path.size(); ++i) {
        // x may repeat, because 40 pixels spread over this many steps can round to the same column
        // twice. y has 300 pixels to cover and must advance at every step.
        EXPECT_LE(path[i].x, path[i - 1].x);
        EXPECT_GT(path[i].y, path[i - 1].y);
    }
}

// Paints the listed pixels black on white. The coordinates must lie inside the image, and the top
// right pixel must stay unlisted where a test takes the key colour from it.
QImage Shape(int width, int height, const std::vector<std::pair<int, int>>& filled) {
    QImage image = SolidImage(width, height, Qt::white);
    for (auto [x, y] : filled) {
        image.setPixel(x, y, qRgb(0, 0, 0));
    }
    return image;
}

TEST(FindImageBorderOffset, RectangleTracesToItsCorners) {
    std::vector<std::pair<int, int>> filled;
    for (int x = 1; x <= 5; ++x) {
        for (int y = 1; y <= 3; ++y) {
            filled.emplace_back(x, y);
        }
    }
    const QImage image = Shape(8, 6, filled);
    const QRgb key = image.pixel(image.width() - 1, 0);
    // The outline is a flat list of x, y pairs, clockwise from the top left corner. Corners are
    // the outermost filled pixels themselves, so columns 1 to 5 end at 5, not 6.
    EXPECT_EQ(FindImageBorderOffset(image, key, 0, 0),
              (std::vector<double>{1, 1, 5, 1, 5, 3, 1, 3}));
    // The two last arguments shift every point: corner (5, 3) becomes (105, 13).
    EXPECT_EQ(FindImageBorderOffset(image, key, 100, 10),
              (std::vector<double>{101, 11, 105, 11, 105, 13, 101, 13}));
}

TEST(FindImageBorderOffset, DiagonalRunsKeepTheirPixels) {
    // A right triangle with its slanted side from (0,0) to (3,3).
    std::vector<std::pair<int, int>> filled;
    for (int y = 0; y <= 3; ++y) {
        for (int x = 0; x <= y; ++x) {
            filled.emplace_back(x, y);
        }
    }
    const QImage image = Shape(5, 5, filled);
    const QRgb key = image.pixel(4, 0);
    // Each pixel of the slanted side is a point of its own, while the straight bottom and left
    // sides are given by their corners alone.
    EXPECT_EQ(FindImageBorderOffset(image, key, 0, 0),
              (std::vector<double>{0, 0, 1, 1, 2, 2, 3, 3, 0, 3}));
}

// Neither an image wholly in the key colour nor a single pixel yields an outline; both are
// reported by an exception, not by an empty list.
TEST(FindImageBorderOffset, ImagesWithoutOutlineFail) {
    const QImage empty = SolidImage(4, 4, Qt::white);
    EXPECT_THROW(FindImageBorderOffset(empty, empty.pixel(3, 0), 0, 0), Error);
    const QImage lone = Shape(4, 4, {{2, 2}});
    EXPECT_THROW(FindImageBorderOffset(lone, lone.pixel(3, 0), 0, 0), Error);
}

TEST(FindImageBorderOffset, FullImageTracesItsBorder) {
    const QImage full = SolidImage(6, 4, Qt::red);
    // Key colour absent from the image: the whole image is the shape.
    EXPECT_EQ(FindImageBorderOffset(full, qRgb(1, 2, 3), 0, 0),
              (std::vector<double>{0, 0, 5, 0, 5, 3, 0, 3}));
}

// Members are destroyed in reverse order: the group goes before the windows it refers to, and the
// pool last, because the windows and the group were given its address.
class WindowGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        master.Initialize(SolidImage(200, 100, Qt::darkGray), &pool);
        tray = std::make_unique<TrayWindow>(&master, SolidImage(150, 80, Qt::gray), &pool);
        // The drawer opens downwards by 90 pixels. Its position is an index into this path, 0 for
        // closed and the last index for open.
        tray->SetPath(RenderPath({0, 0}, {0, 90}, 16));
    }
    // The pool is stopped while the windows still exist, so that no task is left to reach a
    // destroyed one.
    void TearDown() override { pool.StopAndJoin(); }

    ThreadManager pool{1};
    WindowBase master;
    std::unique_ptr<TrayWindow> tray;
    WManager group{&pool};
};

TEST_F(WindowGroupTest, RegistrationErrors) {
    try {
        group.RegisterSlaveWindow(tray.get());
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.Kind(), "WindowManagerError");
        EXPECT_EQ(error.Text(), "Master window is not registered.");
    }
    group.RegisterMasterWindow(&master, {100, 350});
    try {
        group.RegisterMasterWindow(&master, {1, 1});
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.Text(), "A master has already been set up.");
    }
    try {
        // The drawer is still unknown to the group here, because its registration above threw
        // before there was a master.
        group.SetupTrayOpen(tray.get());
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.Text(), "Master window or specified slave window is not registered.");
    }
}

TEST_F(WindowGroupTest, WindowsWaitOffScreenUntilMapped) {
    group.RegisterMasterWindow(&master, {100, 350});
    group.RegisterSlaveWindow(tray.get());
    // Until they are mapped, registered windows are parked at (10000, 10000), though the master
    // already has the size of its image.
    EXPECT_EQ(master.pos(), QPoint(10000, 10000));
    EXPECT_EQ(tray->pos(), QPoint(10000, 10000));
    EXPECT_EQ(master.size(), QSize(200, 100));
    master.show();
    tray->show();
    ProcessEvents();
    EXPECT_EQ(master.pos(), QPoint(100, 350));
    EXPECT_EQ(tray->pos(), QPoint(100, 350)); // closed drawer: path offset (0, 0)
    EXPECT_TRUE(tray->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(WindowGroupTest, DragOnDragItemsMovesTheGroupAndPausesRedraws) {
    group.RegisterMasterWindow(&master, {100, 350});
    group.RegisterSlaveWindow(tray.get());
    group.SetupWindowDrag(master.canvas(), "drag");
    master.canvas()->CreateImage(150, 10, SolidImage(20, 20, Qt::blue), {"button"});
    master.show();
    tray->show();
    ProcessEvents();
    Pointer pointer(*master.canvas());
    pointer.MoveTo(10, 10);
    pointer.Press();
    // The press is delivered synchronously, so the pause can be checked at once, both at the group
    // and through the master that page managers ask.
    EXPECT_EQ(group.requestDraw(), 0);
    EXPECT_EQ(master.drawRequest(), 0);
    // The pointer moves by (30, 15), which takes the group from (100, 350) to (130, 365).
    pointer.MoveTo(40, 25);
    pointer.Release();
    EXPECT_EQ(group.requestDraw(), 1);
    EXPECT_EQ(group.masterloc(), (Point{130, 365}));
    EXPECT_EQ(master.pos(), QPoint(130, 365));
    EXPECT_EQ(tray->pos(), QPoint(130, 365));

    pointer.MoveTo(155, 15); // a press on an item without the drag tag
    pointer.Press();
    // Redraws pause for any held button, even when the item pressed does not drag the group.
    EXPECT_EQ(group.requestDraw(), 0);
    pointer.MoveTo(190, 60);
    pointer.Release();
    // The pointer moved by (35, 45) with the button down, yet the group stayed.
    EXPECT_EQ(group.masterloc(), (Point{130, 365}));
}

TEST_F(WindowGroupTest, DrawerSlidesReversesAndStopsAtItsEnds) {
    group.RegisterMasterWindow(&master, {100, 350});
    group.RegisterSlaveWindow(tray.get());
    master.show();
    tray->show();
    ProcessEvents();
    const int last = static_cast<int>(tray->Path.size()) - 1;
    tray->CloseDrawer(); // closed already: nothing
    EXPECT_EQ(tray->loc, 0);
    tray->OpenDrawer();
    // The first step is taken inside the call itself; the others follow from the event loop.
    EXPECT_EQ(tray->loc, 1);
    ASSERT_TRUE(testing::WaitFor([&] { return tray->loc >= 5; }));
    tray->CloseDrawer(); // reversed mid-way: both chains now move back
    ASSERT_TRUE(testing::WaitFor([&] { return tray->loc == 0; }));
    // Lets steps that are still scheduled run out, so that they do not mix with the next opening.
    ProcessEvents(5);
    tray->OpenDrawer();
    ASSERT_TRUE(testing::WaitFor([&] { return tray->loc == last; }));
    const Point open = tray->Path.back();
    // A drawer lies at the master's position plus its path point, here (100, 350) plus (0, 90).
    EXPECT_EQ(tray->pos(), QPoint(100 + open.x, 350 + open.y));
    tray->OpenDrawer();
    EXPECT_EQ(tray->loc, last);
}

TEST_F(WindowGroupTest, MinimisingTakesTheDrawersAlongAndRestoringBringsThemBack) {
    group.RegisterMasterWindow(&master, {100, 350});
    group.RegisterSlaveWindow(tray.get());
    master.show();
    tray->show();
    ProcessEvents();
    master.showMinimized();
    ProcessEvents();
    EXPECT_TRUE(tray->isMinimized()); // with the group, not withdrawn for good
    master.showNormal();
    ProcessEvents();
    EXPECT_TRUE(tray->IsNormalState());
    // Minimising and restoring must not bring the window frame back.
    EXPECT_TRUE(tray->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(tray->pos(), QPoint(100, 350));
    // The fan button still moves a drawer that is shown.
    tray->OpenDrawer();
    ASSERT_TRUE(testing::WaitFor([&] { return tray->loc == int(tray->Path.size()) - 1; }));
    EXPECT_TRUE(tray->isVisible());

    // Hidden with the master (not minimised), the drawers come back with it too.
    master.hide();
    ProcessEvents();
    EXPECT_FALSE(tray->isVisible());
    master.show();
    ProcessEvents();
    EXPECT_TRUE(tray->IsNormalState());
}

TEST_F(WindowGroupTest, TheGroupStartsWhollyOnTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Placed so that the main window hangs over the bottom right corner.
    group.RegisterMasterWindow(&master, {area.right() - 50, area.bottom() - 20});
    group.RegisterSlaveWindow(tray.get());
    master.show();
    tray->show();
    ProcessEvents();
    const Point at = group.masterloc();
    // The start position is moved inwards until the 200 by 100 master fits.
    EXPECT_TRUE(area.contains(QRect(at.x, at.y, 200, 100)));
    const Point open = tray->Path.back();
    // The open drawer counts too: at offset 90 and 80 pixels high it needs 170 pixels below the
    // group's origin, more than the master's 100.
    EXPECT_TRUE(area.contains(QRect(at.x + open.x, at.y + open.y, 150, 80)))
        << "the open drawer lies off the screen";
    EXPECT_EQ(master.pos(), QPoint(at.x, at.y));
}

TEST_F(WindowGroupTest, WhereTheUserLeftTheGroupIsWhereItStartsNextTime) {
    auto registry = platform::MakeMemoryRegistry();
    registry->CreateKey(platform::kAppKey);
    // Set before the master is registered, because registration is where a remembered position is
    // taken up.
    group.RememberPositionIn(*registry);
    group.RegisterMasterWindow(&master, {100, 350});
    group.RegisterSlaveWindow(tray.get());
    group.SetupWindowDrag(master.canvas(), "drag");
    master.show();
    tray->show();
    ProcessEvents();
    Pointer pointer(*master.canvas());
    pointer.MoveTo(10, 10);
    pointer.Press();
    pointer.MoveTo(40, 25);
    pointer.Release();
    // The release stores the position as "x,y".
    EXPECT_EQ(registry->GetString(platform::kAppKey, kWindowPositionValue), "130,365");

    // A second master and group on the same registry play the next start of the program. The
    // stored position wins over the (100, 350) passed in.
    WindowBase next;
    next.Initialize(SolidImage(200, 100, Qt::darkGray), &pool);
    WManager nextGroup(&pool);
    nextGroup.RememberPositionIn(*registry);
    nextGroup.RegisterMasterWindow(&next, {100, 350});
    EXPECT_EQ(nextGroup.masterloc(), (Point{130, 365}));
}

TEST(WindowPosition, OnlyTwoWholeNumbersInRangeAreAPosition) {
    // Negative coordinates are valid, as on a screen left of the primary one. Missing or extra
    // parts, blanks and fractions are refused, and a number too long for an integer gives no
    // position instead of an exception or a wrapped value.
    const std::vector<std::pair<std::string, std::optional<Point>>> cases = {
        {"130,365", Point{130, 365}}, {"-1920,0", Point{-1920, 0}},
        {"", std::nullopt},           {"130", std::nullopt},
        {"130,", std::nullopt},       {"1,2,3", std::nullopt},
        {" 1,2", std::nullopt},       {"1.5,2", std::nullopt},
        {"100001,0", std::nullopt},   {"99999999999999999999,0", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ParseWindowPosition(text), expected) << text;
    }
}

} // namespace
} // namespace qmon::ui

namespace qmon::ui {
namespace {

// The main window answers the page manager's drawRequest through the window group: while
// a button is held on its canvas no page is redrawn, yet values are still fetched.
class CountingGauge : public Widget {
public:
    CountingGauge() : Widget({"c"}, {}) {}
    void RenderObject(Canvas*) override {}
    bool HasUpdateCurValue() const override { return true; }
    void UpdateCurValue(const Value&) override { ++updates; }
    bool HasRenderForeground() const override { return true; }
    void RenderForeground() override { ++draws; }
    // Atomic because ticks on the worker pool may count while the test thread reads.
    std::atomic<int> updates{0};
    std::atomic<int> draws{0};
};

TEST_F(WindowGroupTest, RedrawsPauseWhileTheMasterIsDragged) {
    group.RegisterMasterWindow(&master, {100, 350});
    group.SetupWindowDrag(master.canvas(), "drag");
    master.show();
    testing::ProcessEvents();
    Page page(master.canvas());
    CountingGauge widget;
    page.AddObject(&widget, [] { return Value(Number(1)); });
    PManager manager(master, pool);
    manager.AddPage(&page, 0, 0, "main", std::nullopt, 25, 25);
    manager.InitPages();
    // The button goes down before the page is shown: the draw ticks run on the worker pool,
    // and one that started before the press could still count.
    Pointer pointer(*master.canvas());
    pointer.MoveTo(10, 10);
    pointer.Press();
    manager.RenderPage("main");
    // Taken after the page is shown, so that a draw made by showing it does not count against the
    // pause.
    const int draws = widget.draws;
    for (int i = 0; i < 4; ++i) {
        manager.DrawObjects();
        manager.UpdateObjects();
    }
    EXPECT_EQ(widget.draws, draws);
    // At least four, one for each round; ticks from the pool may add more.
    EXPECT_GE(widget.updates, 4);
    pointer.Release();
    manager.DrawObjects();
    // The release alone lifts the pause, so the next draw request reaches the gauge again.
    EXPECT_GT(widget.draws, draws);
}

} // namespace
} // namespace qmon::ui

namespace qmon::ui {
namespace {

TEST(WindowBaseRegistry, ReadsValuesAndReportsMissingOnes) {
    std::shared_ptr<platform::Registry> registry = platform::MakeMemoryRegistry();
    registry->CreateKey("SOFTWARE\\Test");
    registry->SetValue("SOFTWARE\\Test", "InstallDir", std::string("/opt/qmon"));
    registry->SetValue("SOFTWARE\\Test", "Flag", std::uint32_t{1});
    platform::SetSystemRegistry(registry);
    EXPECT_EQ(WindowBase::GetRegValue("SOFTWARE\\Test", "InstallDir"), "/opt/qmon");
    // Numbers come back as decimal text, so callers get a string for either kind of value.
    EXPECT_EQ(WindowBase::GetRegValue("SOFTWARE\\Test", "Flag"), "1");
    // A missing value in an existing key and a missing key fail in the same way.
    EXPECT_THROW(WindowBase::GetRegValue("SOFTWARE\\Test", "Missing"), Error);
    EXPECT_THROW(WindowBase::GetRegValue("SOFTWARE\\Nothing", "InstallDir"), Error);
    // The system registry is shared by the whole process, so it is reset for the tests that
    // follow. The checks above do not abort on a mismatch, so this line is still reached then.
    platform::SetSystemRegistry(nullptr);
}

} // namespace
} // namespace qmon::ui
