#pragma once
// A fan driven by the fan controller: a speed reading and the settings of one controller
// output (manual or automatic mode, duty in manual mode, minimum duty, smoothing, zone).

#include "cooling/cooling_host.h"
#include "cooling/sensor.h"

#include <atomic>

namespace qmon::cooling {

struct FanReading {
    double rpm = 0; // at most FAN_RPM_MAX
    int duty = 0;   // percent
};

class Fan : public Sensor {
public:
    Fan(CoolingHost& host, std::int32_t index, const Sensors& sensors,
        const components::VornixApi& vornix);

    // 0 automatic, non-zero manual. A fraction throws "Unexpected data type: int required";
    // a locked fan ignores the call. A fan switched to manual keeps the duty it runs at (the
    // processor fan at least its minimum). The mode is mirrored into the fan-control setup
    // question, and the fan becomes dirty when that question then differs from firmware.
    // A controller call that fails throws and the mode is not mirrored.
    void SetManualMode(Number flag);
    // Sets the duty first, then switches to manual, so the fan never runs at another duty
    // on the way.
    void SetManualModeAtDuty(Number percent);
    // Throws when the controller cannot be read, as every reading below does.
    std::int32_t GetManualMode() const;
    // Whether the fan is held by hand, as this program last read or set it; reads the
    // controller only when that is not known yet. Nothing else switches a fan's mode while
    // the program runs, so the cheap answer serves periodic checks.
    bool IsManualAsKnown() const;

    // Speed (limited to FAN_RPM_MAX) and duty percent; a locked fan reports duty 100.
    FanReading GetCurrentValue() const;
    int GetCurrentPwmDutyPercent() const;
    // Only in manual mode: limits to 0..100 (the processor fan to its minimum duty), sends the
    // duty byte and marks the fan dirty. In automatic mode nothing happens.
    void SetCurrentPwmDutyPercent(Number percent);
    // As SetCurrentPwmDutyPercent, then announces a change by hand on the message bus.
    void SetCurrentPwmDutyPercentButton(Number percent);
    int GetMinPwmDutyPercent() const;
    void SetMinPwmDutyPercent(Number percent);
    double GetSmoothingValue() const;
    void SetSmoothingValue(Number value);
    // Integer association; does not mark the fan dirty.
    void SetZoneAssociation(Number value);

    // Set once by the cooling controller: the user may not control this fan.
    std::atomic<bool> Locked{false};

private:
    // The duty byte the controller reports (in automatic mode, the duty it drives).
    std::uint8_t ReadDutyByte() const;
    // The lowest duty byte this fan may be given: the controller's minimum for the processor
    // fan, 0 for the others.
    std::uint8_t MinimumDutyByte() const;
    void WriteDutyByte(std::uint8_t duty);
    void MirrorMode(bool manual);
    // What the user is told when a reading or a setting of this fan failed.
    std::string ReadFailure() const;
    std::string SetFailure() const;

    // -1 not known yet, else 0 automatic or 1 manual.
    mutable std::atomic<int> knownManual_{-1};

    CoolingHost& host_;
};

// The duty byte for a percentage (limited to 0..100) and the percentage a byte reads as.
std::uint8_t DutyByteFromPercent(Number percent);
int DutyPercentFromByte(std::uint32_t byte);

} // namespace qmon::cooling
