#pragma once
// Builds the engine the way the program runs it: the component libraries of the install
// directory, then the cooling controller, the burn-in model and the presets.

#include "engine/component_provider.h"
#include "engine/qmon_engine.h"
#include "platform/registry.h"

#include <memory>
#include <optional>
#include <string>

namespace qmon::app {

struct EngineParts {
    // The main window, kept by the engine as `monitor`.
    void* monitor = nullptr;
    // Null: the process-wide registry.
    platform::Registry* registry = nullptr;
    // Null: the install directory's libraries.
    std::shared_ptr<engine::ComponentProvider> components;
    components::Board board = components::Board::kVirtual;
    std::optional<std::string> locale_name;
};

// The engine with every model attached. Throws qmon::Error when any part fails.
std::unique_ptr<engine::QMONEngine> MakeProgramEngine(EngineParts parts);

} // namespace qmon::app
