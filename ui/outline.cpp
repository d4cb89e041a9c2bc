/*
 * Walks around the first shape in an image and returns its corners as a flat list of coordinates.
 * The walk starts at the topmost filled pixel of the leftmost filled column, then moves from
 * neighbour to neighbour, turning clockwise from where it came, until it meets the start again. A
 * second pass drops pixels in the middle of straight runs and applies the shift.
 */
#include "ui/outline.h"

#include "platform/error.h"

#include <array>
#include <cstddef>

namespace qmon::ui {

namespace {

struct Pixel {
    int x;
    int y;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

// West first, then clockwise (y grows downwards).
constexpr std::array<Pixel, 8> kAround = {
    {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}}};

// Pixels outside the image count as empty, so the walk can look around edge pixels without bounds
// checks of its own. The key must match exactly, alpha included.
class Shape {
public:
    Shape(const QImage& image, QRgb key) : image_(image), key_(key) {}
    bool Filled(Pixel p) const {
        return p.x >= 0 && p.y >= 0 && p.x < image_.width() && p.y < image_.height() &&
               image_.pixel(p.x, p.y) != key_;
    }

private:
    const QImage& image_;
    QRgb key_;
};

} // namespace

std::vector<double> FindImageBorderOffset(const QImage& image, QRgb keyColor, int x, int y) {
    const Shape shape(image, keyColor);
    std::vector<Pixel> traced;
    for (int px = 0; px < image.width() && traced.empty(); ++px) {
        for (int py = 0; py < image.height(); ++py) {
            if (shape.Filled({px, py})) {
                traced.push_back({px, py});
                break;
            }
        }
    }
    if (traced.empty()) {
        throw Error("the image has no outline: every pixel has the key colour");
    }
    const Pixel start = traced.front();
    // The start has no previous pixel to turn from, so its first filled neighbour in table order
    // sets the direction.
    for (const Pixel& d : kAround) {
        const Pixel next{start.x + d.x, start.y + d.y};
        if (shape.Filled(next)) {
            traced.push_back(next);
            break;
        }
    }
    if (traced.size() < 2) {
        throw Error("the image has no outline: a single pixel stands alone");
    }
    // Each step visits one of at most 8 neighbours of a pixel; a walk longer than that
    // bound repeats itself without coming back to the start.
    const std::size_t limit =
        8 * static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) + 8;
    while (traced.back() != start) {
        const Pixel current = traced.back();
        const Pixel previous = traced[traced.size() - 2];
        std::size_t from = 0;
        // Finds the direction back to the previous pixel. After a step east that is west, index 0,
        // so the search below begins at index 1, north-west.
        for (std::size_t i = 0; i < kAround.size(); ++i) {
            if (current.x + kAround[i].x == previous.x && current.y + kAround[i].y == previous.y) {
                from = i;
            }
        }
        bool found = false;
        // The eighth try is the previous pixel itself, which lets the walk turn back at the tip of
        // a one-pixel line.
        for (std::size_t n = 1; n <= kAround.size(); ++n) {
            const Pixel& d = kAround[(from + n) % kAround.size()];
            const Pixel next{current.x + d.x, current.y + d.y};
            if (shape.Filled(next)) {
                traced.push_back(next);
                found = true;
                break;
            }
        }
        if (!found || traced.size() > limit) {
            throw Error("the image's outline does not close");
        }
    }
    std::vector<double> points{static_cast<double>(start.x + x), static_cast<double>(start.y + y)};
    for (std::size_t i = 1; i + 2 < traced.size(); ++i) {
        const Pixel& a = traced[i - 1];
        const Pixel& b = traced[i];
        const Pixel& c = traced[i + 1];
        // (2,0), (3,0), (4,0) share y, so the middle one is dropped. Diagonal runs keep every
        // pixel.
        const bool straight = (a.x == b.x && b.x == c.x) || (a.y == b.y && b.y == c.y);
        if (!straight) {
            points.push_back(b.x + x);
            points.push_back(b.y + y);
        }
    }
    return points;
}

} // namespace qmon::ui
