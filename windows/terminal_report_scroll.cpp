/*
 * Keeps a report's fields inside the screen area by moving their anchors in whole steps and
 * parking those that do not fit. The constructor works out how many steps are needed, and the
 * scroll bar is built on the first render that needs it. The bar and the mouse wheel both end in
 * ScrollTo, which clamps the step, places the fields, brings the bar into line and redraws. The
 * bar owns the wheel filter, so deleting the bar also ends the callbacks into the scroller.
 */
#include "windows/terminal_report_scroll.h"

#include "ui/canvas.h"

#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

namespace qmon::windows {

namespace {

// Where a field out of view waits: above the canvas, where nothing is drawn.
constexpr int kParkedY = -1000;
// The scroll bar's width and its distance from the screen's edges.
constexpr int kBarWidth = 8;
constexpr int kBarMargin = 6;

// Turns wheel turns over the screen into scroll steps while the page is shown.
class WheelFilter : public QObject {
public:
    WheelFilter(QObject* parent, QRect screen, std::function<bool()> shown,
                std::function<void(int)> scrollBy)
        : QObject(parent), screen_(screen), shown_(std::move(shown)),
          scrollBy_(std::move(scrollBy)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel || !shown_()) {
            return QObject::eventFilter(watched, event);
        }
        auto* wheel = static_cast<QWheelEvent*>(event);
        // The position is relative to the watched viewport, so the screen rectangle must be in
        // viewport coordinates too.
        if (!screen_.contains(wheel->position().toPoint())) {
            return QObject::eventFilter(watched, event);
        }
        // One wheel event moves one step whatever its size; a positive delta scrolls towards the
        // top. A purely sideways turn moves nothing but is still consumed.
        const int delta = wheel->angleDelta().y();
        if (delta != 0) {
            scrollBy_(delta > 0 ? -1 : 1);
        }
        return true;
    }

private:
    QRect screen_;
    std::function<bool()> shown_;
    std::function<void(int)> scrollBy_;
};

} // namespace

// The step is raised to at least 1 because it is used as a divisor here and in Build.
ReportScroller::ReportScroller(std::vector<Field> fields, QRect screen, int step,
                               std::function<bool()> shown)
    : ui::Widget({"REPORT_SCROLL"}, {screen.right() - kBarMargin - kBarWidth, screen.top()}),
      fields_(std::move(fields)), screen_(screen), step_(std::max(1, step)),
      shown_(std::move(shown)) {
    // Starting from the screen's top means an empty field list gives no overflow.
    int bottom = screen_.top();
    for (const Field& field : fields_) {
        bottom = std::max({bottom, field.headerAt.y + kLineHeight, field.valueAt.y + kLineHeight});
    }
    // QRect::bottom() is the last row inside, hence the + 1. The division rounds up: an overflow
    // of 20 with a step of 15 gives 34 / 15 = 2 steps, so the last field comes fully into view.
    const int overflow = bottom - (screen_.bottom() + 1);
    maxSteps_ = overflow > 0 ? (overflow + step_ - 1) / step_ : 0;
    Place();
}

// The QPointer is null if Qt has already destroyed the bar with its parent, and deleting null does
// nothing.
ReportScroller::~ReportScroller() {
    delete bar_.data();
}

// Header and value are judged as one block, so they appear and vanish together. With the screen
// ending at 300, a header at 280 and a value at 293 reach 307 and do not fit; at an offset of 28
// they end at 279 and do.
bool ReportScroller::Fits(const Field& field, int offset) const {
    const int top = std::min(field.headerAt.y, field.valueAt.y) - offset;
    const int bottom = std::max(field.headerAt.y, field.valueAt.y) + kLineHeight - offset;
    return top >= screen_.top() && bottom <= screen_.bottom() + 1;
}

bool ReportScroller::FieldShown(std::size_t index) const {
    return index < fields_.size() && Fits(fields_[index], steps_ * step_);
}

// Positions are worked out from the unscrolled ones each time, so repeated scrolling adds up no
// error.
void ReportScroller::Place() {
    const int offset = steps_ * step_;
    for (const Field& field : fields_) {
        const bool fits = Fits(field, offset);
        field.header->SetAnchor({field.headerAt.x, fits ? field.headerAt.y - offset : kParkedY});
        field.value->SetAnchor({field.valueAt.x, fits ? field.valueAt.y - offset : kParkedY});
    }
}

void ReportScroller::ScrollTo(int steps) {
    steps = std::clamp(steps, 0, maxSteps_);
    // This also ends the loop through the bar: setValue below signals back into ScrollTo, which
    // finds steps_ already updated and returns.
    if (steps == steps_) {
        return;
    }
    steps_ = steps;
    Place();
    if (!bar_.isNull() && bar_->value() != steps_) {
        bar_->setValue(steps_);
    }
    // Before the first render there is no canvas, and only the anchors move.
    if (canvas_ != nullptr && shown_()) {
        for (const Field& field : fields_) {
            for (ui::Widget* widget : {field.header, field.value}) {
                widget->rendered = 0;
                widget->RenderObject(canvas_);
            }
        }
    }
}

void ReportScroller::Build(ui::Canvas* canvas) {
    QWidget* view = canvas->Widget();
    // The bar becomes a sibling of the canvas view where the view has a parent, since raise and
    // stackUnder order siblings only.
    QWidget* parent = view->parentWidget() != nullptr ? view->parentWidget() : view;
    auto* bar = new QScrollBar(Qt::Vertical, parent);
    bar->setObjectName("ReportScrollBar");
    bar->setRange(0, maxSteps_);
    bar->setSingleStep(1);
    bar->setPageStep(std::max(1, (screen_.height() - 2 * kBarMargin) / step_));
    // The range is set before the value, which Qt clamps to it, and the signal is connected later,
    // so this does not trigger a scroll.
    bar->setValue(steps_);
    bar->setStyleSheet("QScrollBar:vertical { background: #101826; width: 8px; border: none; "
                       "margin: 0; }"
                       "QScrollBar::handle:vertical { background: #3366FF; min-height: 24px; "
                       "border-radius: 4px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: "
                       "0; border: none; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { "
                       "background: none; }");
    bar->setGeometry(screen_.right() - kBarMargin - kBarWidth, screen_.top() + kBarMargin,
                     kBarWidth, screen_.height() - 2 * kBarMargin);
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [this](int value) { ScrollTo(value); });
    canvas->Viewport()->installEventFilter(
        new WheelFilter(bar, screen_, shown_, [this](int by) { ScrollTo(steps_ + by); }));
    bar->show();
    bar_ = bar;
}

void ReportScroller::RenderObject(ui::Canvas* canvas) {
    canvas_ = canvas;
    if (maxSteps_ == 0 || canvas == nullptr) {
        return;
    }
    if (bar_.isNull()) {
        Build(canvas);
    }
    // Like the other controls: above the canvas on the page shown, beneath it otherwise.
    if (shown_()) {
        bar_->raise();
    } else {
        bar_->stackUnder(canvas->Widget());
    }
}

// Deleting the bar clears the QPointer, so the next render builds a new one at the current step.
void ReportScroller::RemoveObject() {
    delete bar_.data();
}

} // namespace qmon::windows
