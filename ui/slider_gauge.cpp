/*
 * Adds a draggable knob to a gauge and keeps it at the end of the bar. Readings pass through
 * UpdateCurValue into the base gauge, and RenderObject or RenderForeground then moves the knob to
 * match. A drag runs the other way: the button calls UpdButtonPos, which turns the pointer
 * position into a duty, reports it and feeds it back to the gauge as a reading. Drawing and
 * dragging hold drawMutex_, with fieldMutex_ taken inside it for short reads.
 */
#include "ui/slider_gauge.h"

#include "platform/error.h"

#include <algorithm>

namespace qmon::ui {

SliderGauge::SliderGauge(SliderParams params)
    : Gauge(std::move(params.gauge)), buttonImg_(std::move(params.buttonImg)),
      altButtonImg_(std::move(params.altButtonImg)) {}

SliderGauge::~SliderGauge() = default;

// The tag derives from the gauge's first tag; a gauge without tags gets plain "button".
std::string SliderGauge::KnobTag() const {
    const Tags tags = GetTag();
    return (tags.empty() ? std::string() : tags.front()) + "button";
}

void SliderGauge::UpdateCurValue(const Value& value) {
    if (std::holds_alternative<std::monostate>(value)) {
        Gauge::UpdateCurValue(value); // no reading: stale
        return;
    }
    // The whole reading decides: a duty that changes while the speed holds (a fan that has
    // stopped, or one the controller drives) moves the knob too.
    Number number;
    Number bar;
    if (const auto* single = std::get_if<Number>(&value)) {
        number = bar = *single;
    } else if (const auto* fan = std::get_if<FanReading>(&value)) {
        number = fan->rpm;
        bar = fan->duty;
    } else {
        throw Error("Unexpected data type: a number or a fan reading required");
    }
    {
        std::lock_guard lock(fieldMutex_);
        // A stale gauge lets even an equal reading through, because that reading has to end the
        // stale state.
        if (!stale_ && number == value_ && bar == gaugeValue_) {
            return;
        }
    }
    Gauge::UpdateCurValue(value);
}

int SliderGauge::CurrentLength() {
    std::lock_guard lock(fieldMutex_);
    if (!gaugeBar_ || !range_) {
        return 0;
    }
    return BarLength(gaugeValue_, gaugeBar_->Image().width());
}

Point SliderGauge::KnobPosition(int length) const {
    std::lock_guard lock(fieldMutex_);
    const auto& images = imgSelect_ == "alt" ? altButtonImg_ : buttonImg_;
    const int knobHeight = !images.empty() && images.front() ? images.front()->Image().height() : 0;
    const int barHeight = gaugeBar_ ? gaugeBar_->Image().height() : 0;
    const Point bar = barPos_.value_or(anchor_);
    // The knob is centred on the bar's lower edge: with the bar at y 50, 10 high, and a knob 16
    // high, the result is 52, so the knob spans 52 to 68 around 60.
    return {bar.x + length, bar.y + barHeight - knobHeight / 2};
}

void SliderGauge::MakeKnob() {
    std::string select;
    {
        std::lock_guard lock(fieldMutex_);
        select = imgSelect_;
    }
    ButtonParams params;
    params.tag = KnobTag();
    // The pictures are copied, not moved, because ChangeState builds a new knob from the same
    // lists.
    params.images = select == "alt" ? altButtonImg_ : buttonImg_;
    params.anchor = KnobPosition(CurrentLength());
    params.transition = Transition::SLIDE;
    knob_ = std::make_unique<Button>(std::move(params));
    knobSelect_ = select;
    // The "alt" knob gets no drag callback, so in that state it only shows the value.
    if (select != "alt") {
        knob_->RegisterCallback(
            [this](CanvasEvent* event, const std::any&) { UpdButtonPos(event); },
            ButtonState::active, std::any(), true);
    }
}

void SliderGauge::RenderObject(Canvas* canvas) {
    std::lock_guard draw(drawMutex_);
    std::string select;
    {
        std::lock_guard lock(fieldMutex_);
        select = imgSelect_;
    }
    if (knob_ && select != knobSelect_) {
        rendered = 0;
    }
    Gauge::RenderObject(canvas);
    if (!knob_) {
        MakeKnob();
    }
    // An existing knob may still stand where an earlier reading put it, so it is moved before it
    // is drawn.
    knob_->MoveButton(KnobPosition(CurrentLength()));
    knob_->RenderObject(canvas);
}

void SliderGauge::RenderForeground() {
    // A call that comes while another is still running returns at once instead of waiting. The
    // guard below clears the flag on every way out, exceptions included.
    if (locked_.test_and_set()) {
        return;
    }
    struct Unlock {
        std::atomic_flag& flag;
        ~Unlock() { flag.clear(); }
    } unlock{locked_};
    UpdButtonPos(nullptr);
}

void SliderGauge::UpdButtonPos(CanvasEvent* event) {
    std::lock_guard draw(drawMutex_);
    if (!knob_) {
        DrawForeground();
        return;
    }
    int length;
    if (event != nullptr) {
        int low;
        int high;
        int width;
        Point bar;
        {
            std::lock_guard lock(fieldMutex_);
            if (!gaugeBar_ || !range_ || !barPos_) {
                return;
            }
            low = range_->x;
            high = range_->y;
            width = gaugeBar_->Image().width();
            bar = *barPos_;
        }
        const Point knob = knob_->GetAnchor();
        const Point start = knob_->MouseAnchor();
        // The knob moves by the pointer's distance from the last mouse anchor: knob at 150, anchor
        // 155 and event at 175 give 170.
        const int x = knob.x + static_cast<int>(event->x) - start.x;
        int knobX;
        if (x < bar.x) {
            knobX = bar.x;
        } else if (x > bar.x + width) {
            knobX = bar.x + width;
        } else {
            knobX = x;
            // The anchor has to follow the pointer because the knob moves too. After the step from
            // 150 to 170, an event at 180 must give 175; with the old anchor 155 it would give
            // 195.
            knob_->SetMouseAnchor({static_cast<int>(event->x), static_cast<int>(event->y)});
        }
        length = knobX - bar.x;
        // For a range of 0 to 100 and a bar 200 wide, a length of 71 is 35.5 and rounds to 36. A
        // bar without width gives 0 instead of a division by zero.
        const int duty =
            width == 0 ? 0 : static_cast<int>(RoundHalfAway((high - low) * double(length) / width));
        if (callback) {
            // Runs on each drag event that gets this far, even if the duty is the same, and with
            // drawMutex_ held, so slow work in the callback holds up the drawing.
            callback(duty);
        }
        Number current;
        {
            std::lock_guard lock(fieldMutex_);
            current = value_;
        }
        // The measured number is passed on unchanged beside the new duty, so dragging does not
        // present the duty as a speed.
        Gauge::UpdateCurValue(FanReading{current, Number(duty)});
    } else {
        DrawForeground();
        length = CurrentLength();
    }
    // During a drag the length is the pointer's own, not one recomputed from the rounded duty, so
    // the knob does not jump between whole duty values.
    const Point target = KnobPosition(length);
    if (knob_->GetAnchor() != target) {
        knob_->MoveButton(target);
        rendered = 0;
    }
    DrawForeground();
}

void SliderGauge::ChangeState(const std::string& select) {
    std::lock_guard draw(drawMutex_);
    // The base class goes first because MakeKnob picks the pictures and the drag callback by
    // imgSelect_.
    Gauge::ChangeState(select);
    if (knob_) {
        knob_->Destroy();
    }
    MakeKnob();
    // Before the first drawing there is no canvas; the new knob then waits until RenderObject
    // draws it.
    if (canvas_ != nullptr) {
        knob_->RenderObject(canvas_);
    }
}

void SliderGauge::RemoveObject() {
    std::lock_guard draw(drawMutex_);
    Gauge::RemoveObject();
    // The button object is kept, so a later RenderObject can draw it again.
    if (knob_) {
        knob_->RemoveObject();
    }
}

} // namespace qmon::ui
