/*
 * Builds setup questions from raw records and a block of stored values, then checks what can be
 * read and changed. Construction decodes the header and the choices and copies the stored value
 * into both QuestionCMOSValue and QuestionGUIValue. SetOption and SetQuestionDefault then move the
 * GUI value alone, and IsDirty tells whether the two differ. Bad records must fail during
 * construction, so a question that exists can be used without further checks of its record. The
 * last test covers the dictionary that owns questions by number.
 */
#include "engine/cmos_question.h"
#include "platform/error.h"
#include "tests/support/question_records.h"

#include <gtest/gtest.h>

#include <functional>

namespace qmon::engine {
namespace {

using test::NumericLayout;
using test::NumericRecord;
using test::OneOfLayout;
using test::OneOfRecord;

// One element stands for one byte of the stored settings, although it is 32 bits wide. A test that
// writes nothing into the block gets a stored value of 0.
std::vector<std::uint32_t> Block(std::size_t size) {
    return std::vector<std::uint32_t>(size, 0);
}

// No option has the value 0, so a test that wants a matching choice must first store 3, 4 or 5 at
// element 3.
OneOfLayout TclLayout() {
    OneOfLayout layout;
    layout.value_offset = 3;
    layout.default_value = 4;
    layout.options = {{u"3", 3, 0x10, 7}, {u"4", 4, 0, 8}, {u"5", 5, 0, 9}};
    return layout;
}

TEST(CMOSQuestionOneOf, BuildsHeaderChoicesAndStoredValue) {
    auto block = Block(16);
    block[3] = 5;
    const CMOSQuestionOneOf q(OneOfRecord(TclLayout()), block);
    EXPECT_EQ(q.QuestionType, EFI_SETUP_QUESTION_ONE_OF_type);
    EXPECT_EQ(q.UqiLength, 4);
    EXPECT_EQ(q.UqiString.size(), 64u);
    EXPECT_EQ(q.QuestionDefaultValue, 4u);
    EXPECT_EQ(q.QuestionValueOffset, 3);
    EXPECT_EQ(q.NumberOfOptions, 3);
    // The strings keep the full width of their record fields, padding included, whatever the text.
    // QuestionText() gives the text alone.
    EXPECT_EQ(q.QuestionString.size(), 256u);
    EXPECT_EQ(q.HelpString.size(), 1024u);
    EXPECT_EQ(q.QuestionGuid.size(), 16u);
    EXPECT_EQ(q.QuestionText(), "Question");
    ASSERT_EQ(q.ChoiceList.size(), 3u);
    EXPECT_EQ(q.ChoiceList[0], (Choice{"3", 3, 0x10, 7}));
    EXPECT_EQ(q.ChoiceList[2], (Choice{"5", 5, 0, 9}));
    EXPECT_EQ(q.QuestionCMOSValue, 5u);
    EXPECT_EQ(q.QuestionGUIValue, 5u);
    EXPECT_EQ(q.GetCMOSOptionString(), "5");
    EXPECT_EQ(q.GetCurrentOptionString(), "5");
    // Choice numbers count from zero: the stored 5 is the third option.
    EXPECT_EQ(q.GetCurrentChoiceNumber(), 2);
    EXPECT_FALSE(q.IsDirty());
}

// A stored value outside the options is no error. The question is built, and the mismatch shows as
// an empty text and choice number -1.
TEST(CMOSQuestionOneOf, StoredValueMatchingNoOption) {
    auto block = Block(16);
    block[3] = 9;
    const CMOSQuestionOneOf q(OneOfRecord(TclLayout()), block);
    EXPECT_EQ(q.GetCMOSOptionString(), "");
    EXPECT_EQ(q.GetCurrentOptionString(), "");
    EXPECT_EQ(q.GetCurrentChoiceNumber(), -1);
    EXPECT_FALSE(q.IsDirty());
}

TEST(CMOSQuestionOneOf, SetOptionRulesAndDirtiness) {
    auto block = Block(16);
    block[3] = 3;
    CMOSQuestionOneOf q(OneOfRecord(TclLayout()), block);

    // A text that is not among the choices is ignored without an error, so callers learn of it by
    // looking at the value afterwards.
    q.SetOption("6"); // not a choice
    EXPECT_EQ(q.QuestionGUIValue, 3u);
    EXPECT_FALSE(q.IsDirty());
    q.SetOption("3"); // the current choice
    EXPECT_FALSE(q.IsDirty());
    q.SetOption("5");
    EXPECT_EQ(q.QuestionGUIValue, 5u);
    EXPECT_TRUE(q.IsDirty());
    EXPECT_EQ(q.GetCMOSOptionString(), "3");
    EXPECT_EQ(q.GetCurrentOptionString(), "5");
    // Dirtiness comes from comparing values, not from remembering that something was set: 3 to 5
    // and back to 3 is clean again.
    q.SetOption("3"); // back to the stored choice
    EXPECT_FALSE(q.IsDirty());
    EXPECT_EQ(q.QuestionCMOSValue, 3u);
}

// The search by text does not stop at its first hit. Both options 1 and 2 read "Same", and the GUI
// value becomes 2.
TEST(CMOSQuestionOneOf, SetOptionWithEqualTextsTakesTheLastMatch) {
    OneOfLayout layout;
    layout.options = {{u"Auto", 0}, {u"Same", 1}, {u"Same", 2}};
    CMOSQuestionOneOf q(OneOfRecord(layout), Block(4));
    q.SetOption("Same");
    EXPECT_EQ(q.QuestionGUIValue, 2u);
    EXPECT_EQ(q.GetCurrentChoiceNumber(), 2);
}

TEST(CMOSQuestionOneOf, SetQuestionDefault) {
    auto block = Block(16);
    block[3] = 4; // default equals stored value
    CMOSQuestionOneOf q(OneOfRecord(TclLayout()), block);
    // Moves away from the stored value first, so that the reset has something to undo. It ends
    // clean because 4 is both default and stored; with another stored value the question would be
    // dirty.
    q.SetOption("5");
    q.SetQuestionDefault();
    EXPECT_EQ(q.QuestionGUIValue, 4u);
    EXPECT_FALSE(q.IsDirty());
}

TEST(CMOSQuestion, TwoByteValueAtOffsetTen) {
    auto block = Block(16);
    // Low byte first: 0x34 + 0x12 * 256 = 52 + 4608 = 4660. One-of and numeric questions must
    // agree on this.
    block[10] = 0x34;
    block[11] = 0x12;
    OneOfLayout one_of;
    one_of.value_offset = 10;
    one_of.value_length = 2;
    one_of.options = {{u"big", 0x1234}};
    const CMOSQuestionOneOf a(OneOfRecord(one_of), block);
    EXPECT_EQ(a.QuestionCMOSValue, 4660u);
    EXPECT_EQ(a.GetCMOSOptionString(), "big");

    NumericLayout numeric;
    numeric.value_offset = 10;
    numeric.value_length = 2;
    // Step 0 makes no choices, so the stored value is read without a list to match it against.
    numeric.step = 0;
    const CMOSQuestionNumeric b(NumericRecord(numeric), block);
    EXPECT_EQ(b.QuestionCMOSValue, 4660u);
    EXPECT_EQ(b.QuestionGUIValue, 4660u);

    // Any length other than 2 reads one byte.
    numeric.value_length = 3;
    const CMOSQuestionNumeric c(NumericRecord(numeric), block);
    EXPECT_EQ(c.QuestionCMOSValue, 0x34u);
}

TEST(CMOSQuestionOneOf, OptionTextsDecodeUtf16) {
    OneOfLayout layout;
    const std::u16string longest(127, u'x');
    // The longest text is 127 units, which with its terminating zero fills the 256-byte field. The
    // others become UTF-8 of two, three and four bytes per character, the last from a surrogate
    // pair. An empty text still counts as a choice.
    layout.options = {{longest, 1}, {u"1.3250V \u00C4\u20AC", 2}, {u"\U0001F600", 3}, {u"", 4}};
    const CMOSQuestionOneOf q(OneOfRecord(layout), Block(4));
    ASSERT_EQ(q.ChoiceList.size(), 4u);
    EXPECT_EQ(q.ChoiceList[0].text, std::string(127, 'x'));
    EXPECT_EQ(q.ChoiceList[1].text, "1.3250V \xC3\x84\xE2\x82\xAC");
    EXPECT_EQ(q.ChoiceList[2].text, "\xF0\x9F\x98\x80");
    EXPECT_EQ(q.ChoiceList[3].text, "");
}

TEST(CMOSQuestionNumeric, ChoicesFromMinimumToMaximumByStep) {
    NumericLayout layout;
    layout.value_offset = 2;
    layout.minimum = 3;
    layout.maximum = 10;
    layout.step = 3;
    layout.default_value = 9;
    auto block = Block(8);
    block[2] = 6;
    CMOSQuestionNumeric q(NumericRecord(layout), block);
    // 3, 6 and 9; the next step, 12, passes the maximum of 10, and the maximum itself is not
    // added.
    ASSERT_EQ(q.ChoiceList.size(), 3u);
    EXPECT_EQ(q.ChoiceList[0], (Choice{"3", 3, 0, 0}));
    EXPECT_EQ(q.ChoiceList[1], (Choice{"6", 6, 0, 0}));
    EXPECT_EQ(q.ChoiceList[2], (Choice{"9", 9, 0, 0}));
    EXPECT_EQ(q.Minimum, 3);
    EXPECT_EQ(q.Maximum, 10);
    EXPECT_EQ(q.Step, 3);
    EXPECT_EQ(q.Flags, 0x10);
    EXPECT_EQ(q.Key, 0x2233);
    EXPECT_EQ(q.QuestionDefaultValue, 9u);
    EXPECT_EQ(q.QuestionType, EFI_SETUP_QUESTION_NUMERIC_type);
    EXPECT_EQ(q.QuestionText(), "Numeric");
    EXPECT_EQ(q.GetCurrentChoiceNumber(), 1);
    // Writing the field directly skips the check in SetOption, so the value can fall between
    // choices. It then has no text or number, yet counts as dirty against the stored 6.
    q.QuestionGUIValue = 7;
    EXPECT_EQ(q.GetCurrentChoiceNumber(), -1);
    EXPECT_EQ(q.GetCurrentOptionString(), "");
    EXPECT_TRUE(q.IsDirty());
    q.SetOption("9");
    EXPECT_EQ(q.QuestionGUIValue, 9u);
}

// Adding a step of zero would never get from 0 to 65535, so such a question has an empty list.
// With no choices made, the limit of 500 does not come into play.
TEST(CMOSQuestionNumeric, StepZeroGivesNoChoices) {
    NumericLayout layout;
    layout.minimum = 0;
    layout.maximum = 65535;
    layout.step = 0;
    const CMOSQuestionNumeric q(NumericRecord(layout), Block(1));
    EXPECT_TRUE(q.ChoiceList.empty());
}

// The limit is inclusive: 500 is still a valid choice, while 505 in the malformed records below is
// refused.
TEST(CMOSQuestionNumeric, ChoicesUpToFiveHundredAreLabelled) {
    NumericLayout layout;
    layout.minimum = 100;
    layout.maximum = 500;
    layout.step = 100;
    const CMOSQuestionNumeric q(NumericRecord(layout), Block(1));
    ASSERT_EQ(q.ChoiceList.size(), 5u);
    EXPECT_EQ(q.ChoiceList.back().text, "500");
}

// Each malformed record fails with an INTERNAL_ERROR naming the fault.
TEST(CMOSQuestion, MalformedRecordsFail) {
    struct Case {
        const char* name;
        // Construction is put off until the loop calls it, inside the try block. The lambdas hold
        // references, so the records they use must outlive the table.
        std::function<void()> build;
        const char* fragment;
    };
    const auto block = Block(16);
    auto unterminated = OneOfRecord(TclLayout());
    for (std::size_t i = 0; i < 256; ++i) {
        // Options start at byte 1372 and take 261 bytes each, 5 ahead of a 256-byte text. Option
        // 1's text is therefore bytes 1638 to 1893, and filling them all leaves no zero to end it.
        unterminated[1372 + 261 + 5 + i] = 'y'; // option 1's text fills its field
    }
    OneOfLayout two_byte_at_end = TclLayout();
    // A two-byte value at 15 needs elements 15 and 16, and the block ends at 15. The next layout
    // starts at 16, one past the end.
    two_byte_at_end.value_offset = 15;
    two_byte_at_end.value_length = 2;
    OneOfLayout beyond = TclLayout();
    beyond.value_offset = 16;
    NumericLayout above;
    // Gives 495, 500 and 505; the third choice breaks the limit.
    above.minimum = 495;
    above.maximum = 505;
    above.step = 5;
    NumericLayout numeric_beyond;
    numeric_beyond.value_offset = 40;
    const std::vector<std::uint8_t> short_record(1000, 0);

    const Case cases[] = {
        {"unterminated option text", [&] { CMOSQuestionOneOf(unterminated, block); },
         "terminating zero"},
        {"27 options", [&] { CMOSQuestionOneOf(OneOfRecord(TclLayout(), 27), block); },
         "do not fit"},
        {"65535 options", [&] { CMOSQuestionOneOf(OneOfRecord(TclLayout(), 65535), block); },
         "do not fit"},
        {"two-byte value at the last byte",
         [&] { CMOSQuestionOneOf(OneOfRecord(two_byte_at_end), block); }, "beyond"},
        {"offset past the block", [&] { CMOSQuestionOneOf(OneOfRecord(beyond), block); }, "beyond"},
        {"numeric choice above 500", [&] { CMOSQuestionNumeric(NumericRecord(above), block); },
         "above 500"},
        {"numeric offset past the block",
         [&] { CMOSQuestionNumeric(NumericRecord(numeric_beyond), block); }, "beyond"},
        {"short one-of record", [&] { CMOSQuestionOneOf(short_record, block); }, "needs"},
        {"short numeric record", [&] { CMOSQuestionNumeric(short_record, block); }, "1377"},
    };
    for (const Case& c : cases) {
        try {
            c.build();
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": built";
        } catch (const Error& e) {
            EXPECT_EQ(e.Kind(), "INTERNAL_ERROR") << c.name;
            EXPECT_NE(e.Text().find(c.fragment), std::string::npos) << c.name << ": " << e.Text();
        }
    }
}

// The largest count that fits: 26 options end at byte 1372 + 26 * 261 = 8158. One more would end
// at 8419, which the malformed records above show is refused.
TEST(CMOSQuestionOneOf, TwentySixOptionsFillTheBuffer) {
    OneOfLayout layout;
    for (std::uint16_t i = 0; i < 26; ++i) {
        std::u16string text = u"o";
        text.push_back(static_cast<char16_t>(u'a' + i));
        layout.options.push_back({text, i});
    }
    const CMOSQuestionOneOf q(OneOfRecord(layout), Block(1));
    ASSERT_EQ(q.ChoiceList.size(), 26u);
    EXPECT_EQ(q.ChoiceList[25].text, "oz");
}

// The dictionary takes ownership of each question. Adding under a number already in use replaces
// the old object, so a pointer to it must not be kept across the call.
TEST(CMOSQuestionDictionaries, LaterEntryReplacesEarlier) {
    CMOSQuestionDictionaries dicts;
    OneOfLayout a = TclLayout();
    dicts.AddQuestion2Dictionaries(142,
                                   std::make_unique<CMOSQuestionOneOf>(OneOfRecord(a), Block(16)));
    a.default_value = 5;
    dicts.AddQuestion2Dictionaries(142,
                                   std::make_unique<CMOSQuestionOneOf>(OneOfRecord(a), Block(16)));
    EXPECT_EQ(dicts.UQIDict.size(), 1u);
    EXPECT_EQ(dicts.At(142).QuestionDefaultValue, 5u);
    // Find answers an unknown number with null, At with an Error; use Find where a question may be
    // absent.
    EXPECT_EQ(dicts.Find(1), nullptr);
    EXPECT_THROW(dicts.At(1), Error);
}

} // namespace
} // namespace qmon::engine
