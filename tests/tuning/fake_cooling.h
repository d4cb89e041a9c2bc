#pragma once
// The cooling controller the preset tests build, over the shared fake sensor library and
// fan controller (tests/support): three zones (processor, A, B) and four fans (the
// processor fan and three system fans, the last two on one output). FakeFanController is
// the fan controller's settings as the tests set and read them.

#include "cooling/cooling.h"
#include "cooling/cooling_constants.h"
#include "platform/registry.h"
#include "tests/support/fake_fan_controller.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>

namespace qmon::tuning::test {

using FakeCoolingHost = cooling::fakes::FakeHost;

struct FakeFanController {
    std::array<std::int32_t, 3> manual{};
    std::array<std::uint8_t, 3> duty{};
    std::array<std::int32_t, 3> min_off{1, 1, 1};
    std::array<std::int32_t, 3> low{50, 45, 55};
    std::array<std::int32_t, 3> all_on{73, 65, 75};
    std::array<double, 3> range{10.0, 8.0, 13.33};
    int writes = 0; // setter calls so far (read only)
};

// The fan controller's settings now.
inline FakeFanController Controller() {
    return cooling::fakes::FakeBoard::With([](const cooling::fakes::FakeBoardState& s) {
        FakeFanController c;
        for (std::size_t i = 0; i < 3; ++i) {
            c.manual[i] = s.fans[i].manual;
            c.duty[i] = s.fans[i].duty;
            c.min_off[i] = s.fans[i].min_off;
            c.low[i] = s.zones[i].limit;
            c.all_on[i] = s.zones[i].all_on;
            c.range[i] = s.zones[i].range;
        }
        c.writes = static_cast<int>(
            std::count_if(s.calls.begin(), s.calls.end(),
                          [](const std::string& call) { return call.rfind("Set", 0) == 0; }));
        return c;
    });
}

// Gives the fan controller these settings, as if the user had left them so.
inline void SetController(const FakeFanController& c) {
    cooling::fakes::FakeBoard::With([&](cooling::fakes::FakeBoardState& s) {
        for (std::size_t i = 0; i < 3; ++i) {
            s.fans[i].manual = c.manual[i];
            s.fans[i].duty = c.duty[i];
            s.fans[i].min_off = c.min_off[i];
            s.zones[i].limit = c.low[i];
            s.zones[i].all_on = c.all_on[i];
            s.zones[i].range = c.range[i];
        }
    });
}

// Changes some of the settings.
inline void ChangeController(const std::function<void(FakeFanController&)>& change) {
    FakeFanController c = Controller();
    change(c);
    SetController(c);
}

// A cooling controller over the fakes, with the fan controller reset to `state`.
// Temperatures: zone A (4), zone B (5), processor (6); fans 10, 11, 15, 16.
inline std::unique_ptr<cooling::Cooling>
MakeCooling(FakeCoolingHost& host, platform::Registry& registry, FakeFanController state = {}) {
    using cooling::fakes::FakeBoard;
    FakeBoard::Reset();
    for (const std::int32_t id : {4, 5, 6}) {
        FakeBoard::AddSensor(cooling::Sensors::SENSOR_TYPE_TEMP, id, 45.0);
    }
    for (const std::int32_t id : {10, 11, 15, 16}) {
        FakeBoard::AddSensor(cooling::Sensors::SENSOR_TYPE_VFAN, id, 1800.0);
    }
    SetController(state);
    auto made = std::make_unique<cooling::Cooling>(host, FakeBoard::Vornix(),
                                                   cooling::Sensors(FakeBoard::Senvio()), registry);
    FakeBoard::ClearCalls();
    return made;
}

} // namespace qmon::tuning::test
