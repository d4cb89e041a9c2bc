#pragma once
// The engine: the one application-wide object through which the windows reach the firmware
// and the hardware. Its construction loads the setup-question store and the firmware
// variable service, reads the platform data records and the setup value block, identifies
// the board, sums the installed memory and has the program's builders create the models above
// it. It also carries the message bus and the first-run flag.

#include "components/board_choice.h"
#include "components/component_apis.h"
#include "engine/board_traits.h"
#include "engine/cmos.h"
#include "engine/component_provider.h"
#include "engine/engine_constants.h"
#include "engine/firmware_variables.h"
#include "engine/message_bus.h"
#include "engine/models.h"
#include "engine/platform_data_records.h"
#include "platform/registry.h"
#include "sysinfo/sys_info.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qmon::engine {

// What the engine is built from. Everything left empty takes the program's default.
struct EngineEnvironment {
    // The registry ("InstallDir", "InitialRunFlag"); platform::SystemRegistry() when null.
    platform::Registry* registry = nullptr;
    // The components; the install directory's libraries (MakeLibraryComponents) when null.
    std::shared_ptr<ComponentProvider> components;
    // The board whose libraries the engine and its models load.
    components::Board board = components::Board::kVirtual;
    // The user's locale (language_COUNTRY) for the firmware texts; the user's default
    // locale when absent.
    std::optional<std::string> locale_name;
    // The cooling controller, burn-in and presets, created in that order after CMOS; the
    // program keeps them, the engine only what it asks of them while saving.
    ModelBuilders models;
};

// The board identity cut from a firmware version string such as
// "KR77220W.73K.0123.2006.0815.1200": characters 0-7, 2-4 and 9-11 (shorter strings give
// shorter or empty parts).
struct BoardIdentity {
    std::string BIOSID;
    std::string ProductName;
    std::string ChipsetNumber;
    std::string OEMID;
};
BoardIdentity CutBoardIdentity(const std::string& bios_version);

// The firmware version: the last "Version" pair of the first "BIOS" instance; absent when
// there is none.
std::optional<std::string> FirmwareVersion(const sysinfo::SysInfoMap& info);
// The sum of the "Size" pairs of the "Memory" instances, in MB, counting each module once:
// the server and WMI both list every module, so an instance whose (device, bank) location
// was already counted is skipped. A size that is not a whole decimal number throws
// qmon::Error("INTERNAL_ERROR", ...).
std::uint64_t TotalMemoryMB(const sysinfo::SysInfoMap& info);

class QMONEngine {
public:
    // Loads the components, reads the platform data and the setup block, identifies the
    // board, has the models built and applies the monitor chip. On a board without firmware
    // setup (traits().firmwareSetup false) there is no setup-question store or firmware
    // variable service to load or read: CMOS has no questions and only the cooling model is
    // created. Throws qmon::Error on any
    // failure (see the messages in qmon_engine.cpp); the error kinds are those of the failing
    // step.
    explicit QMONEngine(EngineEnvironment environment = {});
    ~QMONEngine();
    QMONEngine(const QMONEngine&) = delete;
    QMONEngine& operator=(const QMONEngine&) = delete;

    // --- message bus
    void RegisterMessageHandler(int message, int data, MessageCallback callback);
    // SUCCESS, or FAIL when nothing is registered or a callback threw; never throws.
    int MessageHandler(int message, int data, std::optional<int> value = std::nullopt) const;

    // 1 when the cooling controller or any question of QMON_UQIList has a pending change; 0
    // always on a board without firmware setup.
    int AllowSave() const;
    // Asks the setup-question store to restart the machine. A refusal throws
    // qmon::Error(error_kind::kRebootFailed, ...) telling the user that the settings take effect at
    // the next restart; the program then keeps running.
    void Reboot() const;

    // "InitialRunFlag": its data, or absent when the value does not exist. A missing
    // application key raises "An error occurred while reading Cooling defaults from the
    // registry".
    std::optional<std::uint32_t> IsInitialRun() const;
    // Writes "InitialRunFlag" = 0; any registry error raises "An error occurred while
    // writing Initial Run flag to registry".
    void ClearInitialRunFlag();

    // Saving to firmware (engine_save.cpp). Save writes the setup block of `kind`
    // (STANDARD_SAVE or RESTORE_DEFAULTS) and the fan controller's data.
    void Save(int kind);
    // Save and Reboot, the one path of every window: when a change is pending (AllowSave,
    // asked once) and `confirm` (when given) agrees, the standard save, the restart and
    // `exit_process(0)` (exit() when empty); see SaveSettingsAndReboot.
    SaveOutcome SaveAndReboot(const std::function<void(int)>& exit_process = {},
                              const std::function<bool()>& confirm = {});

    // --- the models above the engine attach what the engine asks of them while saving
    // (called by their builders during construction). The program owns the models and keeps
    // them alive as long as the engine.
    void AttachCooling(CoolingModel& model) { cooling_model_ = &model; }
    void AttachBurnIn(BurnInModel& model) { burn_in_model_ = &model; }

    // What the engine was built with, for the models that load further components.
    platform::Registry& registry() const { return *registry_; }
    ComponentProvider& components() const { return *components_; }
    // The board the components are loaded for.
    components::Board board() const { return board_; }
    // What the rules need to know about the board, worked out once the board is identified,
    // before the models are built (the offset flag once the monitor chip is known).
    const BoardTraits& traits() const { return traits_; }
    // The locale that chose the language of the firmware texts.
    const std::string& locale_name() const { return locale_name_; }
    // What the engine asks of the attached cooling controller / burn-in model (null before).
    CoolingModel* cooling_model() const { return cooling_model_; }
    BurnInModel* burn_in_model() const { return burn_in_model_; }

    // --- what construction read; fixed afterwards
    // Threads: everything below is set during construction and fixed afterwards, except the
    // setup value block, which only a save on the GUI thread writes (the save works on a copy
    // and replaces the block once the firmware holds it). CMOS guards its own state for the
    // worker threads that read it.

    // The platform data records (defaults hold when a record is missing). tControl is the
    // one the monitor chip works with: a Bressel processor on a STRAYN6E chip reads 66.
    const PlatformData& platform() const { return platform_; }
    // Board identity; all empty when the collector reports no firmware version.
    const BoardIdentity& identity() const { return identity_; }
    std::uint64_t TotalPhys() const { return totalPhys_; } // MB
    // The monitor chip (STRAYN6E or STRAYN6P) and whether the processor temperature is an
    // offset below its maximum (1) or a temperature (0).
    int StraynType() const { return straynType_; }
    int CpuTempIsOffset() const { return cpuTempIsOffset_; }
    const components::TorvelApi& Torvel() const { return torvel_; }
    const components::QuilmApi& Quilm() const { return quilm_; }
    sysinfo::SysInfo& SysInfo() const { return *sysInfo_; }
    // Every setup question the program uses; the windows change their GUI values.
    engine::CMOS& CMOS() const { return *cmos_; }

    // The setup value block: QuestionValueSize entries, each a byte value 0-255 as read (the
    // save writes chosen values into it and checks their range before writing).
    std::uint32_t QuestionValueSize() const { return questionValueSize_; }
    const std::vector<std::uint32_t>& QuestionValueList() const { return questionValueList_; }
    // The buffers of the "Setup" read, reused for the write-back.
    const SetupVariableAccess& SetupAccess() const { return setupAccess_; }

private:
    void LoadComponents();
    void ReadPlatformData();
    void ReadSetupBlock();
    void IdentifyBoard();
    void CreateModels(const ModelBuilders& builders, bool firmwareSetup);
    void ApplyMonitorChip();

    platform::Registry* registry_ = nullptr;
    std::shared_ptr<ComponentProvider> components_;
    components::Board board_ = components::Board::kVirtual;
    std::string locale_name_;
    components::TorvelApi torvel_;
    components::QuilmApi quilm_;
    PlatformData platform_;
    std::uint32_t questionValueSize_ = 0;
    std::vector<std::uint32_t> questionValueList_;
    SetupVariableAccess setupAccess_;
    std::unique_ptr<sysinfo::SysInfo> sysInfo_;
    BoardIdentity identity_;
    std::uint64_t totalPhys_ = 0;
    std::unique_ptr<engine::CMOS> cmos_;
    int straynType_ = STRAYN6E;
    int cpuTempIsOffset_ = 0;
    BoardTraits traits_;
    CoolingModel* cooling_model_ = nullptr;
    BurnInModel* burn_in_model_ = nullptr;
    MessageBus msgHandler;
};

} // namespace qmon::engine
