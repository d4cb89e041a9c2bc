#pragma once
// Font descriptions in the skin's form: a family (one or more words, or a braced name),
// a size in points (negative: pixels) and optional style words (bold, italic, underline,
// overstrike), e.g. "Arial 8 bold".

#include <QColor>
#include <QFont>

#include <string>

namespace qmon::ui {

QFont FontFromDescription(const std::string& description);
// "#RGB", "#RRGGBB" or a colour name; throws qmon::Error when it names no colour.
QColor ColorFromText(const std::string& text);

} // namespace qmon::ui
