#pragma once
// Which firmware setup questions the terminal's processor, memory and bus pages show on a
// board. On "KR77220W" the board's own questions replace entries of the setup model's
// shared lists, so that the model's dirtiness check walks what this board shows.

#include "engine/board_traits.h"
#include "engine/uqi.h"

#include <string>
#include <vector>

namespace qmon::windows {

// The board facts that decide the rows.
struct TuningBoard {
    engine::BoardProduct product = engine::BoardProduct::kOther;
    engine::ChipsetFamily chipset = engine::ChipsetFamily::kOther;
    bool makerBuild772 = false; // the "73K" firmware of the 772 chipset
    bool unconstrained = false;
    bool unlocked = false;
};

// The questions of each page, in row order.
struct TuningRows {
    std::vector<engine::Uqi> cpu;
    std::vector<engine::Uqi> memory;
    std::vector<engine::Uqi> bus;
};

// Chooses the rows of the three pages from the shared lists (processor: VID, multiplier,
// power; memory: frequency, tRAS, tCL, tRCD, tRP, DDR2 voltage, MCH voltage, MCH voltage of
// "KR77220W"; bus: PCI latency, FSB frequency, FSB voltage and the two of "KR77220W").
// On "KR77220W" the lists are rewritten in place: afterwards each holds exactly the
// questions of its page's rows, so no pending value of a question without a row can make
// the setup model dirty. Throws qmon::Error when a list is shorter than the board needs.
TuningRows ChooseTuningRows(const TuningBoard& board, std::vector<engine::Uqi>& cpuList,
                            std::vector<engine::Uqi>& memoryList,
                            std::vector<engine::Uqi>& busList);

// A question's display text: its stored text stripped of white space at both ends.
std::string StripText(const std::string& text);

} // namespace qmon::windows
