/*
 * Looks up the clock library's functions once, at construction, then asks the library afresh on
 * each Mhz() call and turns a failed call or an unusable number into an exception.
 */
#include "tuning/processor_clock.h"

#include "platform/error.h"

#include <cmath>

namespace qmon::tuning {

ProcessorClock::ProcessorClock(const components::DllLoader& loader) : library_(loader.LoadClock()) {
    if (library_.IsNull()) {
        throw Error(error_kind::kDllLoad, "Clock module not loaded: " + library_.Error());
    }
    processor_ = library_.Function<ClockProcessorFreqFn>("GetProcessorFrequency");
    current_ = library_.Function<ClockGetFreqFn>("GetCurrentFreq");
    // Required even when GetProcessorFrequency was found, so Mhz() can call one of the two without
    // a further null check.
    if (current_ == nullptr) {
        throw Error(error_kind::kDllLoad, "The clock module lacks GetCurrentFreq");
    }
}

double ProcessorClock::Mhz() const {
    double mhz = 0;
    std::int32_t status = 0;
    if (processor_ != nullptr) {
        status = processor_(&mhz);
    } else {
        double pcie = 0;
        double pci = 0;
        status = current_(&mhz, &pcie, &pci);
    }
    if (status != 0 || !std::isfinite(mhz) || mhz <= 0) {
        throw Error(error_kind::kGetFrequency, "Not able to obtain the processor's frequency");
    }
    return mhz;
}

} // namespace qmon::tuning
