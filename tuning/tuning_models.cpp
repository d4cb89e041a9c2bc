/*
 * Fills the engine's builder slots with callables that create each model into the caller's bundle.
 * The lambdas written here hold a reference to that bundle.
 */
#include "tuning/tuning_models.h"

#include "cooling/engine_cooling.h"
#include "engine/qmon_engine.h"
#include "platform/error.h"

namespace qmon::tuning {

void AddModelBuilders(engine::ModelBuilders& builders, Models& models) {
    builders.cooling = cooling::CoolingBuilder(models.cooling);
    builders.burn_in = [&models](engine::QMONEngine& engine) {
        models.burnIn = std::make_shared<BurnIn>(engine, &engine.SysInfo(), engine.CMOS());
        engine.AttachBurnIn(*models.burnIn);
    };
    builders.presets = [&models](engine::QMONEngine& engine) {
        // Both pointers are dereferenced below to construct Presets, so a model not yet built must
        // stop here.
        if (!models.cooling || !models.burnIn) {
            throw Error(error_kind::kInternal,
                        "The presets need the cooling controller and the burn-in model");
        }
        models.presets =
            std::make_shared<Presets>(engine, *models.cooling, *models.burnIn, engine.CMOS());
    };
}

} // namespace qmon::tuning
