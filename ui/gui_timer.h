#pragma once
// Calling a function after a delay from the GUI event loop, from any thread.

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <functional>

namespace qmon::ui {

// Runs `fn` on `context`'s thread `ms` milliseconds from now; nothing runs once `context`
// is gone. Safe to call from worker threads: it only posts an event.
inline void CallAfter(QObject* context, int ms, std::function<void()> fn) {
    QMetaObject::invokeMethod(
        context, [context, ms, fn = std::move(fn)] { QTimer::singleShot(ms, context, fn); },
        Qt::QueuedConnection);
}

} // namespace qmon::ui
