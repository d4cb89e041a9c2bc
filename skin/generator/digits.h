#pragma once
// Digit pictures of the bitmap numbers: one picture per digit value and position, written
// as "<prefix>_o_<d>" (ones), "_t_" (tens), "_h_" (hundreds) and "_k_" (thousands). The
// thousands position shows the whole number of thousands, so it has pictures for 0 to 99.
// "<prefix>_o_dash" and "<prefix>_t_dash" show a number without a reading as "--".

#include "skin/generator/paint_kit.h"

#include <string>

namespace qmon::skin {

struct DigitStyle {
    int width;    // width of one digit, without the gap
    int height;   // height of the digit
    int stroke;   // segment thickness
    int gap;      // blank columns left of each digit
    QColor lit;   // colour of lit segments
    QColor ghost; // colour of unlit segments (the faint "LCD" shadow)
};

// A seven-segment picture of `text` (digits and "-"), each character `style.gap` + `style.width`
// wide.
QImage SegmentText(const QString& text, const DigitStyle& style);

// Adds the full per-position set for `prefix`.
void AddDigitSet(ImageSink& sink, const std::string& prefix, const DigitStyle& style);

} // namespace qmon::skin
