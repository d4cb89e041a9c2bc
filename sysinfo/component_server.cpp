/*
 * Presents the C calls of the system-information server as a tree of ServerObject nodes. The
 * constructor creates the root handle and wraps it in a Node; reading a child that is itself an
 * object yields another Node, kept by its parent. Nodes borrow their handles and the call table,
 * so a pointer got from ChildValue is valid only while the ComponentServer lives. Text comes back
 * through a buffer that grows on request, and failed calls end in CallFailed.
 */
#include "sysinfo/component_server.h"

#include "platform/error.h"

#include <cstring>
#include <map>
#include <vector>

namespace qmon::sysinfo {
namespace {

// A text from the server longer than this is refused rather than allocated.
constexpr std::uint32_t kMaxText = 1u << 20;

// An empty name drops the "for" part. Some callers pass a number as the name: child 3 failing with
// status 7 gives "SysInfoChildName failed for "3" (status 7)".
[[noreturn]] void CallFailed(const char* call, const std::string& name, std::int32_t status) {
    std::string text = std::string("System-information server call ") + call + " failed";
    if (!name.empty()) {
        text += " for \"" + name + "\"";
    }
    throw Error(error_kind::kInternal, text + " (status " + std::to_string(status) + ")");
}

} // namespace

class ComponentServer::Node : public ServerObject {
public:
    Node(const components::SysInfoApi& api, QmonSysInfoNode* handle) : api_(api), handle_(handle) {}

    std::vector<std::string> ChildNames() override {
        std::int32_t count = 0;
        if (const std::int32_t status = api_.SysInfoChildCount(handle_, &count); status != 0) {
            CallFailed("SysInfoChildCount", "", status);
        }
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < count; ++i) {
            std::vector<char> buffer(64);
            for (;;) {
                auto size = static_cast<std::uint32_t>(buffer.size());
                const std::int32_t status = api_.SysInfoChildName(handle_, i, buffer.data(), &size);
                // size goes in as the buffer's capacity and comes back as the size needed.
                // Retrying only when it grew keeps the loop from spinning: from 64, an answer of
                // 200 resizes and asks again, while 64 or anything above kMaxText falls through to
                // CallFailed.
                if (status == QMON_SYSINFO_BUFFER_TOO_SMALL && size > buffer.size() &&
                    size <= kMaxText) {
                    buffer.resize(size);
                    continue;
                }
                if (status != 0) {
                    CallFailed("SysInfoChildName", std::to_string(i), status);
                }
                // strnlen stops at the end of the buffer, so a text without a terminator is not
                // read past it.
                names.emplace_back(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
                break;
            }
        }
        return names;
    }

    ServerValue ChildValue(const std::string& name) override {
        std::vector<char> buffer(256);
        for (;;) {
            // Declared inside the loop so that a retry starts from a zeroed value.
            QmonSysInfoValue value{};
            auto size = static_cast<std::uint32_t>(buffer.size());
            const std::int32_t status =
                api_.SysInfoChildValue(handle_, name.c_str(), &value, buffer.data(), &size);
            if (status == QMON_SYSINFO_BUFFER_TOO_SMALL && size > buffer.size() &&
                size <= kMaxText) {
                buffer.resize(size);
                continue;
            }
            if (status != 0) {
                CallFailed("SysInfoChildValue", name, status);
            }
            switch (value.kind) {
            case QMON_SYSINFO_TEXT:
                return std::string(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
            case QMON_SYSINFO_INTEGER:
                return value.integer;
            case QMON_SYSINFO_FRACTION:
                return value.fraction;
            case QMON_SYSINFO_OBJECT:
                // The status is 0 here, yet a null object is reported as a failed call, so Wrap is
                // not given a null handle.
                if (value.object == nullptr) {
                    CallFailed("SysInfoChildValue (null object)", name, status);
                }
                return Wrap(value.object);
            default:
                throw Error(error_kind::kInternal, "The system-information server gave \"" + name +
                                                       "\" an unknown kind " +
                                                       std::to_string(value.kind));
            }
        }
    }

    std::int32_t InstancesCount() override { return GetInt(api_.SysInfoInstancesCount, "count"); }
    std::int32_t NextInstance() override {
        return GetInt(api_.SysInfoGetNextInstance, "SysInfoGetNextInstance");
    }
    void SetCurrentInstance(std::int32_t instance) override {
        if (const std::int32_t status = api_.SysInfoSetCurrentInstance(handle_, instance)) {
            CallFailed("SysInfoSetCurrentInstance", std::to_string(instance), status);
        }
    }

private:
    std::int32_t GetInt(SysInfoGetIntFn fn, const char* call) {
        std::int32_t result = 0;
        if (const std::int32_t status = fn(handle_, &result); status != 0) {
            CallFailed(call, "", status);
        }
        return result;
    }

    // Category objects are owned by the root; one wrapper per object.
    ServerObject* Wrap(QmonSysInfoNode* object) {
        // The first sight of a handle inserts an empty slot that is then filled; later reads
        // return the same Node, whose address stays fixed because entries are not erased.
        auto& node = children_[object];
        if (!node) {
            node = std::make_unique<Node>(api_, object);
        }
        return node.get();
    }

    const components::SysInfoApi& api_;
    QmonSysInfoNode* handle_;
    std::map<QmonSysInfoNode*, std::unique_ptr<Node>> children_;
};

ComponentServer::ComponentServer(const components::SysInfoApi& api,
                                 platform::DynamicLibrary library)
    : api_(api), library_(std::move(library)) {
    root_handle_ = api_.SysInfoCreate ? api_.SysInfoCreate() : nullptr;
    if (root_handle_ == nullptr) {
        throw Error(error_kind::kInternal, "The system-information server could not be created");
    }
    root_ = std::make_unique<Node>(api_, root_handle_);
}

ComponentServer::~ComponentServer() {
    // Nodes go before the root handle they depend on, and library_ is destroyed after this body,
    // so the library is still held when SysInfoRelease is called.
    root_.reset();
    if (root_handle_ != nullptr && api_.SysInfoRelease != nullptr) {
        api_.SysInfoRelease(root_handle_);
    }
}

ServerObject& ComponentServer::Root() {
    return *root_;
}

} // namespace qmon::sysinfo
