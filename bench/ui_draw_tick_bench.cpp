// The cost of one draw tick of a page manager whose page holds 30 gauges: every gauge
// changed (each redraws its number and bar, and the canvas carries the calls out), and
// nothing changed (no canvas call at all).
#include "platform/threads/thread_manager.h"
#include "ui/gauge.h"
#include "ui/page_manager.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace qmon;
using namespace qmon::ui;

// Keeps the re-arm requests instead of running them: the benchmark drives the ticks.
class BenchHost : public PageHost {
public:
    // Dropping the callback leaves no tick pending, so a draw happens only when a benchmark calls
    // DrawObjects.
    void scheduleTick(int, std::function<void()>) override {}
    int drawRequest() override { return 1; }
};

QImage Solid(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// The members are built in the order they are declared: the canvas must exist before the page that
// takes its address, and the host and pool before the manager that refers to them.
struct Scene {
    Scene() : canvas(640, 480), pool(1), manager(host, pool), page(&canvas) {
        for (int i = 0; i < 30; ++i) {
            GaugeParams params;
            params.tag = {"g" + std::to_string(i)};
            // Three columns 200 apart and ten rows 45 apart. Gauge 29 sits at (410, 415) and,
            // being 180 by 40, ends at (590, 455), inside the 640 by 480 canvas.
            params.anchor = {10 + (i % 3) * 200, 10 + (i / 3) * 45};
            params.font = FontRecord{"Arial 8", "#FFFFFF", "", ""};
            params.fontPos = Point{30, 8};
            params.image = Solid(180, 40, Qt::black);
            params.bar = Solid(160, 8, Qt::green);
            params.barPos = Point{10, 25};
            params.range = Point{0, 100};
            params.numType = 1;
            gauges.push_back(std::make_unique<Gauge>(params));
            page.AddObject(gauges.back().get(), [] { return Value(Number(0)); });
        }
        manager.AddPage(&page, 0, 0, "main", std::nullopt, 0, 25);
        manager.InitPages();
        manager.RenderPage("main");
    }
    void Change(int round) {
        for (std::size_t i = 0; i < gauges.size(); ++i) {
            // Values run from 0.5 to 99.5, within the gauge's range, and differ from one round to
            // the next: gauge 0 gets 1.5 in round 1 and 2.5 in round 2.
            gauges[i]->UpdateCurValue(Number(static_cast<double>((round + i) % 100) + 0.5));
        }
    }

    Canvas canvas;
    BenchHost host;
    ThreadManager pool;
    PManager manager;
    Page page;
    std::vector<std::unique_ptr<Gauge>> gauges;
};

void BM_DrawTick30ChangedGauges(benchmark::State& state) {
    Scene scene;
    int round = 0;
    for (auto _ : state) {
        // Setting the new values is kept out of the measured time; only the draw counts.
        state.PauseTiming();
        scene.Change(++round);
        state.ResumeTiming();
        scene.manager.DrawObjects();
    }
    state.counters["canvas_ops_per_tick"] = benchmark::Counter(
        static_cast<double>(scene.canvas.OperationCount()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DrawTick30ChangedGauges)->Unit(benchmark::kMicrosecond);

void BM_DrawTickUnchanged(benchmark::State& state) {
    Scene scene;
    // One draw outside the loop takes care of what the first rendering left to do, so the counter
    // covers the idle ticks alone.
    scene.manager.DrawObjects();
    const auto before = scene.canvas.OperationCount();
    for (auto _ : state) {
        scene.manager.DrawObjects();
    }
    state.counters["canvas_ops"] = static_cast<double>(scene.canvas.OperationCount() - before);
}
BENCHMARK(BM_DrawTickUnchanged)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when constructed. The 0 keeps a
    // value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
