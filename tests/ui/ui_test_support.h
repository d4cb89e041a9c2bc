#pragma once
// Helpers of the UI tests: pumping the event loop, driving the pointer through a canvas's
// real view, and a window stand-in for page managers.

#include "ui/canvas.h"
#include "ui/page_manager.h"

#include <QImage>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace qmon::ui::testing {

void ProcessEvents(int times = 3);
// Pumps the event loop until `done` holds or the time runs out; returns `done()`.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000);

// Sends real mouse events to the canvas's view, in canvas coordinates.
class Pointer {
public:
    explicit Pointer(Canvas& canvas) : canvas_(canvas) {}
    void MoveTo(int x, int y);
    void Press();
    void Release();
    void Click() {
        Press();
        Release();
    }
    void Leave();

private:
    Canvas& canvas_;
    int x_ = 0;
    int y_ = 0;
    bool down_ = false;
};

// A page manager's window: the timer callbacks are kept, not run, unless `run` is set.
class FakeHost : public PageHost {
public:
    void scheduleTick(int ms, std::function<void()> tick) override;
    int drawRequest() override { return allowDraw.load(); }
    int PendingTimers();
    // The delays asked for so far, in order.
    std::vector<int> Delays();
    // Runs the kept timer callbacks.
    void RunTimers();

    std::atomic<int> allowDraw{1};

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> timers_;
    std::vector<int> delays_;
};

// A solid image of one colour.
QImage SolidImage(int width, int height, QColor color);

} // namespace qmon::ui::testing
