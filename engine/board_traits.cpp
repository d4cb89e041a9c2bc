#include "engine/board_traits.h"

namespace qmon::engine {

BoardTraits WorkOutBoardTraits(const BoardFacts& facts) {
    BoardTraits traits;
    traits.board = facts.board;
    if (facts.board == components::Board::kHost) {
        // The machine's own firmware is out of reach: its sensors and fans are all there is.
        traits.firmwareSetup = false;
        traits.clockControl = false;
        traits.clockStyle = ClockStyle::kNone;
        return traits;
    }
    if (facts.chipsetNumber == "712") {
        traits.chipset = ChipsetFamily::k712;
        traits.fanCount = 3;
        traits.zoneBPresent = false;
    } else if (facts.chipsetNumber == "772") {
        traits.chipset = ChipsetFamily::k772;
        traits.makerBuild772 = facts.oemId == "73K";
    }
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
