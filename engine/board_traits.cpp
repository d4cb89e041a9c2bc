#include "engine/board_traits.h"

namespace qmon::engine {
namespace {

// The fan controller's rules of the chipset families, in the form factor the firmware reports
// (0 ATX, 1 BTX; any other value is neither).
void WorkOutFanRules(std::uint32_t formFactor, BoardTraits& traits) {
    const bool atx = formFactor == 0;
    const ChipsetFamily chipset = traits.chipset;
    const bool newer = chipset == ChipsetFamily::k742 || chipset == ChipsetFamily::k752 ||
                       chipset == ChipsetFamily::k772;
    traits.zoneBLocked = chipset == ChipsetFamily::k742 || chipset == ChipsetFamily::k772 ||
                         (chipset == ChipsetFamily::k752 && atx);
    if (chipset == ChipsetFamily::k742 || (newer && atx)) {
        traits.fan3Zone = Fan3Zone::kZoneA;
    } else if (chipset == ChipsetFamily::k772) {
        traits.fan3Zone = Fan3Zone::kNone; // its boards in other form factors have no fan 3
    }
    if (newer && formFactor == 0) {
        traits.firstRunTemps = FirstRunTemps::kAtx;
    } else if (newer && formFactor == 1) {
        traits.firstRunTemps = FirstRunTemps::kBtx;
    }
}

} // namespace

BoardTraits WorkOutBoardTraits(const BoardFacts& facts) {
    BoardTraits traits;
    traits.board = facts.board;
    if (facts.board == components::Board::kHost) {
        // The machine's own firmware is out of reach: its sensors and fans are all there is.
        traits.firmwareSetup = false;
        traits.clockControl = false;
        traits.clockStyle = ClockStyle::kNone;
        traits.systemMemory = true;
        traits.sensorNames = true;
        return traits;
    }
    if (facts.chipsetNumber == "712") {
        traits.chipset = ChipsetFamily::k712;
        traits.fanCount = 3;
        traits.zoneBPresent = false;
    } else if (facts.chipsetNumber == "742") {
        traits.chipset = ChipsetFamily::k742;
    } else if (facts.chipsetNumber == "752") {
        traits.chipset = ChipsetFamily::k752;
    } else if (facts.chipsetNumber == "772") {
        traits.chipset = ChipsetFamily::k772;
        traits.makerBuild772 = facts.oemId == "73K";
    }
    WorkOutFanRules(facts.formFactor, traits);
    if (facts.productName == "KR77220W") {
        traits.product = BoardProduct::kKR77220W;
    } else if (facts.productName == "KR77210W") {
        traits.product = BoardProduct::kKR77210W;
    }
    traits.formFactor = facts.formFactor == 1 ? FormFactor::kBtx : FormFactor::kAtx;
    traits.clockStyle =
        facts.fsbUsesPercentage ? ClockStyle::kFsbPercentage : ClockStyle::kFsbSteps;
    traits.offsetTemperatures = facts.cpuTempIsOffset;
    return traits;
}

} // namespace qmon::engine
