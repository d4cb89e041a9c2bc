#pragma once
// The engine's message bus: callbacks registered per (message kind, data code), called at
// once on the sender's thread in registration order.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace qmon::engine {

using MessageCallback = std::function<void(std::optional<int> value)>;

class MessageBus {
public:
    // Appends the callback to the list of (message, data); duplicates are kept.
    void Register(int message, int data, MessageCallback callback);

    // Calls every callback of (message, data) with `value` in registration order and returns
    // SUCCESS. Returns FAIL when nothing is registered for the pair, or when a callback
    // throws: the callbacks after it are not called and the error is dropped. Never throws.
    // A callback may register or send further messages.
    int Send(int message, int data, std::optional<int> value) const noexcept;

private:
    mutable std::mutex mutex_;
    std::map<int, std::map<int, std::vector<MessageCallback>>> handlers_;
};

} // namespace qmon::engine
