#pragma once
// Saving the chosen setup values to firmware: the changed questions' GUI values go into the
// setup value block, the companion settings the firmware needs to honour a change are added
// (standard save only), the block is written back to the "Setup" variable, and the fan
// controller writes its own firmware data.

#include "components/component_apis.h"
#include "engine/board_traits.h"
#include "engine/cmos_question.h"
#include "engine/engine_constants.h"
#include "engine/firmware_variables.h"
#include "engine/models.h"
#include "engine/uqi.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qmon::engine {

// What a save reads and writes; the engine fills it from its members.
struct FirmwareSaveTarget {
    // The question of a UQI (CMOS's index); throws when there is none.
    std::function<CMOSQuestion&(Uqi)> question;
    // The setup value block. It takes the written bytes once the write succeeded; a save
    // that fails leaves it as it was.
    std::vector<std::uint32_t>* QuestionValueList = nullptr;
    std::uint32_t QuestionValueSize = 0;
    // The buffers kept from the read of "Setup": name, GUID, attributes and size.
    const SetupVariableAccess* SetupAccess = nullptr;
    BoardProduct product = BoardProduct::kOther;
    components::QuilmApi Quilm;
    BurnInModel* burn_in = nullptr;  // clears the clock's resume-mode bit
    CoolingModel* cooling = nullptr; // writes the fan controller's data when it changed
};

// The setup value block a save of `kind` (STANDARD_SAVE or RESTORE_DEFAULTS) writes, built
// from the target's block and questions. A standard save whose rules clear the clock's
// resume-mode bit does so here, before any byte is written; its failure propagates. A value
// that does not fit its bytes throws qmon::Error("INTERNAL_ERROR", ...) naming the question.
std::vector<std::uint8_t> BuildSetupBlock(const FirmwareSaveTarget& target, int kind);

// True when the bytes `block` holds at the question's offset are not its GUI value (false
// when the question lies beyond the block).
bool QuestionDiffersFromBlock(const CMOSQuestion& question,
                              const std::vector<std::uint32_t>& block);

// Save(kind): lets the cooling controller read what it will write (its failure stops the
// save before anything is written), builds the block, writes it with SetVariable ("INTERNAL_ERROR",
// "Not able to obtain Larkmoor QMON Data information from the Torvel DLL" when the service
// refuses), keeps it as the engine's value block and lets the cooling controller write its data.
// When that second write fails, the block the firmware held before is written back (and kept),
// so both variables stay as they were; should that fail too, the error says so. A signal that
// arrives between the writes waits for them (platform/uninterrupted_write.h).
void SaveSettingsToFirmware(const FirmwareSaveTarget& target, int kind);

// SaveAndReboot: asks `allow_save` once and does nothing more when there is nothing to save;
// otherwise asks `confirm` (when given; a false answer ends here), then `save` (the standard
// save), `reboot`, then `exit_process(0)`. A failed save reaches the caller before the
// reboot. A signal that arrives once the save has begun ends the program only after the save
// failed, or not at all when the program ends here.
SaveOutcome SaveSettingsAndReboot(const std::function<int()>& allow_save,
                                  const std::function<void()>& save,
                                  const std::function<void()>& reboot,
                                  const std::function<void(int)>& exit_process,
                                  const std::function<bool()>& confirm = {});

} // namespace qmon::engine
