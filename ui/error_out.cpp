#include "ui/error_out.h"

#include <fstream>
#include <mutex>

namespace qmon::ui {

void AppendToErrorOut(const std::string& text) {
    static std::mutex mutex; // lines of two ticks never interleave
    std::lock_guard lock(mutex);
    std::ofstream out("error.out", std::ios::app);
    out << text;
    if (text.empty() || text.back() != '\n') {
        out << '\n';
    }
}

} // namespace qmon::ui
