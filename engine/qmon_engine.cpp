/*
 * Builds the engine in a fixed sequence, then answers the windows' questions about saving,
 * restarting and the first run. The constructor loads the component calls, reads two firmware
 * variables through ReadVariable and identifies the board from the collected system information.
 * Only then does it derive the traits and run the model builders, because these stages use members
 * that the earlier ones filled. A board without firmware setup skips the loading and the firmware
 * reads. A failing stage throws, so a finished engine has passed every stage that applies to its
 * board.
 */
#include "engine/qmon_engine.h"

#include "engine/firmware_save.h"

#include "platform/error.h"
#include "platform/locale.h"

#include <charconv>
#include <set>
#include <utility>

namespace qmon::engine {
namespace {

constexpr const char* kTorvelNotLoaded = "ERROR_DLL_LOAD Torvel DLL not loaded";
constexpr const char* kQuilmNotLoaded = "ERROR_DLL_LOAD Quilm DLL not loaded";
constexpr const char* kVariableReadError =
    "Not able to obtain Larkmoor QMON Data information from the Torvel DLL";
constexpr const char* kInitialRunReadError =
    "An error occurred while reading Cooling defaults from the registry";
constexpr const char* kInitialRunWriteError =
    "An error occurred while writing Initial Run flag to registry";
constexpr const char* kInitialRunFlag = "InitialRunFlag";

// Reads one firmware variable into `data` (1024 bytes); returns the valid size.
std::uint32_t ReadVariable(const components::QuilmApi& quilm, const std::uint16_t* name,
                           const std::uint8_t* guid, std::uint32_t& attributes, std::uint32_t& size,
                           std::uint8_t* data, const char* variable) {
    attributes = 0;
    // `size` goes in as the capacity of `data` and comes back as the variable's own size, so it is
    // reset before the call.
    size = kFirmwareVariableBufferSize;
    if (quilm.GetVariable == nullptr || quilm.GetVariable(name, guid, &attributes, &size, data)) {
        throw Error(error_kind::kInternal, kVariableReadError);
    }
    // Callers build a span or an iterator range from the returned size, so a larger value would
    // reach past the buffer. A size equal to the capacity is accepted.
    if (size > kFirmwareVariableBufferSize) {
        throw Error(error_kind::kInternal,
                    std::string("The firmware variable \"") + variable + "\" reports " +
                        std::to_string(size) + " bytes, more than its " +
                        std::to_string(kFirmwareVariableBufferSize) + "-byte buffer");
    }
    return size;
}

} // namespace

BoardIdentity CutBoardIdentity(const std::string& bios_version) {
    // substr throws when its start lies beyond the end, hence the test; a count running over the
    // end is merely cut. "KR77220W.7" gives "KR77220W", "772" and "7".
    auto part = [&](std::size_t from, std::size_t count) {
        return from < bios_version.size() ? bios_version.substr(from, count) : std::string();
    };
    return BoardIdentity{bios_version, part(0, 8), part(2, 3), part(9, 3)};
}

std::optional<std::string> FirmwareVersion(const sysinfo::SysInfoMap& info) {
    const auto bios = info.find("BIOS");
    if (bios == info.end() || bios->second.empty()) {
        return std::nullopt;
    }
    // Absent and empty differ: a "Version" pair with an empty value returns an empty string, no
    // such pair returns nullopt.
    std::optional<std::string> version;
    for (const auto& [name, value] : bios->second.front()) {
        if (name == "Version") {
            version = value; // the last one wins
        }
    }
    return version;
}

// Reads all pairs of an instance before counting it, so their order does not matter. Two instances
// of 1024 at the same device and bank plus one of 512 at device "Unknown" give 1024 + 512 = 1536.
std::uint64_t TotalMemoryMB(const sysinfo::SysInfoMap& info) {
    std::uint64_t total = 0;
    const auto memory = info.find("Memory");
    if (memory == info.end()) {
        return 0;
    }
    // The server and WMI both describe every installed module, so a module whose location
    // was already counted is not counted again. Instances without a location always count.
    std::set<std::pair<std::string, std::string>> counted;
    for (const auto& instance : memory->second) {
        std::optional<std::uint64_t> size;
        std::string device;
        std::string bank;
        for (const auto& [name, value] : instance) {
            if (name == "Device Location") {
                device = value;
            } else if (name == "Bank Location") {
                bank = value;
            } else if (name == "Size") {
                std::uint64_t mb = 0;
                const auto [end, ec] =
                    std::from_chars(value.data(), value.data() + value.size(), mb);
                // The whole text has to be digits: "1024" passes, while "", "1024 MB" and a number
                // too large for 64 bits throw. This runs before the duplicate test, so a bad size
                // in a repeated module throws too.
                if (value.empty() || ec != std::errc() || end != value.data() + value.size()) {
                    throw Error(error_kind::kInternal,
                                "The memory module size \"" + value + "\" is not a whole number");
                }
                size = size.value_or(0) + mb;
            }
        }
        // Skipping before the insert below keeps an instance without a size from claiming its
        // location, so a later one that has the size still counts.
        if (!size) {
            continue;
        }
        const bool located = !device.empty() && device != "Unknown";
        if (located && !counted.insert({device, bank}).second) {
            continue;
        }
        total += *size;
    }
    return total;
}

QMONEngine::QMONEngine(EngineEnvironment environment) {
    registry_ = environment.registry ? environment.registry : &platform::SystemRegistry();
    board_ = environment.board;
    // The default provider is made from the registry and the board, so both are set first. Only
    // `components` is moved out here; `environment.models` is still needed below.
    components_ =
        environment.components
            ? std::move(environment.components)
            : std::shared_ptr<ComponentProvider>(MakeLibraryComponents(*registry_, board_));
    locale_name_ =
        environment.locale_name ? *environment.locale_name : platform::UserDefaultLocaleName();

    // A board whose firmware cannot be reached from here (the host board) has no setup
    // questions, firmware variables, burn-in or presets: the program only watches it.
    BoardFacts kind;
    // A first pass with the board alone, enough to learn whether there is firmware to read. The
    // full traits need what the next steps collect.
    kind.board = board_;
    const bool firmwareSetup = WorkOutBoardTraits(kind).firmwareSetup;
    if (firmwareSetup) {
        LoadComponents();
        ReadPlatformData();
        ReadSetupBlock();
    }
    IdentifyBoard();
    // The models read the traits while they are built; the monitor chip, known once the
    // cooling controller is, decides the offset flag.
    traits_ = WorkOutBoardTraits({.board = board_,
                                  .productName = identity_.ProductName,
                                  .chipsetNumber = identity_.ChipsetNumber,
                                  .oemId = identity_.OEMID,
                                  .formFactor = platform_.BoardFormFactor,
                                  .fsbUsesPercentage = platform_.FsbUsesPercentage != 0,
                                  .cpuTempIsOffset = false});
    // The builders receive *this with identity, memory total and traits in place. ApplyMonitorChip
    // has not run yet, so a builder that copies tControl or the offset flag keeps the value from
    // before it.
    CreateModels(environment.models, firmwareSetup);
    if (firmwareSetup) {
        ApplyMonitorChip(); // the board maker's monitor chips only
    }
    traits_.offsetTemperatures = cpuTempIsOffset_ != 0;
}

// Members are destroyed in reverse order of declaration: the message bus goes first, and cmos_
// goes while torvel_ and components_ still exist.
QMONEngine::~QMONEngine() = default;

void QMONEngine::LoadComponents() {
    std::optional<components::TorvelApi> torvel = components_->LoadTorvel();
    if (!torvel) {
        throw Error(error_kind::kInternal, kTorvelNotLoaded);
    }
    torvel_ = *torvel;
    std::optional<components::QuilmApi> quilm = components_->LoadQuilm();
    if (!quilm) {
        throw Error(error_kind::kInternal, kQuilmNotLoaded);
    }
    quilm_ = *quilm;
}

void QMONEngine::ReadPlatformData() {
    std::array<std::uint8_t, kFirmwareVariableBufferSize> buffer{};
    std::uint32_t attributes = 0;
    std::uint32_t size = 0;
    const std::uint32_t valid =
        ReadVariable(quilm_, kQmonDataVarName.data(), kQmonDataVarGuid.data(), attributes, size,
                     buffer.data(), "QmonDataVar");
    // The span ends at the valid size; the zero bytes behind it would otherwise be parsed as
    // further records.
    platform_ = ParsePlatformDataRecords(std::span(buffer.data(), valid));
}

// Keeps the raw bytes, attributes and size in setupAccess_, where ReadPlatformData drops its own.
// questionValueList_ is a widened copy, one 32-bit entry per byte, and is what AllowSave compares
// the questions with.
void QMONEngine::ReadSetupBlock() {
    setupAccess_ = SetupVariableAccess{};
    questionValueSize_ =
        ReadVariable(quilm_, setupAccess_.name.data(), setupAccess_.guid.data(),
                     setupAccess_.attributes, setupAccess_.size, setupAccess_.data.data(), "Setup");
    questionValueList_.assign(setupAccess_.data.begin(),
                              setupAccess_.data.begin() + questionValueSize_);
}

void QMONEngine::IdentifyBoard() {
    sysInfo_ = components_->CreateSysInfo();
    if (!sysInfo_) {
        throw Error(error_kind::kInternal, "The system-information collector could not be created");
    }
    const sysinfo::SysInfoMap& info = sysInfo_->GetSysInfo();
    if (const std::optional<std::string> version = FirmwareVersion(info)) {
        identity_ = CutBoardIdentity(*version);
    }
    totalPhys_ = TotalMemoryMB(info);
}

// cmos_ is created before any builder runs because CMOS() dereferences it. An empty builder is
// skipped, and on a board without firmware setup the burn-in and presets builders are not called
// even when given.
void QMONEngine::CreateModels(const ModelBuilders& builders, bool firmwareSetup) {
    if (!firmwareSetup) {
        cmos_ = std::make_unique<engine::CMOS>(locale_name_);
        if (builders.cooling) {
            builders.cooling(*this);
        }
        return;
    }
    cmos_ = std::make_unique<engine::CMOS>(*this, torvel_);
    if (builders.cooling) {
        builders.cooling(*this);
    }
    if (builders.burn_in) {
        builders.burn_in(*this);
    }
    if (builders.presets) {
        builders.presets(*this);
    }
}

// Has to follow CreateModels, where the cooling model is attached. With a Bressel processor,
// STRAYN6P sets the offset flag and keeps the tControl of the records, while STRAYN6E replaces it:
// a record value of 70 becomes 66. Other combinations change neither.
void QMONEngine::ApplyMonitorChip() {
    if (!cooling_model_) {
        return;
    }
    straynType_ = cooling_model_->GetStrayn6Type();
    if (straynType_ == STRAYN6P && platform_.ProcessorInfoBressel) {
        cpuTempIsOffset_ = 1; // the processor temperature is an offset below its maximum
    }
    if (straynType_ == STRAYN6E && platform_.ProcessorInfoBressel) {
        platform_.tControl = 66;
    }
}

void QMONEngine::RegisterMessageHandler(int message, int data, MessageCallback callback) {
    msgHandler.Register(message, data, std::move(callback));
}

int QMONEngine::MessageHandler(int message, int data, std::optional<int> value) const {
    return msgHandler.Send(message, data, value);
}

int QMONEngine::AllowSave() const {
    if (!traits_.firmwareSetup) {
        return 0; // nothing here is saved to the firmware
    }
    if (cooling_model_ && cooling_model_->IsDirty()) {
        return 1;
    }
    for (const Uqi uqi : QMON_UQIList) {
        const CMOSQuestion& question = cmos_->Question(uqi);
        // Also a question that an earlier, partly failed save of this run left different in
        // the firmware.
        if (question.IsDirty() || QuestionDiffersFromBlock(question, questionValueList_)) {
            return 1;
        }
    }
    return 0;
}

void QMONEngine::Reboot() const {
    // A store without the call yields kStatusNoRebootCall, which takes the same check as a
    // returned status. Status 0 returns normally, so the caller keeps control.
    const std::int32_t status =
        torvel_.RebootSystem != nullptr ? torvel_.RebootSystem() : kStatusNoRebootCall;
    if (status != 0) {
        throw Error(error_kind::kRebootFailed,
                    "The settings are saved, but the system could not be restarted "
                    "(status " +
                        std::to_string(status) + "). They take effect at the next restart.");
    }
}

// A stored 0 comes back as an optional holding 0, so has_value() tells only that the flag exists,
// not that it is set.
std::optional<std::uint32_t> QMONEngine::IsInitialRun() const {
    try {
        registry_->OpenKey(platform::kAppKey);
    } catch (const Error&) {
        throw Error(kInitialRunReadError);
    }
    try {
        const platform::RegValue value = registry_->GetValue(platform::kAppKey, kInitialRunFlag);
        if (const auto* dword = std::get_if<std::uint32_t>(&value)) {
            return *dword;
        }
        return std::nullopt; // a value of another type is no first-run flag
    } catch (const Error& e) {
        // A missing value is a normal answer; other registry errors are replaced by the general
        // text, without their own kind.
        if (e.Kind() == platform::kRegValueNotFound) {
            return std::nullopt;
        }
        throw Error(kInitialRunReadError);
    }
}

// Creates the key first so that the write does not depend on it existing. The flag becomes 0
// rather than being removed, and the explicit uint32_t matters: IsInitialRun treats a value of
// another type as absent.
void QMONEngine::ClearInitialRunFlag() {
    try {
        registry_->CreateKey(platform::kAppKey);
        registry_->SetValue(platform::kAppKey, kInitialRunFlag, std::uint32_t{0});
    } catch (const std::exception&) {
        throw Error(kInitialRunWriteError);
    }
}

} // namespace qmon::engine
