#pragma once
// Tracing the outline of the picture in an image: the clickable area of a button.

#include <QColor>
#include <QImage>

#include <vector>

namespace qmon::ui {

// Traces clockwise around the first shape not of `keyColor` (found column by column, each
// from the top), keeps the corner pixels, shifts them by (x, y) and returns the flat list
// x0, y0, x1, y1, ... Throws qmon::Error when the image has no such outline.
std::vector<double> FindImageBorderOffset(const QImage& image, QRgb keyColor, int x, int y);

} // namespace qmon::ui
