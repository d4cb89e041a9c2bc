/*
 * Turns packed store records into question objects and looks up their choices. Each constructor
 * reads fixed offsets through ByteReader, takes the stored value from the value block and fills
 * ChoiceList. From then on labels and positions are found by matching a value against that list,
 * and the GUI value may move away from the stored one. A bad record throws out of the constructor,
 * so no half-built question reaches the index.
 */
#include "engine/cmos_question.h"

#include "engine/byte_reader.h"
#include "engine/engine_constants.h"
#include "engine/utf16.h"
#include "platform/error.h"

namespace qmon::engine {
namespace {

// One-of record layout.
constexpr std::size_t kOneOfDefault = 67;
constexpr std::size_t kOneOfValueOffset = 71;
constexpr std::size_t kOneOfValueLength = 73;
constexpr std::size_t kOneOfQuestion = 74;
constexpr std::size_t kOneOfHelp = 330;
constexpr std::size_t kOneOfCount = 1354;
// The fields are packed without gaps: 74 + 256 = 330, 330 + 1024 = 1354, two bytes of count, then
// 16 GUID bytes ending at 1372, which is kOneOfOptionsOffset.
constexpr std::size_t kOneOfGuid = 1356;
// Offsets within one option.
constexpr std::size_t kOptionFlags = 2;
constexpr std::size_t kOptionKey = 3;
// The text fills the rest of the option: 5 + 256 = 261, the stride kOneOfOptionSize.
constexpr std::size_t kOptionText = 5;

// Numeric record layout.
constexpr std::size_t kNumValueOffset = 67;
constexpr std::size_t kNumValueLength = 69;
constexpr std::size_t kNumMinimum = 70;
constexpr std::size_t kNumMaximum = 72;
constexpr std::size_t kNumStep = 74;
constexpr std::size_t kNumFlags = 76;
constexpr std::size_t kNumKey = 77;
constexpr std::size_t kNumDefault = 79;
constexpr std::size_t kNumQuestion = 81;
constexpr std::size_t kNumHelp = 337;
// The last 16 bytes end at 1361 + 16 = 1377, so kNumericRecordSize must change along with these
// offsets.
constexpr std::size_t kNumGuid = 1361;

// Both kinds share this start: kind byte, two length bytes, then 64 text bytes up to offset 67,
// where the layouts part.
constexpr std::size_t kUqiText = 3;
constexpr std::size_t kUqiTextSize = 64;
constexpr std::size_t kQuestionTextSize = 256;
constexpr std::size_t kHelpTextSize = 1024;
constexpr std::size_t kGuidSize = 16;

[[noreturn]] void Malformed(const std::string& why) {
    throw Error(error_kind::kInternal, "Malformed setup question record: " + why);
}

// Returns an owned copy because the caller reuses one record buffer for question after question; a
// kept view would show the next record's bytes.
std::vector<std::uint8_t> Copy(const ByteReader& reader, std::size_t offset, std::size_t count,
                               const char* what) {
    const auto bytes = reader.Bytes(offset, count, what);
    return {bytes.begin(), bytes.end()};
}

const Choice* FirstChoiceWithValue(const std::vector<Choice>& choices, std::uint32_t value) {
    for (const Choice& choice : choices) {
        if (choice.value == value) {
            return &choice;
        }
    }
    return nullptr;
}

} // namespace

const std::vector<std::string>& StringOfNumber() {
    static const std::vector<std::string> table = [] {
        std::vector<std::string> texts;
        // One more than the maximum, since both 0 and 500 are included. Each text sits at the
        // index equal to its number, which the numeric constructor relies on.
        texts.reserve(kMaxNumericChoice + 1);
        for (std::uint32_t i = 0; i <= kMaxNumericChoice; ++i) {
            texts.push_back(std::to_string(i));
        }
        return texts;
    }();
    return table;
}

std::string CMOSQuestion::QuestionText() const {
    // The field is 256 bytes; a text without its zero unit is shown as far as it goes.
    std::vector<std::uint8_t> field = QuestionString;
    // Two zero bytes make one UTF-16 zero unit, so even a completely filled field has a
    // terminator. They go on a copy, leaving QuestionString at its raw size.
    field.push_back(0);
    field.push_back(0);
    return DecodeUtf16LeZ(field).value_or("");
}

std::string CMOSQuestion::GetCMOSOptionString() const {
    const Choice* choice = FirstChoiceWithValue(ChoiceList, QuestionCMOSValue);
    return choice ? choice->text : std::string();
}

std::string CMOSQuestion::GetCurrentOptionString() const {
    const Choice* choice = FirstChoiceWithValue(ChoiceList, QuestionGUIValue.load());
    return choice ? choice->text : std::string();
}

int CMOSQuestion::GetCurrentChoiceNumber() const {
    // The atomic is loaded once so that the whole search compares against one value, even if
    // another thread assigns a new one meanwhile.
    const std::uint32_t value = QuestionGUIValue.load();
    for (std::size_t i = 0; i < ChoiceList.size(); ++i) {
        if (ChoiceList[i].value == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CMOSQuestion::SetOption(const std::string& text) {
    for (const Choice& choice : ChoiceList) {
        if (choice.text == text) {
            QuestionGUIValue = choice.value;
        }
    }
}

void CMOSQuestion::ReadStoredValue(std::span<const std::uint32_t> value_block) {
    const std::size_t offset = QuestionValueOffset;
    const std::size_t needed = QuestionValueLength == 2 ? 2 : 1;
    // The block holds one byte per 32-bit element, so its size counts bytes. In a block of 100, a
    // two-byte value at offset 98 passes and one at 99 fails.
    if (offset + needed > value_block.size()) {
        Malformed("its value at offset " + std::to_string(offset) + " (" + std::to_string(needed) +
                  " bytes) lies beyond the " + std::to_string(value_block.size()) +
                  "-byte setup value block");
    }
    // Low byte first: elements 0x34 and 0x12 give 52 + 256 * 18 = 4660.
    QuestionCMOSValue = QuestionValueLength == 2
                            ? value_block[offset] + 256 * value_block[offset + 1]
                            : value_block[offset];
    // Starting both values equal means a new question is not dirty.
    QuestionGUIValue = QuestionCMOSValue;
}

CMOSQuestionOneOf::CMOSQuestionOneOf(std::span<const std::uint8_t> record,
                                     std::span<const std::uint32_t> value_block) {
    const ByteReader reader(record);
    // Checking the whole fixed part up front also keeps the subtraction that computes the option
    // room from wrapping below zero.
    if (!reader.Fits(0, kOneOfOptionsOffset)) {
        Malformed("a one-of record needs " + std::to_string(kOneOfOptionsOffset) +
                  " bytes before its options, the buffer holds " + std::to_string(record.size()));
    }
    QuestionType = reader.U8(0, "question kind");
    UqiLength = reader.U16(1, "UQI text length");
    UqiString = Copy(reader, kUqiText, kUqiTextSize, "UQI text");
    QuestionDefaultValue = reader.U32(kOneOfDefault, "default value");
    QuestionValueOffset = reader.U16(kOneOfValueOffset, "value offset");
    QuestionValueLength = reader.U8(kOneOfValueLength, "value length");
    QuestionString = Copy(reader, kOneOfQuestion, kQuestionTextSize, "question text");
    HelpString = Copy(reader, kOneOfHelp, kHelpTextSize, "help text");
    NumberOfOptions = reader.U16(kOneOfCount, "number of options");
    QuestionGuid = Copy(reader, kOneOfGuid, kGuidSize, "question GUID");

    // Needs QuestionValueOffset and QuestionValueLength, so it must follow their reads.
    ReadStoredValue(value_block);

    // The room is that of the whole buffer: (8192 - 1372) / 261 gives 26, so a count of 27 is
    // refused before any option is read.
    const std::size_t room = (record.size() - kOneOfOptionsOffset) / kOneOfOptionSize;
    if (NumberOfOptions > room) {
        Malformed(std::to_string(NumberOfOptions) + " options do not fit in the " +
                  std::to_string(record.size()) + "-byte record buffer (at most " +
                  std::to_string(room) + ")");
    }
    ChoiceList.reserve(NumberOfOptions);
    for (std::size_t i = 0; i < NumberOfOptions; ++i) {
        // Option 2, for example, starts at 1372 + 2 * 261 = 1894 and its text at 1899.
        const std::size_t at = kOneOfOptionsOffset + i * kOneOfOptionSize;
        Choice choice;
        choice.value = reader.U16(at, "option value");
        choice.flags = reader.U8(at + kOptionFlags, "option flags");
        choice.key = reader.U16(at + kOptionKey, "option key");
        auto text = DecodeUtf16LeZ(reader.Bytes(at + kOptionText, kQuestionTextSize, "option"));
        // Unlike QuestionText, which tolerates a missing terminator, an unterminated option label
        // rejects the whole record.
        if (!text) {
            Malformed("the text of option " + std::to_string(i) +
                      " has no terminating zero within its 256 bytes");
        }
        choice.text = std::move(*text);
        ChoiceList.push_back(std::move(choice));
    }
}

CMOSQuestionNumeric::CMOSQuestionNumeric(std::span<const std::uint8_t> record,
                                         std::span<const std::uint32_t> value_block) {
    const ByteReader reader(record);
    if (!reader.Fits(0, kNumericRecordSize)) {
        Malformed("a numeric record is " + std::to_string(kNumericRecordSize) +
                  " bytes long, the buffer holds " + std::to_string(record.size()));
    }
    QuestionType = reader.U8(0, "question kind");
    UqiLength = reader.U16(1, "UQI text length");
    UqiString = Copy(reader, kUqiText, kUqiTextSize, "UQI text");
    QuestionValueOffset = reader.U16(kNumValueOffset, "value offset");
    QuestionValueLength = reader.U8(kNumValueLength, "value length");
    Minimum = reader.U16(kNumMinimum, "minimum");
    Maximum = reader.U16(kNumMaximum, "maximum");
    Step = reader.U16(kNumStep, "step");

    ReadStoredValue(value_block);

    // A zero step would never advance the loop. Such a question keeps an empty ChoiceList, so its
    // label lookups give "" and its choice number is -1.
    if (Step != 0) {
        // Minimum 2, maximum 9 and step 3 give 2, 5 and 8; the maximum is a choice only when a
        // step lands on it. The 32-bit counter can pass a 16-bit maximum without wrapping.
        for (std::uint32_t x = Minimum; x <= Maximum; x += Step) {
            // This keeps the label index inside the table. It tests each choice, not the maximum:
            // 0 to 510 in steps of 100 is accepted because the last choice is 500.
            if (x > kMaxNumericChoice) {
                Malformed("the numeric choice " + std::to_string(x) + " (minimum " +
                          std::to_string(Minimum) + ", maximum " + std::to_string(Maximum) +
                          ", step " + std::to_string(Step) + ") is above " +
                          std::to_string(kMaxNumericChoice));
            }
            ChoiceList.push_back(Choice{StringOfNumber()[x], x, 0, 0});
        }
    }

    Flags = reader.U8(kNumFlags, "flags");
    Key = reader.U16(kNumKey, "key");
    // Two bytes here, against four in a one-of record. The default is not matched against the
    // choices.
    QuestionDefaultValue = reader.U16(kNumDefault, "default value");
    QuestionString = Copy(reader, kNumQuestion, kQuestionTextSize, "question text");
    HelpString = Copy(reader, kNumHelp, kHelpTextSize, "help text");
    QuestionGuid = Copy(reader, kNumGuid, kGuidSize, "question GUID");
}

void CMOSQuestionDictionaries::AddQuestion2Dictionaries(Uqi uqi,
                                                        std::unique_ptr<CMOSQuestion> question) {
    // Replacing an entry destroys the old question, so pointers and references to it must be
    // dropped first.
    UQIDict[uqi] = std::move(question);
}

CMOSQuestion* CMOSQuestionDictionaries::Find(Uqi uqi) const {
    // Uses find because operator[] would add a null entry for an unknown UQI.
    const auto it = UQIDict.find(uqi);
    return it == UQIDict.end() ? nullptr : it->second.get();
}

CMOSQuestion& CMOSQuestionDictionaries::At(Uqi uqi) const {
    CMOSQuestion* question = Find(uqi);
    if (question == nullptr) {
        throw Error(error_kind::kInternal, "No setup question with UQI " + std::to_string(uqi));
    }
    // The reference stays valid while the entry remains, even as other questions are added,
    // because each object has its own allocation.
    return *question;
}

} // namespace qmon::engine
