/*
 * Builds Qt fonts and colours from skin text. The font parser reads words from left to right: up
 * to the first whole number they form the family, after it they are style words. Parts that are
 * absent keep the defaults of a plain QFont.
 */
#include "ui/font_description.h"

#include "platform/error.h"

#include <QString>
#include <QStringList>

namespace qmon::ui {

QFont FontFromDescription(const std::string& description) {
    QString text = QString::fromStdString(description).trimmed();
    QFont font;
    QString family;
    if (text.startsWith('{')) {
        // A braced name may hold digits that would otherwise be taken for the size.
        const qsizetype close = text.indexOf('}');
        if (close > 0) {
            family = text.mid(1, close - 1);
            text = text.mid(close + 1).trimmed();
        }
    }
    const QStringList words = text.split(' ', Qt::SkipEmptyParts);
    bool sizeSeen = false;
    for (const QString& word : words) {
        bool isNumber = false;
        const int size = word.toInt(&isNumber);
        // Only the first number is the size; zero keeps the default size but still ends the
        // family. "Arial -12 bold" gives 12 pixels.
        if (!sizeSeen && isNumber) {
            sizeSeen = true;
            if (size > 0) {
                font.setPointSize(size);
            } else if (size < 0) {
                font.setPixelSize(-size);
            }
            continue;
        }
        if (!sizeSeen) {
            family += (family.isEmpty() ? "" : " ") + word;
            continue;
        }
        const QString style = word.toLower();
        if (style == "bold") {
            font.setBold(true);
        } else if (style == "italic") {
            font.setItalic(true);
        } else if (style == "underline") {
            font.setUnderline(true);
        } else if (style == "overstrike") {
            font.setStrikeOut(true);
        }
    }
    if (!family.isEmpty()) {
        font.setFamily(family);
    }
    return font;
}

QColor ColorFromText(const std::string& text) {
    QColor color = QColor::fromString(QString::fromStdString(text).trimmed());
    if (!color.isValid()) {
        throw Error("unknown colour name \"" + text + "\"");
    }
    return color;
}

} // namespace qmon::ui
