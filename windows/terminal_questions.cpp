/*
 * Decides which setup questions become rows on the processor, memory and bus pages, using the
 * board facts and three shared question lists. Each row set is a copy of the front of its list,
 * taken through a helper that throws if the list is too short. On KR77220W some entries are first
 * overwritten with the board's own questions, and at the end the shared lists are cut down to the
 * chosen rows. StripText stands apart and only trims display text.
 */
#include "windows/terminal_questions.h"

#include "platform/error.h"

namespace qmon::windows {

namespace {

// The length is checked before the iterators are formed, because stepping past the end of the list
// would be undefined.
std::vector<engine::Uqi> First(const std::vector<engine::Uqi>& list, std::size_t count,
                               const char* name) {
    if (list.size() < count) {
        throw Error(error_kind::kInternal, std::string("The ") + name + " question list holds " +
                                               std::to_string(list.size()) + " entries, " +
                                               std::to_string(count) + " are needed");
    }
    return {list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count)};
}

// Runs only the length check and drops the copy. It goes ahead of direct indexing, which does no
// check of its own.
void Need(const std::vector<engine::Uqi>& list, std::size_t count, const char* name) {
    First(list, count, name);
}

} // namespace

// Call this once per set of lists on KR77220W: afterwards the memory list holds at most seven
// entries, so a second call fails the check for eight.
TuningRows ChooseTuningRows(const TuningBoard& board, std::vector<engine::Uqi>& cpuList,
                            std::vector<engine::Uqi>& memoryList,
                            std::vector<engine::Uqi>& busList) {
    const bool kr2 = board.product == engine::BoardProduct::kKR77220W;
    const bool chipset772 = board.chipset == engine::ChipsetFamily::k772;
    const bool oem73k = chipset772 && board.makerBuild772;
    const bool otherOem772 = chipset772 && !board.makerBuild772;
    TuningRows rows;

    // Processor page.
    if (board.unconstrained || kr2) {
        // The locked case is tested first, so it wins over the chipset rule. A list of VID,
        // multiplier, power becomes VID, power and gives two rows.
        if (kr2 && !board.unlocked) {
            Need(cpuList, 3, "processor");
            cpuList[1] = cpuList[2]; // the power question takes the multiplier's place
            rows.cpu = First(cpuList, 2, "processor");
        } else if (otherOem772) {
            rows.cpu = First(cpuList, 2, "processor");
        } else {
            rows.cpu = First(cpuList, 3, "processor");
        }
    }

    // Memory page.
    if (kr2) {
        // Eight entries are needed although at most seven are shown, since index 7 is the source
        // of the replacement.
        Need(memoryList, 8, "memory");
        memoryList[6] = memoryList[7]; // the board's own MCH voltage question
    }
    if (otherOem772) {
        rows.memory = First(memoryList, 5, "memory");
    } else if (board.unconstrained || kr2) {
        rows.memory = First(memoryList, 7, "memory");
    } else {
        rows.memory = First(memoryList, 6, "memory");
    }

    // Bus page.
    if (oem73k) {
        if (board.product == engine::BoardProduct::kKR77210W && !board.unconstrained) {
            rows.bus = {};
        } else if (kr2) {
            // Entries 0, 1, 2, 3, 4 become 0, 3, 4: the first question stays and the board's two
            // follow it.
            Need(busList, 5, "bus");
            busList[1] = busList[3]; // the board's own FSB frequency and voltage questions
            busList[2] = busList[4];
            rows.bus = First(busList, 3, "bus");
        } else {
            rows.bus = First(busList, 3, "bus");
        }
    } else if (board.unconstrained) {
        rows.bus = First(busList, 2, "bus");
    } else {
        rows.bus = First(busList, 1, "bus");
    }

    if (kr2) {
        // The rewritten lists would still name questions that have no row on this board
        // (the duplicates are harmless, a question the user cannot see or cancel is not).
        cpuList = rows.cpu;
        memoryList = rows.memory;
        busList = rows.bus;
    }
    return rows;
}

std::string StripText(const std::string& text) {
    const char* space = " \t\r\n\f\v";
    const std::size_t begin = text.find_first_not_of(space);
    if (begin == std::string::npos) {
        // Text of nothing but white space ends here, so the search for the last character below is
        // sure to find one.
        return {};
    }
    const std::size_t end = text.find_last_not_of(space);
    return text.substr(begin, end - begin + 1);
}

} // namespace qmon::windows
