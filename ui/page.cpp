/*
 * Holds a list of widgets with the sources of their values, and draws and refreshes them on one
 * canvas. RenderObject draws everything; UpdateObjects then feeds new values to the widgets and
 * reports whether a redraw is due, and DrawObjects does that redraw. The mutex guards the list,
 * the background item and the failure counts; sources, widgets, canvas and log are called without
 * it. The page does not own its widgets, so they must outlive their entries.
 */
#include "ui/page.h"

#include "platform/error.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>

namespace qmon::ui {

namespace {

// The name of an entry in the log: its widget's first canvas tag.
std::string NameOf(const Widget* widget) {
    const Tags tags = widget->GetTag();
    return tags.empty() ? std::string("(untagged widget)") : tags.front();
}

// True when a number of `value` is not finite: a sensor's way of saying it has no reading.
bool HasNoNumber(const Value& value) {
    // One bad number spoils the whole value: a list of 41 and NaN counts as no reading. Kinds
    // without numbers, such as text, pass.
    if (const auto* number = std::get_if<Number>(&value)) {
        return !std::isfinite(number->Real());
    }
    if (const auto* list = std::get_if<std::vector<Number>>(&value)) {
        for (const Number& number : *list) {
            if (!std::isfinite(number.Real())) {
                return true;
            }
        }
    }
    if (const auto* fan = std::get_if<FanReading>(&value)) {
        return !std::isfinite(fan->rpm.Real()) || !std::isfinite(fan->duty.Real());
    }
    return false;
}

} // namespace

Page::Page(Canvas* canvas, std::optional<Picture> bkgdImg, ErrorLog errorLog)
    : canvas_(canvas), bkgdImg_(std::move(bkgdImg)), errorLog_(std::move(errorLog)) {}

void Page::AddObject(Widget* widget, ValueSource source) {
    std::lock_guard lock(mutex_);
    objectList_.push_back({widget, std::move(source)});
}

// The entry keeps its place, and with it its turn in drawing. Every entry with the old widget is
// changed, which is why the source is copied and not moved.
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

bool Page::Holds(const Widget* widget) const {
    std::lock_guard lock(mutex_);
    return std::any_of(objectList_.begin(), objectList_.end(),
                       [widget](const Entry& entry) { return entry.widget == widget; });
}

// Returns a copy, so the loops below can run slow sources and drawing without the lock. A change
// made meanwhile takes effect on the next pass.
std::vector<Page::Entry> Page::Entries() const {
    std::lock_guard lock(mutex_);
    return objectList_;
}

std::optional<int> Page::PageImageItem() const {
    std::lock_guard lock(mutex_);
    return pageImg_;
}

// The position applies to the background only. Any earlier background item is deleted first, so
// repeated renders do not pile up pictures.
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
        const int item = canvas_->CreateImage(x, y, bkgdImg_->Image(), {});
        std::lock_guard lock(mutex_);
        pageImg_ = item;
    }
    for (const Entry& entry : Entries()) {
        if (entry.widget != nullptr) {
            // Cleared before drawing, so the widget does not take itself for already drawn.
            entry.widget->rendered = 0;
            entry.widget->RenderObject(canvas_);
        }
    }
}

// Logs only the first failure of a run and counts the rest, so a sensor that fails on each update
// does not flood the log. Updating and drawing keep separate counts.
void Page::Failed(Episodes& episodes, const Widget* widget, const char* prefix,
                  const std::string& error) {
    bool starts = false;
    {
        std::lock_guard lock(mutex_);
        Episode& episode = episodes[widget];
        starts = episode.failures == 0;
        ++episode.failures;
    }
    if (starts) {
        const std::string line = std::string(prefix) + "  " + NameOf(widget) + ": " + error;
        std::cout << line << std::endl;
        if (errorLog_) {
            errorLog_(line);
        }
    }
}

// Does nothing unless a run of failures is open. After three failures it logs "after 3 failures"
// and removes the count, so the next failure is logged again.
void Page::Recovered(Episodes& episodes, const Widget* widget, const char* what) {
    int failures = 0;
    {
        std::lock_guard lock(mutex_);
        const auto it = episodes.find(widget);
        if (it == episodes.end()) {
            return;
        }
        failures = it->second.failures;
        episodes.erase(it);
    }
    if (errorLog_) {
        errorLog_(std::string(what) + " again:  " + NameOf(widget) + ", after " +
                  std::to_string(failures) + (failures == 1 ? " failure" : " failures"));
    }
}

// Widgets without a source are skipped. One failing widget does not stop the others.
bool Page::UpdateObjects() {
    bool outOfDate = false;
    for (const Entry& entry : Entries()) {
        if (entry.widget == nullptr || !entry.source) {
            continue;
        }
        // Widgets clear `rendered` when a value they show changes; one that cannot redraw
        // itself is drawn by full renders only.
        const auto stale = [&entry] {
            return entry.widget->HasRenderForeground() && entry.widget->rendered == 0;
        };
        try {
            const Value value = entry.source();
            if (HasNoNumber(value)) {
                // Thrown so that a reading without a number takes the same path as a source that
                // throws.
                throw Error("the reading is not a number");
            }
            entry.widget->UpdateCurValue(value);
        } catch (const std::exception& error) {
            Failed(updateFailures_, entry.widget, "Error Updating:", error.what());
            try {
                // No reading: the widget shows itself as stale.
                entry.widget->UpdateCurValue(Value{});
            } catch (const std::exception&) {
                // A widget that cannot show "no reading" keeps what it shows.
            }
            // Checked after a failure too, since showing "no reading" may itself call for a
            // redraw.
            outOfDate = outOfDate || stale();
            continue;
        }
        outOfDate = outOfDate || stale();
        Recovered(updateFailures_, entry.widget, "Updating");
    }
    return outOfDate;
}

void Page::DrawObjects() {
    // Lives until the method returns, so one batch spans all the redraws.
    const Canvas::Batch batch(canvas_);
    for (const Entry& entry : Entries()) {
        if (entry.widget == nullptr || !entry.source) {
            continue;
        }
        try {
            entry.widget->RenderForeground();
        } catch (const std::exception& error) {
            Failed(drawFailures_, entry.widget, "Error Rendering:", error.what());
            continue;
        }
        Recovered(drawFailures_, entry.widget, "Rendering");
    }
}

void Page::RaisePage() {
    canvas_->RaiseWidget();
}

} // namespace qmon::ui
