// One pass of the host board's sampler over every reading of a 40-reading machine: the
// recorded desktop tree (board chip, processor package and cores, ACPI zone, NVMe drive)
// with twelve more channels on its board chip, as larger boards have.

#include "host/hwmon/chips.h"
#include "host/sensors/live_readings.h"
#include "host/sensors/sensor_table.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text << '\n';
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// A copy of the recorded tree with the extra channels, removed at the end.
class Machine {
public:
    Machine() {
        std::string pattern = (fs::temp_directory_path() / "qmon-bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        root_ = pattern;
        fs::copy(std::string(QMON_HOST_TREES) + "/nct6798-coretemp", root_,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        const fs::path chip = root_ / "sys/devices/platform/nct6775.656/hwmon/hwmon2";
        for (int n = 9; n <= 14; ++n) {
            WriteFile(chip / ("in" + std::to_string(n) + "_input"), std::to_string(1000 + n));
        }
        for (int n = 4; n <= 5; ++n) {
            WriteFile(chip / ("fan" + std::to_string(n) + "_input"), "900");
        }
        for (int n = 8; n <= 11; ++n) {
            WriteFile(chip / ("temp" + std::to_string(n) + "_input"), "31000");
        }
    }
    ~Machine() { fs::remove_all(root_); }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    std::string Root() const { return root_.string(); }

private:
    fs::path root_;
};

void BM_HostReadingsUpdate(benchmark::State& state) {
    const Machine machine;
    qmon::host::LiveReadings live(
        machine.Root(),
        qmon::host::BuildSensorTable(qmon::host::ListHwmonChips(machine.Root()), {}));
    const auto& table = live.Table();
    const std::size_t readings = table.readings.size();
    if (readings != 40) {
        state.SkipWithError(("the machine has " + std::to_string(readings) + " readings").c_str());
        return;
    }
    for (auto _ : state) {
        live.Update();
    }
    state.counters["readings"] = static_cast<double>(readings);
}
BENCHMARK(BM_HostReadingsUpdate)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
