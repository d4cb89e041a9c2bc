/*
 * Loads setup questions from the store and answers queries about their stored and chosen values.
 * Build sets the language, copies the page lists, then fetches and parses the records, in that
 * order because each step uses the earlier ones. Pages hold plain pointers to questions owned by
 * QuestionDicts, which the queries also consult. The locale-only constructor skips Build, so its
 * index stays empty and Question throws.
 */
#include "engine/cmos.h"

#include "engine/engine_constants.h"
#include "engine/qmon_engine.h"
#include "platform/error.h"

#include <charconv>

namespace qmon::engine {
namespace {

constexpr const char* kStoreError = "Not able to obtain information from the Torvel DLL";

// The whole text as a decimal number; throws when it is not one.
// Surrounding white space is allowed.
template <typename T> T ParseNumber(const std::string& text, const char* what) {
    const auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t begin = 0;
    std::size_t end_pos = text.size();
    while (begin < end_pos && is_space(text[begin])) {
        ++begin;
    }
    while (end_pos > begin && is_space(text[end_pos - 1])) {
        --end_pos;
    }
    T value{};
    const char* first = text.data() + begin;
    const char* last = text.data() + end_pos;
    const auto [end, ec] = std::from_chars(first, last, value);
    // from_chars stops at the first character it cannot use, so the end test rejects "15T" after
    // 15 was read. As a long, "2.5" fails the same way at the dot.
    if (first == last || ec != std::errc() || end != last) {
        throw Error(error_kind::kInternal,
                    std::string(what) + ": the option text \"" + text + "\" is not a number");
    }
    return value;
}

} // namespace

LanguageInfo LanguageInfoForLocale(const std::string& locale_name) {
    // These locales get English text with the flag set. A locale not listed in this function, such
    // as fr_FR, gets English with the flag clear.
    if (locale_name == "zh_CN" || locale_name == "ja_JP" || locale_name == "ko_KR") {
        return {EPCS_ENGLISH, 1};
    }
    if (locale_name == "de_DE") {
        return {EPCS_GERMAN, 0};
    }
    return {EPCS_ENGLISH, 0};
}

CMOS::CMOS(QMONEngine& engine_ref, const components::TorvelApi& store)
    : engine(&engine_ref), Torvel(store) {
    // The engine's value list and locale name must already be filled in when this constructor
    // runs, because the questions are built from them here.
    Build(engine_ref.QuestionValueList(), engine_ref.locale_name());
}

CMOS::CMOS(const std::string& locale_name) {
    InitializeLanguageInfo(locale_name);
}

CMOS::CMOS(const components::TorvelApi& store, std::span<const std::uint32_t> value_block,
           const std::string& locale_name)
    : Torvel(store) {
    Build(value_block, locale_name);
}

void CMOS::Build(std::span<const std::uint32_t> value_block, const std::string& locale_name) {
    InitializeLanguageInfo(locale_name);
    TunePageLists.clear();
    for (const std::span<const Uqi> list : kTunePageQuestions) {
        TunePageLists.emplace_back(list.begin(), list.end());
    }
    InitializeGroupInfo(value_block);
}

void CMOS::InitializeLanguageInfo(const std::string& locale_name) {
    const LanguageInfo info = LanguageInfoForLocale(locale_name);
    language = info.language;
    DBCSFlag = info.DBCSFlag;
}

void CMOS::FetchRecord(Uqi uqi, std::vector<std::uint8_t>& buffer) const {
    // The store takes the UQI as four bytes, low byte first: 300 (0x012C) is sent as 2C 01 00 00.
    std::uint8_t request[4] = {static_cast<std::uint8_t>(uqi & 0xFF),
                               static_cast<std::uint8_t>(uqi >> 8), 0, 0};
    // The null test must come first, as it guards the call. The call receives no buffer size, so
    // the caller has to provide room for the largest record.
    if (Torvel.GetTorvelQuestionData == nullptr ||
        Torvel.GetTorvelQuestionData(GET_SPECIFIED_UQI, request, buffer.data(), language, 0) != 0) {
        throw Error(error_kind::kInternal, kStoreError);
    }
}

void CMOS::InitializeGroupInfo(std::span<const std::uint32_t> value_block) {
    // One buffer per kind, reused from question to question without clearing, as the store
    // expects. The numeric buffer has the one-of size, which holds a whole numeric record.
    auto build = [&](auto uqis, std::vector<std::uint8_t>& buffer, auto make) {
        for (const Uqi uqi : uqis) {
            FetchRecord(uqi, buffer);
            // The fetch stays outside the try, so a store failure keeps its plain text while a
            // parsing error gains the question number, which the record constructors do not know.
            try {
                QuestionDicts.AddQuestion2Dictionaries(uqi, make(buffer));
            } catch (const Error& e) {
                throw Error(e.Kind(), "Setup question " + std::to_string(uqi) + ": " + e.Text());
            }
        }
    };
    std::vector<std::uint8_t> one_of_buffer(kOneOfRecordBufferSize, 0);
    build(ONE_OF_UQIList, one_of_buffer, [&](const std::vector<std::uint8_t>& record) {
        return std::make_unique<CMOSQuestionOneOf>(record, value_block);
    });
    std::vector<std::uint8_t> numeric_buffer(kOneOfRecordBufferSize, 0);
    build(NUMERIC_UQIList, numeric_buffer, [&](const std::vector<std::uint8_t>& record) {
        return std::make_unique<CMOSQuestionNumeric>(record, value_block);
    });

    // A repeated call replaces the question objects, so pages from the earlier call would point to
    // destroyed ones. They are dropped and rebuilt.
    CMOSPageList.clear();
    for (const std::vector<Uqi>& list : TunePageLists) {
        // Each list entry makes its own page with one question, not one page per list. A listed
        // UQI that neither fetch loop loaded makes At throw.
        for (const Uqi uqi : list) {
            CMOSPage page;
            page.SetCMOSQuestionObjects(QuestionDicts.At(uqi));
            CMOSPageList.push_back(std::move(page));
        }
    }
}

bool CMOS::IsDirty() const {
    for (const std::vector<Uqi>& list : TunePageLists) {
        for (const Uqi uqi : list) {
            if (QuestionDicts.At(uqi).IsDirty()) {
                return true;
            }
        }
    }
    return false;
}

bool CMOS::IsRebootNeeded() const {
    for (const Uqi uqi : RestoreDefaultsUQIList) {
        if (QuestionDicts.At(uqi).IsDirty()) {
            return true;
        }
    }
    return false;
}

void CMOS::RestoreDefaults() {
    for (const Uqi uqi : QMON_UQIList) {
        // Only the GUI value changes. With stored value 5 and default 3 the question becomes
        // dirty, and stays pending.
        QuestionDicts.At(uqi).SetQuestionDefault();
    }
}

double CMOS::GetCASLatency() const {
    // The number comes from the option's label, not its integer value, so a label such as "2.5"
    // keeps its fraction. If the GUI value matches no choice, the label is empty and parsing
    // throws.
    return ParseNumber<double>(Question(SDRAM_tCL_UQI).GetCurrentOptionString(), "CAS latency");
}

std::uint32_t CMOS::GettRAS() const {
    return Question(SDRAM_tRASmin_UQI).QuestionGUIValue;
}

long CMOS::GettRP() const {
    return ParseNumber<long>(Question(SDRAM_tRP_UQI).GetCurrentOptionString(), "tRP");
}

long CMOS::GettRCD() const {
    return ParseNumber<long>(Question(SDRAM_tRCD_UQI).GetCurrentOptionString(), "tRCD");
}

std::tuple<std::uint32_t, double, long, long> CMOS::GetMemoryTimings() const {
    const double cas = GetCASLatency();
    const std::uint32_t tras = GettRAS();
    const long trp = GettRP();
    const long trcd = GettRCD();
    // tRCD goes before tRP, unlike the order they are read in. Both are long, so swapping them
    // would still compile.
    return {tras, cas, trcd, trp};
}

} // namespace qmon::engine
