#pragma once
// The user's locale name and the program's run-time locale.

#include <string>

namespace qmon::platform {

// The user's default locale name as language_TERRITORY (for example "en_US"), from the
// first of LC_ALL, LC_MESSAGES and LANG that is set, with any ".codeset" or "@modifier"
// removed. Only a name of the form [a-z]{2,3}(_[A-Z]{2})? is accepted, so it is safe to use
// in a path; anything else, "C" and "POSIX" give "en_US".
std::string UserDefaultLocaleName();

// True when `name` has the form [a-z]{2,3}(_[A-Z]{2})?.
bool IsValidLocaleName(const std::string& name);

// Sets every category of the C and C++ run-time locale to "C", so numbers always use a
// point; and sets LANG to the user's locale name when LANG is not set.
void InitializeProgramLocale();

} // namespace qmon::platform
