// The setup-question store (Torvel) and the firmware variable service (Quilm) as the program
// uses them: records decoded with the test's own reader, values checked against the profile.

#include "board_fixture.h"
#include "components/component_abi.h"
#include "record_decoder.h"

#include "board/core/firmware_ids.h"
#include "board/core/profile.h"
#include "platform/atomic_file.h"
#include "platform/error.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qmon::board::test {
namespace {

// Checks the setup-question store and the variable service through their loaded libraries, with
// the profile file of the board as the source of expected values. A test builds a Firmware, asks
// for raw bytes, decodes them with the test's own reader and compares the result. Question records
// give an offset into the "Setup" variable, so many checks take the record first and then look up
// the stored byte at that offset. State is shared through the board's files, not through the
// Firmware object, which is why a power-on, a damaged file or a second process shows up in later
// calls on the same object.
constexpr std::uint8_t kQmonGuid[16] = {0x9D, 0xE6, 0x44, 0x10, 0xFF, 0xB6, 0xA6, 0x4F,
                                        0xB6, 0xD6, 0xE2, 0xE0, 0x27, 0x12, 0x63, 0x24};
// The first three groups are stored with their low byte first, so the leading 43 D6 87 EC appears
// as ec87d643 in the variable's file name used further down. The remaining eight bytes keep their
// order.
constexpr std::uint8_t kSetupGuidBytes[16] = {0x43, 0xD6, 0x87, 0xEC, 0xA4, 0xEB, 0xB5, 0x4B,
                                              0xA1, 0xE5, 0x3F, 0x3E, 0x36, 0xB2, 0x0D, 0xA9};

// The 34 questions the program fetches: UQI and whether it is a one-of question.
const std::vector<std::pair<std::uint16_t, bool>> kProgramQuestions = {
    {154, true}, {165, true},  {138, true},  {137, true},  {518, true}, {142, true}, {140, true},
    {141, true}, {181, true},  {155, true},  {3, true},    {156, true}, {169, true}, {205, true},
    {170, true}, {173, true},  {174, true},  {175, true},  {195, true}, {180, true}, {179, true},
    {172, true}, {488, true},  {176, true},  {516, true},  {300, true}, {517, true}, {515, true},
    {177, true}, {171, false}, {202, false}, {139, false}, {74, false}, {420, false}};

// Members are initialised in the order they are declared, so both libraries must stay above the
// function tables bound from them. Destruction runs the other way, and the tables go before the
// libraries they came from.
struct Firmware {
    platform::DynamicLibrary torvelLib = platform::DynamicLibrary::Load(
        std::string(QMON_BOARD_COMPONENT_DIR) + "/Torvel", QMON_COMPONENT_INTERFACE_VERSION);
    platform::DynamicLibrary quilmLib = platform::DynamicLibrary::Load(
        std::string(QMON_BOARD_COMPONENT_DIR) + "/Quilm", QMON_COMPONENT_INTERFACE_VERSION);
    components::TorvelApi torvel = components::TorvelApi::Bind(torvelLib);
    components::QuilmApi quilm = components::QuilmApi::Bind(quilmLib);

    // Reads a variable the way the engine does: attributes 0, size 1024, a 1024-byte buffer.
    int32_t Read(const char* name, const std::uint8_t* guid, std::vector<std::uint8_t>& out,
                 uint32_t& attributes) const {
        // The string has to be a named local, because the call receives a bare pointer into it.
        const std::u16string n = VariableName(name);
        std::vector<std::uint8_t> buffer(1024, 0);
        attributes = 0;
        // In and out value: the capacity goes in, and the length of the variable comes back.
        uint32_t size = 1024;
        const int32_t status = quilm.GetVariable(reinterpret_cast<const uint16_t*>(n.data()), guid,
                                                 &attributes, &size, buffer.data());
        // Only a successful read replaces the caller's vector, cut down to the returned length.
        // After a failure `out` still holds its former content, so the status must be checked
        // before using it.
        if (status == 0) {
            buffer.resize(size);
            out = buffer;
        }
        return status;
    }

    // Returns the raw status, so that tests can expect refusals as well as successes. An empty
    // vector passes size 0, which deletes the variable.
    int32_t Write(const char* name, const std::uint8_t* guid, uint32_t attributes,
                  const std::vector<std::uint8_t>& data) const {
        const std::u16string n = VariableName(name);
        return quilm.SetVariable(reinterpret_cast<const uint16_t*>(n.data()), guid, attributes,
                                 static_cast<uint32_t>(data.size()), data.data());
    }

    // Mode 0 looks a question up by its id, which travels in the first two request bytes, low byte
    // first: 9999 is 0x270F and becomes 0F 27 00 00. Language 0 is English and 4 is German. No
    // buffer length is passed to the store, so the caller must bring enough room; the tests here
    // use 8192 bytes.
    int32_t Question(std::uint16_t id, int32_t language, std::vector<std::uint8_t>& buffer,
                     int32_t mode = 0) const {
        std::uint8_t request[4] = {static_cast<std::uint8_t>(id & 0xFF),
                                   static_cast<std::uint8_t>(id >> 8), 0, 0};
        return torvel.GetTorvelQuestionData(mode, request, buffer.data(), language, 0);
    }
};

// Uses EXPECT because a fatal ASSERT can't be used in a function that returns a value. After a
// failed read the caller therefore gets an empty block, and the test goes on.
std::vector<std::uint8_t> ReadSetup(const Firmware& fw) {
    std::vector<std::uint8_t> setup;
    uint32_t attributes = 0;
    EXPECT_EQ(fw.Read("Setup", kSetupGuidBytes, setup, attributes), 0);
    EXPECT_EQ(attributes, 7u);
    return setup;
}

// Reads the stored value of a question, low byte first when it is two bytes long: 0A 01 gives
// 0x010A, or 266. Any other length is read as one byte. An offset outside the block throws from
// at() instead of reading past the end.
std::uint32_t ValueAt(const std::vector<std::uint8_t>& setup, const DecodedQuestion& q) {
    std::uint32_t v = setup.at(q.offset);
    if (q.length == 2) {
        v |= static_cast<std::uint32_t>(setup.at(q.offset + 1u)) << 8;
    }
    return v;
}

// An empty result means that no option carries the value. The profile test relies on this to prove
// that a default is one of the choices offered.
std::string OptionTextOf(const DecodedQuestion& q, std::uint32_t value) {
    for (const DecodedOption& o : q.options) {
        if (o.value == value) {
            return Narrow(o.text);
        }
    }
    return {};
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class FirmwareTest : public BoardTest {};

// Every profile: all 34 questions in both languages, the platform data records and the
// "Setup" block agree with the profile.
TEST_F(FirmwareTest, EveryProfilePublishesItsFactsThroughRecordsAndQuestions) {
    // A failed ASSERT inside this loop leaves the whole test, so the profiles after it are not
    // visited. The trace names the profile that was being checked.
    for (const std::string& name : BuiltinProfileNames()) {
        SCOPED_TRACE(name);
        CreateWith(name);
        // Expected values come from the profile file of the board just created, read without going
        // through the libraries under test.
        const Profile profile =
            ParseProfile(platform::ReadWholeFile(FilePath("profile")), "profile");
        Firmware fw;

        std::vector<std::uint8_t> data;
        uint32_t attributes = 0;
        ASSERT_EQ(fw.Read("QmonDataVar", kQmonGuid, data, attributes), 0);
        const DecodedPlatform platform = DecodePlatformRecords(data);
        EXPECT_EQ(platform.memoryFrequency, profile.memoryDefaultFrequency);
        EXPECT_EQ(platform.tControl, static_cast<std::uint32_t>(profile.tControl));
        EXPECT_EQ(platform.multiplier, profile.multiplier);
        EXPECT_EQ(platform.formFactor, profile.formFactor);
        EXPECT_EQ(platform.processorInfo, profile.processorInfo);
        EXPECT_EQ(platform.fsbPercent, profile.fsbPercent);
        ASSERT_FALSE(platform.fsbSteps.empty());
        // The clock runs at a step of each table, as the burn-in model requires.
        EXPECT_TRUE(std::any_of(
            platform.fsbSteps.begin(), platform.fsbSteps.end(), [&](const DecodedFsbStep& step) {
                // Both sides are cut to whole numbers, so a step of 266.6 matches a base of
                // 266.67. Values on either side of a whole number, such as 266.99 and 267.0, would
                // not match.
                return static_cast<int>(step.frequency) == static_cast<int>(profile.baseFreq[0]);
            }));
        ASSERT_EQ(platform.pcie.size(), profile.pcieSteps.size());
        ASSERT_EQ(platform.pci.size(), profile.pciSteps.size());
        // Index 0 of baseFreq belongs to the fsb table, 1 to pcie and 2 to pci. For the last two
        // the base frequency must be the first entry of the table, not just one of the entries.
        EXPECT_NEAR(platform.pcie[0].frequency, profile.baseFreq[1], 0.01);
        EXPECT_NEAR(platform.pci[0].frequency, profile.baseFreq[2], 0.01);

        const std::vector<std::uint8_t> setup = ReadSetup(fw);
        std::map<std::uint16_t, DecodedQuestion> english;
        for (const auto& [id, one_of] : kProgramQuestions) {
            SCOPED_TRACE(id);
            std::vector<std::uint8_t> en(8192, 0);
            std::vector<std::uint8_t> de(8192, 0);
            // These are fatal because the decoder below would otherwise work on a buffer without a
            // valid record.
            ASSERT_EQ(fw.Question(id, 0, en), 0);
            ASSERT_EQ(fw.Question(id, 4, de), 0);
            const DecodedQuestion qe = DecodeQuestionRecord(en, one_of);
            const DecodedQuestion qd = DecodeQuestionRecord(de, one_of);
            // The record kind must agree with the flag that told the decoder how to read it: 5 for
            // a one-of question, 7 for a numeric one.
            EXPECT_EQ(qe.kind, one_of ? 5 : 7);
            EXPECT_EQ(std::memcmp(qe.guid, kSetupGuidBytes, 16), 0);
            // Guards the lookup that follows. A two-byte question at offset 98 needs a block of at
            // least 100 bytes.
            ASSERT_LE(qe.offset + (qe.length == 2 ? 2u : 1u), setup.size());
            // The language may change the texts but not the place of the value, or a setting saved
            // in one language would land elsewhere in the other.
            EXPECT_EQ(qe.offset, qd.offset);
            EXPECT_FALSE(qe.text.empty());
            EXPECT_NE(qe.text, qd.text) << "question text not translated";
            EXPECT_NE(qe.help, qd.help);
            // A fresh board holds every question at its default.
            EXPECT_EQ(ValueAt(setup, qe), qe.defaultValue);
            // A one-of question must offer its own default, with the same number of options in
            // both languages. A numeric one must have its default within its range and a step
            // other than zero.
            if (one_of) {
                ASSERT_FALSE(qe.options.empty());
                EXPECT_LE(qe.options.size(), 26u);
                ASSERT_EQ(qe.options.size(), qd.options.size());
                EXPECT_FALSE(OptionTextOf(qe, qe.defaultValue).empty());
            } else {
                EXPECT_NE(qe.step, 0);
                EXPECT_LE(qe.maximum, 500);
                EXPECT_GE(qe.defaultValue, qe.minimum);
                EXPECT_LE(qe.defaultValue, qe.maximum);
            }
            english[id] = qe;
        }
        // Offsets never overlap.
        std::map<int, std::uint16_t> used;
        // Each question claims its bytes in the map, and emplace reports false for a byte already
        // taken. A two-byte question at offset 10 claims 10 and 11, so another question at 11
        // fails here.
        for (const auto& [id, q] : english) {
            for (int b = 0; b < (q.length == 2 ? 2 : 1); ++b) {
                EXPECT_TRUE(used.emplace(q.offset + b, id).second) << "offset shared by " << id;
            }
        }
        // Profile values seen through the questions.
        const DecodedQuestion& memory = english[138];
        // What is stored is an option's value, not the frequency itself, so the comparison goes
        // through the option text. The ids looked up from here on are all in kProgramQuestions;
        // operator[] would silently add an empty question for an id that is not.
        EXPECT_EQ(OptionTextOf(memory, ValueAt(setup, memory)),
                  std::to_string(profile.memoryDefaultFrequency) + " MHz");
        EXPECT_EQ(OptionTextOf(english[142], ValueAt(setup, english[142])),
                  std::to_string(profile.timings[0]));
        // Questions 139 and 74 are numeric, so the stored number is compared directly, without an
        // option text.
        EXPECT_EQ(ValueAt(setup, english[139]), static_cast<std::uint32_t>(profile.timings[3]));
        EXPECT_EQ(ValueAt(setup, english[74]), profile.multiplier);
        EXPECT_EQ(english[74].minimum, profile.multiplierMin);
        // Two bytes are needed because the range can pass 255: a base of 266.67 is cut to a
        // default of 266, stored as 0A 01.
        EXPECT_EQ(english[420].length, 2);
        EXPECT_EQ(english[420].defaultValue, static_cast<std::uint32_t>(profile.baseFreq[0]));
        EXPECT_EQ(english[175].options.size(), profile.pcieSteps.size());
        // The processor voltage offers the usual steps.
        bool has_1_325 = false;
        for (const DecodedOption& o : english[180].options) {
            has_1_325 = has_1_325 || Narrow(o.text) == "1.3250V";
        }
        EXPECT_TRUE(has_1_325);
    }
}

TEST_F(FirmwareTest, GermanAndEnglishOptionTextsDifferOnlyWhereTheyAreWords) {
    Firmware fw;
    // Decodes as a one-of record, so it may only be given ids of that kind. A failed call is
    // reported but does not stop the test, since the lambda returns a value.
    const auto option_texts = [&](std::uint16_t id, int32_t language) {
        std::vector<std::uint8_t> buffer(8192, 0);
        EXPECT_EQ(fw.Question(id, language, buffer), 0);
        std::vector<std::string> texts;
        for (const DecodedOption& o : DecodeQuestionRecord(buffer, true).options) {
            texts.push_back(Narrow(o.text));
        }
        return texts;
    };
    EXPECT_EQ(option_texts(165, 0), (std::vector<std::string>{"Disabled", "Enabled"}));
    EXPECT_EQ(option_texts(165, 4), (std::vector<std::string>{"Deaktiviert", "Aktiviert"}));
    EXPECT_EQ(option_texts(138, 0), (std::vector<std::string>{"533 MHz", "667 MHz", "800 MHz"}));
    EXPECT_EQ(option_texts(138, 4), option_texts(138, 0));
    EXPECT_EQ(option_texts(142, 4), (std::vector<std::string>{"3", "4", "5", "6"}));
    EXPECT_EQ(option_texts(180, 0).front(), "Default");
    EXPECT_EQ(option_texts(180, 4).front(), "Standard");
    // Numeric texts with non-ASCII characters survive the UTF-16 round trip.
    std::vector<std::uint8_t> buffer(8192, 0);
    // Checks the question text itself. Narrow must turn the UTF-16 letter into the same bytes as
    // the literal in this source.
    ASSERT_EQ(fw.Question(195, 4, buffer), 0);
    EXPECT_EQ(Narrow(DecodeQuestionRecord(buffer, true).text), "Prozessorspannung überschreiben");
}

TEST_F(FirmwareTest, StoreRejectsUnknownQuestionsLanguagesAndModes) {
    Firmware fw;
    std::vector<std::uint8_t> buffer(8192, 0);
    // Question 138 in language 0 and mode 0 is a valid request. The calls below change one
    // argument at a time, so each refusal has a single cause.
    EXPECT_NE(fw.Question(9999, 0, buffer), 0);
    EXPECT_NE(fw.Question(138, 5, buffer), 0);
    EXPECT_NE(fw.Question(138, -1, buffer), 0);
    EXPECT_NE(fw.Question(138, 0, buffer, 7), 0);
    // The four refused calls share this buffer, which was zeroed once, so a partial record left by
    // one of them would show here.
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0; }));
    // A null request must come back as an error status, not be followed.
    EXPECT_NE(fw.torvel.GetTorvelQuestionData(0, nullptr, buffer.data(), 0, 0), 0);
}

TEST_F(FirmwareTest, FirstAndNextWalkEveryQuestionOnce) {
    Firmware fw;
    // The request works in both directions: the store writes the id it found, and the same bytes
    // go back in so that the next call knows where to continue.
    std::uint8_t request[4] = {};
    std::vector<std::uint8_t> buffer(8192, 0);
    std::vector<std::uint16_t> seen;
    int32_t status = fw.torvel.GetTorvelQuestionData(1, request, buffer.data(), 0, 0);
    // Mode 1 starts the walk and mode 2 moves it on. The loop depends on a non-zero status after
    // the last question; without one it would not end.
    while (status == 0) {
        seen.push_back(static_cast<std::uint16_t>(request[0] | (request[1] << 8)));
        status = fw.torvel.GetTorvelQuestionData(2, request, buffer.data(), 0, 0);
    }
    // The expected ids are all different, so an equal count together with every id being found
    // leaves no room for a repeated or extra question.
    EXPECT_EQ(seen.size(), kProgramQuestions.size());
    for (const auto& [id, one_of] : kProgramQuestions) {
        EXPECT_NE(std::find(seen.begin(), seen.end(), id), seen.end()) << id;
    }
}

TEST_F(FirmwareTest, VariableBufferTooSmallFailsWithoutWriting) {
    Firmware fw;
    const std::u16string name = VariableName("Setup");
    // Filled with 0xAA and not zero, so that even a write of zeros into the buffer would be
    // noticed.
    std::vector<std::uint8_t> buffer(16, 0xAA);
    uint32_t attributes = 0;
    uint32_t size = 16;
    EXPECT_NE(fw.quilm.GetVariable(reinterpret_cast<const uint16_t*>(name.data()), kSetupGuidBytes,
                                   &attributes, &size, buffer.data()),
              0);
    EXPECT_GT(size, 16u); // the size the variable needs
    EXPECT_TRUE(
        std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0xAA; }));
}

TEST_F(FirmwareTest, VariablesRoundTripAndObeyTheirRules) {
    Firmware fw;
    const std::uint8_t bmi_guid[16] = {0x89, 0xED, 0x88, 0x83, 0x4E, 0x44, 0xF7, 0x46,
                                       0xAB, 0xA0, 0xD8, 0x4E, 0x3B, 0x6A, 0xEF, 0xCB};
    std::vector<std::uint8_t> data(64);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The product wraps at 256: index 37 gives 259, stored as 3. As 7 is odd, the 64 bytes all
        // differ, and a shifted or swapped byte can't go unseen.
        data[i] = static_cast<std::uint8_t>(i * 7);
    }
    ASSERT_EQ(fw.Write("BmiUserSequence", bmi_guid, 7, data), 0);
    std::vector<std::uint8_t> back;
    uint32_t attributes = 0;
    ASSERT_EQ(fw.Read("BmiUserSequence", bmi_guid, back, attributes), 0);
    EXPECT_EQ(back, data);
    EXPECT_EQ(attributes, 7u);
    // Stored in the efivarfs format.
    const std::string file = platform::ReadWholeFile(
        FilePath("efivars/BmiUserSequence-8388ed89-444e-46f7-aba0-d84e3b6aefcb"));
    // Four bytes of attributes come before the 64 data bytes. The attributes are stored low byte
    // first, and the literal below needs its explicit length because it contains zero bytes.
    ASSERT_EQ(file.size(), 68u);
    EXPECT_EQ(file.substr(0, 4), std::string("\x07\0\0\0", 4));

    // The attributes are the same 7 that was accepted above, so the refusal is due to the variable
    // and not to the flags.
    EXPECT_NE(fw.Write("QmonDataVar", kQmonGuid, 7, data), 0) << "firmware report is read-only";
    EXPECT_NE(fw.Write("Setup", kSetupGuidBytes, 0x4, data), 0) << "run-time without boot access";
    EXPECT_NE(fw.Read("NoSuchVariable", kSetupGuidBytes, back, attributes), 0);
    // The variable's name becomes part of a file name under efivars, where a slash would separate
    // directories.
    EXPECT_NE(fw.Write("Bad/Name", kSetupGuidBytes, 7, data), 0);
    // Size 0 deletes.
    EXPECT_EQ(fw.Write("BmiUserSequence", bmi_guid, 7, {}), 0);
    EXPECT_NE(fw.Read("BmiUserSequence", bmi_guid, back, attributes), 0);
}

// The firmware path of a tuning change: the program writes "Setup" with a new memory
// frequency and asks for a reboot; after the next power-on the records report it.
TEST_F(FirmwareTest, SavedMemoryFrequencyTakesEffectAtPowerOn) {
    // This object stays loaded across the power-on, so the last reads also show that the libraries
    // pick up the new board state without being reloaded.
    Firmware fw;
    std::vector<std::uint8_t> buffer(8192, 0);
    ASSERT_EQ(fw.Question(138, 0, buffer), 0);
    const DecodedQuestion memory = DecodeQuestionRecord(buffer, true);
    ASSERT_EQ(fw.Question(137, 0, buffer), 0);
    const DecodedQuestion control = DecodeQuestionRecord(buffer, true);

    std::vector<std::uint8_t> setup = ReadSetup(fw);
    // 0xFFFF marks "no such option". The assertion below stops the test before that marker could
    // be written as a setting.
    std::uint16_t value_800 = 0xFFFF;
    for (const DecodedOption& o : memory.options) {
        if (Narrow(o.text) == "800 MHz") {
            value_800 = o.value;
        }
    }
    ASSERT_NE(value_800, 0xFFFF);
    // Writes the low byte only, which is enough for a one-byte question whose option value fits in
    // 255. The final check compares that single byte with the whole value.
    setup[memory.offset] = static_cast<std::uint8_t>(value_800);
    setup[control.offset] = 2;
    ASSERT_EQ(fw.Write("Setup", kSetupGuidBytes, 7, setup), 0);

    std::vector<std::uint8_t> records;
    uint32_t attributes = 0;
    ASSERT_EQ(fw.Read("QmonDataVar", kQmonGuid, records, attributes), 0);
    EXPECT_EQ(DecodePlatformRecords(records).memoryFrequency, 667u) << "not before the reboot";

    EXPECT_EQ(fw.torvel.RebootSystem(), 0);
    // Asking for a reboot only marks it as pending. The new frequency is taken over by PowerOn(),
    // which also clears the mark.
    EXPECT_TRUE(Session(dir_).state().pendingReboot);
    PowerOn();
    EXPECT_FALSE(Session(dir_).state().pendingReboot);
    ASSERT_EQ(fw.Read("QmonDataVar", kQmonGuid, records, attributes), 0);
    EXPECT_EQ(DecodePlatformRecords(records).memoryFrequency, 800u);
    EXPECT_EQ(ReadSetup(fw)[memory.offset], value_800);
}

TEST_F(FirmwareTest, CorruptBoardFilesGiveErrorStatusNotACrash) {
    Firmware fw;
    std::vector<std::uint8_t> out;
    uint32_t attributes = 0;
    // A truncated variable file.
    platform::WriteFileAtomically(FilePath("efivars/Setup-ec87d643-eba4-4bb5-a1e5-3f3e36b20da9"),
                                  std::string("\x07\0", 2));
    // Two bytes are shorter than the four-byte attribute header, so there is not even a complete
    // header to return.
    EXPECT_NE(fw.Read("Setup", kSetupGuidBytes, out, attributes), 0);
    // A malformed state file: every call fails with a status.
    platform::WriteFileAtomically(FilePath("state"), "power.on = maybe\n");
    EXPECT_NE(fw.Read("QmonDataVar", kQmonGuid, out, attributes), 0);
    std::vector<std::uint8_t> buffer(8192, 0);
    EXPECT_NE(fw.Question(138, 0, buffer), 0);
    // A malformed profile.
    platform::WriteFileAtomically(FilePath("profile"), "[board]\nname = X\n");
    EXPECT_NE(fw.Question(138, 0, buffer), 0);
    // Code that opens a Session directly gets an exception, while callers of the library functions
    // above get a status.
    EXPECT_THROW(Session{dir_}, Error);
}

TEST_F(FirmwareTest, ConcurrentWritersFromThreadsAndProcessesLoseNothing) {
    Firmware fw;
    const std::uint8_t guid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The fork comes before any thread is started. A child has only the thread that called fork,
    // so a lock held by another thread at that moment would stay locked in it for good.
    const pid_t child = ::fork();
    if (child == 0) {
        // The child process writes its own variables while the parent's threads write theirs.
        int failures = 0;
        // The child counts failures instead of using test assertions, whose results would stay in
        // its own copy of memory. The count is at most 20 and so fits in an exit status. Leaving
        // through _exit skips the exit handlers and the fixture clean-up inherited from the
        // parent.
        for (int i = 0; i < 20; ++i) {
            const std::string name = "Child" + std::to_string(i);
            failures += fw.Write(name.c_str(), guid, 7, {static_cast<std::uint8_t>(i)}) != 0;
        }
        ::_exit(failures);
    }
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        // Each thread writes names of its own, such as T2_7, so the writers compete for the store
        // and not for one variable. The reads of "Setup" in between must succeed while those
        // writes go on.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                const std::string name = "T" + std::to_string(t) + "_" + std::to_string(i);
                failures += fw.Write(name.c_str(), guid, 7, {static_cast<std::uint8_t>(t)}) != 0;
                std::vector<std::uint8_t> out;
                uint32_t attributes = 0;
                failures += fw.Read("Setup", kSetupGuidBytes, out, attributes) != 0;
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    int status = 0;
    // The child must have finished before its variables are read back. A normal exit with status 0
    // means that all 20 of its writes were accepted.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(failures.load(), 0);
    // An accepted write could still be lost to a writer in the other process, so the stored bytes
    // are compared too.
    for (int i = 0; i < 20; ++i) {
        std::vector<std::uint8_t> out;
        uint32_t attributes = 0;
        const std::string name = "Child" + std::to_string(i);
        ASSERT_EQ(fw.Read(name.c_str(), guid, out, attributes), 0);
        EXPECT_EQ(out, std::vector<std::uint8_t>{static_cast<std::uint8_t>(i)});
    }
}

} // namespace
} // namespace qmon::board::test
