/*
 * Builds QMONEngine over fake firmware, a fake machine and an in-memory registry, and checks what
 * construction reads and how it fails. The fixture's Environment puts these together, and a test
 * changes the fakes before it calls Build, because the engine takes its data while it is
 * constructed. From there the tests follow the engine in use: message handlers, the question
 * whether there is something to save, the reboot and the first-run flag in the registry. Two free
 * functions, CutBoardIdentity and TotalMemoryMB, are also tested directly on hand-made input.
 */
#include "engine/qmon_engine.h"
#include "platform/error.h"
#include "tests/support/fake_firmware.h"

#include <gtest/gtest.h>

namespace qmon::engine {
namespace {

using test::FakeFirmware;
using test::FakeProvider;

// Appends the value lowest byte first, the order in which the record parser reads it.
void PutU32(std::vector<std::uint8_t>& bytes, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// Writes a record of exactly 12 bytes. For a type with a longer payload the caller appends the
// rest; without it the parser reports an incomplete record.
void PutRecord(std::vector<std::uint8_t>& bytes, std::uint32_t type, std::uint32_t word) {
    PutU32(bytes, type);
    PutU32(bytes, 12);
    PutU32(bytes, word);
}

// Stands in for the cooling model with the two answers the tests vary: whether it has unsaved
// changes and which monitor chip it reports.
class FakeCooling : public CoolingModel {
public:
    bool dirty = false;
    int chip = STRAYN6E;
    bool IsDirty() override { return dirty; }
    int GetStrayn6Type() override { return chip; }
    void SaveAndReboot() override {}
};

// The fakes belong to the fixture and are shared by each engine a test builds, so a change made
// for one build is still there for the next until the test undoes it.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() : machine_(), registry_(platform::MakeMemoryRegistry()) {}

    // Sets no model hooks and leaves the registry without an install directory. That is enough
    // here because the components come from provider_.
    EngineEnvironment Environment(const std::string& locale = "en_US") {
        EngineEnvironment env;
        env.registry = registry_.get();
        env.components = provider_;
        env.locale_name = locale;
        return env;
    }
    std::unique_ptr<QMONEngine> Build(const std::string& locale = "en_US") {
        return std::make_unique<QMONEngine>(Environment(locale));
    }
    // Compares the kind exactly but the text by a part of it, so messages that carry further
    // detail can be checked by their telling words.
    void ExpectConstructionError(const std::string& kind, const std::string& text_part) {
        try {
            Build();
            ADD_FAILURE() << "constructed; expected " << text_part;
        } catch (const Error& e) {
            EXPECT_EQ(e.Kind(), kind);
            EXPECT_NE(e.Text().find(text_part), std::string::npos) << e.Text();
        }
    }

    FakeFirmware firmware_;
    sysinfo::test::FakeMachine machine_;
    // Holds on to firmware_ and machine_. Members are initialised in the order they are declared,
    // not in the order of the constructor's list, so both have to stay declared above this line.
    std::shared_ptr<FakeProvider> provider_ = std::make_shared<FakeProvider>(firmware_, machine_);
    std::unique_ptr<platform::Registry> registry_;
};

// The baseline for the tests below: what an engine holds when no fake has been changed.
TEST_F(EngineTest, ConstructsWithDefaultsAndBoardIdentity) {
    const auto engine = Build();
    EXPECT_EQ(engine->identity().BIOSID, "KR77220W.73K.0123.2006.0815.1200");
    EXPECT_EQ(engine->identity().ProductName, "KR77220W");
    EXPECT_EQ(engine->identity().ChipsetNumber, "772");
    EXPECT_EQ(engine->identity().OEMID, "73K");
    EXPECT_EQ(engine->TotalPhys(), 1536u);
    // The same values ParsePlatformDataRecords leaves when no record sets them.
    EXPECT_EQ(engine->platform().CPU_Multiplier, 16u);
    EXPECT_EQ(engine->platform().tControl, 0);
    EXPECT_EQ(engine->platform().FsbUsesPercentage, 0);
    EXPECT_EQ(engine->CpuTempIsOffset(), 0);
    EXPECT_EQ(engine->QuestionValueSize(), 160u);
    // Each byte of the setup variable becomes one 32-bit element, so the list has 160 elements and
    // not 40.
    EXPECT_EQ(engine->QuestionValueList(),
              std::vector<std::uint32_t>(firmware_.setup_var.begin(), firmware_.setup_var.end()));
    EXPECT_EQ(engine->SetupAccess().attributes, 7u);
    EXPECT_EQ(engine->SetupAccess().size, 160u);
    EXPECT_EQ(engine->SetupAccess().name, kSetupName);
    EXPECT_EQ(engine->SetupAccess().guid, kSetupGuid);
    // The question store points back to the engine that owns it, so it has to name this very
    // object.
    EXPECT_EQ(engine->CMOS().engine, engine.get());
    EXPECT_EQ(engine->CMOS().Question(SDRAM_tCL_UQI).QuestionCMOSValue, 5u);
    // No cooling hook is set in Environment, so nothing has been attached.
    EXPECT_EQ(engine->cooling_model(), nullptr);
    // The system information is created once and serves both the identity and the memory size.
    EXPECT_EQ(provider_->sysinfo_created, 1);
    EXPECT_EQ(engine->AllowSave(), 0);
}

TEST_F(EngineTest, IdentityOfShortAndMissingVersions) {
    struct Case {
        std::string version;
        const char *product, *chipset, *oem;
    };
    // The product is the part before the first dot and the OEM field the part after it, up to the
    // next dot. The chipset number is taken from the third character on, at most three long:
    // "DQ96510J" gives "965" and "KR7" just "7".
    const Case cases[] = {{"KR772", "KR772", "772", ""},
                          {"KR7", "KR7", "7", ""},
                          {"DQ96510J.86A.1234", "DQ96510J", "965", "86A"},
                          {"", "", "", ""}};
    for (const Case& c : cases) {
        const BoardIdentity id = CutBoardIdentity(c.version);
        EXPECT_EQ(id.BIOSID, c.version);
        EXPECT_EQ(id.ProductName, c.product) << c.version;
        EXPECT_EQ(id.ChipsetNumber, c.chipset) << c.version;
        EXPECT_EQ(id.OEMID, c.oem) << c.version;
    }
    // The server's BIOS instance gives the version: the last "Version" pair wins.
    machine_.root.owned[1]->keys.push_back("Version 2");
    // "Version 2" is a different key and does not count, even though it is listed last; the
    // identity is still cut from the "Version" entry.
    machine_.root.owned[1]->instances[0]["Version 2"] = std::string("ignored");
    machine_.root.owned[1]->instances[0]["Version"] = std::string("KR772");
    const auto engine = Build();
    EXPECT_EQ(engine->identity().ProductName, "KR772");
    EXPECT_EQ(engine->identity().ChipsetNumber, "772");
    EXPECT_EQ(engine->identity().OEMID, "");
}

TEST(TotalMemoryMB, CountsEachModuleOnce) {
    using sysinfo::Instance;
    sysinfo::SysInfoMap info;
    // A map without a "Memory" entry counts as 0 and is no error.
    EXPECT_EQ(TotalMemoryMB(info), 0u);
    info["Memory"] = {
        // The server's two modules ...
        Instance{{"Device Location", "DIMM 1"}, {"Bank Location", "BANK 0"}, {"Size", "1024"}},
        Instance{{"Device Location", "DIMM 2"}, {"Bank Location", "BANK 1"}, {"Size", "1024"}},
        // ... the same two from WMI, and a third only WMI reports.
        Instance{{"Device Location", "DIMM 1"}, {"Bank Location", "BANK 0"}, {"Size", "1024"}},
        Instance{{"Device Location", "DIMM 2"}, {"Bank Location", "BANK 1"}, {"Size", "1024"}},
        Instance{{"Device Location", "DIMM 3"}, {"Bank Location", "BANK 2"}, {"Size", "512"}},
        // Modules without a location always count.
        Instance{{"Size", "256"}}, Instance{{"Device Location", "Unknown"}, {"Size", "128"}},
        Instance{{"Device Location", "Unknown"}, {"Size", "128"}},
        Instance{{"Device Location", "DIMM 4"}}, // no size: nothing to count
    };
    // A module seen twice with the same device and bank location is counted once. The two entries
    // at "Unknown" cannot be told apart as one module, so both count, which brings the sum to
    // 3072.
    EXPECT_EQ(TotalMemoryMB(info), 1024u + 1024u + 512u + 256u + 128u + 128u);
    // A negative size is an error for the whole sum, unlike a missing size, which adds nothing.
    info["Memory"].push_back(Instance{{"Size", "-5"}});
    EXPECT_THROW(TotalMemoryMB(info), Error);
}

TEST_F(EngineTest, PlatformRecordsReachTheMembers) {
    // Starts from an empty variable, so the records below are exactly what the engine parses.
    firmware_.data_var.clear();
    PutRecord(firmware_.data_var, 1, 85);
    PutRecord(firmware_.data_var, 5, 13);
    PutRecord(firmware_.data_var, 6, 1);
    PutRecord(firmware_.data_var, 7, 0x0A);
    PutRecord(firmware_.data_var, 8, 200);
    // Completes the type 8 record with its maximum of 203 and, on the next line, its one-byte
    // step. The maximum is not listed, so the steps are 200, 201 and 202.
    PutU32(firmware_.data_var, 203);
    firmware_.data_var.push_back(1);
    const auto engine = Build();
    EXPECT_EQ(engine->platform().tControl, 85);
    EXPECT_EQ(engine->platform().CPU_Multiplier, 13u);
    EXPECT_EQ(engine->platform().BoardFormFactor, 1u);
    EXPECT_EQ(engine->platform().ProcessorInfoUnlocked, 1);
    EXPECT_EQ(engine->platform().ProcessorInfoBressel, 1);
    EXPECT_EQ(engine->platform().ProcessorInfoUnconstrained, 0);
    ASSERT_EQ(engine->platform().fsbFrequencySSDList.size(), 3u);
    EXPECT_EQ(engine->platform().fsbFrequencySSDList[2].label, "202");
}

TEST_F(EngineTest, GermanLocaleReachesTheStore) {
    const auto engine = Build("de_DE");
    // The number of calls is asserted first; the loop below would also pass if the store had seen
    // no call.
    ASSERT_EQ(firmware_.languages_seen.size(), 34u);
    for (const std::int32_t language : firmware_.languages_seen) {
        EXPECT_EQ(language, EPCS_GERMAN);
    }
    EXPECT_EQ(engine->CMOS().Question(Memory_Frequency_UQI).QuestionText(), "Frage");
    EXPECT_EQ(engine->CMOS().DBCSFlag, 0);
}

// Sets one fault at a time, checks the message and takes the fault back, because the builds share
// the same fakes. A fault left in place would stop the next build early and hide the case it is
// meant to reach.
TEST_F(EngineTest, ConstructionFailures) {
    provider_->torvel_missing = true;
    ExpectConstructionError("INTERNAL_ERROR", "ERROR_DLL_LOAD Torvel DLL not loaded");
    provider_->torvel_missing = false;

    provider_->quilm_missing = true;
    ExpectConstructionError("INTERNAL_ERROR", "ERROR_DLL_LOAD Quilm DLL not loaded");
    provider_->quilm_missing = false;

    const std::string read_error =
        "Not able to obtain Larkmoor QMON Data information from the Torvel DLL";
    // The QMON data variable and the setup variable give the same text when they cannot be read.
    // Both a positive and a negative status count as failure.
    firmware_.data_var_status = 5;
    ExpectConstructionError("INTERNAL_ERROR", read_error);
    firmware_.data_var_status = 0;
    firmware_.setup_var_status = -1;
    ExpectConstructionError("INTERNAL_ERROR", read_error);
    firmware_.setup_var_status = 0;

    // One byte more than the buffer holds. The size the firmware reports has to be checked before
    // it is used as the length of the data.
    firmware_.reported_size_override = 1025;
    ExpectConstructionError("INTERNAL_ERROR", "more than its 1024-byte buffer");
    firmware_.reported_size_override.reset();

    PutRecord(firmware_.data_var, 2, 3); // announces three entries, holds none
    ExpectConstructionError("INTERNAL_ERROR", "platform data record of type 2");
    firmware_.data_var.clear();

    // One unreadable question is enough to stop construction; the engine does not go on with the
    // others.
    firmware_.failing_uqi = SDRAM_tRP_UQI;
    ExpectConstructionError("INTERNAL_ERROR", "Not able to obtain information from the Torvel DLL");
    firmware_.failing_uqi.reset();

    // The message contains the failing query's class, so the WMI query at fault can be told from
    // the text.
    machine_.wmi.failing_query = "SELECT * FROM Win32_BIOS";
    ExpectConstructionError("INTERNAL_ERROR", "Win32_BIOS");
    machine_.wmi.failing_query.clear();

    // Without the WMI modules, the sizes set below on the server's instances decide the result
    // alone.
    machine_.wmi.results["SELECT * FROM Win32_PhysicalMemory"].clear();
    machine_.root.owned[3]->keys.push_back("Size");
    // A size with a unit is refused instead of being cut to 512, since a wrong total would
    // otherwise pass unnoticed.
    machine_.root.owned[3]->instances[0]["Size"] = std::string("512 MB");
    machine_.root.owned[3]->instances[1]["Size"] = std::string("512");
    ExpectConstructionError("INTERNAL_ERROR", "\"512 MB\" is not a whole number");
    machine_.root.owned[3]->instances[0]["Size"] = std::string("256");
    // With plain numbers in both instances the sum is 256 + 512 = 768.
    EXPECT_EQ(Build()->TotalPhys(), 768u);
}

// With env.components unset the engine turns to the library components, which need the install
// directory from the registry. The empty registry's error comes out with its own kind and is not
// turned into INTERNAL_ERROR.
TEST_F(EngineTest, MissingInstallDirPropagatesTheRegistryError) {
    EngineEnvironment env;
    env.registry = registry_.get();
    env.locale_name = "en_US";
    try {
        QMONEngine engine(env);
        ADD_FAILURE() << "constructed without an install directory";
    } catch (const Error& e) {
        EXPECT_EQ(e.Kind(), platform::kRegKeyNotFound);
    }
}

TEST_F(EngineTest, MessageHandlerCallsInRegistrationOrder) {
    const auto engine = Build();
    std::vector<std::string> calls;
    // The value is optional: a message sent without one reaches the handler as an empty optional,
    // not as 0, and the handler records it as "none".
    engine->RegisterMessageHandler(DATA_CHANGE, PRESET, [&](std::optional<int> v) {
        calls.push_back("tray:" + (v ? std::to_string(*v) : std::string("none")));
    });
    engine->RegisterMessageHandler(DATA_CHANGE, PRESET,
                                   [&](std::optional<int>) { calls.push_back("terminal"); });
    engine->RegisterMessageHandler(DATA_CHANGE, UNPRESET,
                                   [&](std::optional<int>) { calls.push_back("unpreset"); });
    // Both handlers for this pair run, first registered first. The one for UNPRESET stays silent
    // because handlers are kept by message type and event together.
    EXPECT_EQ(engine->MessageHandler(DATA_CHANGE, PRESET), SUCCESS);
    EXPECT_EQ(calls, (std::vector<std::string>{"tray:none", "terminal"}));
    calls.clear();
    EXPECT_EQ(engine->MessageHandler(DATA_CHANGE, PRESET, 1), SUCCESS);
    EXPECT_EQ(calls, (std::vector<std::string>{"tray:1", "terminal"}));

    calls.clear();
    // A pair without a handler gives FAIL. PRESET is registered under DATA_CHANGE, so sending it
    // under GENERATE_EVENT finds nothing either.
    EXPECT_EQ(engine->MessageHandler(DATA_CHANGE, CELSIUS_FAHRENHEIT, 1), FAIL);
    EXPECT_EQ(engine->MessageHandler(GENERATE_EVENT, PRESET), FAIL);
    EXPECT_TRUE(calls.empty());
}

TEST_F(EngineTest, MessageHandlerStopsAtAFailingCallback) {
    const auto engine = Build();
    std::vector<int> calls;
    engine->RegisterMessageHandler(GENERATE_EVENT, RESTORE_DEFAULTS,
                                   [&](std::optional<int>) { calls.push_back(1); });
    engine->RegisterMessageHandler(GENERATE_EVENT, RESTORE_DEFAULTS, [&](std::optional<int>) {
        // Recorded before the throw, so the list shows that the second handler was entered and the
        // third was not.
        calls.push_back(2);
        throw Error("ObjectError", "handler failed");
    });
    engine->RegisterMessageHandler(GENERATE_EVENT, RESTORE_DEFAULTS,
                                   [&](std::optional<int>) { calls.push_back(3); });
    // The exception does not reach the sender; it sees just FAIL. What the first handler did
    // before the failure is not undone.
    EXPECT_EQ(engine->MessageHandler(GENERATE_EVENT, RESTORE_DEFAULTS), FAIL);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));

    // Any exception type is contained; a handler may send and register from inside.
    engine->RegisterMessageHandler(DATA_CHANGE, DISABLE_TOOL_TIPS,
                                   [](std::optional<int>) { throw 42; });
    EXPECT_EQ(engine->MessageHandler(DATA_CHANGE, DISABLE_TOOL_TIPS, 0), FAIL);
    int nested = 0;
    // Registers a new handler and sends to it while its own message is still being delivered.
    // MessageHandler must therefore stay valid when the handlers change under it.
    engine->RegisterMessageHandler(DATA_CHANGE, AUTO_MAN_CPU_FAN, [&](std::optional<int> v) {
        engine->RegisterMessageHandler(DATA_CHANGE, AUTO_MAN_SYS_FAN,
                                       [&](std::optional<int>) { ++nested; });
        engine->MessageHandler(DATA_CHANGE, AUTO_MAN_SYS_FAN, v);
    });
    EXPECT_EQ(engine->MessageHandler(DATA_CHANGE, AUTO_MAN_CPU_FAN, 1), SUCCESS);
    EXPECT_EQ(nested, 1);
}

// AllowSave gives 1 when there is a change to save and 0 when there is none. It asks the cooling
// model as well as the questions, and either is enough.
TEST_F(EngineTest, AllowSaveConsultsQuestionsAndCooling) {
    auto cooling = std::make_shared<FakeCooling>();
    EngineEnvironment env = Environment();
    // The hook attaches the model by reference. The test keeps the owner, declared before the
    // engine so that it is destroyed after it.
    env.models.cooling = [&](QMONEngine& e) { e.AttachCooling(*cooling); };
    QMONEngine engine(env);
    EXPECT_EQ(engine.AllowSave(), 0);
    cooling->dirty = true;
    EXPECT_EQ(engine.AllowSave(), 1);
    cooling->dirty = false;

    // A burn-in question is in no page list, yet it is a change to save.
    engine.CMOS().Question(Host_Burn_in_Mode_Type_UQI).SetOption("Auto");
    // CMOS().IsDirty() does not see this question, so AllowSave cannot rely on it alone.
    EXPECT_FALSE(engine.CMOS().IsDirty());
    EXPECT_EQ(engine.AllowSave(), 1);
    // Putting the option back takes the change away again: what counts is the value, not that the
    // question was touched.
    engine.CMOS().Question(Host_Burn_in_Mode_Type_UQI).SetOption("Disabled");
    EXPECT_EQ(engine.AllowSave(), 0);
    // Writing the GUI value directly counts as well; the change does not have to go through
    // SetOption.
    engine.CMOS().Question(FSB_Frequency_MHz_UQI).QuestionGUIValue = 280;
    EXPECT_EQ(engine.AllowSave(), 1);
}

// The hooks run inside the constructor, in a fixed order and with the questions already loaded, so
// a model may read CMOS while it is being built.
TEST_F(EngineTest, ModelsAreBuiltInOrderAfterCMOS) {
    std::vector<std::string> order;
    EngineEnvironment env = Environment();
    env.models.cooling = [&](QMONEngine& e) {
        // CMOS is there, with the stored values of its questions.
        EXPECT_EQ(e.CMOS().Question(SDRAM_tCL_UQI).QuestionCMOSValue, 5u);
        order.push_back("cooling");
    };
    env.models.burn_in = [&](QMONEngine&) { order.push_back("burn-in"); };
    env.models.presets = [&](QMONEngine&) { order.push_back("presets"); };
    QMONEngine engine(env);
    EXPECT_EQ(order, (std::vector<std::string>{"cooling", "burn-in", "presets"}));
}

// The offset mode needs both the STRAYN6P chip and the Bressel flag (0x08). With the same flag,
// STRAYN6E instead sets tControl to 66 in place of the 90 from the record. Without the flag
// neither chip changes anything.
TEST_F(EngineTest, MonitorChipDecidesOffsetModeAndTControl) {
    struct Case {
        int chip;
        std::uint32_t processor_info;
        int offset;
        std::int32_t tcontrol;
    };
    const Case cases[] = {{STRAYN6P, 0x08, 1, 90},
                          {STRAYN6E, 0x08, 0, 66},
                          {STRAYN6P, 0x04, 0, 90},
                          {STRAYN6E, 0x00, 0, 90}};
    for (const Case& c : cases) {
        // The firmware is shared by the four cases, so the records of the previous one have to go
        // first.
        firmware_.data_var.clear();
        PutRecord(firmware_.data_var, 1, 90);
        PutRecord(firmware_.data_var, 7, c.processor_info);
        auto cooling = std::make_shared<FakeCooling>();
        cooling->chip = c.chip;
        EngineEnvironment env = Environment();
        // The chip type comes from the attached model, so the offset and tControl can be settled
        // only after this hook has run.
        env.models.cooling = [&](QMONEngine& e) { e.AttachCooling(*cooling); };
        QMONEngine engine(env);
        EXPECT_EQ(engine.StraynType(), c.chip);
        EXPECT_EQ(engine.CpuTempIsOffset(), c.offset) << c.chip << "/" << c.processor_info;
        EXPECT_EQ(engine.platform().tControl, c.tcontrol) << c.chip << "/" << c.processor_info;
    }
}

TEST_F(EngineTest, RebootAsksTheStore) {
    const auto engine = Build();
    // Construction alone must not restart the machine; the count rises with the explicit call.
    EXPECT_EQ(firmware_.reboots, 0);
    engine->Reboot();
    EXPECT_EQ(firmware_.reboots, 1);
}

// Goes through the states of the flag in turn: no application key is an error, a key without the
// value gives an empty optional, and a stored value is returned as it is.
TEST_F(EngineTest, InitialRunFlag) {
    const auto engine = Build();
    try {
        engine->IsInitialRun();
        ADD_FAILURE() << "read a flag without the application key";
    } catch (const Error& e) {
        EXPECT_EQ(e.Text(), "An error occurred while reading Cooling defaults from the registry");
    }
    registry_->CreateKey(platform::kAppKey);
    EXPECT_EQ(engine->IsInitialRun(), std::nullopt);
    registry_->SetValue(platform::kAppKey, "InitialRunFlag", std::uint32_t{1});
    EXPECT_EQ(engine->IsInitialRun(), 1u);
    // Clearing writes 0 and does not delete the value, so a later read gives 0 and not an empty
    // optional.
    engine->ClearInitialRunFlag();
    EXPECT_EQ(engine->IsInitialRun(), 0u);
    EXPECT_EQ(registry_->GetDword(platform::kAppKey, "InitialRunFlag"), 0u);
}

// Unlike reading, clearing does not need the application key to exist; it creates the key on the
// way.
TEST_F(EngineTest, ClearInitialRunFlagCreatesTheKey) {
    const auto engine = Build();
    engine->ClearInitialRunFlag();
    EXPECT_EQ(registry_->GetDword(platform::kAppKey, "InitialRunFlag"), 0u);
}

// A registry that refuses every write.
class ReadOnlyRegistry : public platform::Registry {
public:
    // Reports each key as present, so the failures come from reading and writing themselves and
    // not from a missing key.
    bool KeyExists(const std::string&) const override { return true; }
    void OpenKey(const std::string&) const override {}
    // Throws like SetValue, so a write is refused whether the engine creates the key first or sets
    // the value at once.
    void CreateKey(const std::string&) override {
        throw Error(platform::kRegFileError, "read-only");
    }
    platform::RegValue GetValue(const std::string&, const std::string&) const override {
        throw Error(platform::kRegFileError, "unreadable");
    }
    void SetValue(const std::string&, const std::string&, const platform::RegValue&) override {
        throw Error(platform::kRegFileError, "read-only");
    }
    void DeleteValue(const std::string&, const std::string&) override {}
    std::vector<std::string> ValueNames(const std::string&) const override { return {}; }
    std::vector<std::string> SubKeys(const std::string&) const override { return {}; }
};

TEST_F(EngineTest, RegistryFailuresGiveTheFlagTexts) {
    ReadOnlyRegistry read_only;
    EngineEnvironment env = Environment();
    env.registry = &read_only;
    // Construction succeeds even though GetValue throws here, because the components come from the
    // provider and no install directory has to be looked up.
    QMONEngine engine(env);
    try {
        engine.ClearInitialRunFlag();
        ADD_FAILURE();
    } catch (const Error& e) {
        // The registry's own "read-only" is replaced by a fixed text that says what the engine was
        // doing.
        EXPECT_EQ(e.Text(), "An error occurred while writing Initial Run flag to registry");
    }
    try {
        engine.IsInitialRun();
        ADD_FAILURE();
    } catch (const Error& e) {
        // An unreadable value gives the same text as a missing application key in InitialRunFlag,
        // so the text does not tell the two apart.
        EXPECT_EQ(e.Text(), "An error occurred while reading Cooling defaults from the registry");
    }
}

} // namespace
} // namespace qmon::engine
