#include "ui/page.h"

namespace qmon::ui {

Page::Page(Canvas* canvas, std::optional<QImage> bkgdImg)
    : canvas_(canvas), bkgdImg_(std::move(bkgdImg)) {}

void Page::AddObject(Widget* widget, ValueSource source) {
    std::lock_guard lock(mutex_);
    objectList_.push_back({widget, std::move(source)});
}

void Page::ReplaceObject(Widget* oldWidget, Widget* newWidget, ValueSource source) {
    std::lock_guard lock(mutex_);
    for (Entry& entry : objectList_) {
        if (entry.widget == oldWidget) {
            entry = {newWidget, source};
        }
    }
}

void Page::ChangeSensor(Widget* widget, ValueSource source) {
    std::lock_guard lock(mutex_);
    for (Entry& entry : objectList_) {
        if (entry.widget == widget) {
            entry.source = source;
        }
    }
}

std::vector<Page::Entry> Page::Entries() const {
    std::lock_guard lock(mutex_);
    return objectList_;
}

std::optional<int> Page::PageImageItem() const {
    std::lock_guard lock(mutex_);
    return pageImg_;
}

void Page::RenderObject(int x, int y) {
    if (bkgdImg_) {
        std::optional<int> previous;
        {
            std::lock_guard lock(mutex_);
            previous = pageImg_;
        }
        if (previous) {
            canvas_->Delete(*previous);
        }
        const int item = canvas_->CreateImage(x, y, *bkgdImg_, {});
        std::lock_guard lock(mutex_);
        pageImg_ = item;
    }
    for (const Entry& entry : Entries()) {
        if (entry.widget != nullptr) {
            entry.widget->rendered = 0;
            entry.widget->RenderObject(canvas_);
        }
    }
}

void Page::UpdateObjects() {
    for (const Entry& entry : Entries()) {
        if (entry.widget != nullptr && entry.source) {
            entry.widget->UpdateCurValue(entry.source());
        }
    }
}

void Page::DrawObjects() {
    const Canvas::Batch batch(canvas_);
    for (const Entry& entry : Entries()) {
        if (entry.widget != nullptr && entry.source) {
            entry.widget->RenderForeground();
        }
    }
}

void Page::RaisePage() {
    canvas_->RaiseWidget();
}

} // namespace qmon::ui
