#pragma once
// The Tune tab's pages of firmware setup questions, one row each, in the order of their tab
// buttons. The terminal builds each page, its rows and its tab button from its row; the
// skin generator paints the tab button's pictures from it; the skin preview composes the
// page from it; the skin's tests check QMON.cfg against it. The questions a page asks are
// the list of the same place in engine/uqi.h (kTunePageQuestions).
//
// A page's skin keys (QMON.cfg, section `tag`): its tab button `tabKey` in [TuneTab], under
// the previous page's button; rows `<word>_<n>_TEXT` and `<word>_COMBO_<n>` for n below
// `rows`; ARROW_IMG; and `warningKey` when the page carries the clock warning.

#include <cstddef>

namespace qmon::screens {

struct TunePage {
    const char* tag;        // page tag and QMON.cfg section ("CpuTab")
    const char* word;       // the start of its row keys ("CPU")
    const char* tabKey;     // its tab button's key in [TuneTab] ("CPU_TAB")
    const char* tabImage;   // the stem of the tab button's pictures ("sub_cpu" -> sub_cpu_0..8)
    const char* caption;    // the tab button's caption, English
    const char* captionDe;  // the same in German; empty when it is the English one
    int rows;               // the most question rows the page shows
    const char* warningKey; // the clock warning's text key; null for none
    int interval;           // update and draw interval in ms; 0 for a page without live values
};

inline constexpr TunePage kTunePages[] = {
    {"CpuTab", "CPU", "CPU_TAB", "sub_cpu", "PROCESSOR", "PROZESSOR", 3,
     "WARRANTY_NOTE_STR_CPU_PAGE", 0},
    {"MemoryTab", "MEMORY", "MEMORY_TAB", "sub_mem", "MEMORY", "SPEICHER", 7,
     "WARRANTY_NOTE_STR_MEM_PAGE", 0},
    {"BusTab", "BUS", "BUS_TAB", "sub_bus", "BUS", "", 3, "WARRANTY_NOTE_STR_BUS_PAGE", 500},
};
inline constexpr std::size_t kTunePageCount = std::size(kTunePages);

} // namespace qmon::screens
