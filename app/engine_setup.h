#pragma once
// Builds the engine the way the program runs it: the component libraries of the install
// directory, then the cooling controller, the burn-in model and the presets, which start-up
// owns beside the engine.

#include "engine/component_provider.h"
#include "engine/qmon_engine.h"
#include "platform/registry.h"
#include "tuning/tuning_models.h"

#include <memory>
#include <optional>
#include <string>

namespace qmon::app {

struct EngineParts {
    // Null: the process-wide registry.
    platform::Registry* registry = nullptr;
    // Null: the install directory's libraries.
    std::shared_ptr<engine::ComponentProvider> components;
    components::Board board = components::Board::kVirtual;
    std::optional<std::string> locale_name;
};

// The engine and the models built over it. The models go before the engine.
struct ProgramEngine {
    std::unique_ptr<engine::QMONEngine> engine;
    tuning::Models models;
};

// The engine with every model attached. Throws qmon::Error when any part fails; what was
// built by then is gone.
ProgramEngine MakeProgramEngine(EngineParts parts);

} // namespace qmon::app
