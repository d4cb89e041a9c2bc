// Engine construction cost: on the virtual board's libraries (the default board, every
// component as the program loads it) and on in-memory fakes (the engine's own work alone).

#include "board/core/board.h"
#include "engine/qmon_engine.h"
#include "platform/registry.h"
#include "tests/support/fake_firmware.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ftw.h>
#include <unistd.h>

namespace qmon::engine {
namespace {

void ConstructOnDefaultBoard(benchmark::State& state) {
    std::string root = "/tmp/qmon-engine-bench.XXXXXX";
    if (::mkdtemp(root.data()) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::string dir = root + "/board";
    ::setenv("QMON_BOARD", dir.c_str(), 1);
    ::setenv("QMON_SYSROOT", (dir + "/sysroot").c_str(), 1);
    board::CreateBoard(dir, board::kDefaultProfileName);
    auto registry = platform::MakeMemoryRegistry();
    registry->CreateKey(platform::kAppKey);
    registry->SetValue(platform::kAppKey, "InstallDir", std::string(QMON_BOARD_COMPONENT_DIR));
    EngineEnvironment env;
    env.registry = registry.get();
    env.locale_name = "en_US";
    // No components given: each construction loads the libraries from "InstallDir".
    for (auto _ : state) {
        QMONEngine engine(env);
        benchmark::DoNotOptimize(engine.TotalPhys());
    }
    ::nftw(
        root.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}
BENCHMARK(ConstructOnDefaultBoard)->Unit(benchmark::kMillisecond)->Repetitions(5);

void ConstructOnFakes(benchmark::State& state) {
    test::FakeFirmware firmware;
    sysinfo::test::FakeMachine machine;
    auto provider = std::make_shared<test::FakeProvider>(firmware, machine);
    auto registry = platform::MakeMemoryRegistry();
    EngineEnvironment env;
    env.registry = registry.get();
    env.locale_name = "en_US";
    env.components = provider;
    for (auto _ : state) {
        QMONEngine engine(env);
        benchmark::DoNotOptimize(engine.TotalPhys());
    }
}
BENCHMARK(ConstructOnFakes)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qmon::engine

BENCHMARK_MAIN();
