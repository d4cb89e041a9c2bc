#pragma once
// The setup model: fetches every setup question the program uses from the setup-question
// store, in the language the user's locale asks for, and answers for the settings as a whole
// (unsaved changes, reboot needed, memory timings, defaults).

#include "components/component_apis.h"
#include "engine/cmos_question.h"
#include "engine/uqi.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace qmon::engine {

class QMONEngine;

// One setup page: the questions shown on it (owned by the question index).
class CMOSPage {
public:
    const std::string& GetName() const { return PageName; }
    const std::vector<CMOSQuestion*>& GetCMOSQuestionObjectList() const { return CMOSQuestionList; }
    void SetCMOSQuestionObjects(CMOSQuestion& question) { CMOSQuestionList.push_back(&question); }

    std::vector<CMOSQuestion*> CMOSQuestionList;
    int nPageID = 0;
    std::string PageName;
};

// (language code, DBCS flag) for a locale name language_COUNTRY.
struct LanguageInfo {
    std::int32_t language = EPCS_ENGLISH;
    int DBCSFlag = 0;
};
LanguageInfo LanguageInfoForLocale(const std::string& locale_name);

class CMOS {
public:
    // The engine's value block and the user's default locale.
    CMOS(QMONEngine& engine, const components::TorvelApi& store);
    // A board without a setup-question store: the language only, no questions or pages.
    explicit CMOS(const std::string& locale_name);
    // For callers without an engine: the value block and the locale name are given.
    CMOS(const components::TorvelApi& store, std::span<const std::uint32_t> value_block,
         const std::string& locale_name);

    CMOS(const CMOS&) = delete;
    CMOS& operator=(const CMOS&) = delete;

    // Sets `language` and `DBCSFlag` from the locale name.
    void InitializeLanguageInfo(const std::string& locale_name);
    // Fetches the one-of then the numeric questions and builds the 16 pages. A store failure
    // raises "INTERNAL_ERROR", "Not able to obtain information from the Torvel DLL"; a
    // malformed record raises "INTERNAL_ERROR" naming the question.
    void InitializeGroupInfo(std::span<const std::uint32_t> value_block);

    std::vector<CMOSPage>& GetCMOSPages() { return CMOSPageList; }
    const std::vector<CMOSPage>& GetCMOSPages() const { return CMOSPageList; }

    // True when a question of the CPU, then memory, then bus list (as they stand) is dirty.
    bool IsDirty() const;
    // True when a question of RestoreDefaultsUQIList is dirty.
    bool IsRebootNeeded() const;
    // Every question of QMON_UQIList takes its default as GUI value.
    void RestoreDefaults();
    // Makes no change: chosen values stay pending until they are saved.
    void CancelChanges() {}

    // Memory timings from the current (GUI) values. The text-based ones throw
    // qmon::Error("INTERNAL_ERROR", ...) when the current option text is not a number.
    double GetCASLatency() const;
    std::uint32_t GettRAS() const;
    long GettRP() const;
    long GettRCD() const;
    // (tRAS, CAS latency, tRCD, tRP).
    std::tuple<std::uint32_t, double, long, long> GetMemoryTimings() const;

    // The question of `uqi`; throws when the index lacks it.
    CMOSQuestion& Question(Uqi uqi) const { return QuestionDicts.At(uqi); }

    QMONEngine* engine = nullptr;
    components::TorvelApi Torvel;
    std::int32_t language = EPCS_ENGLISH;
    int DBCSFlag = 0;
    CMOSQuestionDictionaries QuestionDicts;
    std::vector<CMOSPage> CMOSPageList;

    // The question list of each Tune page (kTunePageQuestions, in the same order): the
    // terminal rearranges their entries while it builds its tuning pages, and IsDirty walks
    // them as they stand. Only the GUI thread touches them.
    std::vector<std::vector<Uqi>> TunePageLists;

private:
    void Build(std::span<const std::uint32_t> value_block, const std::string& locale_name);
    void FetchRecord(Uqi uqi, std::vector<std::uint8_t>& buffer) const;
};

} // namespace qmon::engine
