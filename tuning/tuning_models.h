#pragma once
// The models the windows show and change: the cooling controller, the burn-in model and the
// presets. The program creates them during the engine's construction (the engine calls the
// builders set here) and owns them in one bundle; the engine keeps only what it asks of them
// while saving.

#include "cooling/cooling.h"
#include "engine/models.h"
#include "tuning/burn_in.h"
#include "tuning/presets.h"

#include <memory>

namespace qmon::tuning {

// The program's models. The cooling controller is there on every board; burn-in and presets
// only where the firmware setup can be reached (null on the host board). The bundle must be
// let go before the engine it was built over.
struct Models {
    std::shared_ptr<cooling::Cooling> cooling;
    std::shared_ptr<BurnIn> burnIn;
    std::shared_ptr<Presets> presets;
};

// Sets `builders` so that the engine's construction creates the cooling controller, the
// burn-in model and the presets, in that order, into `models` (which must stay where it is
// until the construction ended). The presets builder needs the other two built before it.
void AddModelBuilders(engine::ModelBuilders& builders, Models& models);

} // namespace qmon::tuning
