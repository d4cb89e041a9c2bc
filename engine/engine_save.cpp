// The engine's save: QMONEngine::Save and QMONEngine::SaveAndReboot over firmware_save.

#include "engine/engine_constants.h"
#include "engine/firmware_save.h"
#include "engine/qmon_engine.h"

#include <cstdlib>

namespace qmon::engine {

void QMONEngine::Save(int kind) {
    FirmwareSaveTarget target;
    target.question = [this](Uqi uqi) -> CMOSQuestion& { return cmos_->Question(uqi); };
    target.QuestionValueList = &questionValueList_;
    target.QuestionValueSize = questionValueSize_;
    target.SetupAccess = &setupAccess_;
    target.product = traits_.product;
    target.Quilm = quilm_;
    target.burn_in = burn_in_model();
    target.cooling = cooling_model();
    SaveSettingsToFirmware(target, kind);
}

SaveOutcome QMONEngine::SaveAndReboot(const std::function<void(int)>& exit_process,
                                      const std::function<bool()>& confirm) {
    // Without an exit of the caller's, the process ends through exit(), so the exit hook
    // appends its line to the error log.
    const std::function<void(int)> end =
        exit_process ? exit_process : [](int code) { std::exit(code); };
    return SaveSettingsAndReboot([this] { return AllowSave(); }, [this] { Save(STANDARD_SAVE); },
                                 [this] { Reboot(); }, end, confirm);
}

} // namespace qmon::engine
