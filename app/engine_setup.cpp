#include "app/engine_setup.h"

#include "cooling/engine_cooling.h"
#include "tuning/tuning_models.h"

namespace qmon::app {

std::unique_ptr<engine::QMONEngine> MakeProgramEngine(EngineParts parts) {
    engine::EngineEnvironment env;
    env.monitor = parts.monitor;
    env.registry = parts.registry;
    env.components = std::move(parts.components);
    env.board = parts.board;
    env.locale_name = std::move(parts.locale_name);
    env.models.cooling = cooling::BuildCooling;
    tuning::AddTuningModels(env.models);
    return std::make_unique<engine::QMONEngine>(std::move(env));
}

} // namespace qmon::app
