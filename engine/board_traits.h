#pragma once
// What the rules of the program need to know about the board, worked out once at start-up
// from the board kind, the firmware's identity and its platform data: the chipset family and
// product, the form factor, how the front-side bus is set, whether the processor's
// temperature is an offset, how many fan faces the fan tray shows, and what can be changed
// from here at all. The windows and models read these instead of comparing identity strings.

#include "components/board_choice.h"

#include <cstdint>
#include <string>

namespace qmon::engine {

enum class ChipsetFamily { kOther, k712, k742, k752, k772 };
enum class BoardProduct { kOther, kKR77210W, kKR77220W };
enum class FormFactor { kAtx, kBtx };
// How the processor's bus clock is set: not from here (the host board), as a frequency
// from a list of steps, or as a percentage of the default.
enum class ClockStyle { kNone, kFsbSteps, kFsbPercentage };
// The zone the third system fan (the fan controller's second output) follows, or none where
// the board has no such fan.
enum class Fan3Zone { kZoneA, kZoneB, kNone };
// The zone limits the first run writes into the presets: the table of the ATX or the BTX
// boards, or none (the presets keep what the file has).
enum class FirstRunTemps { kNone, kAtx, kBtx };

struct BoardTraits {
    components::Board board = components::Board::kVirtual;
    ChipsetFamily chipset = ChipsetFamily::kOther;
    BoardProduct product = BoardProduct::kOther;
    // The board maker's own build of the 772 chipset ("73K" firmware), which has the
    // voltage override questions.
    bool makerBuild772 = false;
    FormFactor formFactor = FormFactor::kAtx;
    ClockStyle clockStyle = ClockStyle::kFsbSteps;
    // The processor zone reads an offset below the processor's maximum, not a temperature.
    bool offsetTemperatures = false;
    // Fan faces of the fan tray: the processor fan and the system fans (the 712 chipset has
    // two system fans, the others three).
    int fanCount = 4;
    // The board has a zone B (the 712 chipset has none); whether its sensor is there is the
    // cooling controller's to say.
    bool zoneBPresent = true;
    // The fan controller keeps zone B's limits to itself (the 742 and 772 chipsets, and 752 in
    // the ATX form factor): the zone shows its temperature alone.
    bool zoneBLocked = false;
    // Fans 1 and 2 follow zone A everywhere; fan 3 follows this zone.
    Fan3Zone fan3Zone = Fan3Zone::kZoneB;
    FirstRunTemps firstRunTemps = FirstRunTemps::kNone;
    // Setup questions and firmware variables can be read and saved (tuning, burn-in, presets,
    // Save and Reboot); false on the host board, which runs monitor-only.
    bool firmwareSetup = true;
    // The processor's clocks can be set.
    bool clockControl = true;
    // The memory gauge reads the running system's total and available memory together
    // (the host board) instead of measuring the available memory against the installed
    // modules of the firmware's memory records.
    bool systemMemory = false;
    // The sensor library names its sensors (chip labels, the user's names): the main window
    // shows those names instead of the skin's captions.
    bool sensorNames = false;
};

// The firmware's identity and platform data the traits are worked out from.
struct BoardFacts {
    components::Board board = components::Board::kVirtual;
    std::string productName;      // e.g. "KR77220W"
    std::string chipsetNumber;    // e.g. "772"
    std::string oemId;            // e.g. "73K"
    std::uint32_t formFactor = 0; // 0 ATX, 1 BTX (other values: neither table of limits)
    bool fsbUsesPercentage = false;
    bool cpuTempIsOffset = false;
};

// Works out every trait; the only place that compares product names and chipset numbers.
BoardTraits WorkOutBoardTraits(const BoardFacts& facts);

} // namespace qmon::engine
