#pragma once
// The board's physics: processor heat from load, clock and voltage against cooling by the
// fans; the fan controller's automatic duty from each zone's limits; fan speeds following
// duty. Advanced in one-second steps of simulated time.

#include "board/core/board_state.h"
#include "board/core/profile.h"

#include <functional>

namespace qmon::board {

// The processor load 0..1 for the next stretch of simulated time.
using LoadSource = std::function<double()>;

// Runs the model from state.modelTime up to `now` (seconds). A gap of more than half an
// hour is skipped, the board having settled long before. Returns true when the state
// changed.
bool AdvanceModel(const Profile& profile, BoardState& state, double now, const LoadSource& load);

// The control value of a zone as the fan controller compares it with the zone's limits:
// degrees Celsius, or for the processor zone in offset mode degrees relative to tControl.
double ZoneControlValue(const Profile& profile, const BoardState& state, int zone);

// The duty (0..255) the controller aims for on one output, before smoothing.
double TargetDuty(const Profile& profile, const BoardState& state, int output);

// Readings as the sensor library reports them at time `now`, with a little measurement
// noise that depends only on the time and the sensor.
double TemperatureReading(const Profile& profile, const BoardState& state, std::int32_t sensor_id,
                          double now);
double FanReading(const Profile& profile, const BoardState& state, std::size_t fan_index,
                  double now);
double VoltageReading(const Profile& profile, const BoardState& state, std::size_t volt_index,
                      double now);

// Aggregate busy and total jiffies of the host, from /proc/stat; false when unreadable.
bool ReadHostCpuTimes(std::uint64_t& busy, std::uint64_t& total);

} // namespace qmon::board
