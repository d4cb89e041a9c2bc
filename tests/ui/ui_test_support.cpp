/*
 * Pumps the Qt event loop, feeds synthetic mouse events to a canvas and stands in for a page
 * manager's window. Pointer keeps position and button state between calls and hands them to Send,
 * which delivers synchronously, so handlers have run when a call returns. FakeHost stores
 * callbacks under a mutex until RunTimers.
 */
#include "ui_test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWidget>

namespace qmon::ui::testing {

void ProcessEvents(int times) {
    for (int i = 0; i < times; ++i) {
        QApplication::processEvents();
    }
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // The condition comes before the clock, so an already true one returns without pumping.
    while (!done() && timer.elapsed() < timeoutMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Asked again so that a condition met by the last pump still counts; done must therefore bear
    // repeated calls.
    return done();
}

namespace {

void Send(Canvas& canvas, QEvent::Type type, int x, int y, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
    QWidget* target = canvas.Viewport();
    const QPointF local(x, y);
    QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

void Pointer::MoveTo(int x, int y) {
    x_ = x;
    y_ = y;
    Send(canvas_, QEvent::MouseMove, x, y, Qt::NoButton, down_ ? Qt::LeftButton : Qt::NoButton);
}

void Pointer::Press() {
    down_ = true;
    Send(canvas_, QEvent::MouseButtonPress, x_, y_, Qt::LeftButton, Qt::LeftButton);
}

void Pointer::Release() {
    down_ = false;
    Send(canvas_, QEvent::MouseButtonRelease, x_, y_, Qt::LeftButton, Qt::NoButton);
}

void Pointer::Leave() {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(canvas_.Widget(), &event);
}

void FakeHost::scheduleTick(int ms, std::function<void()> tick) {
    std::lock_guard lock(mutex_);
    timers_.push_back(std::move(tick));
    delays_.push_back(ms);
}

std::vector<int> FakeHost::Delays() {
    std::lock_guard lock(mutex_);
    return delays_;
}

int FakeHost::PendingTimers() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(timers_.size());
}

void FakeHost::RunTimers() {
    std::vector<std::function<void()>> timers;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so that callbacks run without the lock: one that calls scheduleTick would
        // otherwise deadlock, and its new timer waits for the next RunTimers.
        timers.swap(timers_);
    }
    for (auto& fn : timers) {
        fn();
    }
}

QImage SolidImage(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace qmon::ui::testing
