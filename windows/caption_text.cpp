#include "windows/caption_text.h"

namespace qmon::windows {

std::string CaptionText(const std::string& name, std::size_t characters) {
    // Whole characters of UTF-8: a continuation byte never starts one.
    std::size_t counted = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80 && ++counted > characters) {
            return name.substr(0, i) + "\u2026";
        }
    }
    return name;
}

} // namespace qmon::windows
