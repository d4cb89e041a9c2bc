/*
 * Reduces the locale environment variables to a name of a strict form, and fixes the process's own
 * locale independently of them.
 */
#include "platform/locale.h"

#include <clocale>
#include <cstdlib>
#include <locale>

namespace qmon::platform {

bool IsValidLocaleName(const std::string& name) {
    const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    size_t i = 0;
    while (i < name.size() && lower(name[i])) {
        ++i;
    }
    // i counts the leading lower-case letters: "en_US" stops at 2 and passes, "engl" reaches 4 and
    // fails.
    if (i < 2 || i > 3) {
        return false;
    }
    if (i == name.size()) {
        return true;
    }
    return name.size() == i + 3 && name[i] == '_' && upper(name[i + 1]) && upper(name[i + 2]);
}

std::string UserDefaultLocaleName() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value == nullptr || *value == '\0') {
            continue;
        }
        std::string name(value);
        name = name.substr(0, name.find_first_of(".@"));
        // The first non-empty variable decides alone: with LC_ALL=C and LANG=de_DE the result is
        // "en_US".
        return IsValidLocaleName(name) ? name : "en_US";
    }
    return "en_US";
}

void InitializeProgramLocale() {
    const std::string user = UserDefaultLocaleName();
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
    if (std::getenv("LANG") == nullptr) {
        ::setenv("LANG", user.c_str(), 0);
    }
}

} // namespace qmon::platform
