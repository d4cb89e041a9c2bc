#pragma once
// The processor's clock as the board's clock library reports it, for a board whose clocks
// are not tuned from here (there is no burn-in model to ask): the library's optional
// GetProcessorFrequency where it has one, else the front-side bus value of GetCurrentFreq.

#include "components/clock.h"
#include "components/dll_loader.h"
#include "platform/dynamic_library.h"

namespace qmon::tuning {

class ProcessorClock {
public:
    // Loads the clock library of the loader's board; a library that cannot be loaded or
    // lacks GetCurrentFreq throws qmon::Error(kDllLoad).
    explicit ProcessorClock(const components::DllLoader& loader);

    // MHz; a failing call or a value that is not a positive number throws
    // qmon::Error(kGetFrequency).
    double Mhz() const;

private:
    platform::DynamicLibrary library_;
    ClockProcessorFreqFn processor_ = nullptr;
    ClockGetFreqFn current_ = nullptr;
};

} // namespace qmon::tuning
