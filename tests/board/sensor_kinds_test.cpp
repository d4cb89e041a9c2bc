// The virtual board's sensor kinds against the shared table: every kind it simulates is one
// of the table's, and each sensor starts with thresholds its own chip accepts back.

#include "board_fixture.h"

#include "board/core/profile.h"
#include "board/core/sensor_kinds.h"
#include "components/reading_kinds.h"

namespace qmon::board::test {
namespace {

class SensorKindsTest : public BoardTest {};

TEST_F(SensorKindsTest, EveryKindIsInTheTableAndItsDefaultThresholdsAreAcceptedBack) {
    for (const SimulatedKind& kind : SimulatedKinds()) {
        ASSERT_NE(components::KindOfType(kind.type), nullptr) << kind.type;
    }
    for (const std::string& name : BuiltinProfileNames()) {
        SCOPED_TRACE(name);
        CreateWith(name);
        LoadedComponents c = LoadComponents();
        const components::SenvioApi& s = c.senvio;
        for (const SimulatedKind& kind : SimulatedKinds()) {
            SCOPED_TRACE(std::string(components::KindOfType(kind.type)->name));
            ASSERT_GT(s.GetSensorCount(kind.type), 0);
            for (int32_t i = 0; i < s.GetSensorCount(kind.type); ++i) {
                const double high = s.GetDefaultThresholdHigh(kind.type, i);
                const double low = s.GetDefaultThresholdLow(kind.type, i);
                EXPECT_LT(low, high);
                EXPECT_EQ(s.SetSensorThresholdHigh(kind.type, i, high, 0), 1);
                EXPECT_EQ(s.SetSensorThresholdLow(kind.type, i, low, 0), 1);
                int32_t last = 0;
                EXPECT_EQ(s.GetSensorThresholdHigh(kind.type, i, &last), high);
                EXPECT_EQ(s.GetSensorThresholdLow(kind.type, i, &last), low);
            }
            // Beyond the kind's range the chip refuses and keeps what it has.
            const components::ReadingKindInfo& info = *components::KindOfType(kind.type);
            EXPECT_EQ(s.SetSensorThresholdHigh(kind.type, 0, info.threshold.max + 1.0, 0), 0);
            EXPECT_EQ(s.GetSensorThresholdHigh(kind.type, 0, nullptr),
                      s.GetDefaultThresholdHigh(kind.type, 0));
        }
    }
}

} // namespace
} // namespace qmon::board::test
