/*
 * Builds the state that the component calls share. The chips below the root and the configured
 * roles become a sensor table, the readings are made from it, and a sampler refreshes them from
 * then on. HostBoard::Get does this once, at the first call, which therefore also waits for the
 * first pass.
 */
#include "host/components/host_board.h"

#include "host/sensors/host_config.h"
#include "platform/error.h"

#include <cstdio>
#include <cstdlib>

namespace qmon::host {
namespace {

HostConfig ConfigOrRules() {
    try {
        return LoadHostConfig(HostConfigPath());
    } catch (const Error& e) {
        std::fprintf(stderr, "qmon host board: %s; the sensors are chosen automatically\n",
                     e.Text().c_str());
        return {};
    }
}

SensorTable MachineTable() {
    return BuildSensorTable(ListHwmonChips(HostRoot()), ConfigOrRules());
}

} // namespace

std::string HostRoot() {
    const char* root = std::getenv("QMON_SYSROOT");
    return root != nullptr ? std::string(root) : std::string();
}

HostBoard& HostBoard::Get() {
    static HostBoard board;
    return board;
}

// Takes the first pass before the sampler starts, so the first call already has values.
static std::chrono::milliseconds AfterFirstPass(LiveReadings& readings) {
    readings.Update();
    return HostBoard::kDefaultInterval;
}

// Depends on readings_ being declared before sampler_: AfterFirstPass updates it while the
// sampler's arguments are evaluated.
HostBoard::HostBoard()
    : readings_(HostRoot(), MachineTable()),
      sampler_([this] { readings_.Update(); }, AfterFirstPass(readings_)) {}

void ReportHostCallError(const char* call, const char* what) noexcept {
    // Only the first character counts, so "10" turns the messages on as well.
    if (const char* v = std::getenv("QMON_BOARD_VERBOSE"); v != nullptr && *v == '1') {
        std::fprintf(stderr, "qmon host board: %s failed: %s\n", call, what);
    }
}

} // namespace qmon::host
