/*
 * Builds the main window and runs its buttons. Initialize stores the engine, models and managers,
 * then BuildWidgets creates the widgets through the object manager and puts them on one page; live
 * ones carry a source function that fetches a fresh reading, the others are set once. The
 * firmwareSetup trait splits the window in two: with it come clocks, timings, voltages and presets
 * from the burn-in and presets models, without it a reduced window with its own clock reader. The
 * temperature unit and the processor limit are shared state that must be known before the
 * processor gauge is made. Button actions run through Guard and report failure by throwing, while
 * LaunchPreset also has to undo what a failed or declined preset left behind.
 */
#include "windows/monitor.h"

#include "cooling/cooling.h"
#include "cooling/cooling_constants.h"
#include "engine/cmos.h"
#include "engine/engine_constants.h"
#include "engine/uqi.h"
#include "platform/error.h"
#include "platform/launcher.h"
#include "platform/message_catalog.h"
#include "platform/registry.h"
#include "platform/user_error.h"
#include "tuning/burn_in.h"
#include "tuning/preset_file.h"
#include "tuning/presets.h"
#include "ui/error_out.h"
#include "windows/caption_text.h"
#include "windows/monitor_only.h"

#include <QCloseEvent>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>

namespace qmon::windows {

namespace {

// LaunchHelp looks for this name below help/<locale>/ first and then directly below help/, both
// relative to the working directory.
constexpr const char* kHelpFile = "Orvane_(R)_Halvoria.html";
// PassMarkProgram reads the value "Location" under this key and the next to find the directory of
// the program to start.
constexpr const char* kPerfKey = "SOFTWARE\\PassMark\\PerformanceIndex";
constexpr const char* kStressKey = "SOFTWARE\\PassMark\\StressTest";
constexpr const char* kTitle = "Orvane(R) Halvoria";

// Keeps integers as integers: 45 stays the integer 45, while 45.5 goes over as a double. Sending
// both through double would lose that distinction for the gauges.
ui::Number ToUi(const cooling::Number& number) {
    if (number.IsInteger()) {
        return ui::Number(static_cast<long long>(number.AsInteger()));
    }
    return ui::Number(number.AsDouble());
}

// A zone reading as the temperature gauge takes it: the temperature alone, or with the
// zone's low and high limits (a high limit that is unknown draws no marker).
ui::Value ReadingValue(const cooling::TempReading& reading) {
    // A plain reading becomes a single number, not a list of one.
    if (!reading.HasLimits()) {
        return ToUi(reading.value);
    }
    // The order is reading, low, high. HasLimits() must guarantee that low is set, since it is
    // dereferenced unchecked; high is tested on its own. A reading of 52 with low 20 and no high
    // gives {52, 20, 0}.
    return std::vector<ui::Number>{ToUi(reading.value), ToUi(*reading.low),
                                   reading.high ? ToUi(*reading.high) : ui::Number(0)};
}

// °C: where a PC's processor starts to hold its clock back for heat.
constexpr int kPcProcessorLimit = 100;

// Drops the fraction toward zero: 2999.7 gives 2999 and -0.5 gives 0. The cast is defined only for
// finite values that fit in 64 bits.
std::int64_t Truncate(double value) {
    return static_cast<std::int64_t>(std::trunc(value));
}

// The user's message for a preset that failed part-way and was taken back; the log gets the
// failure's details.
UserError PresetFailure(const tuning::PresetNotApplied& error) {
    // Two texts are built side by side: Shown() starts the one for the user, Text() the one for
    // the log. An empty NotRestored() means that the roll-back succeeded; otherwise its lines are
    // listed in both texts, so the user learns which settings to look at.
    std::string text = error.Shown() + "\n\n";
    std::string logged = error.Text();
    if (error.NotRestored().empty()) {
        text += _("The preset was not applied: the settings of before it are back.");
        logged += "; the preset was taken back";
    } else {
        text += _("The preset was not applied, and these settings could not be put back:");
        logged += "; not put back:";
        for (const std::string& line : error.NotRestored()) {
            text += "\n" + line;
            logged += " " + line + ";";
        }
        text += "\n\n" + _("Check the fan settings in the terminal before you go on.");
    }
    // The new error keeps the kind of the original one, so the change of wording does not change
    // how it is classed.
    return UserError(error.Kind(), logged, text);
}

// The paragraphs go through _() one at a time and the blank lines are added outside, so the texts
// to translate hold no line breaks. The double spaces are part of those texts.
std::string RebootQuestion() {
    return _("A reboot is required to launch this preset.  If you do not reboot now, none of "
             "your settings will take effect until Save and Reboot is pressed from the Tune "
             "screen.") +
           "\n\n" + _("Click Yes to automatically shut down and reboot the system.") + "\n\n" +
           _("Warning:") + "\n\n" +
           _("For the next three minutes, do not power off your system.  Your system will "
             "perform an automatic shutdown and reboot process. Powering down before "
             "completion of this reboot process may cause your system to require service by "
             "the system manufacturer.");
}

} // namespace

// Works out the gauge range, the marker position and the offset for one unit. With tControl 70 and
// no offset mode the marker is at 70 + 3 = 73 in Celsius and at 70 * 1.8 + 37 = 163 in Fahrenheit.
// tControl is expected in Celsius in both cases.
TemperatureScale ScaleFor(bool celsius, const ui::Number& tControl, bool offsetMode) {
    TemperatureScale scale;
    if (celsius) {
        scale.range = {0, 110};
        scale.maximum = ui::Number(static_cast<long long>(Truncate(tControl.Real() + 3)));
        scale.offset = offsetMode ? 100 : 0;
    } else {
        // The same span as 0 to 110 in Celsius: 110 * 1.8 + 32 = 230.
        scale.range = {32, 230};
        // The margin above tControl is 5 °F. The 32 of the Fahrenheit zero point is left out in
        // offset mode, where the value is converted like a difference: 70 gives 126 + 5 = 131.
        const double extra = offsetMode ? 5 : 32 + 5;
        scale.maximum = ui::Number(static_cast<long long>(Truncate(tControl.Real() * 1.8 + extra)));
        scale.offset = offsetMode ? 178 : 0;
    }
    return scale;
}

// Reduces an option text to the four characters the display shows: "1.3250V" becomes "1.32". A
// text that is empty or does not start with a digit, such as "Default", gives the translated
// fallback instead.
std::string VoltageText(const std::string& optionText, const std::string& fallback) {
    // The cast matters because isdigit is undefined for negative values, which a plain char above
    // 127 can be. The empty test must come first, as it guards the access to the first character.
    if (!optionText.empty() && std::isdigit(static_cast<unsigned char>(optionText[0])) != 0) {
        return optionText.substr(0, 4);
    }
    return _(fallback);
}

// Returns the key of the load gauge and whether the TF_TEXT caption goes with it; the flag is true
// just for the two keys with TF in them. For code 1, ardane decides between DUAL_USAGE_GAUGE
// without a caption and TF_USAGE_GAUGE with one.
std::pair<std::string, bool> LoadGaugeKey(int code, bool ardane, bool bressel) {
    if (code == 0) {
        return {"CPU_USAGE_GAUGE", false};
    }
    if (code == 1) {
        return ardane ? std::make_pair(std::string("DUAL_USAGE_GAUGE"), false)
                      : std::make_pair(std::string("TF_USAGE_GAUGE"), true);
    }
    // Codes other than 0 and 1 end up here, and bressel alone decides between the two gauges.
    return bressel ? std::make_pair(std::string("QUAD_USAGE_GAUGE"), false)
                   : std::make_pair(std::string("DUAL_TF_USAGE_GAUGE"), true);
}

// load_ is built from services_.procRoot after CompleteServices has filled services_ in. Members
// are initialised in the order of their declaration, so services_ must stay declared before load_.
// The window has no widgets until Initialize has run.
Monitor::Monitor(WindowServices services)
    : ui::WindowBase(nullptr, Qt::Window | Qt::FramelessWindowHint),
      services_(CompleteServices(std::move(services))), load_(services_.procRoot) {}

Monitor::~Monitor() {
    // The page manager stops its ticks before the widgets and the canvas go.
    pageMgr_.reset();
}

// Button actions such as LaunchPreset and LaunchPerfTest throw to tell of a failure and show
// nothing themselves, so callbacks have to call them through here.
void Monitor::Guard(const std::function<void()>& action) {
    ReportErrors(action);
}

// Keeps the addresses of its arguments, so these must outlive the window. They are stored first
// because BuildWidgets and the message handlers reach the engine and the models through the
// members.
void Monitor::Initialize(ThreadManager* thread, const ui::IniFile& config, ui::OManager& objectMgr,
                         engine::QMONEngine& engine, const tuning::Models& models,
                         ui::WManager& windowMgr) {
    thread_ = thread;
    config_ = &config;
    objectMgr_ = &objectMgr;
    engine_ = &engine;
    models_ = &models;
    windowMgr_ = &windowMgr;
    if (engine.traits().firmwareSetup) {
        // Read once, before BuildWidgets, because AddClockWidgets copies these values into the
        // timing displays.
        memTimings_ = engine.CMOS().GetMemoryTimings();
    }
    // Without firmware setup the clock, timing, voltage and preset places stay empty: the
    // monitor-only background has none of them.
    const char* background = engine.traits().firmwareSetup ? "BKGD_IMG" : "MONITOR_ONLY_BKGD_IMG";
    // The first image listed under the key is used, so the skin must give at least one. This call
    // comes before page_ is created, which takes the window's canvas.
    WindowBase::Initialize(config.get_image(kSection, background).front(), thread);
    hide();
    pageMgr_ = std::make_unique<ui::PManager>(*this, *thread);
    page_ = std::make_unique<ui::Page>(canvas());

    // Needs page_, since the Add helpers put their widgets straight onto it. The page is handed to
    // the page manager once it is filled.
    BuildWidgets(objectMgr);

    pageMgr_->AddPage(page_.get(), 0, 0, kPage, std::nullopt, 500, 50);

    activePreset_ = nullptr;
    // The handlers are registered after the widgets exist because the updaters touch buttons and
    // gauges without checking them. They capture this, so the engine must not send these messages
    // once the window is gone. A message without a value counts as 0 here.
    engine.RegisterMessageHandler(
        engine::DATA_CHANGE, engine::DISABLE_TOOL_TIPS,
        [this](std::optional<int> v) { ToolTipsEnableDisableUpdater(v.value_or(0)); });
    // Run once by hand so that the ranges, the unit text and the cooling model agree with the unit
    // read from the registry. The page must already be in the page manager, as the updater pauses
    // its rendering.
    CelsiusFahrenheitRangeUpdater(celsius_ ? 1 : 0);
    engine.RegisterMessageHandler(
        engine::DATA_CHANGE, engine::CELSIUS_FAHRENHEIT,
        [this](std::optional<int> v) { CelsiusFahrenheitRangeUpdater(v.value_or(1)); });
    // With firmware setup BuildWidgets has already refused a missing presets model, so the model
    // can be null here only in the monitor-only window. PresetDefault uses it unchecked.
    if (models_->presets) {
        engine.RegisterMessageHandler(engine::GENERATE_EVENT, engine::RESTORE_DEFAULTS,
                                      [this](std::optional<int>) { PresetDefault(); });
    }
    pageMgr_->InitPages();
    engine.RegisterMessageHandler(engine::DATA_CHANGE, engine::UNPRESET,
                                  [this](std::optional<int>) { ClearPresetActive(); });
}

// The group tag is specific to the widget, while "drag" is shared by all the widgets tagged here.
// An empty group leaves the widget untagged. Without a source the widget keeps the value it was
// given when it was built.
void Monitor::Add(ui::Widget* widget, const std::string& group, ui::ValueSource source) {
    if (!group.empty()) {
        widget->SetTag({group, "drag"});
    }
    page_->AddObject(widget, std::move(source));
}

// A null help gives a button without a tooltip, and a null action one without a callback; the fan
// tray button is made that way and gets its callbacks in RegisterTray.
ui::Button* Monitor::AddButton(ui::OManager&, const std::string& key, const char* help,
                               void (Monitor::*action)()) {
    std::optional<std::string> helpText;
    if (help != nullptr) {
        helpText = _(help);
    }
    ui::ObjectArgs args;
    args.helpStr = helpText;
    auto* button = objectMgr_->AddButton(key, kSection, args);
    if (action != nullptr) {
        button->RegisterCallback(
            [this, action, button](ui::CanvasEvent*, const std::any&) {
                Guard([&] { (this->*action)(); });
                // An action button is pressed, not switched on: it returns to normal (and to
                // its hover look when the pointer is still on it), ready for the next click.
                if (button->currentstate() == ui::ButtonState::active) {
                    button->ChangeState(ui::ButtonState::normal);
                    if (button->canvas() != nullptr) {
                        button->canvas()->GenerateEnter();
                    }
                }
            },
            ui::ButtonState::active);
    }
    // Goes to the page directly, so the button does not get the group and "drag" tags that Add
    // sets.
    page_->AddObject(button);
    return button;
}

// Chooses the gauge's face, its scale and its value source for one sensor. The processor's gauge
// reads celsius_ and TControl(), so both must be settled before this is called for it.
ui::Gauge* Monitor::AddTemperature(ui::OManager&, const std::string& group, std::int32_t sensor,
                                   bool processor) {
    const bool offsetMode = engine_->traits().offsetTemperatures;
    cooling::Temp* temp = models_->cooling->FindTemp(sensor);
    // A board that names its sensors shows the sensor's name over a face without a caption.
    std::optional<std::string> name;
    if (engine_->traits().sensorNames && temp != nullptr) {
        name = temp->BoardName();
    }
    // A board name wins over offset mode: "CPU_ZONE_TEMP" becomes "CPU_ZONE_TEMP_NAMED" if there
    // is a name, "CPU_ZONE_TEMP_TCC" in offset mode without one, and stays as it is otherwise. The
    // skin needs an entry for the resulting key.
    const std::string key = group + (name ? "_NAMED" : offsetMode ? "_TCC" : "");
    ui::ObjectArgs args;
    // Only the processor's gauge gets a marker and an offset. CelsiusFahrenheitRangeUpdater keeps
    // to the same split when the unit changes.
    if (processor) {
        const TemperatureScale scale = ScaleFor(celsius_, TControl(), offsetMode);
        args.options = scale.TempPoint();
        args.tempGaugeOffset = scale.offset;
    }
    auto* gauge = objectMgr_->AddTempGauge(key, kSection, args);
    ui::ValueSource source;
    if (temp != nullptr) {
        // In offset mode the processor's source must return the offset reading, to match the
        // offset its gauge was given above. Both lambdas hold a bare pointer, so the cooling model
        // must outlive the page.
        if (processor && offsetMode) {
            source = [temp] { return ReadingValue(temp->GetCpuOffsetCurrentValue()); };
        } else {
            source = [temp] { return ReadingValue(temp->GetCurrentValue()); };
        }
    } else {
        // A sensor the board does not report has no reading at all: the gauge shows it as
        // absent ("--"), never as 0.
        ui::AppendToErrorOut("The board reports no temperature sensor " + std::to_string(sensor) +
                             " for " + group + "; its gauge shows no reading.");
        source = [] { return ui::Value{}; };
        // Sets the empty value at once, so the gauge does not depend on a first call of its source
        // to show the sensor as absent.
        gauge->UpdateCurValue(ui::Value{});
    }
    Add(gauge, group, std::move(source));
    if (name) {
        // The name text has a key and a group tag of its own, for example "ZONE_A_TEMP_NAME".
        const std::string nameKey = group + "_NAME";
        Add(objectMgr_->AddText(nameKey, kSection, ui::TextArgs(CaptionText(*name))), nameKey);
    }
    return gauge;
}

// The text is set once and gets no source, so it shows the option that was current when the window
// was built. textStatuses_ keeps the object while the page gets a plain pointer. A question the
// board does not have yields an empty text and so the fallback.
void Monitor::AddVoltage(const std::string& key, engine::Uqi uqi, const char* fallback) {
    textStatuses_.push_back(MakeTextStatus(*config_, kSection, key));
    TextStatus* status = textStatuses_.back().get();
    const engine::CMOSQuestion* question = engine_->CMOS().QuestionDicts.Find(uqi);
    status->UpdateCurValue(
        VoltageText(question != nullptr ? question->GetCurrentOptionString() : "", fallback));
    Add(status, key);
}

// The limit found by AddTemperatureWidgets goes first. The platform's tControl stands in when that
// function found none.
ui::Number Monitor::TControl() const {
    if (tControl_) {
        return *tControl_;
    }
    return ui::Number(static_cast<long long>(engine_->platform().tControl));
}

// Creates the widgets in an order that matters in places: the clock reader comes before the
// processor widgets, which use it at once.
void Monitor::BuildWidgets(ui::OManager& widgets) {
    engine::QMONEngine& engine = *engine_;
    tuning::BurnIn* burnIn = models_->burnIn.get();
    // Without firmware setup the main window only watches: no bus clocks, memory timings,
    // set voltages or presets, and the processor's clock comes from the clock library.
    const bool tuned = engine.traits().firmwareSetup;
    // The monitor-only window can do without burn-in and presets, but both kinds need the cooling
    // model. Checking here lets the functions below dereference the models freely.
    if (!models_->cooling || (tuned && (burnIn == nullptr || !models_->presets))) {
        throw Error(error_kind::kInternal, "The engine has no burn-in, cooling or presets model");
    }
    if (!tuned) {
        // Must exist before AddProcessorWidgets, which takes a first frequency reading. Without
        // clock_, GetProcessorFreq would turn to the burn-in model, which may be null in this
        // window.
        clock_ = std::make_unique<tuning::ProcessorClock>(
            components::DllLoader(engine.registry(), engine.board()));
    }

    AddButton(widgets, "EXIT_BUTTON", nullptr, &Monitor::ExitApp);
    AddButton(widgets, "MINIMIZE_BUTTON", nullptr, &Monitor::IconifyApp);
    AddButton(widgets, "HELP_BUTTON", nullptr, &Monitor::LaunchHelp);
    fanTrayButton_ =
        AddButton(widgets, "FANTRAY_BUTTON",
                  "Opens fan control tray\nNote: Thermal measurements are approximate.", nullptr);
    if (tuned) {
        AddClockWidgets(burnIn);
    } else {
        // AddClockWidgets adds this image itself, so the window without clock widgets has to add
        // it here.
        Add(objectMgr_->AddImage("PRODUCT_NAME", kSection), "PRODUCT_NAME");
    }
    AddTemperatureWidgets(widgets);
    if (tuned) {
        AddVoltageWidgets();
    }
    // This button and the next are kept in members because ToolTipsEnableDisableUpdater switches
    // their tooltips.
    perfButton_ = AddButton(widgets, "PERF_BUTTON", "Launches performance benchmark tool",
                            &Monitor::LaunchPerfTest);
    burnInButton_ =
        AddButton(widgets, "BURNIN_BUTTON", "Tests for system stability\nusing current settings",
                  &Monitor::LaunchStressTest);

    AddProcessorWidgets();
    AddPresetButtons();
}

// The two gauges and the two bus displays read the burn-in model whenever their source is called,
// through a captured pointer, so the model must outlive the page. The memory timings at the end
// are fixed values.
void Monitor::AddClockWidgets(tuning::BurnIn* burnIn) {
    Add(objectMgr_->AddGauge("FSB_GAUGE", kSection), "FSB_GAUGE",
        [burnIn] { return ui::Value(ui::Number(burnIn->GetBusFrequency(tuning::FSB_FREQUENCY))); });
    Add(objectMgr_->AddImage("PRODUCT_NAME", kSection), "PRODUCT_NAME");
    Add(objectMgr_->AddImage("BUS_SPEED", kSection), "BUS_SPEED");
    Add(objectMgr_->AddGauge("MEM_GAUGE", kSection), "MEM_GAUGE",
        [burnIn] { return ui::Value(ui::Number(burnIn->GetMemoryFrequency())); });
    Add(objectMgr_->AddStatus("PCIE_STATUS", kSection), "PCIE_STATUS", [burnIn] {
        return ui::Value(ui::Number(burnIn->GetBusFrequency(tuning::PCIE_FREQUENCY)));
    });
    Add(objectMgr_->AddStatus("PCI_STATUS", kSection), "PCI_STATUS",
        [burnIn] { return ui::Value(ui::Number(burnIn->GetBusFrequency(tuning::PCI_FREQUENCY))); });
    Add(objectMgr_->AddImage("MEMORY_TIMINGS", kSection), "MEMORY_TIMINGS");
    // The names are bound by position, so they must follow the order in which GetMemoryTimings
    // returns the values; a swap would compile and show the wrong numbers.
    const auto [tras, cl, trcd, trp] = memTimings_;
    const std::pair<const char*, ui::Number> timings[] = {
        {"TRAS_STATUS", ui::Number(static_cast<long long>(tras))},
        {"CL_STATUS", ui::Number(cl)},
        {"TRCD_STATUS", ui::Number(static_cast<long long>(trcd))},
        {"TRP_STATUS", ui::Number(static_cast<long long>(trp))}};
    for (const auto& [key, value] : timings) {
        ui::Widget* status = objectMgr_->AddStatus(key, kSection);
        // Set once and added without a source: the displays keep the timings read in Initialize.
        status->UpdateCurValue(value);
        Add(status, key);
    }
}

void Monitor::AddTemperatureWidgets(ui::OManager& widgets) {
    // The temperature unit and the processor's maximum temperature decide the gauges' scale.
    celsius_ = models_->cooling->GetCelsiusFlagFromRegistry() != 0;
    if (!engine_->traits().firmwareSetup) {
        // No firmware gives the processor's limit: the marker stands where a PC's processor
        // starts to throttle.
        tControl_ = ui::Number(static_cast<long long>(kPcProcessorLimit));
    } else if (const auto max = models_->cooling->GetCpuMaxTemp()) {
        // If the model gives no maximum, tControl_ stays empty and TControl() falls back to the
        // platform's value.
        tControl_ = ToUi(*max);
    }
    // Comes after celsius_ and tControl_ are set, since the processor gauge takes its marker from
    // them. The two zone gauges below use neither.
    cpuGauge_ = AddTemperature(widgets, "CPU_ZONE_TEMP", cooling::SENSOR_TEMP_CPU, true);
    Add(objectMgr_->AddImage("TEMPERATURE", kSection), "TEMPERATURE");
    zoneAGauge_ = AddTemperature(widgets, "ZONE_A_TEMP", cooling::SENSOR_TEMP_ZONE_2, false);
    zoneBGauge_ = AddTemperature(widgets, "ZONE_B_TEMP", cooling::SENSOR_TEMP_ZONE_3, false);
}

void Monitor::AddVoltageWidgets() {
    Add(objectMgr_->AddImage("VOLTAGE", kSection), "VOLTAGE");
    AddVoltage("CPU_VOLT_STATUS", engine::CPU_VID_Value_UQI, "Def");
    const engine::BoardTraits& traits = engine_->traits();
    // Only these boards get the memory, MCH and FSB voltages; on others the processor voltage is
    // the only one shown.
    if (traits.chipset == engine::ChipsetFamily::k772 && traits.makerBuild772) {
        // This product keeps the MCH and FSB overrides under question ids of its own, while the
        // DDR2 question is the same for both.
        const bool kr2 = traits.product == engine::BoardProduct::kKR77220W;
        AddVoltage("DDR2_VOLT_STATUS", engine::DDR2_Voltage_UQI, "Auto");
        AddVoltage("MCH_VOLT_STATUS",
                   kr2 ? engine::MCH_Voltage_Override_KR2_UQI : engine::MCH_Voltage_Override_UQI,
                   "Def");
        AddVoltage("FSB_VOLT_STATUS",
                   kr2 ? engine::FSB_Voltage_Override_KR2_UQI : engine::FSB_Voltage_Override_UQI,
                   "Def");
    }
}

// Adds the memory, load and frequency displays. Failures of the first memory total and the first
// frequency reading are logged and do not stop the window from being built.
void Monitor::AddProcessorWidgets() {
    auto* memUsage = objectMgr_->AddGauge("MEM_USAGE_GAUGE", kSection);
    memRangeMB_ = static_cast<std::int64_t>(engine_->TotalPhys());
    if (engine_->traits().systemMemory) {
        try {
            memRangeMB_ = load_.SystemMemory().total;
        } catch (const std::exception& error) {
            // With a range of 0, CurMemoryUsage caps what it returns at 0 as well.
            memRangeMB_ = 0;
            ui::AppendToErrorOut(std::string("Error Updating:  MEM_USAGE_GAUGE: ") + error.what());
        }
    }
    // The range takes an int, so the total is limited before the cast: 16384 MB passes unchanged,
    // while 3000000000 would become 2147483647 and not overflow.
    memUsage->UpdateRange({0, static_cast<int>(std::min<std::int64_t>(
                                  memRangeMB_, std::numeric_limits<int>::max()))});
    Add(memUsage, "MEM_USAGE_GAUGE",
        [this] { return ui::Value(ui::Number(static_cast<long long>(CurMemoryUsage()))); });
    Add(objectMgr_->AddText("MEM_TEXT", kSection, ui::TextArgs(_("Memory Usage"))), "MEM_TEXT");

    // Kept because ProcUtilization passes the same code on for each reading, so the number of
    // values fits the gauge chosen here.
    processorCode_ = load_.DetectTF();
    const auto [loadKey, tfText] =
        LoadGaugeKey(processorCode_, engine_->platform().ProcessorInfoArdane != 0,
                     engine_->platform().ProcessorInfoBressel != 0);
    loadGaugeKey_ = loadKey;
    Add(objectMgr_->AddSectional(loadKey, kSection), loadKey, [this] { return ProcUtilization(); });
    // The first reading is the initial text; without one the display starts stale.
    std::optional<std::int64_t> firstFrequency;
    try {
        firstFrequency = GetProcessorFreq();
    } catch (const std::exception& error) {
        ui::AppendToErrorOut(std::string("Error Updating:  CPU_FREQ_DISP: ") + error.what());
    }
    // The "0" used when the reading failed is only a placeholder; the empty value set below
    // replaces it, so it is not taken for a real frequency.
    ui::Widget* frequency = objectMgr_->AddText(
        "CPU_FREQ_DISP", kSection, ui::TextArgs(std::to_string(firstFrequency.value_or(0))));
    if (!firstFrequency) {
        frequency->UpdateCurValue(ui::Value{});
    }
    Add(frequency, "CPU_FREQ_DISP",
        [this] { return ui::Value(ui::Number(static_cast<long long>(GetProcessorFreq()))); });
    if (tfText) {
        Add(objectMgr_->AddText("TF_TEXT", kSection, ui::TextArgs("TF Technology")), "TF_TEXT");
    }
    Add(objectMgr_->AddImage("CPU_MHZ", kSection), "CPU_MHZ");
}

void Monitor::AddPresetButtons() {
    if (!engine_->traits().firmwareSetup) {
        // In place of the presets, the line saying the firmware is out of reach.
        Add(objectMgr_->AddText("MONITOR_ONLY_STR", kSection, ui::TextArgs(_(kMonitorOnlyNote))),
            "MONITOR_ONLY_STR");
        return;
    }
    // The position gives the preset's number: index 0 is preset 1 and index 3 is preset 4, the
    // first factory preset. CheckPresetFile relies on the factory presets starting at 4, so
    // entries must not be reordered or inserted before them.
    const std::array<std::pair<const char*, std::string>, 6> presets = {{
        {"PRESET_ONE_BUTTON",
         "User-defined preset 1:\nApplies preset values modified in the Tune tab"},
        {"PRESET_TWO_BUTTON",
         "User-defined preset 2:\nApplies preset values modified in the Tune tab"},
        {"PRESET_THREE_BUTTON",
         "User-defined preset 3:\nApplies preset values modified in the Tune tab"},
        {"PRESET_BURNIN_LOW", "Factory-defined preset - Low:\nApplies factory preset values"},
        {"PRESET_BURNIN_MEDIUM", "Factory-defined preset - Medium:\nApplies factory preset values"},
        {"PRESET_BURNIN_HIGH", "Factory-defined preset - High:\nApplies factory preset values"},
    }};
    std::vector<ui::ButtonSetMember> members;
    for (std::size_t i = 0; i < presets.size(); ++i) {
        ui::ObjectArgs args;
        args.helpStr = _(presets[i].second);
        auto* button = objectMgr_->AddButton(presets[i].first, kSection, args);
        // LaunchPreset finds the button again as presetButtons_[number - 1], and the tooltip
        // switch goes through the same array.
        presetButtons_[i] = button;
        page_->AddObject(button);
        const int number = static_cast<int>(i) + 1;
        // The callback captures number by value, as the loop variable is gone by the time of a
        // click. An error from the preset ends in Guard.
        members.push_back({button,
                           [this, number](ui::CanvasEvent*, const std::any&) {
                               Guard([&] { LaunchPreset(number); });
                           },
                           {}});
    }
    presetSet_ = std::make_unique<ui::ButtonSet>(std::move(members));
    page_->AddObject(presetSet_.get());
}

void Monitor::RenderContent(const std::string& page) {
    pageMgr_->RenderPage(page);
}

// To be called after Initialize, which creates the button. The button works as a switch: its
// active state opens the drawer and its normal state closes it. The tray is held by a bare pointer
// and must outlive the button's use.
void Monitor::RegisterTray(ui::TrayWindow* tray) {
    fanTrayButton_->RegisterCallback(
        [tray](ui::CanvasEvent*, const std::any&) { tray->OpenDrawer(); }, ui::ButtonState::active);
    fanTrayButton_->RegisterCallback(
        [tray](ui::CanvasEvent*, const std::any&) { tray->CloseDrawer(); },
        ui::ButtonState::normal);
}

// The setting is saved before a button is touched, so a failed write throws and leaves the
// tooltips as they were. The exit, minimize and help buttons are left out because they were made
// without help text.
void Monitor::ToolTipsEnableDisableUpdater(int flag) {
    try {
        platform::Registry& registry = platform::SystemRegistry();
        registry.CreateKey(platform::kAppKey);
        registry.SetValue(platform::kAppKey, "TOOLTIPSFLAG", static_cast<std::uint32_t>(flag));
    } catch (const std::exception&) {
        throw Error(_("An error occurred while writing Tool tips flag in Preference defaults to "
                      "registry"));
    }
    for (ui::Button* button : {fanTrayButton_, perfButton_, burnInButton_}) {
        button->EnableDisableToolTips(flag);
    }
    for (ui::Button* button : presetButtons_) {
        // The entries are null in the monitor-only window, where AddPresetButtons makes no
        // buttons.
        if (button != nullptr) {
            button->EnableDisableToolTips(flag);
        }
    }
}

// Saves the unit, then moves the cooling model and the three gauges to it together. The registry
// write and the scale come before rendering is paused, so if one of them throws, the page goes on
// drawing in the old unit.
void Monitor::CelsiusFahrenheitRangeUpdater(int flag) {
    const bool celsius = flag != 0;
    cooling::Cooling& cooling = *models_->cooling;
    cooling.UpdateCelsiusFlagInRegistry(celsius ? 1 : 0);
    const TemperatureScale scale =
        ScaleFor(celsius, TControl(), engine_->traits().offsetTemperatures);
    // Rendering stops while the gauges change one after the other; otherwise a frame could show
    // one gauge in Celsius next to another in Fahrenheit.
    pageMgr_->DisableRenderActive(kPage);
    celsius_ = celsius;
    cooling.SetCelsiusFlag(celsius ? 1 : 0);
    cpuGauge_->UpdateRange(scale.range);
    cpuGauge_->UpdateTempPoint(scale.TempPoint());
    cpuGauge_->UpdateTempGaugeOffset(scale.offset);
    // The zone gauges take just the range, as they were made without a marker or an offset.
    zoneAGauge_->UpdateRange(scale.range);
    zoneBGauge_->UpdateRange(scale.range);
    const std::string unit = celsius ? "\u00B0C" : "\u00B0F";
    for (ui::Gauge* gauge : {cpuGauge_, zoneAGauge_, zoneBGauge_}) {
        gauge->SetUnit(unit);
    }
    // Fetches the readings again in the new unit before rendering resumes, so that old numbers are
    // not drawn on the new scale.
    pageMgr_->ForceObjectUpdate();
    pageMgr_->EnableRenderActive(kPage);
}

// Loads the medium preset and sets the cooling to match. The result of LoadPreset is not used: no
// reboot question is asked on this path and no preset button is lit.
void Monitor::PresetDefault() {
    models_->presets->LoadPreset(tuning::PRESET_MEDIUM_MODE_ID);
    models_->presets->SetCoolingToPresets();
}

// In the monitor-only window activePreset_ stays null, so the early return also keeps presetSet_,
// which does not exist there, from being used.
void Monitor::ClearPresetActive() {
    if (activePreset_ == nullptr) {
        return;
    }
    activePreset_ = nullptr;
    presetSet_->ClearActive();
    presetSet_->RenderObject();
}

// Applies preset 1 to 6 after a click and ends in one of four ways: applied and remembered as
// active, saved with a reboot, declined and undone, or failed with an exception. activePreset_
// changes only in the first case, which is what lets RestorePresetButtons go back to the earlier
// choice. A number outside the range makes at() throw.
void Monitor::LaunchPreset(int number) {
    ui::Button* button = presetButtons_.at(static_cast<std::size_t>(number - 1));
    std::pair<bool, bool> result;
    try {
        // The file is checked before LoadPreset so that an unreadable one is reported while no
        // setting has changed yet.
        CheckPresetFile(number);
        result = models_->presets->LoadPreset(number);
    } catch (const tuning::PresetNotApplied& error) {
        RestorePresetButtons();
        throw PresetFailure(error);
    } catch (const std::exception&) {
        // Nothing was applied: the buttons show what they showed before the click.
        RestorePresetButtons();
        throw;
    }
    const auto [loaded, reboot] = result;
    (void)loaded;
    // Without a reboot the preset is already in effect, so its button becomes the active one and
    // the engine's PRESET handlers are told.
    if (!reboot) {
        activePreset_ = button;
        engine_->MessageHandler(engine::DATA_CHANGE, engine::PRESET);
        return;
    }
    if (services_.dialogs->AskYesNo(_("Reboot Required"), RebootQuestion())) {
        try {
            models_->presets->SetCoolingToPresets();
        } catch (const std::exception& error) {
            // The burn-in choices waiting for the reboot go too: nothing of the preset stays.
            RestorePresetButtons();
            models_->presets->CancelBurnIn();
            models_->burnIn->CancelChanges();
            // The clean-up above is the same for both kinds of failure; only the message differs.
            // A preset that was rolled back gets the detailed text, and anything else is rethrown
            // unchanged with its original type.
            if (const auto* failed = dynamic_cast<const tuning::PresetNotApplied*>(&error)) {
                throw PresetFailure(*failed);
            }
            throw;
        }
        try {
            platform::Registry& registry = platform::SystemRegistry();
            registry.CreateKey(platform::kAppKey);
            // Stored as text, for example "4" for the first factory preset.
            registry.SetValue(platform::kAppKey, "LoadPreset", std::to_string(number));
        } catch (const std::exception&) {
            // The preset is applied by the save below all the same.
        }
        // The engine's one save-and-reboot path; the program ends through exit().
        engine_->SaveAndReboot();
        return;
    }
    // The user declined the reboot: the buttons go back first, then the pending firmware changes
    // are dropped.
    RestorePresetButtons();
    engine_->CMOS().CancelChanges();
    // The preset's burn-in choices would otherwise wait in the questions for the next save,
    // while the boxes show the old ones.
    models_->presets->CancelBurnIn();
    models_->burnIn->CancelChanges();
}

// The click has already lit the new button, while activePreset_ still names the one from before.
// Null means that no preset was active, so the set is cleared.
void Monitor::RestorePresetButtons() {
    if (activePreset_ != nullptr) {
        presetSet_->SetActive(activePreset_);
    } else {
        presetSet_->ClearActive();
    }
    presetSet_->RenderObject();
}

// Returns quietly if the preset can be loaded from some file and throws with the path if not. The
// user's presets 1 to 3 need the configured file; presets 4 to 6 may also use QMON.ini in the
// install directory.
void Monitor::CheckPresetFile(int number) {
    std::string path;
    std::string installDir;
    try {
        const platform::Registry& registry = platform::SystemRegistry();
        path = registry.GetString(platform::kAppKey, "ConfigFile");
        installDir = registry.GetString(platform::kAppKey, "InstallDir");
    } catch (const std::exception&) {
        return; // the presets model reports a missing registry value itself
    }
    const std::optional<std::string> problem = tuning::PresetFileProblem(path);
    if (!problem) {
        return;
    }
    // The factory presets also come from the installed copy; the user's own do not.
    const bool factory = number >= 4;
    // The installed copy is examined only for a factory preset, and only after the configured file
    // has failed. The fallback is logged, but the user sees no error.
    if (factory && !tuning::PresetFileProblem(installDir + "/QMON.ini")) {
        ui::AppendToErrorOut("The preset file cannot be read (" + *problem +
                             "); the factory presets come from the installed copy");
        return;
    }
    ui::AppendToErrorOut("The preset file cannot be read: " + *problem);
    throw Error(_("The preset file cannot be read.") + "\n\n" + _("It was looked for at:") + " " +
                path);
}

// Starts a program from the worker thread, so a slow start does not hold up the window. The task
// captures copies and plain pointers but not this. argv must not be empty, since its first entry
// is used in the log. message runs on the worker too, so it should only build text and not touch
// widgets.
void Monitor::StartOnWorker(std::vector<std::string> argv,
                            std::function<std::string(const std::string&)> message) {
    auto launch = services_.launch;
    ui::Dialogs* dialogs = services_.dialogs;
    ui::Canvas* gui = canvas();
    thread_->Do([launch, argv, message, dialogs, gui] {
        std::string error;
        if (launch(argv, &error)) {
            return;
        }
        // The launcher may fail without giving a reason; the log then names the program. message
        // still gets the empty text and has to cope with it.
        ui::AppendToErrorOut(error.empty() ? "cannot start " + argv.front() : error);
        // The user is told on the GUI thread, where message boxes live.
        const std::string text = message(error);
        gui->PostToGui([dialogs, text] { dialogs->ShowError(kTitle, text); });
    });
}

// With the locale "de" the file is looked for in help/de/ and, if it is not there, taken from
// help/. The second path is not checked, so the error text names the file that was tried.
void Monitor::LaunchHelp() {
    const std::string locale = services_.localeName();
    std::string file = "help/" + locale + "/" + kHelpFile;
    if (!std::filesystem::exists(file)) {
        file = std::string("help/") + kHelpFile;
    }
    const std::string viewer = platform::HelpViewerCommand();
    StartOnWorker({viewer, file}, [viewer, file](const std::string& error) {
        return _("The help cannot be shown: no help viewer could be started.") + "\n\n" +
               _("Viewer tried:") + " " + viewer + (error.empty() ? "" : " (" + error + ")") +
               "\n" + _("Help file:") + " " + file + "\n\n" +
               _("Set QMON_HELP_VIEWER to a program that opens HTML files.");
    });
}

// Returns the full path of an installed program or throws the same user message for a missing
// registry entry, an empty directory and a missing file. The log tells these cases apart.
std::string Monitor::PassMarkProgram(const std::string& key, const std::string& program) {
    std::string dir;
    try {
        dir = platform::SystemRegistry().GetString(key, "Location");
    } catch (const std::exception& error) {
        ui::AppendToErrorOut(program + " is not installed: " + error.what());
        throw Error(_("The benchmark program is not installed."));
    }
    // Trailing separators go so that the join below adds exactly one: "C:\Tools\" becomes
    // "C:\Tools" and then "C:\Tools/PerfIndex.exe". A value made up of separators alone ends up
    // empty and counts as not installed.
    while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) {
        dir.pop_back();
    }
    const std::string path = dir + "/" + program;
    // With an error code, is_regular_file returns false on a failed lookup and does not throw, so
    // such a path also gets the message below.
    std::error_code ignored;
    if (dir.empty() || !std::filesystem::is_regular_file(path, ignored)) {
        ui::AppendToErrorOut(program + " is not installed: no program at '" + path + "'");
        throw Error(_("The benchmark program is not installed."));
    }
    return path;
}

// The program is located before the question is asked, so the user is not asked to close the
// application for a tool that is not there.
void Monitor::LaunchPerfTest() {
    const std::string program = PassMarkProgram(kPerfKey, "PerfIndex.exe");
    if (!services_.dialogs->AskYesNo(
            _("Application Launch"),
            _("This application will close after launching the Performance Test.  Do you wish "
              "to continue?"))) {
        return;
    }
    std::string error;
    // Started directly and not through StartOnWorker, because the process ends right after: the
    // result must be known first, and a failed start must leave this window open.
    if (!services_.launch({program}, &error)) {
        ui::AppendToErrorOut(error);
        throw Error(_("The benchmark program could not be started.") + "\n\n" + error);
    }
    services_.exitProcess(0);
}

// PassMarkProgram runs here, before the hand-over, so a missing program is thrown to the button's
// Guard. A start that fails later is shown by StartOnWorker instead.
void Monitor::LaunchStressTest() {
    StartOnWorker({PassMarkProgram(kStressKey, "StressTest.exe")}, [](const std::string& error) {
        return _("The benchmark program could not be started.") + "\n\n" + error;
    });
}

void Monitor::ExitApp() {
    services_.exitProcess(0);
}

// The event is ignored so that Qt does not close the window by itself; closing takes the same way
// out as the exit button.
void Monitor::closeEvent(QCloseEvent* event) {
    event->ignore();
    services_.exitProcess(0);
}

void Monitor::IconifyApp() {
    showMinimized();
}

// The shape of the value must suit the gauge chosen at start: a single number for code 0, a list
// for the sectional gauges of the other codes. front() needs at least one load.
ui::Value Monitor::ProcUtilization() {
    const std::vector<int> loads = load_.ProcUtilization(processorCode_);
    if (processorCode_ == 0) {
        return ui::Number(loads.front());
    }
    std::vector<ui::Number> values(loads.begin(), loads.end());
    return values;
}

std::int64_t Monitor::CurMemoryUsage() {
    if (engine_->traits().systemMemory) {
        // In use and total from the same read; the range stays the total of the start.
        const platform::MemoryMegabytes memory = load_.SystemMemory();
        // Capped at the gauge's range, because the total read now may be larger than the one the
        // range was set from.
        return std::min(MemoryInUse(memory.total, memory.available), memRangeMB_);
    }
    // Here just the free memory is read anew, and the total is the one taken when the window was
    // built.
    return MemoryInUse(memRangeMB_, load_.AvailableMegabytes());
}

// clock_ exists only in the window without firmware setup, where the burn-in model may be missing.
// Both sources are cut to whole numbers, so 2999.7 shows as 2999.
std::int64_t Monitor::GetProcessorFreq() {
    if (clock_) {
        return Truncate(clock_->Mhz());
    }
    return Truncate(models_->burnIn->GetCpuFrequency());
}

} // namespace qmon::windows
