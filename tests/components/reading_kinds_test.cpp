// The shared table of reading kinds: every row is found by its code, names channels of its
// own, and the alarm rule both boards apply.

#include "components/reading_kinds.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qmon::components {
namespace {

// Uniqueness is checked through set insertion: second is false when the value was already there,
// which marks the later of two clashing rows.
TEST(ReadingKinds, EveryRowIsFoundByItsCodeAndOwnsItsNamesChannelsAndIdentifiers) {
    std::set<std::int32_t> types;
    std::set<std::string_view> names;
    std::set<std::string_view> prefixes;
    std::set<std::int32_t> id_blocks;
    for (const ReadingKindInfo& row : kReadingKinds) {
        SCOPED_TRACE(std::string(row.name));
        // Addresses are compared, so the lookup must return the table's own row and not a copy or
        // an earlier row with the same code.
        EXPECT_EQ(KindOfType(row.type), &row);
        EXPECT_EQ(&KindInfo(row.kind), &row);
        EXPECT_TRUE(types.insert(row.type).second) << "type code used twice";
        EXPECT_TRUE(names.insert(row.name).second) << "name used twice";
        EXPECT_TRUE(prefixes.insert(row.prefix).second) << "hwmon prefix used twice";
        // A hundred identifiers of its own, above the roles' (all below 100).
        EXPECT_EQ(row.first_id % 100, 0);
        EXPECT_GE(row.first_id, 100);
        // With first_id a multiple of 100, distinct values are enough to keep the blocks apart:
        // 100 to 199 cannot touch 200 to 299.
        EXPECT_TRUE(id_blocks.insert(row.first_id).second) << "identifiers shared";
        EXPECT_GT(row.scale, 0.0);
        EXPECT_LT(row.reading.min, row.reading.max);
        EXPECT_LT(row.threshold.min, row.threshold.max);
        EXPECT_FALSE(row.unit.empty());
    }
    // A code without a row gives null, which callers have to check before using the result.
    EXPECT_EQ(KindOfType(3), nullptr);
    EXPECT_EQ(KindOfType(-1), nullptr);
}

// Temperatures and voltages arrive in thousandths, so 41250 becomes 41.25, while a duty of 255
// stays 255. The upper limit is inclusive: 150000 is accepted and 150001 is not. Zero counts as no
// reading for a temperature but is a value for a fan or a voltage.
TEST(ReadingKinds, RawNumbersBecomeValuesOnlyInsideTheKindsRange) {
    struct Case {
        ReadingKind kind;
        std::int64_t raw;
        std::optional<double> value;
    };
    const Case cases[] = {
        {ReadingKind::kTemperature, 41250, 41.25},
        {ReadingKind::kTemperature, 0, std::nullopt},
        {ReadingKind::kTemperature, -128000, std::nullopt},
        {ReadingKind::kTemperature, 150000, 150.0},
        {ReadingKind::kTemperature, 150001, std::nullopt},
        {ReadingKind::kFan, 0, 0.0},
        {ReadingKind::kFan, 30001, std::nullopt},
        {ReadingKind::kVoltage, -12100, -12.1},
        {ReadingKind::kVoltage, 0, 0.0},
        {ReadingKind::kVoltage, 60001, std::nullopt},
        {ReadingKind::kDuty, 255, 255.0},
        {ReadingKind::kDuty, 256, std::nullopt},
        {ReadingKind::kDuty, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(KindInfo(c.kind).name) + " " + std::to_string(c.raw));
        // Two optionals are equal when both are empty or both hold the same number, so this one
        // check covers refused and accepted rows.
        EXPECT_EQ(ConvertRaw(KindInfo(c.kind), c.raw), c.value);
    }
}

// The state is 2 above the high limit, 1 below the low one and 0 otherwise. A value equal to the
// high limit raises nothing: 90.0 against 90.0 gives 0, 91.0 gives 2. Absent limits raise nothing
// either, and a duty of 0 is exempt from the low limit where 10 is not.
TEST(ReadingKinds, AlarmsFollowTheKindsRules) {
    struct Case {
        ReadingKind kind;
        double value;
        std::optional<double> high;
        std::optional<double> low;
        std::int32_t state;
    };
    const Case cases[] = {
        {ReadingKind::kTemperature, 91.0, 90.0, 5.0, 2},
        {ReadingKind::kTemperature, 90.0, 90.0, 5.0, 0},
        {ReadingKind::kTemperature, 1.0, 90.0, 5.0, 0}, // a cold zone is no alarm
        {ReadingKind::kVoltage, 1.0, 1.5, 1.1, 1},
        {ReadingKind::kVoltage, 0.0, 1.5, 1.1, 1}, // a dead rail is one
        {ReadingKind::kVoltage, 1.0, std::nullopt, std::nullopt, 0},
        {ReadingKind::kFan, 300.0, 3000.0, 600.0, 1},
        {ReadingKind::kFan, 0.0, 3000.0, 600.0, 0}, // stopped on purpose
        {ReadingKind::kFan, 3001.0, 3000.0, 600.0, 2},
        {ReadingKind::kDuty, 0.0, 3000.0, 600.0, 0},
        {ReadingKind::kDuty, 10.0, 3000.0, 600.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(KindInfo(c.kind).name) + " " + std::to_string(c.value));
        EXPECT_EQ(AlarmState(KindInfo(c.kind), c.value, c.high, c.low), c.state);
    }
}

} // namespace
} // namespace qmon::components
