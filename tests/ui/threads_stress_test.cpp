// Update and draw chains of two windows run on the worker pool while the GUI thread clicks
// buttons, drags a slider knob and the window, and switches pages. Built with
// ThreadSanitizer, any data race or deadlock fails the run. QMON_STRESS_SECONDS sets the
// duration (10 s by default).
#include "ui/button.h"
#include "ui/gauge.h"
#include "ui/page_manager.h"
#include "ui/sectional_gauge.h"
#include "ui/simple_widgets.h"
#include "ui/slide_path.h"
#include "ui/slider_gauge.h"
#include "ui/window_manager.h"
#include "ui_test_support.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace qmon::ui {
namespace {

using testing::Pointer;
using testing::ProcessEvents;
using testing::SolidImage;

// Fills all but the rightmost column, so a width of 8 gives seven opaque columns and a transparent
// one. The transparent fill comes first because a new QImage has undefined pixels.
QImage Framed(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int x = 0; x < width - 1; ++x) {
        for (int y = 0; y < height; ++y) {
            image.setPixel(x, y, color.rgba());
        }
    }
    return image;
}

// The widgets of one window, fed by sources that change on every fetch.
struct WindowContent {
    // Builds the widgets from one basic set of gauge parameters, copied and altered for each
    // variant. The callbacks capture this, so the object must stay at its address for as long as a
    // widget can call them.
    WindowContent(const QString& digits, const QString& sections, int x) {
        GaugeParams plain;
        plain.tag = {"plain"};
        plain.anchor = {x, 10};
        plain.font = FontRecord{"Arial 8", "#FFFFFF", "", ""};
        plain.fontPos = Point{20, 5};
        plain.image = SolidImage(120, 30, Qt::black);
        plain.bar = SolidImage(100, 6, Qt::green);
        plain.barPos = Point{5, 20};
        plain.range = Point{0, 100};
        plain.numType = 1;
        gauge = std::make_unique<Gauge>(plain);

        GaugeParams temp = plain;
        temp.tag = {"temp"};
        temp.anchor = {x, 50};
        // The copy brought along the plain bar, which the pair of bars below takes the place of.
        temp.bar.reset();
        temp.tempBar = std::make_pair(SolidImage(100, 6, Qt::blue), SolidImage(100, 6, Qt::red));
        temp.tempPoint = Number(60);
        temp.minMarker = SolidImage(4, 4, Qt::white);
        temp.maxMarker = SolidImage(4, 4, Qt::yellow);
        temp.tempGaugeOffset = Number(100);
        temperature = std::make_unique<Gauge>(temp);

        SliderParams slide;
        slide.gauge = plain;
        slide.gauge.tag = {"duty"};
        slide.gauge.anchor = {x, 90};
        slide.gauge.altImage = SolidImage(120, 30, Qt::darkGray);
        slide.buttonImg = {Framed(8, 10, Qt::yellow)};
        slide.altButtonImg = {Framed(8, 10, Qt::gray)};
        slider = std::make_unique<SliderGauge>(slide);
        // Closes a loop: the duty chosen with the slider is stored here and comes back as the
        // slider's own value through its source in Fill.
        slider->callback = [this](int duty) { chosenDuty = duty; };

        text = std::make_unique<TextString>(Tags{"clock"}, Point{x + 150, 10},
                                            FontRecord{"Arial 8", "#FFFFFF", "", ""}, "NW", "0");
        number = std::make_unique<BmpFont>(Tags{"num"}, 0, digits.toStdString(), ".qmon",
                                           Point{x + 200, 40});
        SectionalParams load;
        load.tag = {"load"};
        load.anchor = {x + 150, 60};
        load.image = SolidImage(40, 20, Qt::black);
        load.font = FontRecord{"", "", digits.toStdString(), ".qmon"};
        load.fontPos = Point{30, 0};
        load.series1 = {sections.toStdString(), 10};
        load.range = Point{0, 100};
        sectional = std::make_unique<SectionalGauge>(load);

        for (int i = 0; i < 2; ++i) {
            ButtonParams params;
            params.tag = "radio" + std::to_string(i);
            params.images = {Framed(20, 20, i == 0 ? Qt::cyan : Qt::magenta)};
            params.anchor = {x + 150 + 30 * i, 120};
            params.transition = Transition::RADIO;
            buttons.push_back(std::make_unique<Button>(params));
        }
        // The set gets raw pointers to buttons owned by the vector above, so they must outlive it.
        set = std::make_unique<ButtonSet>(std::vector<ButtonSetMember>{
            {buttons[0].get(), [this](CanvasEvent*, const std::any&) { ++clicks; }, {}},
            {buttons[1].get(), [this](CanvasEvent*, const std::any&) { ++clicks; }, {}}});
        childGauge = std::make_unique<Gauge>(plain);
    }

    // Registers the widgets by raw pointer together with the sources that feed them. The sources
    // read this object whenever a page updates, so it has to live until the update chains have
    // stopped.
    void Fill(Page& root, Page& childA, Page& childB) {
        // The only source that advances ticks; the others derive their values from ticks or from
        // chosenDuty. The remainder keeps the value within the gauge range of 0 to 100.
        root.AddObject(gauge.get(), [this] { return Value(Number(++ticks % 101)); });
        root.AddObject(temperature.get(), [this] {
            const int t = ticks % 40;
            // The first number runs from -20 to 19 and so crosses zero, the second stays at -30,
            // and the third alternates between 0 and -5 with each tick.
            return Value(std::vector<Number>{Number(t - 20), Number(-30), Number(t % 2 ? -5 : 0)});
        });
        root.AddObject(slider.get(), [this] { return Value(Number(chosenDuty.load() % 101)); });
        root.AddObject(text.get(), [this] { return Value(Number(ticks * 0.5)); });
        // Counting up to 1199 lets the number grow from one digit to four, so it needs the image
        // files of each position.
        root.AddObject(number.get(), [this] { return Value(Number(ticks % 1200)); });
        root.AddObject(sectional.get(), [this] { return Value(Number((ticks * 7) % 100)); });
        root.AddObject(set.get());
        // One gauge sits on both child pages with a different source on each, so a page switch
        // hands the same widget from one source to the other.
        childA.AddObject(childGauge.get(), [this] { return Value(Number(ticks % 50)); });
        childB.AddObject(childGauge.get(), [this] { return Value(Number(ticks % 70)); });
    }

    // These three are atomic because the sources and callbacks touch them from worker threads and
    // the GUI thread, without a lock of their own.
    std::atomic<int> ticks{0};
    std::atomic<int> chosenDuty{30};
    std::atomic<int> clicks{0};
    std::unique_ptr<Gauge> gauge;
    std::unique_ptr<Gauge> temperature;
    std::unique_ptr<SliderGauge> slider;
    std::unique_ptr<TextString> text;
    std::unique_ptr<BmpFont> number;
    std::unique_ptr<SectionalGauge> sectional;
    std::vector<std::unique_ptr<Button>> buttons;
    // Declared after the buttons so that it is destroyed before them, as members go in reverse
    // order.
    std::unique_ptr<ButtonSet> set;
    std::unique_ptr<Gauge> childGauge;
};

TEST(ThreadsStress, TicksOfTwoWindowsRunWhileTheUserWorksTheWindows) {
    const char* seconds = std::getenv("QMON_STRESS_SECONDS");
    // A value of "3" gives 3000 ms. Text that is not a number counts as 0, which skips the loop
    // below and leaves the click check at the end to fail.
    const int durationMs = (seconds != nullptr ? std::atoi(seconds) : 10) * 1000;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* position : {"o", "t", "h", "k"}) {
        for (int d = 0; d < 10; ++d) {
            ASSERT_TRUE(
                SolidImage(6 + d, 8, Qt::white)
                    .save(dir.filePath(QString("d_%1_%2.qmon").arg(position).arg(d)), "PNG"));
        }
    }
    // Ten files, s_1 to s_10, to match the series length of 10 given to the sectional gauge.
    for (int n = 1; n <= 10; ++n) {
        ASSERT_TRUE(SolidImage(4 * n, 10, Qt::green)
                        .save(dir.filePath(QString("s_%1.qmon").arg(n)), "PNG"));
    }

    // Declared before the windows, contents and pages that use it, so it is destroyed after all of
    // them.
    ThreadManager pool(2);
    WindowBase master;
    master.Initialize(SolidImage(400, 160, Qt::darkBlue), &pool);
    TrayWindow tray(&master, SolidImage(400, 160, Qt::darkGreen), &pool);
    tray.SetPath(RenderPath({0, 0}, {0, 150}, 16));
    WManager group(&pool);
    group.RegisterMasterWindow(&master, {100, 350});
    group.RegisterSlaveWindow(&tray);
    group.SetupWindowDrag(master.canvas(), "drag");

    WindowContent mainContent(dir.filePath("d"), dir.filePath("s"), 10);
    WindowContent trayContent(dir.filePath("d"), dir.filePath("s"), 10);
    Page mainRoot(master.canvas()), mainA(master.canvas()), mainB(master.canvas());
    Page trayRoot(tray.canvas()), trayA(tray.canvas()), trayB(tray.canvas());
    mainContent.Fill(mainRoot, mainA, mainB);
    trayContent.Fill(trayRoot, trayA, trayB);
    {
        // The managers live in an inner block so that they are gone before the pool is joined and
        // before the pages and widgets they work on are destroyed.
        PManager mainPages(master, pool);
        PManager trayPages(tray, pool);
        for (auto [manager, root, a, b] :
             {std::make_tuple(&mainPages, &mainRoot, &mainA, &mainB),
              std::make_tuple(&trayPages, &trayRoot, &trayA, &trayB)}) {
            // The root page is added first because both children name it as their parent.
            manager->AddPage(root, 0, 0, "root", std::nullopt, 50, 25);
            manager->AddPage(a, 0, 0, "a", "root", 50, 25);
            manager->AddPage(b, 0, 0, "b", "root", 50, 25);
            manager->InitPages();
            manager->RenderPage("root");
        }
        master.show();
        tray.show();

        Pointer pointer(*master.canvas());
        QElapsedTimer clock;
        clock.start();
        int round = 0;
        while (clock.elapsed() < durationMs) {
            ++round;
            // Click one of the radio buttons.
            pointer.MoveTo(160 + 30 * (round % 2) + 10, 130);
            // The pointer is at the center of a 20x20 button: the corners are at x 160 and 190 and
            // y 120, so it stands at (170, 130) in even rounds and at (200, 130) in odd ones.
            pointer.Press();
            pointer.Release();
            ProcessEvents(1);
            // Drag the slider knob along its bar.
            const Point knob = mainContent.slider->Knob()->GetAnchor();
            pointer.MoveTo(knob.x + 3, knob.y + 5);
            pointer.Press();
            for (int step = 0; step < 5; ++step) {
                // Odd rounds pull to the right and even ones to the left, 8 pixels a step and up
                // to 32 from the start. Handling events after each step gives the workers' updates
                // a chance to fall into the middle of a drag.
                pointer.MoveTo(knob.x + 3 + (round % 2 ? 8 : -8) * step, knob.y + 5);
                ProcessEvents(1);
            }
            pointer.Release();
            // Drag the window by its background: redraws pause meanwhile.
            pointer.MoveTo(390, 150);
            // The point (390, 150) is near the lower right corner of the 400x160 background, clear
            // of the widgets, so the press reaches the window and not a control.
            pointer.Press();
            pointer.MoveTo(392, 151);
            ProcessEvents(1);
            pointer.MoveTo(390, 150);
            pointer.Release();
            // Switch pages and flip switches while the ticks run.
            const char* child = round % 2 ? "a" : "b";
            // Alternating between the two children makes the shared child gauge change pages in
            // each round, while updates of either page may be under way.
            mainPages.RenderPage(child);
            trayPages.RenderPage(child);
            // Rounds 5, 10, 15 and so on disable rendering of the tray's page "a" and open the
            // drawer; rounds 2, 7, 12 and so on undo both. The slider goes to "alt" in rounds
            // divisible by 10 and back to "norm" in the other multiples of 5.
            if (round % 5 == 0) {
                mainContent.slider->ChangeState(round % 10 == 0 ? "alt" : "norm");
                mainPages.ForceObjectUpdate();
                trayPages.DisableRenderActive("a");
                tray.OpenDrawer();
            } else if (round % 5 == 2) {
                trayPages.EnableRenderActive("a");
                tray.CloseDrawer();
            }
            ProcessEvents(2);
        }
        // Only the root gauge's source raises ticks, so these counts show that the update chain of
        // each window kept running under the load. Clicks are checked for the main window alone
        // because the pointer acts only on its canvas.
        EXPECT_GT(mainContent.ticks.load(), 20);
        EXPECT_GT(trayContent.ticks.load(), 20);
        EXPECT_GT(mainContent.clicks.load(), 0);
    } // the managers stop their chains here
    // Joined while windows, pages and widgets still exist, so work left in the pool finds them
    // alive. The last round of events then handles what the workers queued for the GUI thread.
    pool.StopAndJoin();
    ProcessEvents(5);
}

} // namespace
} // namespace qmon::ui
