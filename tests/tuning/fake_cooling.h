#pragma once
// A fan controller and sensor library behind their C calls, and a cooling host, so that
// tests can build the real cooling controller: three zones (processor, A, B), four fans
// (processor fan and three system fans, the last two on one output). The state is one
// process-wide record because the calls carry no context.

#include "cooling/cooling.h"
#include "cooling/cooling_constants.h"
#include "platform/registry.h"

#include <array>
#include <map>
#include <memory>
#include <optional>

namespace qmon::tuning::test {

struct FakeFanController {
    std::array<std::int32_t, 3> manual{};
    std::array<std::uint8_t, 3> duty{};
    std::array<std::int32_t, 3> min_off{1, 1, 1};
    std::array<std::int32_t, 3> association{};
    std::array<std::int32_t, 3> low{50, 45, 55};
    std::array<std::int32_t, 3> all_on{73, 65, 75};
    std::array<double, 3> range{10.0, 8.0, 13.33};
    std::int32_t chip_type = 0;
    int writes = 0; // setter calls
};

inline FakeFanController& Controller() {
    static FakeFanController state;
    return state;
}

inline components::VornixApi FakeVornix() {
    components::VornixApi api;
    api.SetZoneAssociation = [](std::int32_t f, std::int32_t v) {
        Controller().association.at(f) = v;
        return 0;
    };
    api.SetManualMode = [](std::int32_t f, std::int32_t v) {
        Controller().manual.at(f) = v;
        ++Controller().writes;
        return 0;
    };
    api.GetManualMode = [](std::int32_t f, std::int32_t* v) {
        *v = Controller().manual.at(f);
        return 0;
    };
    api.GetCurrentPwmDuty = [](std::int32_t f, std::uint8_t* v) {
        *v = Controller().duty.at(f);
        return 0;
    };
    api.SetCurrentPwmDuty = [](std::int32_t f, std::uint8_t v) {
        Controller().duty.at(f) = v;
        ++Controller().writes;
        return 0;
    };
    api.GetMinPWM = [](std::int32_t, std::uint32_t* v) {
        *v = 0;
        return 0;
    };
    api.SetMinPWM = [](std::int32_t, std::int32_t) { return 0; };
    api.GetSmoothing = [](std::int32_t, double* v) {
        *v = 0;
        return 0;
    };
    api.SetSmoothing = [](std::int32_t, double) { return 0; };
    api.GetMinOff = [](std::int32_t f, std::int32_t* v) {
        *v = Controller().min_off.at(f);
        return 0;
    };
    api.SetMinOff = [](std::int32_t f, std::int32_t v) {
        Controller().min_off.at(f) = v;
        ++Controller().writes;
        return 0;
    };
    api.GetTempLimit = [](std::int32_t z, std::int32_t* v) {
        *v = Controller().low.at(z);
        return 0;
    };
    api.SetTempLimit = [](std::int32_t z, std::int32_t v) {
        Controller().low.at(z) = v;
        ++Controller().writes;
        return 0;
    };
    api.GetAbsoluteLimit = [](std::int32_t z, std::int32_t* v) {
        *v = Controller().all_on.at(z);
        return 0;
    };
    api.SetAbsoluteLimit = [](std::int32_t z, std::int32_t v) {
        Controller().all_on.at(z) = v;
        ++Controller().writes;
        return 0;
    };
    api.GetZoneRange = [](std::int32_t z, double* v) {
        *v = Controller().range.at(z);
        return 0;
    };
    api.SetZoneRange = [](std::int32_t z, double v) {
        Controller().range.at(z) = v;
        ++Controller().writes;
        return 0;
    };
    api.GetStrayn6Attributes = [](std::int32_t* a, std::int32_t* b, std::int32_t* c) {
        *a = 1;
        *b = Controller().chip_type;
        *c = 1;
        return 0;
    };
    api.GetBmiBufferSize = [](std::int32_t* size) {
        *size = 4;
        return 0;
    };
    api.GetStrayn6BmiSequence = [](std::uint8_t* buffer) {
        buffer[0] = 1;
        return 0;
    };
    api.GetLock = [](std::int32_t* v) {
        *v = 0;
        return 0;
    };
    api.fnVornixVersion = []() { return 1.5f; };
    return api;
}

// Temperatures: zone A (4), zone B (5), processor (6); fans 10, 11, 15, 16.
inline components::SenvioApi FakeSenvio() {
    components::SenvioApi api;
    api.GetSensorCount = [](std::int32_t type) { return type == 0 ? 3 : type == 4 ? 4 : 0; };
    api.IdentifySensor = [](std::int32_t type, std::int32_t index) {
        static constexpr std::int32_t temps[] = {4, 5, 6};
        static constexpr std::int32_t fans[] = {10, 11, 15, 16};
        if (type == 0 && index >= 0 && index < 3) {
            return temps[index];
        }
        if (type == 4 && index >= 0 && index < 4) {
            return fans[index];
        }
        return 0;
    };
    api.GetSensorCurrentValue = [](std::int32_t type, std::int32_t) {
        return type == 0 ? 45.0 : 1800.0;
    };
    api.QueueFanRedetect = []() { return 0; };
    api.GetSensorState = [](std::int32_t, std::int32_t) { return 0; };
    api.GetSensorThresholdHigh = [](std::int32_t, std::int32_t, std::int32_t*) { return 0.0; };
    api.GetSensorThresholdLow = [](std::int32_t, std::int32_t, std::int32_t*) { return 0.0; };
    api.GetSensorNominalValue = [](std::int32_t, std::int32_t, std::int32_t*) { return 0.0; };
    api.SetSensorThresholdHigh = [](std::int32_t, std::int32_t, double, std::int32_t) { return 1; };
    api.SetSensorThresholdLow = [](std::int32_t, std::int32_t, double, std::int32_t) { return 1; };
    api.SetSensorNominalValue = [](std::int32_t, std::int32_t, double, std::int32_t) { return 1; };
    api.ThresholdChanged = [](std::int32_t, std::int32_t, std::int32_t) { return 0; };
    api.GetDefaultThresholdLow = [](std::int32_t, std::int32_t) { return 0.0; };
    api.GetDefaultThresholdHigh = [](std::int32_t, std::int32_t) { return 0.0; };
    api.SensorSupported = []() { return 1; };
    api.GetPollingInterval = []() { return 1000; };
    api.SetPollingInterval = [](std::int32_t) { return 0; };
    return api;
}

class FakeCoolingHost : public cooling::CoolingHost {
public:
    std::string ChipsetNumber() const override { return chipset; }
    std::uint32_t BoardFormFactor() const override { return form_factor; }
    std::int32_t TControl() const override { return t_control; }
    bool CpuTempIsOffset() const override { return offset != 0; }
    std::optional<bool> SetQuestionGUIValue(engine::Uqi uqi, std::uint32_t value) override {
        questions[uqi] = value;
        return value != 0;
    }
    int MessageHandler(int, int, std::optional<int>) override { return 0; }
    std::int32_t SetVariable(const std::uint16_t*, const std::uint8_t*, std::uint32_t,
                             std::uint32_t, const std::uint8_t*) override {
        return 0;
    }

    std::string chipset = "712"; // no zone is locked
    std::uint32_t form_factor = 0;
    std::int32_t t_control = 70;
    int offset = 0;
    std::map<engine::Uqi, std::uint32_t> questions;
};

// A cooling controller over the fakes, with the fan controller reset to `state`.
inline std::unique_ptr<cooling::Cooling>
MakeCooling(FakeCoolingHost& host, platform::Registry& registry, FakeFanController state = {}) {
    Controller() = state;
    static const components::VornixApi vornix = FakeVornix();
    return std::make_unique<cooling::Cooling>(host, vornix, cooling::Sensors(FakeSenvio()),
                                              registry);
}

} // namespace qmon::tuning::test
