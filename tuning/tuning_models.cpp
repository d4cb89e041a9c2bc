#include "tuning/tuning_models.h"

#include "engine/qmon_engine.h"
#include "platform/error.h"
#include "tuning/burn_in.h"
#include "tuning/presets.h"

#include <memory>

namespace qmon::tuning {

void AddTuningModels(engine::ModelBuilders& builders) {
    builders.burn_in = [](engine::QMONEngine& engine) {
        auto burn_in = std::make_shared<BurnIn>(engine, engine.SysInfo.get(), *engine.CMOS);
        engine.AttachBurnIn(burn_in, burn_in);
    };
    builders.presets = [](engine::QMONEngine& engine) {
        if (!engine.Cooling || !engine.BurnIn) {
            throw Error(error_kind::kInternal,
                        "The presets need the cooling controller and the burn-in model");
        }
        engine.AttachPresets(
            std::make_shared<Presets>(engine, *engine.Cooling, *engine.BurnIn, *engine.CMOS));
    };
}

} // namespace qmon::tuning
