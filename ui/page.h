#pragma once
// A page: an ordered list of widgets, each optionally fed by a value source, drawn over an
// optional background image on the window's canvas.
//
// Every entry is fed and drawn on its own: a source or widget that fails leaves the other
// entries live, and its widget is given "no reading" (an empty value), which widgets show
// as stale, never as their last value. A failure is logged once when it starts and once
// when the entry works again, with the number of failed updates in between.

#include "ui/canvas.h"
#include "ui/error_out.h"
#include "ui/value.h"
#include "ui/widget.h"

#include "ui/picture.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qmon::ui {

// A value source with its arguments bound in.
using ValueSource = std::function<Value()>;

class Page {
public:
    explicit Page(Canvas* canvas, std::optional<Picture> bkgdImg = std::nullopt,
                  ErrorLog errorLog = AppendToErrorOut);

    Canvas* canvas() const { return canvas_; }

    void AddObject(Widget* widget, ValueSource source = {});
    // Every entry of `oldWidget` becomes (newWidget, source).
    void ReplaceObject(Widget* oldWidget, Widget* newWidget, ValueSource source = {});
    // Every entry of `widget` gets the new source.
    void ChangeSensor(Widget* widget, ValueSource source = {});

    // Background at (x, y), then every widget in list order with `rendered` cleared.
    void RenderObject(int x = 0, int y = 0);
    // Feeds every widget that has a source. An entry that fails gets no reading (stale) and
    // the walk goes on with the next entry. True when a fed widget now shows something out
    // of date, that is when a redraw would change what is on the canvas.
    bool UpdateObjects();
    // Redraws every widget that has a source; a failed redraw does not stop the others.
    void DrawObjects();
    // Raises the canvas above the window's other child widgets.
    void RaisePage();

    std::optional<int> PageImageItem() const;
    // True when `widget` is one of the page's entries.
    bool Holds(const Widget* widget) const;

private:
    struct Entry {
        Widget* widget = nullptr;
        ValueSource source;
    };
    std::vector<Entry> Entries() const;

    // A run of failures of one entry: how many, and whether its start was logged.
    struct Episode {
        int failures = 0;
    };
    using Episodes = std::map<const Widget*, Episode>;
    // Counts a failure of `widget`; logs "<prefix>  <name>: <error>" when a run starts.
    void Failed(Episodes& episodes, const Widget* widget, const char* prefix,
                const std::string& error);
    // Ends a run of failures of `widget`, logging how many there were.
    void Recovered(Episodes& episodes, const Widget* widget, const char* what);

    Canvas* canvas_;
    std::optional<Picture> bkgdImg_;
    mutable std::mutex mutex_;
    std::vector<Entry> objectList_;
    std::optional<int> pageImg_;
    ErrorLog errorLog_;
    // Guarded by mutex_.
    Episodes updateFailures_;
    Episodes drawFailures_;
};

} // namespace qmon::ui
