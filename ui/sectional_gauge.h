#pragma once
// A picture chosen from a numbered series (prefix + "_" + n + ".qmon") by the value, moving
// one picture per redraw towards its target; up to four series and one or two bitmap
// numbers.

#include "ui/simple_widgets.h"
#include "ui/skin_file.h"
#include "ui/widget.h"

#include "ui/picture.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qmon::ui {

struct SectionSeries {
    std::string prefix;
    int count = 0;
};

struct SectionalParams {
    Tags tag;
    Point anchor;
    std::optional<Picture> image;
    FontRecord font; // must be a bitmap-number font
    Point fontPos;   // relative to the anchor
    SectionSeries series1;
    std::optional<FontRecord> font2;
    std::optional<Point> fontPos2;
    std::optional<SectionSeries> series2;
    std::optional<SectionSeries> series3;
    std::optional<SectionSeries> series4;
    Point range;
};

class SectionalGauge : public Widget {
public:
    explicit SectionalGauge(SectionalParams params);

    bool HasUpdateCurValue() const override { return true; }
    void UpdateCurValue(const Value& value) override;
    void RenderObject(Canvas* canvas) override;
    bool HasRenderForeground() const override { return true; }
    void RenderForeground() override;
    void RemoveObject() override;
    void OffsetAnchor(int dx, int dy) override;

    // Current picture number of each series present (0 before the first redraw).
    std::vector<int> Sections() const;
    // Canvas items of the section pictures currently shown.
    std::vector<int> SectionItems() const;

private:
    void DrawForeground();

    std::recursive_mutex drawMutex_;
    std::atomic_flag locked_ = ATOMIC_FLAG_INIT;
    Canvas* canvas_ = nullptr;

    std::optional<Picture> image_;
    Point range_;
    std::array<std::optional<SectionSeries>, 4> series_;
    std::array<int, 4> section_{0, 0, 0, 0};
    std::unique_ptr<BmpFont> number1_;
    std::unique_ptr<BmpFont> number2_;
    Value value_; // guarded by fieldMutex_

    std::optional<int> backgroundItem_;
    std::vector<int> sectionItems_;
};

} // namespace qmon::ui
