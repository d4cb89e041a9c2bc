/*
 * Feeds hand-written BoardFacts to WorkOutBoardTraits and compares the BoardTraits that come back.
 * The first test covers what follows from the firmware identity, the second the fan rules that
 * follow from chipset and form factor, and the third the host board, whose kind outweighs its
 * identity. The calls share no state, so cases can be added or reordered freely.
 */
#include "engine/board_traits.h"

#include <gtest/gtest.h>

#include <string>

namespace qmon::engine {
namespace {

using components::Board;

TEST(BoardTraits, WorkedOutFromTheFirmwareIdentityAndTheBoardKind) {
    struct Case {
        const char* name;
        BoardFacts facts;
        ChipsetFamily chipset;
        BoardProduct product;
        bool makerBuild;
        int fans;
        bool zoneB;
    };
    // Facts are filled by position, so a field added in the middle of BoardFacts shifts these
    // rows. The last row has no facts and shows the fallback of four fans with zone B present; 712
    // takes away one fan and zone B.
    const Case cases[] = {
        {"KR77220W maker build",
         {Board::kVirtual, "KR77220W", "772", "73K", 0, false, false},
         ChipsetFamily::k772,
         BoardProduct::kKR77220W,
         true,
         4,
         true},
        {"772 of another maker",
         {Board::kVirtual, "KR77210W", "772", "81A", 0, false, false},
         ChipsetFamily::k772,
         BoardProduct::kKR77210W,
         false,
         4,
         true},
        {"712: two system fans, no zone B",
         {Board::kVirtual, "QX71200W", "712", "73K", 0, false, false},
         ChipsetFamily::k712,
         BoardProduct::kOther,
         false,
         3,
         false},
        {"no firmware identity", {}, ChipsetFamily::kOther, BoardProduct::kOther, false, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoardTraits t = WorkOutBoardTraits(c.facts);
        EXPECT_EQ(t.chipset, c.chipset);
        EXPECT_EQ(t.product, c.product);
        EXPECT_EQ(t.makerBuild772, c.makerBuild);
        EXPECT_EQ(t.fanCount, c.fans);
        EXPECT_EQ(t.zoneBPresent, c.zoneB);
        EXPECT_TRUE(t.firmwareSetup);
        EXPECT_TRUE(t.clockControl);
    }
    // Same identity as the first row. Form factor 1 and the two flags are what differs, and they
    // bring BTX, the percentage clock style and offset temperatures.
    BoardFacts btx{Board::kVirtual, "KR77220W", "772", "73K", 1, true, true};
    const BoardTraits t = WorkOutBoardTraits(btx);
    EXPECT_EQ(t.formFactor, FormFactor::kBtx);
    EXPECT_EQ(t.clockStyle, ClockStyle::kFsbPercentage);
    EXPECT_TRUE(t.offsetTemperatures);
}

TEST(BoardTraits, FanRulesFollowTheChipsetAndTheFormFactor) {
    struct Case {
        Board board;
        const char* chipset;
        std::uint32_t formFactor;
        bool zoneBLocked;
        Fan3Zone fan3;
        FirstRunTemps temps;
    };
    // Form factor 1 opens zone B and gives it fan 3 on 752, leaves the fan rules of 742 alone, and
    // takes fan 3 out of both zones on 772. "77" gets the same answer as 712, so part of a chipset
    // number does not count as 772.
    const Case cases[] = {
        {Board::kVirtual, "742", 0, true, Fan3Zone::kZoneA, FirstRunTemps::kAtx},
        {Board::kVirtual, "742", 1, true, Fan3Zone::kZoneA, FirstRunTemps::kBtx},
        {Board::kVirtual, "752", 0, true, Fan3Zone::kZoneA, FirstRunTemps::kAtx},
        {Board::kVirtual, "752", 1, false, Fan3Zone::kZoneB, FirstRunTemps::kBtx},
        {Board::kVirtual, "772", 0, true, Fan3Zone::kZoneA, FirstRunTemps::kAtx},
        {Board::kVirtual, "772", 1, true, Fan3Zone::kNone, FirstRunTemps::kBtx},
        {Board::kVirtual, "772", 2, true, Fan3Zone::kNone, FirstRunTemps::kNone},
        {Board::kVirtual, "712", 0, false, Fan3Zone::kZoneB, FirstRunTemps::kNone},
        {Board::kVirtual, "77", 0, false, Fan3Zone::kZoneB, FirstRunTemps::kNone},
        {Board::kHost, "742", 0, false, Fan3Zone::kZoneB, FirstRunTemps::kNone},
    };
    for (const Case& c : cases) {
        // The host suffix tells the last row from the first, which has the same chipset and form
        // factor.
        SCOPED_TRACE(std::string(c.chipset) + " form factor " + std::to_string(c.formFactor) +
                     (c.board == Board::kHost ? " host" : ""));
        // Product and maker stay at their defaults: the fan rules need just these three facts.
        BoardFacts facts;
        facts.board = c.board;
        facts.chipsetNumber = c.chipset;
        facts.formFactor = c.formFactor;
        const BoardTraits t = WorkOutBoardTraits(facts);
        EXPECT_EQ(t.zoneBLocked, c.zoneBLocked);
        EXPECT_EQ(t.fan3Zone, c.fan3);
        EXPECT_EQ(t.firstRunTemps, c.temps);
    }
}

TEST(BoardTraits, TheHostBoardIsMonitorOnlyWhateverItsFirmwareSays) {
    // A host whose firmware happens to carry a maker's identity is still out of reach.
    const BoardTraits t =
        WorkOutBoardTraits({Board::kHost, "KR77220W", "712", "73K", 1, true, true});
    EXPECT_FALSE(t.firmwareSetup);
    EXPECT_FALSE(t.clockControl);
    EXPECT_EQ(t.clockStyle, ClockStyle::kNone);
    // On the virtual board 712 means three fans and no zone B. Here the fallback of four fans with
    // zone B stands, and the two flags set above have no effect either.
    EXPECT_EQ(t.fanCount, 4);
    EXPECT_TRUE(t.zoneBPresent);
    EXPECT_FALSE(t.offsetTemperatures);
}

} // namespace
} // namespace qmon::engine
