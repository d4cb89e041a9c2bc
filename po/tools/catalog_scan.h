#pragma once
// Finds the texts that the code marks for translation (`_("...")`) and checks them
// against a gettext catalog source (.po). Qt-free; used by the build's catalog check.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qmon::po {

struct MarkedText {
    std::string text; // the literal's value, escapes decoded, adjacent literals joined
    int line = 0;     // line of the opening quote of the first literal
};

// Every `_(` call in C++ source whose argument is a string literal (or several adjacent
// ones, possibly on several lines). Comments, character literals and other string
// literals are skipped; a call whose argument is not a literal is ignored. Throws
// qmon::Error for an unterminated literal or comment.
std::vector<MarkedText> ScanMarkedTexts(std::string_view source);

// The translated entries of a .po file: msgid -> msgstr. Fuzzy, obsolete and
// untranslated entries and the header are left out. Throws qmon::Error for a malformed
// file.
std::map<std::string, std::string> ReadPoFile(std::string_view text);

// Decodes a C string literal's body (between the quotes). Throws for a bad escape.
std::string DecodeEscapes(std::string_view body);

} // namespace qmon::po
