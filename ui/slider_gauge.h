#pragma once
// A gauge whose bar end carries a draggable knob (fan duty). Dragging the knob reports the
// new duty to the callback; the bar follows.

#include "ui/button.h"
#include "ui/gauge.h"

#include <functional>
#include <memory>

namespace qmon::ui {

struct SliderParams {
    GaugeParams gauge;
    std::vector<std::optional<Picture>> buttonImg;
    std::vector<std::optional<Picture>> altButtonImg;
};

class SliderGauge : public Gauge {
public:
    explicit SliderGauge(SliderParams params);
    ~SliderGauge() override;

    void UpdateCurValue(const Value& value) override;
    void RenderObject(Canvas* canvas) override;
    void RenderForeground() override;
    void RemoveObject() override;
    void ChangeState(const std::string& select) override;
    // With a drag event: follow the pointer within the bar and report the duty. Without:
    // redraw. In both cases the knob goes to the bar's end.
    void UpdButtonPos(CanvasEvent* event);

    std::function<void(int duty)> callback;

    Button* Knob() const { return knob_.get(); }
    std::string KnobTag() const;

private:
    void MakeKnob();
    Point KnobPosition(int length) const;
    int CurrentLength();

    std::vector<std::optional<Picture>> buttonImg_;
    std::vector<std::optional<Picture>> altButtonImg_;
    std::string knobSelect_;
    std::unique_ptr<Button> knob_;
};

} // namespace qmon::ui
