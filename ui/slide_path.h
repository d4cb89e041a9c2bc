#pragma once
// The slide path of a drawer: offsets of its top-left corner from closed to open, with an
// accelerating, a constant-speed and a decelerating third.

#include "ui/value.h"

#include <vector>

namespace qmon::ui {

std::vector<Point> RenderPath(Point start, Point end, int steps);

} // namespace qmon::ui
