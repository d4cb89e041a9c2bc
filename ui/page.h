#pragma once
// A page: an ordered list of widgets, each optionally fed by a value source, drawn over an
// optional background image on the window's canvas.

#include "ui/canvas.h"
#include "ui/value.h"
#include "ui/widget.h"

#include <QImage>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace qmon::ui {

// A value source with its arguments bound in.
using ValueSource = std::function<Value()>;

class Page {
public:
    explicit Page(Canvas* canvas, std::optional<QImage> bkgdImg = std::nullopt);

    Canvas* canvas() const { return canvas_; }

    void AddObject(Widget* widget, ValueSource source = {});
    // Every entry of `oldWidget` becomes (newWidget, source).
    void ReplaceObject(Widget* oldWidget, Widget* newWidget, ValueSource source = {});
    // Every entry of `widget` gets the new source.
    void ChangeSensor(Widget* widget, ValueSource source = {});

    // Background at (x, y), then every widget in list order with `rendered` cleared.
    void RenderObject(int x = 0, int y = 0);
    // Feeds every widget that has a source; an error ends the walk for this call.
    void UpdateObjects();
    // Redraws every widget that has a source.
    void DrawObjects();
    // Raises the canvas above the window's other child widgets.
    void RaisePage();

    std::optional<int> PageImageItem() const;

private:
    struct Entry {
        Widget* widget = nullptr;
        ValueSource source;
    };
    std::vector<Entry> Entries() const;

    Canvas* canvas_;
    std::optional<QImage> bkgdImg_;
    mutable std::mutex mutex_;
    std::vector<Entry> objectList_;
    std::optional<int> pageImg_;
};

} // namespace qmon::ui
