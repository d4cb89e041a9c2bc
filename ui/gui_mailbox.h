#pragma once
// Hands functions from any thread to the GUI thread, in order, without waiting. The
// functions travel through a mutex-guarded queue and the GUI thread is woken through an
// eventfd, so that the hand-over is plain to ThreadSanitizer as well.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QSocketNotifier;

namespace qmon::ui {

class GuiMailbox {
public:
    // Made on the GUI thread, which runs the posted functions.
    GuiMailbox();
    // Functions not yet run are dropped.
    ~GuiMailbox();
    GuiMailbox(const GuiMailbox&) = delete;
    GuiMailbox& operator=(const GuiMailbox&) = delete;

    void Post(std::function<void()> fn);
    // Runs everything posted so far (GUI thread).
    void Drain();

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    int eventFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace qmon::ui
