#include "app/engine_setup.h"

#include <utility>

namespace qmon::app {

ProgramEngine MakeProgramEngine(EngineParts parts) {
    engine::EngineEnvironment env;
    env.registry = parts.registry;
    env.components = std::move(parts.components);
    env.board = parts.board;
    env.locale_name = std::move(parts.locale_name);
    // Should the engine's construction fail, the models built so far go with this frame.
    tuning::Models models;
    tuning::AddModelBuilders(env.models, models);
    ProgramEngine built;
    built.engine = std::make_unique<engine::QMONEngine>(std::move(env));
    built.models = std::move(models);
    return built;
}

} // namespace qmon::app
