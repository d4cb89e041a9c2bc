/*
 * Answers the clock library's calls from a FakeClockState that the test supplies. Reset installs
 * the state, Api returns the table of calls that read and change it under one mutex, and a test
 * can then alter State() to move the clock or make a call fail. A successful SetRealTimeFreq is
 * recorded and also becomes the current frequency, so later readings show it.
 */
#pragma once
// A clock generator behind the clock library's C calls, for tests: one process-wide state
// (the calls carry no context), guarded so that readings from several threads are safe.

#include "components/component_apis.h"
#include "tuning/burn_in.h"

#include <mutex>
#include <string>
#include <vector>

namespace qmon::tuning::test {

// Triples are ordered FSB, PCI Express, PCI. Nothing ties current to sets, so a test can run the
// clock at frequencies that no set has.
struct FakeClockState {
    std::int32_t mode = MODE_DEFAULT;
    std::int32_t type = BURNIN_2_STYLE;
    std::vector<FrequencyTriple> sets;
    FrequencyTriple current{};
    FrequencyTriple base{};
    // Non-zero makes that call fail with the status.
    std::int32_t mode_status = 0, count_status = 0, indexed_status = 0, current_status = 0,
                 type_status = 0, base_status = 0, set_status = 0, clear_status = 0;
    std::vector<FrequencyTriple> applied; // SetRealTimeFreq calls
    int clear_calls = 0;
};

class FakeClock {
public:
    // Returns the state without locking. Code that uses it while other threads call the clock has
    // to hold Mutex().
    static FakeClockState& State() {
        static FakeClockState state;
        return state;
    }
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    // The state outlives a single test, so it has to be replaced as a whole or old statuses and
    // records would carry over.
    static void Reset(FakeClockState state) {
        std::lock_guard lock(Mutex());
        State() = std::move(state);
    }

    static components::ClockApi Api() {
        components::ClockApi api;
        api.GetClockMode = [](std::int32_t* mode) {
            std::lock_guard lock(Mutex());
            *mode = State().mode;
            // The status is copied out before the lock is released. The mode has been written by
            // then even when the status reports a failure.
            return State().mode_status;
        };
        api.GetNumOfFreqSets = [](std::int32_t* count) {
            std::lock_guard lock(Mutex());
            *count = static_cast<std::int32_t>(State().sets.size());
            return State().count_status;
        };
        api.GetIndexedFreq = [](std::int32_t index, double* fsb, double* pcie, double* pci) {
            std::lock_guard lock(Mutex());
            // An index outside the sets fails with 1 even if no failure was asked for: with three
            // sets, index 3 does. The outputs then stay untouched.
            if (State().indexed_status != 0 || index < 0 ||
                static_cast<std::size_t>(index) >= State().sets.size()) {
                return State().indexed_status != 0 ? State().indexed_status : 1;
            }
            const FrequencyTriple& set = State().sets[static_cast<std::size_t>(index)];
            *fsb = set[0];
            *pcie = set[1];
            *pci = set[2];
            return 0;
        };
        api.GetCurrentFreq = [](double* fsb, double* pcie, double* pci) {
            std::lock_guard lock(Mutex());
            *fsb = State().current[0];
            *pcie = State().current[1];
            *pci = State().current[2];
            return State().current_status;
        };
        api.GetClockType = [](std::int32_t* type) {
            std::lock_guard lock(Mutex());
            *type = State().type;
            return State().type_status;
        };
        api.GetBaseFreq = [](double* fsb, double* pcie, double* pci) {
            std::lock_guard lock(Mutex());
            *fsb = State().base[0];
            *pcie = State().base[1];
            *pci = State().base[2];
            return State().base_status;
        };
        api.SetRealTimeFreq = [](double fsb, double pcie, double pci) {
            std::lock_guard lock(Mutex());
            // Checked first, so a refused call changes neither the record nor the current
            // frequencies.
            if (State().set_status != 0) {
                return State().set_status;
            }
            State().applied.push_back({fsb, pcie, pci});
            State().current = {fsb, pcie, pci};
            return 0;
        };
        api.ClearResumeModeBit = []() {
            std::lock_guard lock(Mutex());
            // Failed calls are counted too.
            ++State().clear_calls;
            return State().clear_status;
        };
        return api;
    }
};

} // namespace qmon::tuning::test
