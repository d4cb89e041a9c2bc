// The engine on the virtual board's component libraries, loaded through "InstallDir" as the
// program loads them; the values the engine reads are checked against the board's own state.

#include "board/core/firmware_ids.h"
#include "board/core/questions.h"
#include "board_environment.h"
#include "engine/qmon_engine.h"
#include "tests/support/fake_firmware.h"

#include <gtest/gtest.h>

namespace qmon::engine {
namespace {

// The board's setup-question store and firmware variables from the libraries; the system
// information from a fake machine with the profile's firmware version.
class BoardLibraries : public ComponentProvider {
public:
    // Only the two library loads go through the provider built here. The version goes to the fake
    // machine, so the identity the engine cuts from its system information can be compared with
    // the profile.
    BoardLibraries(const platform::Registry& registry, const std::string& version)
        : libraries_(MakeLibraryComponents(registry)), machine_(version) {}
    std::optional<components::TorvelApi> LoadTorvel() override { return libraries_->LoadTorvel(); }
    std::optional<components::QuilmApi> LoadQuilm() override { return libraries_->LoadQuilm(); }
    // Each call wraps the same fake machine in a new SysInfo, so the firmware version given to the
    // constructor holds for as long as this provider lives.
    std::unique_ptr<sysinfo::SysInfo> CreateSysInfo() override {
        return std::make_unique<sysinfo::SysInfo>(machine_.root, machine_.wmi);
    }

private:
    std::unique_ptr<ComponentProvider> libraries_;
    sysinfo::test::FakeMachine machine_;
};

class EngineOnBoard : public test::BoardEnvironment {
protected:
    // Reads the profile first and builds the engine second. The version has to be known before
    // BoardLibraries is made, because the fake machine takes it in its constructor.
    std::unique_ptr<QMONEngine> Build(const std::string& locale = "en_US") {
        std::string version;
        {
            // The board's lock is released before the engine calls the components.
            board::Session session(dir_, false);
            version = session.profile().firmwareVersion;
        }
        EngineEnvironment env;
        // A plain pointer: the fixture keeps the registry, so an engine from here must be gone
        // before registry_ is.
        env.registry = registry_.get();
        env.components = std::make_shared<BoardLibraries>(*registry_, version);
        env.locale_name = locale;
        return std::make_unique<QMONEngine>(env);
    }

    // Builds once under the given faults and compares the whole error text, not a part of it. The
    // faults are still set on return, so a caller that wants a working board again has to clear
    // them.
    void ExpectFailure(const std::string& faults, const std::string& text) {
        InjectFaults(faults);
        try {
            Build();
            ADD_FAILURE() << "constructed with faults " << faults;
        } catch (const Error& e) {
            EXPECT_EQ(e.Kind(), "INTERNAL_ERROR") << faults;
            EXPECT_EQ(e.Text(), text) << faults;
        }
    }
};

// Compares two readings of one setup block: the engine's, made through the libraries, and the
// board's own, decoded from the raw bytes with its question definitions. Both locales run, since
// the question text is the part that depends on the language.
TEST_F(EngineOnBoard, QuestionsMatchTheBoardsSetupBlockAndTexts) {
    for (const char* locale : {"en_US", "de_DE"}) {
        const auto engine = Build(locale);
        board::Session session(dir_, false); // after the engine's calls
        const auto setup = session.variables().Read(board::kSetupName, board::kSetupGuid);
        ASSERT_TRUE(setup.has_value());
        EXPECT_EQ(engine->QuestionValueSize(), setup->data.size());
        EXPECT_EQ(engine->SetupAccess().attributes, setup->attributes);
        for (const Uqi uqi : QMON_UQIList) {
            const board::QuestionDef* def = board::FindQuestion(session.questions(), uqi);
            // Stops the test here when the board has no such question; the lines below dereference
            // def.
            ASSERT_NE(def, nullptr) << uqi;
            const CMOSQuestion& q = engine->CMOS().Question(uqi);
            EXPECT_EQ(q.QuestionCMOSValue, board::ReadQuestionValue(setup->data, *def)) << uqi;
            EXPECT_EQ(q.QuestionDefaultValue, def->defaultValue) << uqi;
            EXPECT_EQ(q.QuestionText(),
                      std::string(locale) == "de_DE" ? def->germanText : def->englishText)
                << uqi;
            // Option counts are compared just for one-of questions, the kind whose choices come
            // from def->options.
            if (def->kind == board::kOneOfKind) {
                ASSERT_EQ(q.ChoiceList.size(), def->options.size()) << uqi;
            }
        }
    }
}

// Expects fixed numbers instead of values worked out from the profile, so a change to the default
// board's data has to be repeated here.
TEST_F(EngineOnBoard, PlatformRecordsOfTheDefaultBoard) {
    const auto engine = Build();
    board::Session session(dir_, false);
    const board::Profile& profile = session.profile();
    EXPECT_EQ(engine->platform().CPU_Multiplier, 11u);
    EXPECT_EQ(engine->platform().tControl, 85);
    EXPECT_EQ(engine->platform().ProcessorInfoUnlocked, 1);
    EXPECT_EQ(engine->platform().ProcessorInfoArdane, 1);
    EXPECT_EQ(engine->platform().ProcessorInfoBressel, 0);
    EXPECT_EQ(engine->platform().BoardFormFactor, 0u);
    EXPECT_EQ(engine->platform().FsbUsesPercentage, 0); // whole-MHz steps 200 to 399
    // The upper end of the range is not listed: 200 to 399 makes 399 - 200 + 1 = 200 steps.
    ASSERT_EQ(engine->platform().fsbFrequencySSDList.size(), 200u);
    EXPECT_EQ(engine->platform().fsbFrequencySSDList.front().label, "200");
    EXPECT_EQ(engine->platform().fsbFrequencySSDList.back().label, "399");
    EXPECT_EQ(engine->platform().pcieFrequencySSDList.size(), 11u);
    EXPECT_EQ(engine->platform().pciFrequencySSDList.size(), 11u);
    EXPECT_EQ(engine->identity().ProductName, profile.ProductName());
    // The memory timings of the profile (tCL, tRCD, tRP, tRAS = 5, 5, 5, 15).
    EXPECT_EQ(engine->CMOS().GetMemoryTimings(), std::make_tuple(15u, 5.0, 5L, 5L));
    EXPECT_EQ(engine->AllowSave(), 0);
}

// Takes the components one at a time: the two loads, then the variable read, then the question
// read. The last two have different texts, which tells a maintainer which stage of construction
// stopped.
TEST_F(EngineOnBoard, EachFaultyComponentGivesItsMessage) {
    const std::string read_error =
        "Not able to obtain Larkmoor QMON Data information from the Torvel DLL";
    ExpectFailure("load.Torvel = fail", "ERROR_DLL_LOAD Torvel DLL not loaded");
    ExpectFailure("load.Quilm = fail", "ERROR_DLL_LOAD Quilm DLL not loaded");
    ExpectFailure("GetVariable = 14", read_error);
    ExpectFailure("GetTorvelQuestionData = 3",
                  "Not able to obtain information from the Torvel DLL");
    // The same build succeeds once the faults are gone, so the failures above came from the faults
    // and left nothing behind that blocks a later engine.
    InjectFaults("");
    EXPECT_NO_THROW(Build());
}

TEST_F(EngineOnBoard, RebootIsRecordedByTheBoard) {
    const auto engine = Build();
    {
        // The inner scope ends this session, and with it the board's lock, before Reboot goes
        // through the components.
        board::Session session(dir_, false);
        EXPECT_FALSE(session.state().pendingReboot);
    }
    engine->Reboot();
    // A new session is opened to read the state as the board recorded it after the call.
    board::Session session(dir_, false);
    EXPECT_TRUE(session.state().pendingReboot);
}

} // namespace
} // namespace qmon::engine
