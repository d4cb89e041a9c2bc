#pragma once
// What the terminal's parts (the tuning, cooling and presets pages and the report pages) work
// with, instead of the whole terminal window: the engine and the models they show, the window
// services, the widget builders, the terminal's pages and its guard around user actions, and
// each other. The terminal builds the context and implements TerminalPages; the parts never
// include terminal.h.

#include "engine/qmon_engine.h"
#include "tuning/tuning_models.h"
#include "ui/button.h"
#include "ui/object_manager.h"
#include "ui/page.h"
#include "ui/page_manager.h"
#include "windows/window_services.h"

#include <QRect>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qmon::windows {

class TerminalCooling;
class TerminalTuning;

// What the terminal and its parts name alike.
inline constexpr const char* APPLICATION_NAME_STRING = "Orvane(R) Halvoria";
inline constexpr const char* VERSION_STRING_MAIN_APPLICATION = "3.0.0011";
inline constexpr const char* REGISTRY_KEY_LOADPRESET = "LoadPreset";
inline constexpr const char* REG_PREF_TOOL_TIPS_FLAG = "TOOLTIPSFLAG";
inline constexpr int PRESET_MIN_RANGE = 1;
inline constexpr int PRESET_MAX_RANGE = 3;
inline constexpr int DEFAULTS_SAVE = 0;

// The terminal's pages and its guard around user actions.
class TerminalPages {
public:
    virtual ~TerminalPages() = default;

    // The page object of `tag`; throws when there is none.
    virtual ui::Page& PageOf(const std::string& tag) const = 0;
    // Renders the page path of `tag` and records it as the shown page.
    virtual void RenderContent(const std::string& tag) = 0;
    // The shown page; SetPage puts it back after actions that rendered other pages.
    virtual const std::string& page() const = 0;
    virtual void SetPage(std::string tag) = 0;
    virtual ui::PManager* pageManager() const = 0;
    // The screen the tune and report pages are drawn on, in canvas coordinates.
    virtual QRect ScreenArea() const = 0;
    // A button of the terminal's skin section `section`, with an optional label and help text.
    virtual ui::Button* MakeButton(const std::string& key, const std::string& section,
                                   std::optional<std::string> label = std::nullopt,
                                   std::optional<std::string> help = std::nullopt) = 0;
    // The button that opens and closes the drawer.
    virtual ui::Button* terminalButton() const = 0;
    // Runs a user action; an error is shown in an error box (or collected, see below).
    virtual void Guard(const std::function<void()>& action) const = 0;
    // Runs `steps`, in which each Guard collects its error instead of showing it; returns
    // the errors in the order they happened.
    virtual std::vector<std::string> CollectErrors(const std::function<void()>& steps) const = 0;
};

struct TerminalContext {
    engine::QMONEngine& engine;
    const tuning::Models& models;
    const WindowServices& services;
    // The object manager that builds the terminal's widgets (its typed builders).
    ui::OManager& widgets;
    TerminalPages& terminal;
    // The parts that reach each other; set by the terminal once it made them.
    TerminalTuning* tuning = nullptr;
    TerminalCooling* cooling = nullptr;
};

} // namespace qmon::windows
