/*
 * Builds CMOS objects on a fake firmware and checks how they fetch, group and judge setup
 * questions. The constructor picks a language from the locale, asks for one question after another
 * and takes their stored values from the block. Pages, timings and the dirty and reboot answers
 * then all work on those same question objects, so a choice made through Question() shows up
 * everywhere. Changes stay in the object, and tests that need a clean start build a new one. One
 * bad question is enough to make construction fail.
 */
#include "engine/cmos.h"
#include "platform/error.h"
#include "tests/support/fake_firmware.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace qmon::engine {
namespace {

using test::FakeFirmware;

// Widens the firmware's stored bytes to one 32-bit element per byte, the form the CMOS constructor
// takes.
std::vector<std::uint32_t> BlockOf(const FakeFirmware& f) {
    return {f.setup_var.begin(), f.setup_var.end()};
}

class CMOSTest : public ::testing::Test {
protected:
    // Takes a fresh copy of the stored values, so changes to firmware_ must be made before this
    // call to have an effect.
    std::unique_ptr<CMOS> Build(const std::string& locale = "en_US") {
        block_ = BlockOf(firmware_);
        return std::make_unique<CMOS>(firmware_.Torvel(), block_, locale);
    }
    FakeFirmware firmware_;
    std::vector<std::uint32_t> block_;
};

TEST_F(CMOSTest, LocaleChoosesLanguageAndDbcsFlag) {
    struct Case {
        const char* locale;
        std::int32_t language;
        int dbcs;
    };
    // The whole locale has to match: de_DE gets German, but de_AT falls back to English. Japanese,
    // Chinese and Korean also get English texts, with the DBCS flag set.
    const Case cases[] = {{"de_DE", EPCS_GERMAN, 0},  {"ja_JP", EPCS_ENGLISH, 1},
                          {"zh_CN", EPCS_ENGLISH, 1}, {"ko_KR", EPCS_ENGLISH, 1},
                          {"es_ES", EPCS_ENGLISH, 0}, {"ru_RU", EPCS_ENGLISH, 0},
                          {"de_AT", EPCS_ENGLISH, 0}, {"en_US", EPCS_ENGLISH, 0}};
    for (const Case& c : cases) {
        // The fake keeps adding to this list over successive builds; without clearing it the
        // second case would count 68 calls instead of 34.
        firmware_.languages_seen.clear();
        const auto cmos = Build(c.locale);
        EXPECT_EQ(cmos->language, c.language) << c.locale;
        EXPECT_EQ(cmos->DBCSFlag, c.dbcs) << c.locale;
        ASSERT_EQ(firmware_.languages_seen.size(), 34u);
        EXPECT_TRUE(std::all_of(firmware_.languages_seen.begin(), firmware_.languages_seen.end(),
                                [&](std::int32_t l) { return l == c.language; }))
            << c.locale;
    }
}

TEST_F(CMOSTest, GermanLocaleFetchesGermanTexts) {
    const auto cmos = Build("de_DE");
    EXPECT_EQ(cmos->Question(SDRAM_tCL_UQI).QuestionText(), "Frage");
    EXPECT_EQ(cmos->Question(SDRAM_tRASmin_UQI).QuestionText(), "Zahl");
    EXPECT_NE(Build("en_US")->Question(SDRAM_tCL_UQI).QuestionText(), "Frage");
}

TEST_F(CMOSTest, FetchesOneOfThenNumericQuestionsInListOrder) {
    const auto cmos = Build();
    std::vector<Uqi> expected(ONE_OF_UQIList.begin(), ONE_OF_UQIList.end());
    expected.insert(expected.end(), NUMERIC_UQIList.begin(), NUMERIC_UQIList.end());
    EXPECT_EQ(firmware_.uqis_seen, expected);
    EXPECT_EQ(cmos->QuestionDicts.UQIDict.size(), 34u);
    EXPECT_NE(dynamic_cast<CMOSQuestionNumeric*>(&cmos->Question(FSB_Frequency_MHz_UQI)), nullptr);
    // 266 does not fit in one byte, so this also shows that a two-byte value is read whole.
    EXPECT_EQ(cmos->Question(FSB_Frequency_MHz_UQI).QuestionCMOSValue, 266u);
}

TEST_F(CMOSTest, SixteenPagesOfOneQuestionEach) {
    const auto cmos = Build();
    const auto& pages = cmos->GetCMOSPages();
    std::vector<Uqi> order(QMON_CPU_UQIList.begin(), QMON_CPU_UQIList.end());
    order.insert(order.end(), QMON_MEMORY_UQIList.begin(), QMON_MEMORY_UQIList.end());
    order.insert(order.end(), QMON_BUS_UQIList.begin(), QMON_BUS_UQIList.end());
    ASSERT_EQ(pages.size(), 16u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].GetName(), "");
        EXPECT_EQ(pages[i].nPageID, 0);
        ASSERT_EQ(pages[i].GetCMOSQuestionObjectList().size(), 1u);
        // Compares addresses: a page points at the question in the dictionary and holds no copy.
        // With empty names and page number 0 throughout, position is what tells the pages apart.
        EXPECT_EQ(pages[i].GetCMOSQuestionObjectList()[0], &cmos->Question(order[i])) << i;
    }
}

TEST_F(CMOSTest, DirtyAndRebootNeededFollowTheirLists) {
    auto cmos = Build();
    EXPECT_FALSE(cmos->IsDirty());
    EXPECT_FALSE(cmos->IsRebootNeeded());

    // The two answers use separate lists. This question counts for a reboot alone, the burn-in
    // mode below for neither, and tCL for both.
    cmos->Question(KLOV_UQI).SetOption("Auto");
    EXPECT_TRUE(cmos->IsRebootNeeded());
    EXPECT_FALSE(cmos->IsDirty());

    // Starts over, because the changed question would otherwise still ask for a reboot.
    cmos = Build();
    cmos->Question(Host_Burn_in_Mode_Type_UQI).SetOption("Auto");
    EXPECT_FALSE(cmos->IsRebootNeeded());
    EXPECT_FALSE(cmos->IsDirty());

    cmos = Build();
    cmos->Question(SDRAM_tCL_UQI).SetOption("3");
    EXPECT_TRUE(cmos->IsDirty());
    EXPECT_TRUE(cmos->IsRebootNeeded());
}

// The lists are read at the time of the call. Taking a changed question off its page hides the
// change though the question stays dirty, and adding it to another page brings it back.
TEST_F(CMOSTest, IsDirtyWalksTheListsAsRearranged) {
    auto cmos = Build();
    cmos->Question(CPU_Power_UQI).SetOption("Auto");
    EXPECT_TRUE(cmos->IsDirty());
    std::erase(cmos->TunePageLists[0], CPU_Power_UQI); // the processor page
    EXPECT_FALSE(cmos->IsDirty());
    cmos->TunePageLists[2].push_back(CPU_Power_UQI); // the bus page
    EXPECT_TRUE(cmos->IsDirty());
}

TEST_F(CMOSTest, RestoreDefaultsCoversAllThirtyFourQuestions) {
    auto cmos = Build();
    cmos->RestoreDefaults();
    for (const Uqi uqi : QMON_UQIList) {
        const CMOSQuestion& q = cmos->Question(uqi);
        EXPECT_EQ(q.QuestionGUIValue, q.QuestionDefaultValue) << uqi;
    }
    EXPECT_EQ(cmos->Question(CPU_Fan_Control_UQI).QuestionGUIValue, 1u);
    // Restoring goes by the full list: this question counts for neither dirtiness nor a reboot,
    // and still gets its default.
    EXPECT_EQ(cmos->Question(Host_Burn_in_Mode_Type_UQI).QuestionGUIValue, 1u);
    EXPECT_EQ(cmos->Question(SDRAM_tCL_UQI).GetCurrentOptionString(), "4");
    // Defaults differ from what is stored, for example tCL with 4 against 5, so restoring them is
    // itself a pending change.
    EXPECT_TRUE(cmos->IsRebootNeeded());
    cmos->CancelChanges();
    EXPECT_TRUE(cmos->IsRebootNeeded()) << "cancel keeps the chosen values pending";
}

TEST_F(CMOSTest, MemoryTimings) {
    auto cmos = Build();
    EXPECT_DOUBLE_EQ(cmos->GetCASLatency(), 5.0);
    // Option values are whole numbers, so 4.5 has to come from the option's text.
    cmos->Question(SDRAM_tCL_UQI).SetOption("4.5");
    EXPECT_DOUBLE_EQ(cmos->GetCASLatency(), 4.5);
    EXPECT_EQ(cmos->GettRAS(), 15u);
    EXPECT_EQ(cmos->GettRP(), 3);
    EXPECT_EQ(cmos->GettRCD(), 4);
    // The order is tRAS, CAS latency, tRCD, tRP.
    EXPECT_EQ(cmos->GetMemoryTimings(), std::make_tuple(15u, 4.5, 4L, 3L));

    // Set directly, because SetOption would ignore a text that is not a choice. One unreadable
    // timing makes the combined call fail as well.
    cmos->Question(SDRAM_tRP_UQI).QuestionGUIValue = 9; // matches no option
    EXPECT_THROW(cmos->GettRP(), Error);
    EXPECT_THROW(cmos->GetMemoryTimings(), Error);
}

// Timings are read by update ticks on worker threads while the GUI thread changes choices.
TEST_F(CMOSTest, TimingsReadWhileChoicesChange) {
    auto cmos = Build();
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    auto reader = [&] {
        while (!stop) {
            const double cas = cmos->GetCASLatency();
            // The stored choice is 5 and the writer alternates 3 and 4.5; 4 is the remaining
            // whole-number setting. Anything else would be a mixed-up read.
            if (cas != 3.0 && cas != 4.0 && cas != 4.5 && cas != 5.0) {
                ++bad;
            }
            if (cmos->GettRAS() < 4) {
                ++bad;
            }
        }
    };
    std::thread a(reader), b(reader);
    for (int i = 0; i < 2000; ++i) {
        cmos->Question(SDRAM_tCL_UQI).SetOption(i % 2 ? "4.5" : "3");
        // Runs from 4 to 13 after a stored 15, so a reader that sees less than 4 has read a value
        // nobody set.
        cmos->Question(SDRAM_tRASmin_UQI).QuestionGUIValue = 4 + i % 10;
    }
    stop = true;
    a.join();
    b.join();
    EXPECT_EQ(bad, 0);
}

// A question the firmware cannot supply leaves no CMOS at all, not one with a gap. The message is
// the same whichever question failed.
TEST_F(CMOSTest, StoreFailureFailsTheWholeConstruction) {
    for (const Uqi uqi : {PCI_Latency_Timer_UQI, FSB_Frequency_MHz_UQI}) {
        firmware_.failing_uqi = uqi;
        try {
            Build();
            ADD_FAILURE() << "built although " << uqi << " failed";
        } catch (const Error& e) {
            EXPECT_EQ(e.Kind(), "INTERNAL_ERROR");
            EXPECT_EQ(e.Text(), "Not able to obtain information from the Torvel DLL");
        }
    }
}

TEST_F(CMOSTest, MalformedRecordNamesItsQuestion) {
    test::NumericLayout bad;
    bad.minimum = 400;
    bad.maximum = 600;
    // Replaces the English record because Build() uses en_US by default; a German build would not
    // meet it.
    firmware_.records[EPCS_ENGLISH][SDRAM_tRASmin_UQI] = test::NumericRecord(bad);
    try {
        Build();
        ADD_FAILURE() << "built a question with choices above 500";
    } catch (const Error& e) {
        EXPECT_EQ(e.Kind(), "INTERNAL_ERROR");
        // The error carries both the question's number and the reason given by the question class,
        // so neither may be lost when it is passed on.
        EXPECT_NE(e.Text().find("Setup question 139"), std::string::npos) << e.Text();
        EXPECT_NE(e.Text().find("above 500"), std::string::npos) << e.Text();
    }
}

TEST_F(CMOSTest, ValueBeyondTheBlockFails) {
    // Build() copies the shortened bytes, so the block has 20 elements and a value offset of 20 or
    // more is out of range.
    firmware_.setup_var.resize(20); // most questions' values lie beyond the block now
    EXPECT_THROW(Build(), Error);
}

} // namespace
} // namespace qmon::engine
