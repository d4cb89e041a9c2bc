#pragma once
// The fake sensor library and fan controller of the unit tests: C call tables whose
// functions act on one test-global board state, guarded by a mutex so that worker threads
// may read while the test thread sets. Every call is logged; Reset() starts afresh.

#include "components/component_apis.h"
#include "cooling/cooling_host.h"
#include "engine/board_traits.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qmon::cooling::fakes {

struct FakeSensor {
    std::int32_t id = 0;
    double value = 0;
    std::int32_t state = 0;
    double threshold_high = 0;
    double threshold_low = 0;
    double nominal = 0;
};

struct FakeFanOutput {
    std::int32_t manual = 0;
    std::uint8_t duty = 0;
    std::uint32_t min_pwm = 0;
    double smoothing = 0;
    std::int32_t min_off = 1;
    std::int32_t association = -1; // never set
};

struct FakeZone {
    std::int32_t limit = 0;
    std::int32_t all_on = 0;
    double range = 0;
};

struct FakeBoardState {
    std::map<std::int32_t, std::vector<FakeSensor>> sensors; // by type
    std::array<FakeFanOutput, 3> fans;
    std::array<FakeZone, 3> zones;
    std::int32_t chip_type = 0;
    std::int32_t lock = 0;
    float version = 1.0f;
    std::vector<std::uint8_t> bmi_sequence;
    std::int32_t reported_bmi_size = -2; // -2: report the sequence's size
    std::int32_t set_threshold_result = 1;
    std::int32_t set_nominal_result = 1;
    std::int32_t threshold_changed_result = 0;
    std::int32_t polling_interval = 500;
    bool range_frozen = false;   // SetZoneRange changes nothing
    bool read_all_fails = false; // GetSensorCurrentValues answers -1
    bool log_calls = true;
    std::vector<std::string> calls;
    std::vector<double> ranges_sent;
};

// The shared fake state; Reset() before each test.
class FakeBoard {
public:
    static void Reset();
    // Runs `f` on the state under the board's lock.
    template <typename F> static auto With(F&& f) {
        std::lock_guard<std::mutex> lock(Mutex());
        return f(State());
    }
    static std::vector<std::string> Calls();
    static void ClearCalls();

    // Adds a sensor of `type` and returns its index.
    static std::int32_t AddSensor(std::int32_t type, std::int32_t id, double value = 0);

    static components::SenvioApi Senvio();
    // The sensor library's optional call that reads every sensor of a type at once.
    static GetSensorCurrentValuesFn SenvioReadAll();
    static components::VornixApi Vornix();

    static std::mutex& Mutex();
    static FakeBoardState& State();
};

// The engine side: board identity, fan questions, message bus and firmware variable writes.
class FakeHost : public CoolingHost {
public:
    struct Question {
        std::uint32_t cmos = 0;
        std::uint32_t gui = 0;
    };
    struct VariableWrite {
        std::vector<std::uint16_t> name; // up to and including the terminating zero
        std::vector<std::uint8_t> guid;
        std::uint32_t attributes = 0;
        std::uint32_t size = 0;
        std::vector<std::uint8_t> data;
    };

    FakeHost();

    // The engine's rule for the board `chipset` and `form_factor` name.
    bool ZoneBLocked() const override {
        engine::BoardFacts facts;
        facts.chipsetNumber = chipset;
        facts.formFactor = form_factor;
        return engine::WorkOutBoardTraits(facts).zoneBLocked;
    }
    std::int32_t TControl() const override { return t_control; }
    bool CpuTempIsOffset() const override { return cpu_temp_is_offset; }
    std::optional<bool> SetQuestionGUIValue(engine::Uqi uqi, std::uint32_t value) override;
    int MessageHandler(int message, int data, std::optional<int> value) override;
    std::int32_t SetVariable(const std::uint16_t* name, const std::uint8_t* guid,
                             std::uint32_t attributes, std::uint32_t size,
                             const std::uint8_t* data) override;

    std::string chipset = "712";
    std::uint32_t form_factor = 0;
    std::int32_t t_control = 0;
    bool cpu_temp_is_offset = false;
    std::map<engine::Uqi, Question> questions;
    std::vector<std::pair<int, int>> messages;
    std::vector<VariableWrite> writes;
    std::int32_t set_variable_status = 0;
};

} // namespace qmon::cooling::fakes
