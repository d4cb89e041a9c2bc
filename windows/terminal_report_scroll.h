#pragma once
// Scrolling of a report page whose fields reach below the terminal's screen. The fields move
// up and down by whole steps; a field (its header and its value) is drawn only while it lies
// wholly inside the screen, and is kept off the canvas otherwise, so no text is ever cut by
// the screen's edge. A slim scroll bar at the screen's right edge and the mouse wheel over the
// screen scroll; the bar shows only while the page is shown, as the terminal's other controls.

#include "ui/widget.h"

#include <QPointer>
#include <QRect>
#include <QScrollBar>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qmon::windows {

class ReportScroller : public ui::Widget {
public:
    // One field: its two widgets and where they stand unscrolled.
    struct Field {
        ui::Widget* header = nullptr;
        ui::Widget* value = nullptr;
        ui::Point headerAt;
        ui::Point valueAt;
    };
    // The height a text line takes on the screen.
    static constexpr int kLineHeight = 14;

    // `screen` is the area the fields must stay inside; `step` is how far one scroll moves
    // them; `shown` tells whether the page is on the screen now.
    ReportScroller(std::vector<Field> fields, QRect screen, int step, std::function<bool()> shown);
    ~ReportScroller() override;

    // Places the fields for the current scroll and, when the fields do not fit, builds and
    // raises the scroll bar.
    void RenderObject(ui::Canvas* canvas) override;
    void RemoveObject() override;

    // Scrolls to `steps` steps from the top (kept within 0 and MaxSteps()) and redraws the
    // fields when the page is shown.
    void ScrollTo(int steps);
    int Steps() const { return steps_; }
    // 0 when every field fits the screen.
    int MaxSteps() const { return maxSteps_; }
    bool FieldShown(std::size_t index) const;
    std::size_t FieldCount() const { return fields_.size(); }
    QScrollBar* Bar() const { return bar_; }

private:
    bool Fits(const Field& field, int offset) const;
    void Place();
    void Build(ui::Canvas* canvas);

    std::vector<Field> fields_;
    QRect screen_;
    int step_;
    std::function<bool()> shown_;
    int steps_ = 0;
    int maxSteps_ = 0;
    ui::Canvas* canvas_ = nullptr;
    QPointer<QScrollBar> bar_;
};

} // namespace qmon::windows
