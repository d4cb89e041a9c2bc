/*
 * Computes the points of a slide that speeds up, moves evenly and slows down. The first and last
 * parts are measured from the fixed ends, while the middle one builds on the point before it.
 */
#include "ui/slide_path.h"

namespace qmon::ui {

namespace {

// Reads back(), so the path must not be empty; RenderPath starts it with `start`.
void AppendUnlessLast(std::vector<Point>& path, Point point) {
    if (path.back() != point) {
        path.push_back(point);
    }
}

} // namespace

std::vector<Point> RenderPath(Point start, Point end, int steps) {
    std::vector<Point> path{start};
    const auto inc = RoundHalfAway(steps / 3.0);
    // Up to 10 steps give a third of 3 or less, and the path is just start and end.
    if (inc > 3) {
        const double span = static_cast<double>(inc);
        // From 0 to 320 in 12 steps, inc is 4 and ax is 10: the path runs 5, 20, 45, then 75 to
        // 165 by 30, then 240, 275, 300, 315 and 320.
        const double ax = (end.x - start.x) / (2.0 * span * span);
        const double ay = (end.y - start.y) / (2.0 * span * span);
        for (std::int64_t k = 1; k <= inc - 1; ++k) {
            const double k2 = static_cast<double>(k * k);
            AppendUnlessLast(path, {static_cast<int>(RoundHalfAway(start.x + ax * k2 / 2)),
                                    static_cast<int>(RoundHalfAway(start.y + ay * k2 / 2))});
        }
        const double vx = ax * static_cast<double>(inc - 1);
        const double vy = ay * static_cast<double>(inc - 1);
        // Repeated points are kept here, so this part has inc points even when the speed rounds to
        // nothing.
        for (std::int64_t i = 0; i < inc; ++i) {
            const Point last = path.back();
            path.push_back({static_cast<int>(RoundHalfAway(last.x + vx)),
                            static_cast<int>(RoundHalfAway(last.y + vy))});
        }
        for (std::int64_t k = 2 * inc; k <= 3 * inc - 1; ++k) {
            const double rest = static_cast<double>((3 * inc - k) * (3 * inc - k));
            AppendUnlessLast(path, {static_cast<int>(RoundHalfAway(end.x - ax * rest / 2)),
                                    static_cast<int>(RoundHalfAway(end.y - ay * rest / 2))});
        }
    }
    AppendUnlessLast(path, end);
    return path;
}

} // namespace qmon::ui
