/*
 * Supplies the table of reading families and matches file names against their channel patterns.
 * The list is built on the first call and holds pointers to the rows of components::kReadingKinds,
 * whose order ChannelPatterns follows in its text.
 */
#include "host/sensors/family.h"

namespace qmon::host {

const std::vector<const AttributeFamily*>& AttributeFamilies() {
    static const std::vector<const AttributeFamily*> families = [] {
        std::vector<const AttributeFamily*> all;
        for (const AttributeFamily& family : components::kReadingKinds) {
            all.push_back(&family);
        }
        return all;
    }();
    return families;
}

std::string ChannelPatterns() {
    const auto& families = AttributeFamilies();
    std::string text;
    for (std::size_t i = 0; i < families.size(); ++i) {
        if (i > 0) {
            text += i + 1 == families.size() ? " or " : ", ";
        }
        text += std::string(families[i]->prefix) + "<N>";
    }
    return text;
}

std::optional<int> MatchChannel(std::string_view file, std::string_view prefix,
                                std::string_view suffix) {
    // The <= leaves at least one character for the number, so "temp" alone fails for prefix
    // "temp".
    if (file.size() <= prefix.size() + suffix.size() || !file.starts_with(prefix) ||
        !file.ends_with(suffix)) {
        return std::nullopt;
    }
    const std::string_view digits =
        file.substr(prefix.size(), file.size() - prefix.size() - suffix.size());
    // Six digits end at 999999, which an int holds; "0" passes but "01" does not, giving each
    // channel one spelling.
    if (digits.size() > 6 || (digits.size() > 1 && digits[0] == '0')) {
        return std::nullopt;
    }
    int channel = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        channel = channel * 10 + (c - '0');
    }
    return channel;
}

} // namespace qmon::host
