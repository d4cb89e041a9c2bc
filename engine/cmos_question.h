#pragma once
// Firmware setup questions built from the setup-question store's records: a stored value
// (read once from the "Setup" value block) and a value chosen in the user interface.

#include "engine/uqi.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qmon::engine {

inline constexpr std::uint8_t EFI_SETUP_QUESTION_ONE_OF_type = 5;
inline constexpr std::uint8_t EFI_SETUP_QUESTION_NUMERIC_type = 7;

// Record sizes: a one-of record is fetched into an 8192-byte buffer, a numeric record is
// 1377 bytes long.
inline constexpr std::size_t kOneOfRecordBufferSize = 8192;
inline constexpr std::size_t kNumericRecordSize = 1377;
// Layout of a one-of record's options.
inline constexpr std::size_t kOneOfOptionsOffset = 1372;
inline constexpr std::size_t kOneOfOptionSize = 261;
inline constexpr std::size_t kMaxOneOfOptions =
    (kOneOfRecordBufferSize - kOneOfOptionsOffset) / kOneOfOptionSize; // 26

// Decimal texts "0" to "500": the labels of numeric choices.
const std::vector<std::string>& StringOfNumber();
inline constexpr std::uint32_t kMaxNumericChoice = 500;

// One choice of a question. Numeric choices have flags and key 0.
struct Choice {
    std::string text; // UTF-8
    std::uint32_t value = 0;
    std::uint8_t flags = 0;
    std::uint16_t key = 0;
    bool operator==(const Choice&) const = default;
};

// What both kinds of question share: the record's common fields, the two values and the
// choices. QuestionGUIValue is assigned directly by several models and read by frequency
// and timing readings on worker threads, so it is atomic.
class CMOSQuestion {
public:
    virtual ~CMOSQuestion() = default;
    CMOSQuestion(const CMOSQuestion&) = delete;
    CMOSQuestion& operator=(const CMOSQuestion&) = delete;

    std::uint8_t QuestionType = 0;
    std::uint16_t UqiLength = 0;
    std::vector<std::uint8_t> UqiString; // 64 raw bytes
    std::uint32_t QuestionDefaultValue = 0;
    std::uint16_t QuestionValueOffset = 0;
    std::uint8_t QuestionValueLength = 0;     // 2: two-byte value, otherwise one byte
    std::vector<std::uint8_t> QuestionString; // 256 raw bytes of UTF-16LE
    std::vector<std::uint8_t> HelpString;     // 1024 raw bytes of UTF-16LE
    std::vector<std::uint8_t> QuestionGuid;   // 16 bytes

    std::uint32_t QuestionCMOSValue = 0;
    std::atomic<std::uint32_t> QuestionGUIValue{0};
    std::vector<Choice> ChoiceList;

    // The question text decoded up to its first zero code unit (UTF-8).
    std::string QuestionText() const;

    // Text of the first choice whose value is the stored value, or "".
    std::string GetCMOSOptionString() const;
    // Text of the first choice whose value is the GUI value, or "".
    std::string GetCurrentOptionString() const;
    // Position of the first choice whose value is the GUI value, or -1.
    int GetCurrentChoiceNumber() const;
    // Sets the GUI value to the value of every choice whose text equals `text` (the last
    // match wins); no match changes nothing.
    void SetOption(const std::string& text);
    bool IsDirty() const { return QuestionGUIValue.load() != QuestionCMOSValue; }
    void SetQuestionDefault() { QuestionGUIValue = QuestionDefaultValue; }

protected:
    CMOSQuestion() = default;
    // Reads the stored value (one byte, or low then high byte when the length is 2) from the
    // value block and copies it to the GUI value; fails when it lies beyond the block.
    void ReadStoredValue(std::span<const std::uint32_t> value_block);
};

// A question with named choices (record kind 5). `record` is the store's record buffer
// (normally 8192 bytes); `value_block` the engine's QuestionValueList. Throws
// qmon::Error("INTERNAL_ERROR", ...) for a malformed record.
class CMOSQuestionOneOf : public CMOSQuestion {
public:
    CMOSQuestionOneOf(std::span<const std::uint8_t> record,
                      std::span<const std::uint32_t> value_block);

    std::uint16_t NumberOfOptions = 0;
};

// A question with a numeric range (record kind 7, 1377 bytes).
class CMOSQuestionNumeric : public CMOSQuestion {
public:
    CMOSQuestionNumeric(std::span<const std::uint8_t> record,
                        std::span<const std::uint32_t> value_block);

    std::uint16_t Minimum = 0;
    std::uint16_t Maximum = 0;
    std::uint16_t Step = 0;
    std::uint8_t Flags = 0;
    std::uint16_t Key = 0;
};

// Owns every question object, indexed by UQI.
class CMOSQuestionDictionaries {
public:
    // Stores the question under `uqi`, replacing an earlier entry.
    void AddQuestion2Dictionaries(Uqi uqi, std::unique_ptr<CMOSQuestion> question);

    // The question of `uqi`, or null.
    CMOSQuestion* Find(Uqi uqi) const;
    // The question of `uqi`; throws qmon::Error("INTERNAL_ERROR", ...) when there is none.
    CMOSQuestion& At(Uqi uqi) const;

    std::map<Uqi, std::unique_ptr<CMOSQuestion>> UQIDict;
};

} // namespace qmon::engine
