#pragma once
// The engine's construction creates the burn-in model and then the presets (after the
// cooling controller); these builders do it and attach them to the engine.

#include "engine/models.h"

namespace qmon::tuning {

// Sets `builders.burn_in` and `builders.presets`. The presets builder needs the cooling
// controller and the burn-in model attached before it runs.
void AddTuningModels(engine::ModelBuilders& builders);

} // namespace qmon::tuning
