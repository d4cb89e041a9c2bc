// Worker threads read every zone and fan the way page updates do while the GUI thread
// switches modes, units and limits. Run under ThreadSanitizer (label "threads"), any
// unprotected state shared by the two sides shows as a report; without it the test still
// checks that every reading stays well-formed.

#include "cooling/cooling.h"

#include "platform/registry.h"
#include "tests/support/fake_fan_controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace qmon::cooling {
namespace {

using fakes::FakeBoard;
using fakes::FakeBoardState;
using fakes::FakeHost;
using fakes::FakeZone;

TEST(CoolingThreadsTest, WorkersReadWhileTheGuiThreadSets) {
    FakeBoard::Reset();
    FakeBoard::AddSensor(Sensors::SENSOR_TYPE_TEMP, SENSOR_TEMP_CPU, -22);
    FakeBoard::AddSensor(Sensors::SENSOR_TYPE_TEMP, SENSOR_TEMP_ZONE_2, 36);
    FakeBoard::AddSensor(Sensors::SENSOR_TYPE_TEMP, SENSOR_TEMP_ZONE_3, 33);
    FakeBoard::AddSensor(Sensors::SENSOR_TYPE_VFAN, SENSOR_VFAN1, 2100);
    FakeBoard::AddSensor(Sensors::SENSOR_TYPE_VFAN, SENSOR_VFAN2, 1500);
    FakeBoard::AddSensor(Sensors::SENSOR_TYPE_VFAN, SENSOR_VFAN3, 13000);
    FakeBoard::AddSensor(Sensors::SENSOR_TYPE_VFAN, SENSOR_VFAN4, 1300);
    // The zone and sensor state goes in before any thread starts. A FakeZone is low, all fans on,
    // range, and High is low plus range: zones[1] starts at 40 with High at 53.33 and all fans on
    // at 60.
    FakeBoard::With([](FakeBoardState& s) {
        s.log_calls = false;
        s.zones[0] = FakeZone{-20, -5, 5};
        s.zones[1] = FakeZone{40, 60, 13.33};
        s.zones[2] = FakeZone{42, 62, 8};
    });
    FakeHost host;
    host.chipset = "742"; // zone 3 locked
    auto registry = platform::MakeMemoryRegistry();
    Cooling cooling(host, FakeBoard::Vornix(), Sensors(FakeBoard::Senvio()), *registry);

    std::atomic<bool> stop{false};
    std::atomic<long> readings{0};
    std::atomic<long> malformed{0};
    const auto reader = [&] {
        while (!stop.load()) {
            for (const Temp* temp : cooling.TempList()) {
                const TempReading r = temp->SensorID == SENSOR_TEMP_CPU
                                          ? temp->GetCpuOffsetCurrentValue()
                                          : temp->GetCurrentValue();
                const bool locked = temp->SensorID == SENSOR_TEMP_ZONE_3;
                // Limits must be missing exactly when the zone is locked, so equality is the
                // error: a locked zone that reports limits, or an open zone that has lost them.
                if (r.HasLimits() == locked || !std::isfinite(r.value.AsDouble())) {
                    ++malformed;
                }
                (void)temp->GetTempRange();
            }
            for (const Fan* fan : cooling.FanList()) {
                const FanReading r = fan->GetCurrentValue();
                if (r.rpm > FAN_RPM_MAX || r.duty < 0 || r.duty > 100) {
                    ++malformed;
                }
            }
            (void)cooling.GetCelsiusFlag();
            // Counts finished passes over the zones and fans, not single readings.
            ++readings;
        }
    };
    std::thread first(reader);
    std::thread second(reader);

    Temp* zone = cooling.FindTemp(SENSOR_TEMP_ZONE_2);
    Temp* cpu = cooling.FindTemp(SENSOR_TEMP_CPU);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int round = 0;
    while (std::chrono::steady_clock::now() < until) {
        // The flag alternates 0 and 1, and the processor and system modes get opposite values, so
        // each round flips both modes and the unit.
        const int flag = round % 2;
        cooling.SetCelsiusFlag(flag);
        cooling.SetManualModeCpu(flag);
        cooling.SetManualModeSystem(1 - flag);
        // The remainder runs from 0 to 100, the same range the readers accept for a duty.
        cooling.FindFan(SENSOR_VFAN2)->SetCurrentPwmDutyPercent(round % 101);
        cooling.SetMinOff(flag);
        // The number has to suit the unit set above: 113 Fahrenheit is 45 Celsius, so Low stays at
        // one temperature. The processor limit below is a difference and takes no 32: -9
        // Fahrenheit is -5 Celsius.
        zone->SetTempLow(flag ? 45 : 113, TEMP_TYPE_ABSOLUTE);
        zone->IncrementTempHigh(300, TEMP_TYPE_ABSOLUTE);
        zone->DecrementTempHigh(TEMP_TYPE_ABSOLUTE);
        cpu->SetTempAllOn(flag ? -4 : -9, TEMP_TYPE_OFFSET);
        (void)cooling.IsDirty();
        ++round;
    }
    // Must come before the joins, which would otherwise wait forever. A reader tests it between
    // passes and so finishes the one it is in.
    stop = true;
    first.join();
    second.join();

    // Without a finished pass and a finished round, a malformed count of zero would prove nothing.
    EXPECT_GT(readings.load(), 0);
    EXPECT_GT(round, 0);
    EXPECT_EQ(malformed.load(), 0);
}

} // namespace
} // namespace qmon::cooling
