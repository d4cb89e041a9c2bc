// Page updates on two worker threads read every zone and fan of a virtual board through the
// real component libraries while the GUI thread switches modes, units and limits. Run under
// ThreadSanitizer (label "threads"); without it the test still checks every reading.

#include "board_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace qmon::cooling {
namespace {

using boardtest::BoardCoolingTest;

TEST_F(BoardCoolingTest, WorkersReadWhileTheGuiThreadSets) {
    Start("DQ74210C"); // 742: zone 3 locked
    Cooling& model = cooling();
    std::atomic<bool> stop{false};
    std::atomic<long> readings{0};
    std::atomic<long> malformed{0};
    const auto reader = [&] {
        while (!stop.load()) {
            for (const Temp* temp : model.TempList()) {
                const TempReading r = temp->GetCurrentValue();
                const bool locked = temp->SensorID == SENSOR_TEMP_ZONE_3;
                if (r.HasLimits() == locked || !std::isfinite(r.value.AsDouble())) {
                    ++malformed;
                }
            }
            for (const Fan* fan : model.FanList()) {
                const FanReading r = fan->GetCurrentValue();
                if (r.rpm < 0 || r.rpm > FAN_RPM_MAX || r.duty < 0 || r.duty > 100) {
                    ++malformed;
                }
            }
            ++readings;
        }
    };
    std::thread first(reader);
    std::thread second(reader);

    Temp* zone = model.FindTemp(SENSOR_TEMP_ZONE_2);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int round = 0;
    while (std::chrono::steady_clock::now() < until) {
        const int flag = round % 2;
        model.SetCelsiusFlag(flag);
        model.SetManualModeCpu(flag);
        model.SetManualModeSystem(1 - flag);
        model.FindFan(SENSOR_VFAN1)->SetCurrentPwmDutyPercent(30 + round % 70);
        model.SetMinOff(flag);
        zone->SetTempLow(flag ? 45 : 113, TEMP_TYPE_ABSOLUTE);
        zone->IncrementTempHigh(300, TEMP_TYPE_ABSOLUTE);
        zone->DecrementTempHigh(TEMP_TYPE_ABSOLUTE);
        ++round;
    }
    stop = true;
    first.join();
    second.join();

    EXPECT_GT(readings.load(), 0);
    EXPECT_GT(round, 0);
    EXPECT_EQ(malformed.load(), 0);
    // Every round writes 45 C, as 45 in Celsius display or as 113 in Fahrenheit display.
    EXPECT_EQ(Zone(1).low, 45);
}

} // namespace
} // namespace qmon::cooling
