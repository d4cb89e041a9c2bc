/*
 * Feeds hand-built byte sequences to ParsePlatformDataRecords and checks the PlatformData that
 * comes back. Each record starts with an 8-byte header of type and length, and the type, not the
 * length, decides how many bytes are taken. Scalar records fill one member, counted records append
 * steps to a list, and a range record expands into one step per MHz. The later tests cut sequences
 * short or announce too much, where the parser has to throw an Error instead of reading past the
 * bytes. The Records builder returns itself from each call, so a sequence reads in the order of
 * its bytes.
 */
#include "engine/platform_data_records.h"
#include "platform/error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace qmon::engine {
namespace {

// Builds packed little-endian record bytes.
class Records {
public:
    // Shifts the bytes out lowest first, whatever the byte order of the host: 667 is 0x29B and
    // becomes 9B 02 00 00.
    Records& U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
    // The cast keeps the two's complement pattern, so -1 is stored as FF.
    Records& I8(std::int8_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    // Copies the bit pattern of the float and does not convert its value; U32 then puts the four
    // bytes in little-endian order.
    Records& F32(float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return U32(bits);
    }
    // Header and first payload word; the length field holds `length`.
    Records& Record(std::uint32_t type, std::uint32_t word, std::uint32_t length = 12) {
        // Twelve bytes in all. Types with more payload get the rest from further U32, I8 and F32
        // calls, while the length stays 12 unless a test passes another.
        return U32(type).U32(length).U32(word);
    }
    std::vector<std::uint8_t> bytes;
};

// Seven bytes is the longest input that cannot hold an 8-byte header. Such a rest is ignored
// without an error.
TEST(PlatformDataRecords, ShortInputsParseNoRecordAndKeepTheDefaults) {
    for (std::size_t size = 0; size <= 7; ++size) {
        std::vector<std::uint8_t> bytes(size, 0x05);
        const PlatformData data = ParsePlatformDataRecords(bytes);
        // 16 is the multiplier's default, which stands until a type 5 record replaces it.
        EXPECT_EQ(data.CPU_Multiplier, 16u) << size;
        EXPECT_TRUE(data.fsbFrequencySSDList.empty());
        EXPECT_TRUE(data.pciFrequencySSDList.empty());
        EXPECT_TRUE(data.pcieFrequencySSDList.empty());
        EXPECT_EQ(data.FsbUsesPercentage, 0);
        EXPECT_EQ(data.tControl, 0);
    }
}

TEST(PlatformDataRecords, ScalarRecordsSetTheirMembers) {
    Records r;
    // The word for tControl is signed: -5 is written as 0xFFFFFFFB and has to come back as -5.
    r.Record(0, 667).Record(1, static_cast<std::uint32_t>(-5)).Record(5, 11).Record(6, 1);
    const PlatformData data = ParsePlatformDataRecords(r.bytes);
    EXPECT_EQ(data.CurrentMemoryFrequency, 667u);
    EXPECT_EQ(data.tControl, -5);
    EXPECT_EQ(data.CPU_Multiplier, 11u);
    EXPECT_EQ(data.BoardFormFactor, 1u);
}

TEST(PlatformDataRecords, UnknownTypeConsumesTwelveBytesWhateverItsLength) {
    Records r;
    // The stated length of 200 is far more than the input holds. The type 5 record at offset 12 is
    // found only if the parser steps by the fixed twelve bytes.
    r.Record(9, 0xFFFFFFFF, /*length=*/200).Record(5, 9);
    const PlatformData data = ParsePlatformDataRecords(r.bytes);
    EXPECT_EQ(data.CPU_Multiplier, 9u);
}

// A bare header at the very end is accepted when its type takes nothing from the payload;
// a type whose value would come from the missing word is a clear error.
TEST(PlatformDataRecords, ATrailingHeaderFailsOnlyWhereAValueWouldBeMissing) {
    const struct {
        std::uint32_t type;
        bool accepted;
    } cases[] = {{9, true}, {12, true}, {0xFFFFFFFF, true}, {0, false}, {5, false}, {8, false}};
    for (const auto& c : cases) {
        Records r;
        // A complete record of 12 bytes, then 8 bytes of header with no payload word. The
        // multiplier of 11 shows that the first record still counts when the bare header is
        // accepted.
        r.Record(5, 11).U32(c.type).U32(12);
        if (c.accepted) {
            EXPECT_EQ(ParsePlatformDataRecords(r.bytes).CPU_Multiplier, 11u) << c.type;
        } else {
            EXPECT_THROW(ParsePlatformDataRecords(r.bytes), Error) << c.type;
        }
    }
}

// One bit per flag: 0x01 unconstrained, 0x02 unlocked, 0x04 Ardane, 0x08 Bressel. So 0x0A sets
// unlocked and Bressel, and 0xF0 sets none of them, although ProcessorInfo still keeps the whole
// word.
TEST(PlatformDataRecords, ProcessorInfoBitsSetOnlyTheirFlags) {
    struct Case {
        std::uint32_t word;
        int unconstrained, unlocked, ardane, bressel;
    };
    const Case cases[] = {
        {0x0A, 0, 1, 0, 1}, {0x01, 1, 0, 0, 0}, {0x04, 0, 0, 1, 0},
        {0xF0, 0, 0, 0, 0}, {0x0F, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        Records r;
        r.Record(7, c.word);
        const PlatformData data = ParsePlatformDataRecords(r.bytes);
        EXPECT_EQ(data.ProcessorInfo, c.word);
        EXPECT_EQ(data.ProcessorInfoUnconstrained, c.unconstrained) << c.word;
        EXPECT_EQ(data.ProcessorInfoUnlocked, c.unlocked) << c.word;
        EXPECT_EQ(data.ProcessorInfoArdane, c.ardane) << c.word;
        EXPECT_EQ(data.ProcessorInfoBressel, c.bressel) << c.word;
    }
}

// The raw word and the flags behave differently when type 7 repeats: ProcessorInfo holds the last
// word, 0x02, while the flags add up over both records.
TEST(PlatformDataRecords, ProcessorFlagsAreNeverClearedByALaterRecord) {
    Records r;
    r.Record(7, 0x08).Record(7, 0x02);
    const PlatformData data = ParsePlatformDataRecords(r.bytes);
    EXPECT_EQ(data.ProcessorInfo, 0x02u);
    EXPECT_EQ(data.ProcessorInfoBressel, 1);
    EXPECT_EQ(data.ProcessorInfoUnlocked, 1);
}

TEST(PlatformDataRecords, PercentageStepsAreLabelled) {
    struct Case {
        std::int8_t direction, percent;
        const char* label;
    };
    // Direction 0 gives a plus sign and 1 a minus sign, but a percentage of 0 reads "Default" with
    // either. Direction 2 gets an empty label, and its step still stays in the list.
    const Case cases[] = {
        {0, 5, "+5.0%"},   {1, 10, "-10.0%"}, {1, 0, "Default"},
        {0, 0, "Default"}, {2, 3, ""},        {0, 15, "+15.0%"},
    };
    Records r;
    // In a counted record the first payload word is the number of entries. Each entry here takes 1
    // + 1 + 4 = 6 bytes, so six of them make the record 12 + 36 = 48 bytes long.
    r.Record(2, std::size(cases));
    for (const Case& c : cases) {
        // A float holds 266.5 exactly, so it can be compared with the double below without
        // rounding.
        r.I8(c.direction).I8(c.percent).F32(266.5f);
    }
    r.Record(5, 12); // the next record follows the entries directly
    const PlatformData data = ParsePlatformDataRecords(r.bytes);
    EXPECT_EQ(data.FsbUsesPercentage, 1);
    EXPECT_EQ(data.CPU_Multiplier, 12u);
    ASSERT_EQ(data.fsbFrequencySSDList.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const FsbStep& step = data.fsbFrequencySSDList[i];
        EXPECT_EQ(step.label, cases[i].label) << i;
        EXPECT_EQ(step.direction, cases[i].direction);
        EXPECT_EQ(step.value, cases[i].percent);
        EXPECT_DOUBLE_EQ(step.frequency, 266.5);
    }
}

// Type 3 fills the PCI list and type 4 the PCI Express list. Their entries are 5 bytes, a signed
// option value and a float, and neither type touches the percentage flag.
TEST(PlatformDataRecords, BusStepsGoToTheirLists) {
    Records r;
    r.Record(3, 2).I8(0).F32(33.3f).I8(1).F32(35.0f);
    r.Record(4, 1).I8(-1).F32(100.0f);
    const PlatformData data = ParsePlatformDataRecords(r.bytes);
    ASSERT_EQ(data.pciFrequencySSDList.size(), 2u);
    EXPECT_EQ(data.pciFrequencySSDList[1].option_value, 1);
    // 33.3 has no exact binary form, so the expected value is widened from the same float; the
    // double literal 33.3 would not match.
    EXPECT_DOUBLE_EQ(data.pciFrequencySSDList[0].frequency, static_cast<double>(33.3f));
    ASSERT_EQ(data.pcieFrequencySSDList.size(), 1u);
    EXPECT_EQ(data.pcieFrequencySSDList[0].option_value, -1);
    EXPECT_DOUBLE_EQ(data.pcieFrequencySSDList[0].frequency, 100.0);
    EXPECT_EQ(data.FsbUsesPercentage, 0);
}

// The range is half open: 200 to 205 lists 200 through 204. An equal or reversed pair gives an
// empty list and no error, and min and max are stored either way.
TEST(PlatformDataRecords, FsbRangeListsEveryWholeMHzBelowTheMaximum) {
    struct Case {
        std::uint32_t min, max;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {200, 205, {"200", "201", "202", "203", "204"}},
        {200, 200, {}},
        {205, 200, {}},
        {266, 267, {"266"}},
    };
    for (const Case& c : cases) {
        Records r;
        // The record is 8 bytes of header, 4 of minimum, 4 of maximum and 1 of step, 17 together.
        // The step of 5 is stored but does not thin out the list, which still goes up by 1 MHz.
        r.Record(8, c.min).U32(c.max).I8(5).Record(5, 14);
        const PlatformData data = ParsePlatformDataRecords(r.bytes);
        EXPECT_EQ(data.fsbFrequencyMin, c.min);
        EXPECT_EQ(data.fsbFrequencyMax, c.max);
        EXPECT_EQ(data.fsbFrequencyStep, 5);
        EXPECT_EQ(data.CPU_Multiplier, 14u) << "type 8 consumes exactly 17 bytes";
        EXPECT_EQ(data.FsbUsesPercentage, 0);
        ASSERT_EQ(data.fsbFrequencySSDList.size(), c.labels.size());
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            const FsbStep& step = data.fsbFrequencySSDList[i];
            EXPECT_EQ(step.label, c.labels[i]);
            EXPECT_EQ(step.direction, 0);
            EXPECT_EQ(step.value, c.min + i);
            EXPECT_DOUBLE_EQ(step.frequency, static_cast<double>(c.min + i));
        }
    }
}

// The range adds 200 and 201, then the percentage record appends "+5.0%" as a third step. A type 2
// record sets FsbUsesPercentage even when whole-MHz steps are already in the list.
TEST(PlatformDataRecords, PercentAndRangeStepsShareOneListInRecordOrder) {
    Records r;
    r.Record(8, 200).U32(202).I8(1);
    r.Record(2, 1).I8(0).I8(5).F32(210.0f);
    const PlatformData data = ParsePlatformDataRecords(r.bytes);
    ASSERT_EQ(data.fsbFrequencySSDList.size(), 3u);
    EXPECT_EQ(data.fsbFrequencySSDList[0].label, "200");
    EXPECT_EQ(data.fsbFrequencySSDList[2].label, "+5.0%");
    EXPECT_EQ(data.FsbUsesPercentage, 1);
}

// Every cut of a valid sequence either parses (when the cut falls on a record boundary or
// leaves less than a header) or fails with a clear error; nothing is read past the bytes.
TEST(PlatformDataRecords, TruncatedRecordsFailWithAClearError) {
    Records r;
    r.Record(2, 2).I8(0).I8(5).F32(1).I8(1).I8(5).F32(2); // 24 bytes
    r.Record(8, 100).U32(103).I8(1);                      // 17 bytes
    r.Record(3, 1).I8(0).F32(33);                         // 17 bytes
    // The running ends of the records: 12 + 2 * 6 = 24, then 24 + 17 = 41, then 41 + 12 + 5 = 58.
    const std::set<std::size_t> boundaries = {0, 24, 41, 58};
    for (std::size_t cut = 0; cut <= r.bytes.size(); ++cut) {
        const std::vector<std::uint8_t> part(r.bytes.begin(), r.bytes.begin() + cut);
        bool record_start_within_header = false;
        for (std::size_t b : boundaries) {
            // Up to 7 bytes past a boundary are too few for a header and are ignored. A cut at 31
            // therefore parses, while a cut at 32 leaves a whole type 8 header without its values
            // and has to fail.
            if (cut >= b && cut < b + 8) {
                record_start_within_header = true;
            }
        }
        if (boundaries.count(cut) || record_start_within_header) {
            EXPECT_NO_THROW(ParsePlatformDataRecords(part)) << cut;
        } else {
            try {
                ParsePlatformDataRecords(part);
                ADD_FAILURE() << "cut at " << cut << " parsed";
            } catch (const Error& e) {
                EXPECT_EQ(e.Kind(), "INTERNAL_ERROR");
                EXPECT_NE(e.Text().find("platform data record of type"), std::string::npos)
                    << e.Text();
            }
        }
    }
}

TEST(PlatformDataRecords, OversizedCountsAndRangesAreRejected) {
    {
        Records r;
        // Announces 4,294,967,295 entries and holds one. The count has to be held against the
        // bytes that are there before it is used to read entries.
        r.Record(2, 0xFFFFFFFF).I8(0).I8(1).F32(1);
        EXPECT_THROW(ParsePlatformDataRecords(r.bytes), Error);
    }
    {
        Records r;
        r.Record(4, 0x40000000);
        EXPECT_THROW(ParsePlatformDataRecords(r.bytes), Error);
    }
    {
        Records r;
        // This record is complete at 17 bytes, so the check for missing bytes cannot stop it; the
        // limit on the number of steps has to.
        r.Record(8, 0).U32(0xFFFFFFFF).I8(1);
        try {
            ParsePlatformDataRecords(r.bytes);
            ADD_FAILURE() << "a 4-billion-step range parsed";
        } catch (const Error& e) {
            EXPECT_NE(e.Text().find("FSB range"), std::string::npos) << e.Text();
        }
    }
    {
        Records r;
        // The limit itself is still allowed. As the maximum is not listed, a distance of
        // kMaxFsbRangeSteps gives exactly that many steps.
        r.Record(8, 100).U32(100 + kMaxFsbRangeSteps).I8(1);
        EXPECT_EQ(ParsePlatformDataRecords(r.bytes).fsbFrequencySSDList.size(), kMaxFsbRangeSteps);
    }
}

} // namespace
} // namespace qmon::engine
