#pragma once
// The protocol every widget follows. Pages and page managers use nothing else.
//
// `rendered` is 0 while what the widget shows is out of date; the page clears it before a
// full render, UpdateCurValue clears it when a shown value changes, and RenderForeground
// sets it when it redraws. Update ticks, draw ticks and the GUI thread may reach one widget
// at the same time, so the flag is atomic and the anchor and tags are guarded.

#include "ui/canvas.h"
#include "ui/value.h"

#include <atomic>
#include <mutex>
#include <string>

namespace qmon::ui {

class Widget {
public:
    Widget(Tags tag, Point anchor) : tag_(std::move(tag)), anchor_(anchor) {}
    virtual ~Widget() = default;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    std::atomic<int> rendered{0};

    Point GetAnchor() const {
        std::lock_guard lock(fieldMutex_);
        return anchor_;
    }
    void SetAnchor(Point anchor) {
        std::lock_guard lock(fieldMutex_);
        anchor_ = anchor;
    }
    // Moves the anchor in place (the object manager's offsets).
    virtual void OffsetAnchor(int dx, int dy) {
        std::lock_guard lock(fieldMutex_);
        anchor_.x += dx;
        anchor_.y += dy;
    }
    Tags GetTag() const {
        std::lock_guard lock(fieldMutex_);
        return tag_;
    }
    // The window may replace the tag after construction (before the first render).
    virtual void SetTag(Tags tag) {
        std::lock_guard lock(fieldMutex_);
        tag_ = std::move(tag);
    }

    virtual void RenderObject(Canvas* canvas) = 0;
    virtual bool HasUpdateCurValue() const { return false; }
    virtual void UpdateCurValue(const Value& value);
    virtual bool HasRenderForeground() const { return false; }
    virtual void RenderForeground() {}
    virtual void RemoveObject() {}

protected:
    mutable std::mutex fieldMutex_;
    Tags tag_;
    Point anchor_;
};

} // namespace qmon::ui
