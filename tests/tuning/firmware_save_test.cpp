/*
 * Drives the firmware save and the save-and-reboot sequence against recorders, so nothing reaches
 * real firmware, a clock chip or a fan controller. A test changes the GUI value of fake questions,
 * builds a target from the fixture and saves. It then compares the bytes handed to the variable
 * service with a copy of the block taken beforehand. The recorders append to one shared event
 * list, which is how the order of clock, firmware and cooling steps is checked. That list and the
 * recorded writes are globals, so they must be reset before a new case starts.
 */
#include "engine/engine_constants.h"
#include "engine/firmware_save.h"
#include "fake_questions.h"
#include "platform/error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qmon::engine {
namespace {

using tuning::test::FakeQuestions;

// Everything the save touched, in order.
std::vector<std::string> g_events;

// Holds its own copies of the name, GUID and data. The service receives bare pointers, and a later
// save or a reset of the fixture could change what they point to.
struct WrittenVariable {
    std::vector<std::uint16_t> name;
    std::vector<std::uint8_t> guid;
    std::uint32_t attributes = 0;
    std::vector<std::uint8_t> data;
};
// One entry per call of the fake service, refused calls included, because the entry is stored
// before the status is returned.
std::vector<WrittenVariable> g_writes;
// Status the fake service returns. Zero lets the save succeed, and the failure test sets 5 to have
// the write refused.
std::int32_t g_set_status = 0;

// Has to be a plain function, since the target takes its address. It therefore cannot carry state
// of its own and reports through the globals above. The name must end in a zero unit, the GUID
// must have 16 bytes and data must have size bytes.
std::int32_t FakeSetVariable(const std::uint16_t* name, const std::uint8_t* guid,
                             std::uint32_t attributes, std::uint32_t size,
                             const std::uint8_t* data) {
    g_events.push_back("SetVariable");
    WrittenVariable w;
    // The closing zero is not recorded, so a test compares the name with its letters alone.
    for (const std::uint16_t* p = name; *p != 0; ++p) {
        w.name.push_back(*p);
    }
    w.guid.assign(guid, guid + 16);
    w.attributes = attributes;
    w.data.assign(data, data + size);
    g_writes.push_back(w);
    return g_set_status;
}

// Stands in for the clock chip. The event is recorded before the throw, so a failed attempt still
// shows in the list and can be told apart from a step that was never reached.
class RecordingBurnIn : public BurnInModel {
public:
    void ClearResModeBit() override {
        g_events.push_back("ClearResModeBit");
        if (fail) {
            throw Error("Not able to clear resume mode bit in clock chip.");
        }
    }
    bool fail = false;
};

// Records the request instead of rebooting. The dirty flag stays false throughout these tests, yet
// a successful save is still expected to call SaveAndReboot.
class RecordingCooling : public CoolingModel {
public:
    bool IsDirty() override { return dirty; }
    int GetStrayn6Type() override { return STRAYN6E; }
    void SaveAndReboot() override { g_events.push_back("Cooling.SaveAndReboot"); }
    bool dirty = false;
};

// Owns everything a target points to. Target() hands out addresses of these members, so a target
// must not outlive the fixture and is built anew for each save.
class FirmwareSave : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }

    // A fresh block, questions and recorders.
    void Fresh() {
        // The test framework makes a new fixture per test, but the globals outlive it, and the
        // table tests run many cases within one fixture. Anything left over here would make
        // g_writes hold more than one entry or let a failure setting leak into the next case.
        q = FakeQuestions();
        burn_in.fail = false;
        g_events.clear();
        g_writes.clear();
        g_set_status = 0;
        // Stored values a board would hold.
        q.Store(SDRAM_tCL_UQI, 3);
        q.Store(SDRAM_tRP_UQI, 4);
        q.Store(FSB_Frequency_MHz_UQI, 266);
        q.Store(DDR2_Voltage_UQI, 0);
        // An arbitrary mark that a later test looks for in the recorded call. It shows that the
        // attributes come from this access record.
        access.attributes = 7;
        access.size = FakeQuestions::kBlockSize;
    }

    FirmwareSaveTarget Target(const std::string& product = "KR77210W") {
        FirmwareSaveTarget target;
        target.question = q.Lookup();
        target.QuestionValueList = &q.block;
        target.QuestionValueSize = FakeQuestions::kBlockSize;
        target.SetupAccess = &access;
        BoardFacts facts;
        facts.productName = product;
        // The product goes through the same trait lookup as elsewhere, so a case picks its board
        // by product name and not by an enum value.
        target.product = WorkOutBoardTraits(facts).product;
        target.Quilm.SetVariable = &FakeSetVariable;
        target.burn_in = &burn_in;
        target.cooling = &cooling;
        return target;
    }

    // Offsets whose written byte differs from the block before the save, with the new byte.
    std::map<std::size_t, int> Diff(const std::vector<std::uint32_t>& before) const {
        std::map<std::size_t, int> diff;
        // at() throws when nothing was written, which fails the test instead of reading past an
        // empty vector.
        const auto& data = g_writes.at(0).data;
        for (std::size_t i = 0; i < data.size(); ++i) {
            // The block keeps one byte in each 32-bit element, so the index is a byte offset in
            // both sequences. A two-byte value such as 266 takes two neighbouring elements.
            if (data[i] != before[i]) {
                diff[i] = data[i];
            }
        }
        return diff;
    }

    FakeQuestions q;
    SetupVariableAccess access;
    RecordingBurnIn burn_in;
    RecordingCooling cooling;
};

// Each case names the full set of bytes that may change. The maps are compared for equality, so an
// unexpected extra byte fails just as a missing one does. The expected map is built by a function
// because the offsets are known only to the fake questions.
TEST_F(FirmwareSave, WritesChangesAndCompanionSettings) {
    const struct Case {
        const char* name;
        std::function<void(FakeQuestions&)> change;
        int kind;
        const char* product;
        std::function<std::map<std::size_t, int>(FakeQuestions&)> expected;
    } cases[] = {
        {"tCL 3 to 4 with the memory rule",
         [](FakeQuestions& questions) { questions[SDRAM_tCL_UQI].QuestionGUIValue = 4; },
         STANDARD_SAVE, "KR77210W",
         [](FakeQuestions& questions) {
             // A changed memory timing brings two companions with it in a standard save: the
             // control byte and the memory profile both become 2.
             return std::map<std::size_t, int>{{questions.Offset(SDRAM_tCL_UQI), 4},
                                               {questions.Offset(SDRAM_Control_UQI), 2},
                                               {questions.Offset(Perf_Memory_Profile_UQI), 2}};
         }},
        {"tCL 3 to 4 restoring defaults: the value alone",
         [](FakeQuestions& questions) { questions[SDRAM_tCL_UQI].QuestionGUIValue = 4; },
         RESTORE_DEFAULTS, "KR77210W",
         [](FakeQuestions& questions) {
             return std::map<std::size_t, int>{{questions.Offset(SDRAM_tCL_UQI), 4}};
         }},
        {"DDR2 voltage on another board",
         [](FakeQuestions& questions) { questions[DDR2_Voltage_UQI].QuestionGUIValue = 3; },
         STANDARD_SAVE, "KR77210W",
         [](FakeQuestions& questions) {
             // On this board the DDR2 voltage does not count as a memory setting that needs
             // companions. The next case makes the same change on KR77220W, where it does, so the
             // pair pins the rule to the product.
             return std::map<std::size_t, int>{{questions.Offset(DDR2_Voltage_UQI), 3}};
         }},
        {"DDR2 voltage on KR77220W",
         [](FakeQuestions& questions) { questions[DDR2_Voltage_UQI].QuestionGUIValue = 3; },
         STANDARD_SAVE, "KR77220W",
         [](FakeQuestions& questions) {
             return std::map<std::size_t, int>{{questions.Offset(DDR2_Voltage_UQI), 3},
                                               {questions.Offset(SDRAM_Control_UQI), 2},
                                               {questions.Offset(Perf_Memory_Profile_UQI), 2}};
         }},
        {"control byte overwritten to 2",
         [](FakeQuestions& questions) {
             // The control question is changed to 1 by hand together with a timing. The companion
             // rule has the last word, so the byte written is 2.
             questions[SDRAM_Control_UQI].QuestionGUIValue = 1;
             questions[SDRAM_tRP_UQI].QuestionGUIValue = 5;
         },
         STANDARD_SAVE, "KR77210W",
         [](FakeQuestions& questions) {
             return std::map<std::size_t, int>{{questions.Offset(SDRAM_tRP_UQI), 5},
                                               {questions.Offset(SDRAM_Control_UQI), 2},
                                               {questions.Offset(Perf_Memory_Profile_UQI), 2}};
         }},
        {"FSB 266 to 280 MHz as two bytes",
         [](FakeQuestions& questions) { questions[FSB_Frequency_MHz_UQI].QuestionGUIValue = 280; },
         STANDARD_SAVE, "KR77220W",
         [](FakeQuestions& questions) {
             // 266 is 0A 01: only the low byte changes, to 0x18.
             return std::map<std::size_t, int>{
                 {questions.Offset(FSB_Frequency_MHz_UQI), 0x18},
                 {questions.Offset(Do_you_wish_to_continue_CPU_BurnIn_UQI), 1},
                 {questions.Offset(FSB_Frequency_Override_Auto_Manual_UQI), 1}};
         }},
        {"fan control alone",
         [](FakeQuestions& questions) { questions[CPU_Fan_Control_UQI].QuestionGUIValue = 1; },
         STANDARD_SAVE, "KR77220W",
         [](FakeQuestions& questions) {
             // A changed question outside the memory and processor groups is written without
             // companions, even on KR77220W.
             return std::map<std::size_t, int>{{questions.Offset(CPU_Fan_Control_UQI), 1}};
         }},
        {"multiplier",
         [](FakeQuestions& questions) {
             questions[Set_Processor_Multiplier_UQI].QuestionGUIValue = 12;
         },
         STANDARD_SAVE, "KR77210W",
         [](FakeQuestions& questions) {
             // Besides the ratio byte, the multiplier sets the CPU burn-in confirmation. The
             // processor voltage below sets the same confirmation, but with its own override mode
             // byte.
             return std::map<std::size_t, int>{
                 {questions.Offset(Set_Processor_Multiplier_UQI), 12},
                 {questions.Offset(Processor_Ratio_Multiplier_UQI), 1},
                 {questions.Offset(Do_you_wish_to_continue_CPU_BurnIn_UQI), 1}};
         }},
        {"processor voltage",
         [](FakeQuestions& questions) { questions[CPU_VID_Value_UQI].QuestionGUIValue = 9; },
         STANDARD_SAVE, "KR77210W",
         [](FakeQuestions& questions) {
             return std::map<std::size_t, int>{
                 {questions.Offset(CPU_VID_Value_UQI), 9},
                 {questions.Offset(VID_Override_Mode_UQI), 1},
                 {questions.Offset(Do_you_wish_to_continue_CPU_BurnIn_UQI), 1}};
         }},
        {"burn-in percentage",
         [](FakeQuestions& questions) {
             questions[Host_Burn_in_Mode_Percentage_UQI].QuestionGUIValue = 5;
         },
         STANDARD_SAVE, "KR77210W",
         [](FakeQuestions& questions) {
             // The percentage sets Do_you_wish_to_continue_BurnIn_UQI, which is a different
             // question from the CPU_BurnIn one set by the multiplier, voltage and FSB cases.
             return std::map<std::size_t, int>{
                 {questions.Offset(Host_Burn_in_Mode_Percentage_UQI), 5},
                 {questions.Offset(Do_you_wish_to_continue_BurnIn_UQI), 1}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        FakeQuestions& questions = q;
        c.change(questions);
        // Must be copied before the save, because a successful save updates q.block itself and the
        // difference would then come out empty.
        const std::vector<std::uint32_t> before = q.block;
        SaveSettingsToFirmware(Target(c.product), c.kind);
        // Stops here unless there was exactly one write, since the checks below index the first
        // entry.
        ASSERT_EQ(g_writes.size(), 1u);
        EXPECT_EQ(Diff(before), c.expected(questions));
        // Some of these cases set the CPU burn-in confirmation, and still none of them may touch
        // the clock chip. The bit is cleared for the voltage override tested further down.
        EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "ClearResModeBit"), 0);
        // The engine's block keeps what was written; the questions stay changed.
        for (std::size_t i = 0; i < q.block.size(); ++i) {
            EXPECT_EQ(q.block[i], g_writes[0].data[i]);
        }
    }
}

TEST_F(FirmwareSave, WritesTheVariableWithTheKeptBuffersThenTheCoolingData) {
    q[SDRAM_tCL_UQI].QuestionGUIValue = 4;
    SaveSettingsToFirmware(Target(), STANDARD_SAVE);
    ASSERT_EQ(g_writes.size(), 1u);
    EXPECT_EQ(g_writes[0].name, (std::vector<std::uint16_t>{u'S', u'e', u't', u'u', u'p'}));
    EXPECT_EQ(g_writes[0].guid, std::vector<std::uint8_t>(kSetupGuid.begin(), kSetupGuid.end()));
    EXPECT_EQ(g_writes[0].attributes, 7u);
    EXPECT_EQ(g_writes[0].data.size(), FakeQuestions::kBlockSize);
    // The cooling data comes last, after the firmware has accepted the write. The reverse order
    // could reboot before the settings were stored.
    EXPECT_EQ(g_events, (std::vector<std::string>{"SetVariable", "Cooling.SaveAndReboot"}));
    // A second save writes the same bytes again.
    SaveSettingsToFirmware(Target(), STANDARD_SAVE);
    // There is no Fresh() in between, so the block already holds the 4. The save still issues a
    // second write instead of skipping it as unchanged.
    ASSERT_EQ(g_writes.size(), 2u);
    EXPECT_EQ(g_writes[1].data, g_writes[0].data);
}

TEST_F(FirmwareSave, ClearsTheResumeBitBeforeTheWrite) {
    q[FSB_Voltage_Override_KR2_UQI].QuestionGUIValue = 2;
    SaveSettingsToFirmware(Target(), STANDARD_SAVE);
    // The clock chip is the step that can fail first. Doing it before the write means a failure
    // there leaves the firmware as it was, which the next test checks.
    EXPECT_EQ(g_events, (std::vector<std::string>{"ClearResModeBit", "SetVariable",
                                                  "Cooling.SaveAndReboot"}));
    EXPECT_EQ(g_writes[0].data[q.Offset(Do_you_wish_to_continue_CPU_BurnIn_UQI)], 1);

    // Restoring defaults applies no companion rule, so the bit stays.
    g_events.clear();
    // The question still holds 2 from the first save, so only the kind of save differs between the
    // two halves.
    SaveSettingsToFirmware(Target(), RESTORE_DEFAULTS);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "ClearResModeBit"), 0);
}

// A failed save must throw, must leave the block in memory as it was and must not go on to the
// cooling step, whichever stage fails.
TEST_F(FirmwareSave, FailuresLeaveFirmwareAndBlockUntouched) {
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* message;
        // Whether the clock chip step should have been attempted. It is true only for the case
        // where that very step throws.
        bool clock_called;
    } cases[] = {
        {"resume bit cannot be cleared",
         [&] {
             q[FSB_Voltage_Override_KR2_UQI].QuestionGUIValue = 2;
             burn_in.fail = true;
         },
         "Not able to clear resume mode bit in clock chip.", true},
        {"one-byte value above 255", [&] { q[SDRAM_tCL_UQI].QuestionGUIValue = 300; },
         "does not fit", false},
        {"two-byte value above 65535", [&] { q[FSB_Frequency_MHz_UQI].QuestionGUIValue = 70000; },
         "does not fit", false},
        {"the service refuses the write",
         [&] {
             // The change itself is valid here, so the save gets as far as the service, which then
             // returns a nonzero status. The block may take the new bytes only after the service
             // has accepted them.
             q[SDRAM_tCL_UQI].QuestionGUIValue = 4;
             g_set_status = 5;
         },
         "Not able to obtain Larkmoor QMON Data information from the Torvel DLL", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        c.arrange();
        const std::vector<std::uint32_t> block_before = q.block;
        try {
            SaveSettingsToFirmware(Target(), STANDARD_SAVE);
            // Records a failure without throwing, so the handler below does not swallow it.
            ADD_FAILURE() << "the save succeeded";
        } catch (const Error& e) {
            EXPECT_NE(e.Text().find(c.message), std::string::npos) << e.Text();
        }
        const bool wrote = !g_writes.empty();
        // The two oversized values, 300 for one byte and 70000 for two, have to be caught before
        // the service is called.
        EXPECT_EQ(wrote, g_set_status != 0); // only the refused write reached the service
        EXPECT_EQ(q.block, block_before);
        EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "Cooling.SaveAndReboot"), 0);
        EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "ClearResModeBit") > 0,
                  c.clock_called);
    }
}

TEST(FirmwareSaveAndReboot, DoesNothingWithoutChangesElseSavesRebootsAndExits) {
    std::vector<std::string> events;
    // Runs the sequence once and returns the steps in the order they happened. The exit step is a
    // recorder as well, so control comes back here instead of ending the test process.
    auto run = [&](int allow, bool save_fails) {
        events.clear();
        try {
            SaveSettingsAndReboot(
                [&] {
                    events.push_back("AllowSave");
                    return allow;
                },
                [&] {
                    events.push_back("Save");
                    if (save_fails) {
                        throw Error("INTERNAL_ERROR", "write failed");
                    }
                },
                [&] { events.push_back("Reboot"); },
                [&](int code) { events.push_back("exit " + std::to_string(code)); });
        } catch (const Error&) {
            // Shows that the error leaves SaveSettingsAndReboot and is not absorbed inside it.
            events.push_back("error");
        }
        return events;
    };
    EXPECT_EQ(run(0, false), (std::vector<std::string>{"AllowSave"}));
    EXPECT_EQ(run(1, false), (std::vector<std::string>{"AllowSave", "Save", "Reboot", "exit 0"}));
    // After a failed save there is neither a reboot nor an exit, so the caller still has the
    // chance to report the error.
    EXPECT_EQ(run(1, true), (std::vector<std::string>{"AllowSave", "Save", "error"}));
}

// The confirmation is asked only when something is pending, and a No writes nothing.
TEST(FirmwareSaveAndReboot, AsksTheConfirmationOnlyForPendingChanges) {
    struct Case {
        int allow;
        // The reply to the confirmation. In the first case it is true but goes unused, because
        // nothing is pending and the question is never put.
        bool answer;
        SaveOutcome outcome;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {0, true, SaveOutcome::kNothingToSave, {"AllowSave"}},
        {1, false, SaveOutcome::kDeclined, {"AllowSave", "Confirm"}},
        {1, true, SaveOutcome::kSaved, {"AllowSave", "Confirm", "Save", "Reboot", "exit 0"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> events;
        // The optional last callable is the confirmation. The test above leaves it out, and there
        // the save goes ahead without asking.
        const SaveOutcome outcome = SaveSettingsAndReboot(
            [&] {
                events.push_back("AllowSave");
                return c.allow;
            },
            [&] { events.push_back("Save"); }, [&] { events.push_back("Reboot"); },
            [&](int code) { events.push_back("exit " + std::to_string(code)); },
            [&] {
                events.push_back("Confirm");
                return c.answer;
            });
        EXPECT_EQ(outcome, c.outcome) << c.allow << c.answer;
        EXPECT_EQ(events, c.events) << c.allow << c.answer;
    }
}

} // namespace
} // namespace qmon::engine
