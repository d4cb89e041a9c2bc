/*
 * Queues functions from any thread and runs them in posting order where the notifier lives. Post
 * appends under the mutex, then raises the eventfd counter; the notifier sees the descriptor
 * readable and calls Drain, which empties the queue.
 */
#include "ui/gui_mailbox.h"

#include "platform/error.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>

namespace qmon::ui {

GuiMailbox::GuiMailbox() {
    eventFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (eventFd_ < 0) {
        throw Error(std::string("cannot create the GUI wake-up descriptor: ") +
                    std::strerror(errno));
    }
    notifier_ = std::make_unique<QSocketNotifier>(eventFd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { Drain(); });
}

GuiMailbox::~GuiMailbox() {
    // The notifier goes first, so it never watches a closed descriptor.
    notifier_.reset();
    close(eventFd_);
}

void GuiMailbox::Post(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(fn));
    }
    const std::uint64_t one = 1;
    // The counter cannot overflow in practice; a failed wake-up is caught by the next one.
    [[maybe_unused]] const ssize_t written = write(eventFd_, &one, sizeof one);
}

void GuiMailbox::Drain() {
    std::uint64_t count = 0;
    // Reading resets the counter before the queue is emptied; done afterwards, it could swallow
    // the wake-up of a function posted in between.
    [[maybe_unused]] const ssize_t got = read(eventFd_, &count, sizeof count);
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) {
                return;
            }
            fn = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs with the mutex released, so `fn` may call Post itself.
        fn();
    }
}

} // namespace qmon::ui
