#pragma once
// Gauges: a number, a bar whose length follows the value and, for temperatures, a bar that
// changes colour at a temperature point with markers for the lower and upper limits.
//
// Update ticks, draw ticks and the GUI thread may reach a gauge at once: the value fields
// are guarded by the field mutex, a redraw holds the draw mutex, and `locked` (an atomic
// test-and-set) makes a redraw that finds another in progress return at once.
//
// An empty value (no reading) makes the gauge stale: it shows "--" and neither bar nor
// markers until the next reading arrives.

#include "ui/simple_widgets.h"
#include "ui/skin_file.h"
#include "ui/widget.h"

#include "ui/picture.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qmon::ui {

struct GaugeParams {
    Tags tag;
    Point anchor;
    std::optional<FontRecord> font;
    std::optional<Point> fontPos; // relative to the anchor
    std::optional<Picture> image;
    std::optional<Picture> altImage;
    std::string imgSelect = "norm";
    std::optional<Picture> bar;
    std::optional<Point> barPos; // relative to the anchor
    std::string orientation = "LtoR";
    std::optional<Point> range;
    std::optional<std::pair<Picture, Picture>> tempBar; // normal colour, hot colour
    Number tempPoint = 0;
    std::optional<Picture> minMarker;
    std::optional<Picture> maxMarker;
    std::optional<Number> tempGaugeOffset;
    int numType = 0;
};

// What a gauge shows, for inspection.
struct GaugeState {
    Number value;
    Number gaugeValue;
    std::optional<std::string> valueString;
    std::optional<Number> minWarn;
    std::optional<Number> maxWarn;
    Number tempPoint;
    bool noPaint = false;
    bool plain = false; // a temperature gauge that turned into a plain one
    std::string imgSelect;
    bool stale = false; // no reading: "--", no bar, no markers
    std::string unit;
};

// What a stale gauge shows in place of its number.
inline constexpr const char* kNoReading = "--";

// Number text of a gauge value: `numType` decimals (0, 1 or 2), halves away from zero.
std::string FormatGaugeNumber(const Number& value, int numType);

class Gauge : public Widget {
public:
    explicit Gauge(GaugeParams params);
    ~Gauge() override;

    void RenderObject(Canvas* canvas) override;
    bool HasUpdateCurValue() const override { return true; }
    void UpdateCurValue(const Value& value) override;
    bool HasRenderForeground() const override { return true; }
    void RenderForeground() override;
    void RemoveObject() override;
    void OffsetAnchor(int dx, int dy) override;

    void UpdateMinMarker(const Number& value);
    void UpdateMaxMarker(const Number& value);
    void UpdateTempPoint(const Number& value);
    void UpdateTempGaugeOffset(const Number& value);
    void UpdateRange(Point range);
    // A unit written after the number ("°C"); empty for none.
    void SetUnit(const std::string& unit);
    virtual void ChangeState(const std::string& select);

    GaugeState State() const;
    // The text drawn for the number: the number or "--", then the unit.
    std::optional<std::string> ShownText() const;
    // Canvas items of the foreground (number, bar parts, markers) currently shown.
    std::vector<int> ForegroundItems() const;

protected:
    // The redraw itself; the caller holds the draw mutex.
    void DrawForeground();
    // Parts of the redraw; the caller holds the draw mutex and, through `lock`, fieldMutex_
    // (the number of a bitmap font is drawn with it released). Each returns the items made.
    void DrawNumberLocked(std::unique_lock<std::mutex>& lock, const Tags& tags);
    std::vector<int> DrawBarLocked(const Tags& tags);
    std::vector<int> DrawTempBarLocked(const Tags& tags);
    std::vector<int> DrawMarkersLocked(const Tags& tags);
    void RemoveItems();
    // Bar length in columns for the bar value: W * (g - low) / (high - low), limited to
    // [0, W]. Whole operands divide rounding down; fractions are rounded.
    int BarLength(const Number& gaugeValue, int width) const;
    int BarWidth() const;
    int BarHeight() const;
    // The caller holds fieldMutex_.
    std::optional<std::string> ShownTextLocked() const;

    std::recursive_mutex drawMutex_;
    std::atomic_flag locked_ = ATOMIC_FLAG_INIT;
    Canvas* canvas_ = nullptr;

    // Guarded by fieldMutex_.
    std::optional<FontRecord> font_;
    std::optional<Point> fontPos_;
    std::optional<Picture> stdImage_;
    std::optional<Picture> altImage_;
    std::string imgSelect_;
    std::optional<Picture> gaugeBar_;
    std::optional<Point> barPos_;
    std::string orientation_;
    std::optional<Point> range_;
    std::optional<std::pair<Picture, Picture>> tempBar_;
    std::optional<Picture> minWarnImage_;
    std::optional<Picture> maxWarnImage_;
    Number tempPoint_;
    bool tempPointLocked_ = false;
    std::optional<Number> tempGaugeOffset_;
    int numType_ = 0;
    Number value_;
    Number gaugeValue_;
    std::optional<std::string> valueString_;
    std::optional<Number> minWarn_;
    std::optional<Number> maxWarn_;
    bool noPaint_ = false;
    bool stale_ = false;
    std::string unit_;
    std::unique_ptr<BmpFont> bmpText_;

    // Guarded by drawMutex_.
    std::optional<int> backgroundItem_;
    std::vector<int> foreground_;
    // The value's text item among foreground_, given each new text in place.
    std::optional<int> textItem_;
};

} // namespace qmon::ui
