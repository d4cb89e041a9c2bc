#include "platform/log_file.h"

#include <fstream>
#include <mutex>

namespace qmon::platform {

void WriteLogLine(const std::string& path, const std::string& text, LogStart start) {
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    std::ofstream out(path, start == LogStart::Truncate ? std::ios::out | std::ios::trunc
                                                        : std::ios::out | std::ios::app);
    out << text;
    if (text.empty() || text.back() != '\n') {
        out << '\n';
    }
}

} // namespace qmon::platform
