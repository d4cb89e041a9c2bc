// The tuning and save paths on the virtual board: the component libraries from the build
// tree, a board directory per test, the real engine, cooling controller, burn-in model and
// presets.

#include "app/signal_catcher.h"
#include "board/core/board.h"
#include "board/core/firmware_ids.h"
#include "board/core/profile.h"
#include "components/dll_loader.h"
#include "components/quilm.h"
#include "cooling/cooling.h"
#include "cooling/cooling_constants.h"
#include "cooling/engine_cooling.h"
#include "engine/engine_constants.h"
#include "engine/qmon_engine.h"
#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "sysinfo/sys_info.h"
#include "tests/support/virtual_board.h"
#include "tuning/burn_in.h"
#include "tuning/preset_file.h"
#include "tuning/presets.h"
#include "tuning/tuning_models.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qmon::tuning {
namespace {

using namespace qmon::engine;

// A system-information server that knows the board's firmware version and one module.
class Category : public sysinfo::ServerObject {
public:
    explicit Category(std::vector<std::pair<std::string, std::string>> pairs)
        : pairs_(std::move(pairs)) {}
    std::vector<std::string> ChildNames() override {
        std::vector<std::string> names;
        for (const auto& pair : pairs_) {
            names.push_back(pair.first);
        }
        return names;
    }
    sysinfo::ServerValue ChildValue(const std::string& name) override {
        for (const auto& pair : pairs_) {
            if (pair.first == name) {
                return pair.second;
            }
        }
        throw Error("no " + name);
    }
    std::int32_t InstancesCount() override { return 1; }
    std::int32_t NextInstance() override { return 0; }
    void SetCurrentInstance(std::int32_t) override {}

private:
    std::vector<std::pair<std::string, std::string>> pairs_;
};

class Root : public sysinfo::ServerObject {
public:
    explicit Root(const std::string& version) {
        using Pairs = std::vector<std::pair<std::string, std::string>>;
        categories_["Baseboard"] =
            std::make_unique<Category>(Pairs{{"Product", version.substr(0, 8)}});
        categories_["BIOS"] = std::make_unique<Category>(Pairs{{"Version", version}});
        categories_["Processor"] =
            std::make_unique<Category>(Pairs{{"Processor Family", "Test CPU 2.93GHz"}});
        categories_["Memory"] = std::make_unique<Category>(Pairs{{"Size", "2048"}});
    }
    std::vector<std::string> ChildNames() override {
        return {"Baseboard", "BIOS", "Processor", "Memory"};
    }
    sysinfo::ServerValue ChildValue(const std::string& name) override {
        return categories_.at(name).get();
    }
    std::int32_t InstancesCount() override { return 1; }
    std::int32_t NextInstance() override { return 0; }
    void SetCurrentInstance(std::int32_t) override {}

private:
    std::map<std::string, std::unique_ptr<Category>> categories_;
};

class NoWmi : public sysinfo::WmiSource {
public:
    void Connect() override {}
    std::vector<sysinfo::WmiItem> ExecQuery(const std::string&) override { return {}; }
};

// The firmware variable service's writes with a hook around each: `around` gets the write's
// number (from 1) and the real write, and returns the status the caller sees; without a hook
// the write is the library's.
struct HookedWrites {
    using Around = std::function<std::int32_t(int number, const std::function<std::int32_t()>&)>;
    static inline SetVariableFn real = nullptr;
    static inline int count = 0;
    static inline Around around;

    static std::int32_t Write(const std::uint16_t* name, const std::uint8_t* guid,
                              std::uint32_t attributes, std::uint32_t size,
                              const std::uint8_t* data) {
        const auto write = [&] { return real(name, guid, attributes, size, data); };
        return around ? around(++count, write) : write();
    }
    // Hooks the writes of the engine made last (MakeEngine clears the hook).
    static void Install(Around hook) {
        count = 0;
        around = std::move(hook);
    }
};

// Torvel and Quilm from the install directory; system facts from the board's profile.
class BoardComponents : public ComponentProvider {
public:
    BoardComponents(const platform::Registry& registry, std::string version)
        : loader_(registry), version_(std::move(version)) {}
    std::optional<components::TorvelApi> LoadTorvel() override {
        libraries_.push_back(loader_.LoadTorvel());
        return components::TorvelApi::Bind(libraries_.back());
    }
    std::optional<components::QuilmApi> LoadQuilm() override {
        libraries_.push_back(loader_.LoadQuilm());
        std::optional<components::QuilmApi> quilm = components::QuilmApi::Bind(libraries_.back());
        if (quilm) {
            HookedWrites::real = quilm->SetVariable;
            quilm->SetVariable = &HookedWrites::Write;
        }
        return quilm;
    }
    std::unique_ptr<sysinfo::SysInfo> CreateSysInfo() override {
        Root root(version_);
        NoWmi wmi;
        return std::make_unique<sysinfo::SysInfo>(root, wmi);
    }

private:
    components::DllLoader loader_;
    std::string version_;
    std::vector<platform::DynamicLibrary> libraries_;
};

class VirtualBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        virtual_board_ = std::make_unique<qmon::testing::VirtualBoard>();
        root_ = virtual_board_->Root();
        board_ = virtual_board_->Dir();
        preset_path_ = root_ + "/QMON.ini";
        platform::WriteFileAtomically(preset_path_,
                                      platform::ReadWholeFile(QMON_SHIPPED_PRESET_FILE));
        registry_->CreateKey(platform::kAppKey);
        registry_->SetValue(platform::kAppKey, "InstallDir", std::string(QMON_BOARD_COMPONENT_DIR));
        registry_->SetValue(platform::kAppKey, "ConfigFile", preset_path_);
    }
    void TearDown() override { virtual_board_.reset(); }

    // The engine and the models built over it, kept the way start-up keeps them: the models
    // go before the engine.
    struct Built {
        std::unique_ptr<QMONEngine> engine;
        Models models;
        QMONEngine* operator->() const { return engine.get(); }
        QMONEngine& operator*() const { return *engine; }
        void reset() {
            models = {};
            engine.reset();
        }
    };

    Built MakeEngine() {
        HookedWrites::Install({});
        Built built;
        EngineEnvironment env;
        env.registry = registry_.get();
        const std::string version = board::Session(board_, false).profile().firmwareVersion;
        env.components = std::make_shared<BoardComponents>(*registry_, version);
        env.locale_name = "en_US";
        AddModelBuilders(env.models, built.models);
        built.engine = std::make_unique<QMONEngine>(std::move(env));
        return built;
    }

    // The "Setup" block as the board's firmware holds it.
    std::vector<std::uint8_t> StoredSetup() const {
        const board::VariableStore store(board_ + "/efivars");
        const std::optional<board::Variable> setup =
            store.Read(board::kSetupName, board::kSetupGuid);
        return setup ? setup->data : std::vector<std::uint8_t>();
    }
    // Rewrites one byte of the stored block, as if the firmware had held it.
    void StoreSetupByte(std::size_t offset, std::uint8_t value) {
        const board::VariableStore store(board_ + "/efivars");
        board::Variable setup = *store.Read(board::kSetupName, board::kSetupGuid);
        setup.data.at(offset) = value;
        store.Write(board::kSetupName, board::kSetupGuid, setup);
    }

    // The board's start, as the demo launcher does it: "qmon-board power-on".
    void PowerOn() {
        const std::string tool = std::string(QMON_BOARD_COMPONENT_DIR) + "/qmon-board";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::execl(tool.c_str(), tool.c_str(), "--board", board_.c_str(), "power-on",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    std::unique_ptr<qmon::testing::VirtualBoard> virtual_board_;
    std::string root_, board_, preset_path_;
    std::shared_ptr<platform::Registry> registry_ = platform::MakeMemoryRegistry();
};

TEST_F(VirtualBoardTest, TheModelsComeUpOnTheBoard) {
    Built engine = MakeEngine();
    ASSERT_TRUE(engine.models.burnIn);
    ASSERT_TRUE(engine.models.presets);
    BurnIn& burn_in = *engine.models.burnIn;
    EXPECT_EQ(engine->identity().ProductName, "KR77220W");
    EXPECT_EQ(burn_in.GetBurnInStyle(), BURNIN_2_STYLE);
    EXPECT_EQ(burn_in.cmosClockSettings()[FSB_FREQUENCY], "266");
    EXPECT_EQ(burn_in.cmosClockSettings()[PCI_FREQUENCY], ""); // follows PCI Express here
    EXPECT_NEAR(burn_in.GetBusFrequency(FSB_FREQUENCY), 4 * 266.67, 0.05);
    EXPECT_GT(burn_in.GetMemoryFrequency(), 600);
    // Nothing changed: saving and rebooting does nothing (and the test goes on).
    EXPECT_EQ(engine->AllowSave(), 0);
    engine->SaveAndReboot();
}

// The save's companion rules against the board's stored "Setup" bytes.
TEST_F(VirtualBoardTest, SaveWritesTheChangesAndTheirCompanions) {
    using Offsets = std::map<Uqi, std::uint8_t>;
    const struct Case {
        const char* name;
        const char* profile;
        int kind;
        std::function<void(CMOS&)> change;
        Offsets expected; // bytes that change, by the question whose offset they sit at
    } cases[] = {
        {"tCL 3 to 4",
         "KR77220W",
         STANDARD_SAVE,
         [](CMOS& c) { c.Question(SDRAM_tCL_UQI).SetOption("4"); },
         {{SDRAM_tCL_UQI, 4}, {SDRAM_Control_UQI, 2}, {Perf_Memory_Profile_UQI, 2}}},
        {"tCL 3 to 4 restoring defaults",
         "KR77220W",
         RESTORE_DEFAULTS,
         [](CMOS& c) { c.Question(SDRAM_tCL_UQI).SetOption("4"); },
         {{SDRAM_tCL_UQI, 4}}},
        {"DDR2 voltage on KR77220W",
         "KR77220W",
         STANDARD_SAVE,
         [](CMOS& c) { c.Question(DDR2_Voltage_UQI).QuestionGUIValue = 2; },
         {{DDR2_Voltage_UQI, 2}, {SDRAM_Control_UQI, 2}, {Perf_Memory_Profile_UQI, 2}}},
        {"DDR2 voltage on KR77210W",
         "KR77210W",
         STANDARD_SAVE,
         [](CMOS& c) { c.Question(DDR2_Voltage_UQI).QuestionGUIValue = 2; },
         {{DDR2_Voltage_UQI, 2}}},
        {"control byte overwritten",
         "KR77220W",
         STANDARD_SAVE,
         [](CMOS& c) {
             c.Question(SDRAM_Control_UQI).QuestionGUIValue = 1;
             c.Question(SDRAM_tRP_UQI).SetOption("4");
         },
         {{SDRAM_tRP_UQI, 4}, {SDRAM_Control_UQI, 2}, {Perf_Memory_Profile_UQI, 2}}},
        {"fan control alone",
         "KR77220W",
         STANDARD_SAVE,
         [](CMOS& c) { c.Question(CPU_Fan_Control_UQI).QuestionGUIValue = 1; },
         {{CPU_Fan_Control_UQI, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        virtual_board_->Recreate(c.profile);
        std::size_t tcl_offset = 0;
        {
            Built probe = MakeEngine();
            tcl_offset = probe->CMOS().Question(SDRAM_tCL_UQI).QuestionValueOffset;
        }
        StoreSetupByte(tcl_offset, 3); // the firmware holds tCL 3
        Built engine = MakeEngine();
        ASSERT_EQ(engine->CMOS().Question(SDRAM_tCL_UQI).QuestionCMOSValue, 3u);
        std::vector<std::uint8_t> expected = StoredSetup();
        for (const auto& [uqi, value] : c.expected) {
            expected.at(engine->CMOS().Question(uqi).QuestionValueOffset) = value;
        }
        c.change(engine->CMOS());
        engine->Save(c.kind);
        EXPECT_EQ(StoredSetup(), expected);
    }
}

TEST_F(VirtualBoardTest, SaveWritesTheFsbInTwoBytes) {
    Built engine = MakeEngine();
    CMOSQuestion& fsb = engine->CMOS().Question(FSB_Frequency_MHz_UQI);
    ASSERT_EQ(fsb.QuestionCMOSValue, 266u);
    fsb.SetOption("280");
    engine->Save(STANDARD_SAVE);
    const std::vector<std::uint8_t> stored = StoredSetup();
    EXPECT_EQ(stored.at(fsb.QuestionValueOffset), 0x18);
    EXPECT_EQ(stored.at(fsb.QuestionValueOffset + 1u), 0x01);
    auto at = [&](Uqi uqi) { return stored.at(engine->CMOS().Question(uqi).QuestionValueOffset); };
    EXPECT_EQ(at(Do_you_wish_to_continue_CPU_BurnIn_UQI), 1);
    EXPECT_EQ(at(FSB_Frequency_Override_Auto_Manual_UQI), 1);
}

TEST_F(VirtualBoardTest, TheResumeBitIsClearedBeforeTheBlockIsWritten) {
    auto set_resume_bit = [&] {
        board::Session session(board_, false);
        session.state().clock.resumeBit = 1;
        session.Touch();
        session.Commit();
    };
    auto resume_bit = [&] { return virtual_board_->State().clock.resumeBit; };

    Built engine = MakeEngine();
    CMOSQuestion& voltage = engine->CMOS().Question(FSB_Voltage_Override_KR2_UQI);
    voltage.QuestionGUIValue = 2;
    set_resume_bit();
    virtual_board_->SetFaults("ClearResumeModeBit = 5\n");
    const std::vector<std::uint8_t> before = StoredSetup();
    try {
        engine->Save(STANDARD_SAVE);
        ADD_FAILURE() << "saved";
    } catch (const Error& e) {
        EXPECT_EQ(e.Text(), "Not able to clear resume mode bit in clock chip.");
    }
    EXPECT_EQ(StoredSetup(), before);
    EXPECT_EQ(resume_bit(), 1);

    virtual_board_->SetFaults("");
    engine->Save(STANDARD_SAVE);
    EXPECT_EQ(resume_bit(), 0);
    EXPECT_EQ(StoredSetup().at(voltage.QuestionValueOffset), 2);
}

TEST_F(VirtualBoardTest, SavedSettingsHoldAfterTheRestart) {
    Built engine = MakeEngine();
    CMOSQuestion& tcl = engine->CMOS().Question(SDRAM_tCL_UQI);
    std::string new_text;
    std::uint32_t new_value = 0;
    for (const Choice& choice : tcl.ChoiceList) {
        if (choice.value != tcl.QuestionCMOSValue) {
            new_text = choice.text;
            new_value = choice.value;
        }
    }
    ASSERT_FALSE(new_text.empty());
    tcl.SetOption(new_text);
    cooling::Temp* zone = engine.models.cooling->FindTemp(cooling::SENSOR_TEMP_ZONE_2);
    ASSERT_NE(zone, nullptr);
    const std::int64_t new_low = zone->GetTempLow(TEMP_TYPE_ABSOLUTE).AsInteger() - 4;
    zone->SetTempLow(new_low, TEMP_TYPE_ABSOLUTE);
    ASSERT_EQ(engine->AllowSave(), 1);

    // The save ends the process; it runs in a child.
    EXPECT_EXIT(engine->SaveAndReboot(), ::testing::ExitedWithCode(0), "");
    {
        board::Session session(board_, false);
        EXPECT_TRUE(session.state().pendingReboot);
    }
    // A change after the save is not in the firmware: the restart brings back the saved one.
    zone->SetTempLow(new_low + 10, TEMP_TYPE_ABSOLUTE);
    engine.reset();
    PowerOn();

    Built again = MakeEngine();
    const CMOSQuestion& stored = again->CMOS().Question(SDRAM_tCL_UQI);
    EXPECT_EQ(stored.QuestionCMOSValue, new_value);
    EXPECT_EQ(stored.GetCMOSOptionString(), new_text);
    EXPECT_EQ(again->CMOS().Question(SDRAM_Control_UQI).QuestionCMOSValue, 2u);
    EXPECT_EQ(again->CMOS().Question(Perf_Memory_Profile_UQI).QuestionCMOSValue, 2u);
    EXPECT_EQ(again.models.cooling->FindTemp(cooling::SENSOR_TEMP_ZONE_2)
                  ->GetTempLow(TEMP_TYPE_ABSOLUTE)
                  .AsInteger(),
              new_low);
    EXPECT_NEAR(again->CMOS().GetCASLatency(), std::stod(new_text), 1e-9);
}

TEST_F(VirtualBoardTest, APresetStoredAndAppliedOnTheBoard) {
    Built engine = MakeEngine();
    Presets& presets = *engine.models.presets;
    presets.InitPresetSettingsToConfig(engine->traits().firstRunTemps);
    PresetFile file = PresetFile::Parse(platform::ReadWholeFile(preset_path_));
    EXPECT_EQ(file.Get("preset two", "temp2temprange"), "13.33");

    // Preset high moves every zone; the clock is in its default mode and burn-in is off, so
    // nothing needs a reboot.
    EXPECT_EQ(presets.LoadPreset(PRESET_HIGH_MODE_ID), std::make_pair(false, false));
    cooling::Temp* zone_a = engine.models.cooling->FindTemp(cooling::SENSOR_TEMP_ZONE_2);
    EXPECT_EQ(zone_a->GetTempLow(TEMP_TYPE_ABSOLUTE).AsInteger(), 40);
    EXPECT_EQ(zone_a->GetTempAllOn(TEMP_TYPE_ABSOLUTE).AsInteger(), 55);

    presets.SavePresetToConfig(PRESET_ONE_ID);
    file = PresetFile::Parse(platform::ReadWholeFile(preset_path_));
    EXPECT_EQ(file.Get("preset one", "temp2templow"), "40");
    EXPECT_EQ(file.Get("preset one", "fsbmodenumeric"), "266");
    EXPECT_EQ(file.Get("preset one", "bimode"), "0");
}

// What a failure may leave behind, read from the board itself.
struct BoardSnapshot {
    std::array<board::FanChannel, board::kFanOutputs> fans{};
    std::array<board::ZoneState, board::kZones> zones{};
    std::optional<std::vector<std::uint8_t>> setup, bmi;
    bool pendingReboot = false;
};

enum class Variables { Unchanged, Written };

// The fan controller's settings the board holds, as a failure must leave them: a fan's duty
// counts only while it is held by hand.
std::string FanAndZoneSettings(const BoardSnapshot& s) {
    std::string text;
    for (const board::FanChannel& fan : s.fans) {
        text += "fan manual " + std::to_string(fan.manual) + " duty " +
                (fan.manual != 0 ? std::to_string(fan.manualDuty) : "-") + " minoff " +
                std::to_string(fan.minOff) + "\n";
    }
    for (const board::ZoneState& zone : s.zones) {
        text += "zone low " + std::to_string(zone.low) + " range " + std::to_string(zone.range) +
                " all-on " + std::to_string(zone.allOn) + "\n";
    }
    return text;
}

// Every component call that the cooling, preset, burn-in and save paths make is failed in
// turn; afterwards no fan runs slower or is newly held by hand, the firmware variables are
// as they were or wholly new, and the operation reported the failure (the thermal guard,
// which cannot judge a zone, hands the fan back instead).
TEST_F(VirtualBoardTest, AFailedComponentCallLeavesFansAndFirmwareSafe) {
    const auto snapshot = [&] {
        BoardSnapshot s;
        board::Session session(board_, false);
        s.fans = session.state().fans;
        s.zones = session.state().zones;
        s.pendingReboot = session.state().pendingReboot;
        const board::VariableStore store(board_ + "/efivars");
        if (const auto v = store.Read(board::kSetupName, board::kSetupGuid)) {
            s.setup = v->data;
        }
        if (const auto v = store.Read(board::kBmiName, board::kBmiGuid)) {
            s.bmi = v->data;
        }
        return s;
    };
    // A change to save: a memory timing and the processor fan taken over by hand.
    const auto dirty = [](Built& e) {
        CMOSQuestion& tcl = e->CMOS().Question(SDRAM_tCL_UQI);
        for (const Choice& choice : tcl.ChoiceList) {
            if (choice.value != tcl.QuestionCMOSValue) {
                tcl.QuestionGUIValue = choice.value;
            }
        }
        e.models.cooling->SetManualModeCpu(1);
    };
    const auto both_manual_preset = [&] {
        PresetFile file = PresetFile::Parse(platform::ReadWholeFile(preset_path_));
        file.Set("preset one", "cpufanmanualmode", "1");
        file.Set("preset one", "systemfansmanualmode", "1");
        file.Set("preset one", "fan1currentpwmduty%", "90");
        file.Set("preset one", "fan2currentpwmduty%", "90");
        file.Set("preset one", "fan3currentpwmduty%", "90");
        file.Set("preset one", "fan4currentpwmduty%", "90");
        WriteConfigDataToFile(preset_path_, file);
    };
    using Action = std::function<void(Built&)>;
    const Action save = [](Built& e) { e->Save(STANDARD_SAVE); };
    const Action cpu_manual = [](Built& e) { e.models.cooling->SetManualModeCpu(1); };
    const Action system_manual = [](Built& e) { e.models.cooling->SetManualModeSystem(1); };
    const Action apply_one = [](Built& e) { e.models.presets->LoadPreset(PRESET_ONE_ID); };
    const Action apply_high = [](Built& e) { e.models.presets->LoadPreset(PRESET_HIGH_MODE_ID); };
    const Action store_one = [](Built& e) { e.models.presets->SavePresetToConfig(PRESET_ONE_ID); };
    const Action snapshot_action = [](Built& e) { e.models.cooling->SaveSnapshot(); };
    const Action chassis_fans_off = [](Built& e) { e.models.cooling->SetMinOff(0); };
    const Action redetect = [](Built& e) { e.models.cooling->SetFanRedetect(); };
    // The thermal guard, with the processor fan held by hand, hands it back once.
    const Action guard = [](Built& e) { EXPECT_EQ(e.models.cooling->ThermalGuard().size(), 1u); };
    const Action none = [](Built&) {};
    // "Setup" is written, then the fan controller's sequence is refused.
    const Action second_write_fails = [](Built& e) {
        HookedWrites::Install([](int number, const std::function<std::int32_t()>& write) {
            return number == 2 ? 7 : write();
        });
        e->Save(STANDARD_SAVE);
    };

    const struct Case {
        const char* call;
        const char* what;
        Action prepare;
        Action action;
        Variables variables;
        bool manual_preset;
        bool throws = true;       // the action reports the failure
        const char* status = "7"; // what the call answers
    } cases[] = {
        {"GetBmiBufferSize", "save", dirty, save, Variables::Unchanged, false},
        {"GetStrayn6BmiSequence", "save", dirty, save, Variables::Unchanged, false},
        {"SetVariable", "save", dirty, save, Variables::Unchanged, false},
        {"RebootSystem", "save and reboot", dirty, [](Built& e) { e->SaveAndReboot(); },
         Variables::Written, false},
        {"GetCurrentPwmDuty", "processor fan to manual", none, cpu_manual, Variables::Unchanged,
         false},
        {"GetMinPWM", "processor fan to manual", none, cpu_manual, Variables::Unchanged, false},
        {"SetCurrentPwmDuty", "processor fan to manual", none, cpu_manual, Variables::Unchanged,
         false},
        {"SetManualMode", "processor fan to manual", none, cpu_manual, Variables::Unchanged, false},
        {"GetManualMode", "processor fan to manual", none, cpu_manual, Variables::Unchanged, false},
        {"SetManualMode", "system fans to manual", none, system_manual, Variables::Unchanged,
         false},
        {"SetCurrentPwmDuty", "system fans to manual", none, system_manual, Variables::Unchanged,
         false},
        {"SetCurrentPwmDuty", "manual preset", none, apply_one, Variables::Unchanged, true},
        {"SetManualMode", "manual preset", none, apply_one, Variables::Unchanged, true},
        {"GetMinPWM", "manual preset", none, apply_one, Variables::Unchanged, true},
        {"SetZoneRange", "automatic preset", none, apply_high, Variables::Unchanged, false},
        {"SetTempLimit", "automatic preset", none, apply_high, Variables::Unchanged, false},
        {"SetAbsoluteLimit", "automatic preset", none, apply_high, Variables::Unchanged, false},
        {"SetMinOff", "automatic preset", none, apply_high, Variables::Unchanged, false},
        {"GetCurrentPwmDuty", "store preset", cpu_manual, store_one, Variables::Unchanged, false},
        {"GetTempLimit", "store preset", none, store_one, Variables::Unchanged, false},
        {"GetMinOff", "store preset", none, store_one, Variables::Unchanged, false},
        {"GetCurrentPwmDuty", "snapshot", cpu_manual, snapshot_action, Variables::Unchanged, false},
        {"SetMinOff", "chassis fans off", none, chassis_fans_off, Variables::Unchanged, false},
        {"GetMinOff", "chassis fans off", none, chassis_fans_off, Variables::Unchanged, false},
        {"QueueFanRedetect", "fan redetection", none, redetect, Variables::Unchanged, false},
        {"GetSensorCurrentValue", "thermal guard", cpu_manual, guard, Variables::Unchanged, false,
         false, "nan"},
        {"GetAbsoluteLimit", "thermal guard", cpu_manual, guard, Variables::Unchanged, false,
         false},
        {nullptr, "save whose second write fails", dirty, second_write_fails, Variables::Unchanged,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call != nullptr ? c.call : "no board fault") + " during " +
                     c.what);
        virtual_board_->Recreate(board::kDefaultProfileName);
        platform::WriteFileAtomically(preset_path_,
                                      platform::ReadWholeFile(QMON_SHIPPED_PRESET_FILE));
        if (c.manual_preset) {
            both_manual_preset();
        }
        Built engine = MakeEngine();
        c.prepare(engine);
        const BoardSnapshot before = snapshot();
        const std::string preset_before = platform::ReadWholeFile(preset_path_);
        const auto snapshot_before = engine.models.cooling->Snapshot();

        if (c.call != nullptr) {
            virtual_board_->SetFaults(std::string(c.call) + " = " + c.status + "\n");
        }
        if (c.throws) {
            EXPECT_THROW(c.action(engine), Error);
        } else {
            EXPECT_NO_THROW(c.action(engine));
        }
        virtual_board_->SetFaults("");

        const BoardSnapshot after = snapshot();
        if (c.throws) {
            // All or nothing: every setting the failed operation had changed is back.
            EXPECT_EQ(FanAndZoneSettings(after), FanAndZoneSettings(before));
        }
        for (std::size_t i = 0; i < after.fans.size(); ++i) {
            SCOPED_TRACE("fan output " + std::to_string(i));
            if (before.fans[i].manual == 0) {
                EXPECT_EQ(after.fans[i].manual, 0) << "a fan was left in manual mode";
            } else if (after.fans[i].manual != 0) {
                EXPECT_GE(after.fans[i].manualDuty, before.fans[i].manualDuty);
            }
        }
        if (c.variables == Variables::Unchanged) {
            EXPECT_EQ(after.setup, before.setup);
            EXPECT_EQ(after.bmi, before.bmi);
        } else {
            EXPECT_NE(after.setup, before.setup);
            ASSERT_TRUE(after.bmi.has_value());
            EXPECT_FALSE(after.bmi->empty());
            EXPECT_FALSE(after.pendingReboot) << "the restart was refused";
        }
        EXPECT_EQ(platform::ReadWholeFile(preset_path_), preset_before);
        EXPECT_EQ(engine.models.cooling->Snapshot(), snapshot_before);
    }
}

// SIGTERM between the two firmware writes of Save and Reboot (a slow board: the first write
// returns well after the signal watcher's grace) waits for the save: the board ends with both
// variables new and the restart asked for, or, when the second write fails, with both as they
// were; the signal ends the program once the save is over.
TEST_F(VirtualBoardTest, ASignalBetweenTheFirmwareWritesWaitsForTheSave) {
    const auto variable = [&](const std::string& name, const board::Guid& guid) {
        const board::VariableStore store(board_ + "/efivars");
        const std::optional<board::Variable> v = store.Read(name, guid);
        return v ? v->data : std::vector<std::uint8_t>();
    };
    for (const bool second_fails : {false, true}) {
        SCOPED_TRACE(second_fails ? "the second write fails" : "both writes succeed");
        virtual_board_->Recreate(board::kDefaultProfileName);
        Built engine = MakeEngine();
        CMOSQuestion& tcl = engine->CMOS().Question(SDRAM_tCL_UQI);
        for (const Choice& choice : tcl.ChoiceList) {
            if (choice.value != tcl.QuestionCMOSValue) {
                tcl.QuestionGUIValue = choice.value;
            }
        }
        engine.models.cooling->SetManualModeSystem(1);
        const std::vector<std::uint8_t> setup = StoredSetup();
        const std::vector<std::uint8_t> bmi = variable(board::kBmiName, board::kBmiGuid);

        EXPECT_EXIT(
            {
                app::CatchExitSignals();
                HookedWrites::Install(
                    [second_fails](int number, const std::function<std::int32_t()>& write) {
                        if (number == 2 && second_fails) {
                            return 7;
                        }
                        const std::int32_t status = write();
                        if (number == 1) {
                            ::raise(SIGTERM);
                            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                        }
                        return status;
                    });
                try {
                    engine->SaveAndReboot();
                } catch (const Error&) {
                    // The failed save is over: the pending signal ends the program now.
                    std::this_thread::sleep_for(std::chrono::seconds(5));
                }
                std::exit(3);
            },
            ::testing::ExitedWithCode(0), "");

        const board::BoardState after = virtual_board_->State();
        if (second_fails) {
            EXPECT_EQ(StoredSetup(), setup);
            EXPECT_EQ(variable(board::kBmiName, board::kBmiGuid), bmi);
            EXPECT_FALSE(after.pendingReboot);
        } else {
            EXPECT_NE(StoredSetup(), setup);
            EXPECT_EQ(StoredSetup().at(tcl.QuestionValueOffset), tcl.QuestionGUIValue.load());
            EXPECT_NE(variable(board::kBmiName, board::kBmiGuid), bmi);
            EXPECT_TRUE(after.pendingReboot);
        }
    }
}

// A preset is checked whole before anything changes: a bad value anywhere in the section
// leaves the board as it was.
TEST_F(VirtualBoardTest, APresetWithABadValueChangesNothing) {
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"fan1currentpwmduty%", "-5"},
        {"fan1currentpwmduty%", "many"},
        {"temp2templow", "111"},
        {"temp2temprange", "9.5"},
        {"temp3tempallon", "x"},
        {"temp1tempallon", "60"},
        {"temp2tempallon", "57"}, // below low 50 + range 8
        {"temp1tempallon", "-1"}, // below the thermal limit, where the range ends
        {"minoff", "2"},
        {"bimode", "one"},
    };
    for (std::size_t bad = 0; bad < std::size(cases); ++bad) {
        SCOPED_TRACE(std::string(cases[bad].key) + " = " + cases[bad].value);
        virtual_board_->Recreate(board::kDefaultProfileName);
        PresetFile file = PresetFile::Parse(platform::ReadWholeFile(QMON_SHIPPED_PRESET_FILE));
        // Both fans by hand so the duties are read, or automatic so the zones are.
        const bool duty = std::string(cases[bad].key).find("duty") != std::string::npos;
        file.Set("preset one", "cpufanmanualmode", duty ? "1" : "0");
        file.Set("preset one", "systemfansmanualmode", "0");
        file.Set("preset one", cases[bad].key, cases[bad].value);
        WriteConfigDataToFile(preset_path_, file);
        Built engine = MakeEngine();
        const auto state = [&] { return virtual_board_->State(); };
        const board::BoardState before = state();
        EXPECT_THROW(engine.models.presets->LoadPreset(PRESET_ONE_ID), Error);
        const board::BoardState after = state();
        for (std::size_t i = 0; i < after.fans.size(); ++i) {
            EXPECT_EQ(after.fans[i].manual, before.fans[i].manual) << i;
            EXPECT_EQ(after.fans[i].manualDuty, before.fans[i].manualDuty) << i;
            EXPECT_EQ(after.fans[i].minOff, before.fans[i].minOff) << i;
        }
        for (std::size_t z = 0; z < after.zones.size(); ++z) {
            EXPECT_EQ(after.zones[z].low, before.zones[z].low) << z;
            EXPECT_EQ(after.zones[z].allOn, before.zones[z].allOn) << z;
            EXPECT_EQ(after.zones[z].range, before.zones[z].range) << z;
        }
        EXPECT_FALSE(engine.models.cooling->IsDirty());
        EXPECT_EQ(engine->AllowSave(), 0);
    }
}

// Limits go between file and controller in degrees Celsius whatever the display unit.
TEST_F(VirtualBoardTest, StoringAndApplyingInFahrenheitGivesTheCelsiusLimits) {
    std::map<bool, std::array<board::ZoneState, board::kZones>> applied;
    for (const bool celsius : {true, false}) {
        SCOPED_TRACE(celsius ? "Celsius" : "Fahrenheit");
        virtual_board_->Recreate(board::kDefaultProfileName);
        platform::WriteFileAtomically(preset_path_,
                                      platform::ReadWholeFile(QMON_SHIPPED_PRESET_FILE));
        Built engine = MakeEngine();
        engine.models.cooling->SetCelsiusFlag(celsius ? 1 : 0);
        // An odd set of limits, stored as preset two and applied again after a change.
        ASSERT_EQ(engine.models.presets->LoadPreset(PRESET_HIGH_MODE_ID),
                  std::make_pair(false, false));
        cooling::Temp* zone_a = engine.models.cooling->FindTemp(cooling::SENSOR_TEMP_ZONE_2);
        zone_a->SetTempLowCelsius(41, TEMP_TYPE_ABSOLUTE);
        zone_a->SetTempAllOnCelsius(67, TEMP_TYPE_ABSOLUTE);
        const auto stored = virtual_board_->State().zones;
        engine.models.presets->SavePresetToConfig(PRESET_TWO_ID);
        engine.models.presets->LoadPreset(PRESET_LOW_MODE_ID);
        engine.models.presets->LoadPreset(PRESET_TWO_ID);
        applied[celsius] = virtual_board_->State().zones;
        for (std::size_t z = 0; z < stored.size(); ++z) {
            EXPECT_EQ(applied[celsius][z].low, stored[z].low) << z;
            EXPECT_EQ(applied[celsius][z].allOn, stored[z].allOn) << z;
            EXPECT_DOUBLE_EQ(applied[celsius][z].range, stored[z].range) << z;
        }
    }
}

// On a board whose processor temperature is an offset below the thermal limit, the preset
// file's processor values are offsets too: applied and stored unchanged, with an offset the
// controller cannot take brought to the nearest one it does.
TEST_F(VirtualBoardTest, OffsetBoardsApplyAndStoreProcessorOffsetsUnchanged) {
    virtual_board_->Recreate("KS77240B");
    Built engine = MakeEngine();
    ASSERT_NE(engine->CpuTempIsOffset(), 0);
    for (const int preset :
         {PRESET_ONE_ID, PRESET_LOW_MODE_ID, PRESET_MEDIUM_MODE_ID, PRESET_HIGH_MODE_ID}) {
        SCOPED_TRACE(preset);
        EXPECT_NO_THROW(engine.models.presets->LoadPreset(preset));
    }
    // Preset high: low -20, range 20, all-on +3 (taken as 0).
    const board::ZoneState cpu = virtual_board_->State().zones[0];
    EXPECT_EQ(cpu.low, -20);
    EXPECT_DOUBLE_EQ(cpu.range, 20.0);
    EXPECT_EQ(cpu.allOn, 0);

    engine.models.cooling->FindTemp(cooling::SENSOR_TEMP_CPU)
        ->SetTempLowCelsius(-12, TEMP_TYPE_OFFSET);
    engine.models.presets->SavePresetToConfig(PRESET_THREE_ID);
    const PresetFile file = PresetFile::Parse(platform::ReadWholeFile(preset_path_));
    EXPECT_EQ(file.Get("preset three", "temp1templow"), "-12");
    EXPECT_EQ(file.Get("preset three", "temp1tempallon"), "0");
    EXPECT_EQ(file.Get("preset three", "temp1temprange"), "20.0");
}

// A save that wrote the firmware and then failed leaves the firmware holding the new values;
// a change set back afterwards must still reach it.
TEST_F(VirtualBoardTest, AChangeUndoneAfterAPartlyFailedSaveReachesTheFirmware) {
    Built engine = MakeEngine();
    CMOSQuestion& tcl = engine->CMOS().Question(SDRAM_tCL_UQI);
    const std::uint32_t old_value = tcl.QuestionCMOSValue;
    std::uint32_t new_value = old_value;
    for (const Choice& choice : tcl.ChoiceList) {
        if (choice.value != old_value) {
            new_value = choice.value;
        }
    }
    ASSERT_NE(new_value, old_value);
    tcl.QuestionGUIValue = new_value;
    engine.models.cooling->SetManualModeSystem(1);
    // "Setup" and the fan controller's sequence are written, then the restart is refused.
    virtual_board_->SetFaults("RebootSystem = 7\n");
    EXPECT_THROW(engine->SaveAndReboot(), Error);
    virtual_board_->SetFaults("");
    ASSERT_EQ(StoredSetup().at(tcl.QuestionValueOffset), new_value);

    // The user sets the timing back: the question is no longer changed against the start,
    // yet the firmware holds the other value, so there is something to save.
    tcl.QuestionGUIValue = old_value;
    engine.models.cooling->SetManualModeSystem(0);
    EXPECT_EQ(engine->AllowSave(), 1);
    engine->Save(STANDARD_SAVE);
    EXPECT_EQ(StoredSetup().at(tcl.QuestionValueOffset), old_value);
}

// Burn-in off means the clock's defaults: nothing is applied at once and a clock running
// free needs the restart.
TEST_F(VirtualBoardTest, BurnInOffAppliesNoOverclock) {
    Built engine = MakeEngine();
    BurnIn& burn_in = *engine.models.burnIn;
    EXPECT_THROW(burn_in.SetfsbQuestionValue("no such step"), Error);
    EXPECT_FALSE(burn_in.requestedClockMode().has_value()) << "an unknown label changed nothing";
    const double before = burn_in.GetBusFrequency(FSB_FREQUENCY);
    burn_in.EnableBurnIn();
    burn_in.SetfsbQuestionValue(burn_in.fsbOptionList().back());
    burn_in.DisableBurnIn();
    burn_in.ApplyNow();
    EXPECT_DOUBLE_EQ(burn_in.GetBusFrequency(FSB_FREQUENCY), before);
}

} // namespace
} // namespace qmon::tuning
