/*
 * Draws three kinds of widget on a canvas: a text, a fixed picture and a number put together from
 * digit pictures. A new value only changes fields under fieldMutex_ and clears `rendered`; the
 * drawing comes later, when RenderForeground sets the flag again and works on the canvas that
 * RenderObject remembered. drawMutex_ guards the canvas pointer and the item ids, and where both
 * locks are needed it is taken before fieldMutex_.
 */
#include "ui/simple_widgets.h"

#include "platform/error.h"

#include <cstdio>

namespace qmon::ui {

std::string FormatNumber(const Number& number) {
    if (number.IsWhole()) {
        return std::to_string(number.Whole());
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.12g", number.Real());
    std::string text = buffer;
    // A fraction very close to a whole number loses its point in "%.12g": 2.9999999999999 prints
    // as "3" and becomes "3.0" here. Text with an exponent stays as it is, and the 'n' in the set
    // keeps "nan" and "inf" from getting a suffix.
    if (text.find_first_of(".eEn") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// ---- TextString ---------------------------------------------------------------------

TextString::TextString(Tags tag, Point anchor, FontRecord font, std::string corner,
                       std::string text)
    : Widget(std::move(tag), anchor), font_(std::move(font)), corner_(std::move(corner)),
      text_(std::move(text)) {}

void TextString::RenderObject(Canvas* canvas) {
    {
        std::lock_guard lock(drawMutex_);
        if (canvas != canvas_) {
            // An item id names an item of one canvas only.
            if (canvas_ != nullptr && item_) {
                canvas_->Delete(*item_);
            }
            item_.reset();
        }
        canvas_ = canvas;
    }
    // RenderForeground locks drawMutex_ itself, and one thread must not lock a std::mutex twice,
    // so the block above has to end first.
    RenderForeground();
}

void TextString::UpdateCurValue(const Value& value) {
    std::string text;
    if (const auto* string = std::get_if<std::string>(&value)) {
        text = *string;
    } else if (const auto* number = std::get_if<Number>(&value)) {
        // A numeric zero leaves the old text standing, whereas the string "0" would replace it.
        if (number->Real() == 0) {
            return;
        }
        text = FormatNumber(*number);
    } else if (std::holds_alternative<std::monostate>(value)) {
        return;
    } else {
        throw Error("Unexpected data type: text or number required");
    }
    if (text.empty()) {
        return;
    }
    std::lock_guard lock(fieldMutex_);
    if (text != text_) {
        text_ = text;
        rendered = 0;
    }
}

std::string TextString::Text() const {
    std::lock_guard lock(fieldMutex_);
    return text_;
}

void TextString::RenderForeground() {
    std::lock_guard lock(drawMutex_);
    // The flag is set before the text is read. A value that arrives during the drawing clears it
    // again and so gets its own redraw; setting the flag afterwards would lose that change.
    if (rendered.exchange(1) == 1 || canvas_ == nullptr) {
        return;
    }
    const Point at = GetAnchor();
    if (item_) {
        canvas_->SetText(*item_, at.x, at.y, Text());
        return;
    }
    const TextAnchor anchor = ParseTextAnchor(corner_);
    item_ = canvas_->CreateText(at.x, at.y, Text(), font_.type, font_.color, anchor, GetTag());
}

void TextString::RemoveObject() {
    std::lock_guard lock(drawMutex_);
    if (canvas_ != nullptr && item_) {
        canvas_->Delete(*item_);
    }
    // Without an id a second call deletes nothing, and the next drawing creates a new item instead
    // of changing a deleted one.
    item_.reset();
}

// ---- StaticImage --------------------------------------------------------------------

StaticImage::StaticImage(Tags tag, Picture image, Point anchor)
    : Widget(std::move(tag), anchor), image_(std::move(image)) {}

void StaticImage::RenderObject(Canvas* canvas) {
    {
        std::lock_guard lock(drawMutex_);
        canvas_ = canvas;
    }
    RenderForeground();
}

void StaticImage::RenderForeground() {
    std::lock_guard lock(drawMutex_);
    if (rendered.exchange(1) == 1 || canvas_ == nullptr) {
        return;
    }
    if (item_) {
        canvas_->Delete(*item_);
    }
    const Point at = GetAnchor();
    item_ = canvas_->CreateImage(at.x, at.y, image_.Image(), GetTag());
}

void StaticImage::RemoveObject() {
    std::lock_guard lock(drawMutex_);
    if (canvas_ != nullptr && item_) {
        canvas_->Delete(*item_);
    }
    item_.reset();
}

// ---- BmpFont ------------------------------------------------------------------------

BmpFont::BmpFont(Tags tag, std::int64_t value, std::string designator, std::string ext, Point pos)
    : Widget(std::move(tag), pos), value_(value), designator_(NormalizePath(std::move(designator))),
      ext_(std::move(ext)) {}

std::int64_t BmpFont::GetValue() const {
    std::lock_guard lock(fieldMutex_);
    return value_;
}

bool BmpFont::Stale() const {
    std::lock_guard lock(fieldMutex_);
    return stale_;
}

void BmpFont::UpdateCurValue(const Value& value) {
    std::int64_t whole = 0;
    if (std::holds_alternative<std::monostate>(value)) {
        std::lock_guard lock(fieldMutex_);
        if (!stale_) {
            stale_ = true;
            rendered = 0;
        }
        return;
    } else if (const auto* number = std::get_if<Number>(&value)) {
        whole = number->Whole();
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        whole = ParseInt(*text);
    } else {
        throw Error("Unexpected data type: int required");
    }
    // The conversion is finished before any field is touched, so a value of the wrong type throws
    // with the old number intact.
    std::lock_guard lock(fieldMutex_);
    // Leaving the stale state needs a redraw even if the number is unchanged: after 42, no reading
    // and 42 again, the dashes must turn back into digits.
    if (stale_ || whole != value_) {
        stale_ = false;
        value_ = whole;
        rendered = 0;
    }
}

void BmpFont::RenderForeground() {
    Canvas* canvas;
    {
        std::lock_guard lock(drawMutex_);
        if (rendered.exchange(1) == 1 || canvas_ == nullptr) {
            return;
        }
        // The pointer is copied under the lock and used after it, because RenderObject locks
        // drawMutex_ again.
        canvas = canvas_;
    }
    RenderObject(canvas);
}

void BmpFont::RenderObject(Canvas* canvas) {
    std::lock_guard lock(drawMutex_);
    canvas_ = canvas;
    std::vector<int> previous;
    // The old ids are set aside and deleted only after the new digits are on the canvas, so the
    // number does not vanish in between.
    previous.swap(items_);
    const std::int64_t v = GetValue();
    struct Digit {
        const char* position;
        std::string digit;
        bool shown;
    };
    // Without a reading the ones and tens show a dash each ("--").
    const bool stale = Stale();
    // The digits run from the ones leftwards: 1205 gives "_o_5", "_t_0", "_h_2" and "_k_1". The
    // last entry is not reduced to one digit, so 12345 asks for "_k_12".
    const Digit digits[] = {
        {"_o_", stale ? "dash" : std::to_string(v % 10), true},
        {"_t_", stale ? "dash" : std::to_string((v / 10) % 10), stale || v >= 10},
        {"_h_", std::to_string((v / 100) % 10), !stale && v >= 100},
        {"_k_", std::to_string(v / 1000), !stale && v >= 1000}};
    const Point at = GetAnchor();
    const Tags tags = GetTag();
    int x = at.x;
    for (const Digit& digit : digits) {
        // Each position needs a larger number than the one before, so the first hidden digit ends
        // the row. The 0 in 105 is still drawn, since 105 >= 10.
        if (!digit.shown) {
            break;
        }
        const QImage image =
            IniFile::LoadImageByContent(designator_ + digit.position + digit.digit + ext_);
        x -= image.width();
        items_.push_back(canvas_->CreateImage(x, at.y, image, tags));
    }
    for (int id : previous) {
        canvas_->Delete(id);
    }
}

} // namespace qmon::ui
