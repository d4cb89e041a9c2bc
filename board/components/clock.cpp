// clock: the clock generator of the virtual board.

#include "components/clock.h"

#include "board/components/component_call.h"
#include "board/core/clock_plan.h"

#include <cmath>

namespace {

using namespace qmon::board;

// Shared by GetCurrentFreq and GetBaseFreq; `pick` chooses which triple of the session is copied
// out. The pointers are checked before RunCall, so a null one is refused without opening the
// board, even when a fault is injected for `call`.
int32_t Triple3(const char* call, double* fsb, double* pcie, double* pci,
                Triple (*pick)(Session&)) {
    if (fsb == nullptr || pcie == nullptr || pci == nullptr) {
        return kStatusInvalidParameter;
    }
    return RunCall<int32_t>(call, kStatusDeviceError, [&](Session& s) {
        const Triple t = pick(s);
        *fsb = t[0];
        *pcie = t[1];
        *pci = t[2];
        return 0;
    });
}

} // namespace

QMON_BOARD_ATTACH("clock")

int32_t GetClockMode(int32_t* mode) {
    if (mode == nullptr) {
        return kStatusInvalidParameter;
    }
    return RunCall<int32_t>("GetClockMode", kStatusDeviceError, [&](Session& s) {
        *mode = s.state().clock.mode;
        return 0;
    });
}

int32_t GetNumOfFreqSets(int32_t* count) {
    if (count == nullptr) {
        return kStatusInvalidParameter;
    }
    // The sets are derived from the base clock, not the current one, so SetRealTimeFreq does not
    // change the count or the indexes.
    return RunCall<int32_t>("GetNumOfFreqSets", kStatusDeviceError, [&](Session& s) {
        *count = static_cast<int32_t>(FrequencySets(s.profile(), s.state().clock.base).size());
        return 0;
    });
}

int32_t GetIndexedFreq(int32_t index, double* fsb, double* pcie, double* pci) {
    if (fsb == nullptr || pcie == nullptr || pci == nullptr) {
        return kStatusInvalidParameter;
    }
    return RunCall<int32_t>("GetIndexedFreq", kStatusDeviceError, [&](Session& s) -> int32_t {
        // Built from the same inputs as in GetNumOfFreqSets, so the accepted indexes run from 0 to
        // that count minus one.
        const std::vector<Triple> sets = FrequencySets(s.profile(), s.state().clock.base);
        if (index < 0 || static_cast<std::size_t>(index) >= sets.size()) {
            return kStatusInvalidParameter;
        }
        const Triple& t = sets[static_cast<std::size_t>(index)];
        *fsb = t[0];
        *pcie = t[1];
        *pci = t[2];
        return 0;
    });
}

int32_t GetCurrentFreq(double* fsb, double* pcie, double* pci) {
    return Triple3("GetCurrentFreq", fsb, pcie, pci,
                   [](Session& s) { return s.state().clock.current; });
}

int32_t GetBaseFreq(double* fsb, double* pcie, double* pci) {
    return Triple3("GetBaseFreq", fsb, pcie, pci, [](Session& s) { return s.state().clock.base; });
}

int32_t GetClockType(int32_t* type) {
    if (type == nullptr) {
        return kStatusInvalidParameter;
    }
    return RunCall<int32_t>("GetClockType", kStatusDeviceError, [&](Session& s) {
        *type = s.profile().clockType;
        return 0;
    });
}

int32_t SetRealTimeFreq(double fsb, double pcie, double pci) {
    return RunCall<int32_t>("SetRealTimeFreq", kStatusDeviceError, [&](Session& s) -> int32_t {
        // A reference into the session's state: the assignments below change the board itself, not
        // a copy.
        ClockState& c = s.state().clock;
        // The chip takes frequencies on the fly only in its free mode.
        if (c.mode != CLOCK_MODE_FREE) {
            return kStatusUnsupported;
        }
        const Triple wanted{fsb, pcie, pci};
        for (std::size_t i = 0; i < 3; ++i) {
            // The range is taken from the base, so repeated calls cannot creep away from it: a
            // base of 100 takes about 70 to 130. NaN needs the isfinite test, since it compares
            // false with both bounds and would pass.
            if (!std::isfinite(wanted[i]) || wanted[i] < c.base[i] * 0.7 ||
                wanted[i] > c.base[i] * 1.3) {
                return kStatusInvalidParameter;
            }
        }
        // Reached only when all three values have passed, so a refused call leaves the clock as it
        // was.
        c.current = wanted;
        c.resumeBit = 1;
        s.Touch();
        return 0;
    });
}

// Resets the bit that SetRealTimeFreq sets, in any clock mode. The current frequencies stay as
// they are, and clearing a bit that is already clear also succeeds.
int32_t ClearResumeModeBit(void) {
    return RunCall<int32_t>("ClearResumeModeBit", kStatusDeviceError, [](Session& s) {
        s.state().clock.resumeBit = 0;
        s.Touch();
        return 0;
    });
}
