#include "engine/message_bus.h"

#include "engine/engine_constants.h"

namespace qmon::engine {

void MessageBus::Register(int message, int data, MessageCallback callback) {
    const std::lock_guard lock(mutex_);
    handlers_[message][data].push_back(std::move(callback));
}

int MessageBus::Send(int message, int data, std::optional<int> value) const noexcept {
    try {
        // Call a copy of the list outside the lock, so that a callback may register handlers
        // or send messages of its own.
        std::vector<MessageCallback> callbacks;
        {
            const std::lock_guard lock(mutex_);
            const auto by_message = handlers_.find(message);
            if (by_message == handlers_.end()) {
                return FAIL;
            }
            const auto by_data = by_message->second.find(data);
            if (by_data == by_message->second.end()) {
                return FAIL;
            }
            callbacks = by_data->second;
        }
        for (const MessageCallback& callback : callbacks) {
            callback(value);
        }
    } catch (...) {
        return FAIL;
    }
    return SUCCESS;
}

} // namespace qmon::engine
