// The tuning and save paths on the virtual board: the component libraries from the build
// tree, a board directory per test, the real engine, cooling controller, burn-in model and
// presets.

#include "board/core/board.h"
#include "board/core/firmware_ids.h"
#include "board/core/profile.h"
#include "components/dll_loader.h"
#include "cooling/cooling.h"
#include "cooling/cooling_constants.h"
#include "cooling/engine_cooling.h"
#include "engine/engine_constants.h"
#include "engine/qmon_engine.h"
#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "sysinfo/sys_info.h"
#include "tuning/burn_in.h"
#include "tuning/preset_file.h"
#include "tuning/presets.h"
#include "tuning/tuning_models.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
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
        return components::QuilmApi::Bind(libraries_.back());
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
        char pattern[] = "/tmp/qmon-tuning-board-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        board_ = root_ + "/board";
        ::setenv("QMON_BOARD", board_.c_str(), 1);
        board::CreateBoard(board_, board::kDefaultProfileName);
        preset_path_ = root_ + "/QMON.ini";
        platform::WriteFileAtomically(preset_path_,
                                      platform::ReadWholeFile(QMON_SHIPPED_PRESET_FILE));
        registry_->CreateKey(platform::kAppKey);
        registry_->SetValue(platform::kAppKey, "InstallDir", std::string(QMON_BOARD_COMPONENT_DIR));
        registry_->SetValue(platform::kAppKey, "ConfigFile", preset_path_);
    }
    void TearDown() override {
        ::unsetenv("QMON_BOARD");
        std::filesystem::remove_all(root_);
    }

    std::unique_ptr<QMONEngine> MakeEngine() {
        EngineEnvironment env;
        env.registry = registry_.get();
        const std::string version = board::Session(board_, false).profile().firmwareVersion;
        env.components = std::make_shared<BoardComponents>(*registry_, version);
        env.locale_name = "en_US";
        env.models.cooling = cooling::BuildCooling;
        AddTuningModels(env.models);
        return std::make_unique<QMONEngine>(std::move(env));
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

    std::string root_, board_, preset_path_;
    std::shared_ptr<platform::Registry> registry_ = platform::MakeMemoryRegistry();
};

TEST_F(VirtualBoardTest, TheModelsComeUpOnTheBoard) {
    std::unique_ptr<QMONEngine> engine = MakeEngine();
    ASSERT_TRUE(engine->BurnIn);
    ASSERT_TRUE(engine->Preset);
    BurnIn& burn_in = *engine->BurnIn;
    EXPECT_EQ(engine->ProductName, "KR77220W");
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
        board::CreateBoard(board_, c.profile, true);
        std::size_t tcl_offset = 0;
        {
            std::unique_ptr<QMONEngine> probe = MakeEngine();
            tcl_offset = probe->CMOS->Question(SDRAM_tCL_UQI).QuestionValueOffset;
        }
        StoreSetupByte(tcl_offset, 3); // the firmware holds tCL 3
        std::unique_ptr<QMONEngine> engine = MakeEngine();
        ASSERT_EQ(engine->CMOS->Question(SDRAM_tCL_UQI).QuestionCMOSValue, 3u);
        std::vector<std::uint8_t> expected = StoredSetup();
        for (const auto& [uqi, value] : c.expected) {
            expected.at(engine->CMOS->Question(uqi).QuestionValueOffset) = value;
        }
        c.change(*engine->CMOS);
        engine->Save(c.kind);
        EXPECT_EQ(StoredSetup(), expected);
    }
}

TEST_F(VirtualBoardTest, SaveWritesTheFsbInTwoBytes) {
    std::unique_ptr<QMONEngine> engine = MakeEngine();
    CMOSQuestion& fsb = engine->CMOS->Question(FSB_Frequency_MHz_UQI);
    ASSERT_EQ(fsb.QuestionCMOSValue, 266u);
    fsb.SetOption("280");
    engine->Save(STANDARD_SAVE);
    const std::vector<std::uint8_t> stored = StoredSetup();
    EXPECT_EQ(stored.at(fsb.QuestionValueOffset), 0x18);
    EXPECT_EQ(stored.at(fsb.QuestionValueOffset + 1u), 0x01);
    auto at = [&](Uqi uqi) { return stored.at(engine->CMOS->Question(uqi).QuestionValueOffset); };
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
    auto resume_bit = [&] { return board::Session(board_, false).state().clock.resumeBit; };

    std::unique_ptr<QMONEngine> engine = MakeEngine();
    CMOSQuestion& voltage = engine->CMOS->Question(FSB_Voltage_Override_KR2_UQI);
    voltage.QuestionGUIValue = 2;
    set_resume_bit();
    platform::WriteFileAtomically(board_ + "/faults", "ClearResumeModeBit = 5\n");
    const std::vector<std::uint8_t> before = StoredSetup();
    try {
        engine->Save(STANDARD_SAVE);
        ADD_FAILURE() << "saved";
    } catch (const Error& e) {
        EXPECT_EQ(e.Text(), "Not able to clear resume mode bit in clock chip.");
    }
    EXPECT_EQ(StoredSetup(), before);
    EXPECT_EQ(resume_bit(), 1);

    std::filesystem::remove(board_ + "/faults");
    engine->Save(STANDARD_SAVE);
    EXPECT_EQ(resume_bit(), 0);
    EXPECT_EQ(StoredSetup().at(voltage.QuestionValueOffset), 2);
}

TEST_F(VirtualBoardTest, SavedSettingsHoldAfterTheRestart) {
    std::unique_ptr<QMONEngine> engine = MakeEngine();
    CMOSQuestion& tcl = engine->CMOS->Question(SDRAM_tCL_UQI);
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
    cooling::Temp* zone = engine->Cooling->FindTemp(cooling::SENSOR_TEMP_ZONE_2);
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

    std::unique_ptr<QMONEngine> again = MakeEngine();
    const CMOSQuestion& stored = again->CMOS->Question(SDRAM_tCL_UQI);
    EXPECT_EQ(stored.QuestionCMOSValue, new_value);
    EXPECT_EQ(stored.GetCMOSOptionString(), new_text);
    EXPECT_EQ(again->CMOS->Question(SDRAM_Control_UQI).QuestionCMOSValue, 2u);
    EXPECT_EQ(again->CMOS->Question(Perf_Memory_Profile_UQI).QuestionCMOSValue, 2u);
    EXPECT_EQ(again->Cooling->FindTemp(cooling::SENSOR_TEMP_ZONE_2)
                  ->GetTempLow(TEMP_TYPE_ABSOLUTE)
                  .AsInteger(),
              new_low);
    EXPECT_NEAR(again->CMOS->GetCASLatency(), std::stod(new_text), 1e-9);
}

TEST_F(VirtualBoardTest, APresetStoredAndAppliedOnTheBoard) {
    std::unique_ptr<QMONEngine> engine = MakeEngine();
    Presets& presets = *engine->Preset;
    presets.InitPresetSettingsToConfig(engine->ChipsetNumber, engine->BoardFormFactor);
    PresetFile file = PresetFile::Parse(platform::ReadWholeFile(preset_path_));
    EXPECT_EQ(file.Get("preset two", "temp2temprange"), "13.33");

    // Preset high moves every zone; the clock is in its default mode and burn-in is off, so
    // nothing needs a reboot.
    EXPECT_EQ(presets.LoadPreset(PRESET_HIGH_MODE_ID), std::make_pair(false, false));
    cooling::Temp* zone_a = engine->Cooling->FindTemp(cooling::SENSOR_TEMP_ZONE_2);
    EXPECT_EQ(zone_a->GetTempLow(TEMP_TYPE_ABSOLUTE).AsInteger(), 40);
    EXPECT_EQ(zone_a->GetTempAllOn(TEMP_TYPE_ABSOLUTE).AsInteger(), 55);

    presets.SavePresetToConfig(PRESET_ONE_ID);
    file = PresetFile::Parse(platform::ReadWholeFile(preset_path_));
    EXPECT_EQ(file.Get("preset one", "temp2templow"), "40");
    EXPECT_EQ(file.Get("preset one", "fsbmodenumeric"), "266");
    EXPECT_EQ(file.Get("preset one", "bimode"), "0");
}

} // namespace
} // namespace qmon::tuning
