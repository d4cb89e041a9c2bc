// The calls of a system-information component over a tree of facts; see sysinfo_calls.h.

#include "board/sysinfo/sysinfo_calls.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

// One struct serves as root and as category node: a null `category` marks the root, and the calls
// branch on that. Only the root has `tree` and `mutex`, so a category node reaches the lock
// through `root`.
struct QmonSysInfoNode {
    // Set on the root: the tree, the lock and the category nodes it owns.
    std::unique_ptr<qmon::board::sysinfo::InfoTree> tree;
    std::unique_ptr<std::mutex> mutex;
    // Keyed by the category's address, which stays put because the tree holds each Category
    // through a unique_ptr. Nodes are added on first request and live until the root is deleted.
    std::map<const qmon::board::sysinfo::Category*, std::unique_ptr<QmonSysInfoNode>> categories;
    // Set on every node.
    QmonSysInfoNode* root = nullptr;
    // Set on a category node.
    qmon::board::sysinfo::Category* category = nullptr;
    // Zero-based index into the category's instances. It starts at 0 even for an empty category,
    // so readers go through CurrentInstance, which checks the range.
    std::int32_t current = 0;
};

namespace {

using namespace qmon::board::sysinfo;

// Libraries stay quiet unless asked: their callers see the status.
void ReportError(const char* call, const char* what) {
    if (const char* v = std::getenv("QMON_BOARD_VERBOSE"); v != nullptr && *v == '1') {
        std::fprintf(stderr, "qmon board: %s failed: %s\n", call, what);
    }
}

// Copies `text` with its terminator into `buffer` of `*size` bytes; when it does not fit,
// copies nothing and reports the bytes needed. When `allowQuery` (SysInfoChildValue) a null
// buffer asks for the kind and the size only.
std::int32_t CopyText(const std::string& text, char* buffer, std::uint32_t* size, bool allowQuery) {
    // The terminator counts: "BIOS" needs 5 bytes, so a `*size` of 4 copies nothing, sets `*size`
    // to 5 and answers QMON_SYSINFO_BUFFER_TOO_SMALL.
    const std::size_t needed = text.size() + 1;
    if (buffer == nullptr && allowQuery) {
        if (size != nullptr) {
            *size = static_cast<std::uint32_t>(needed);
        }
        return QMON_SYSINFO_OK;
    }
    // A null buffer with `*size` 0 passes this check and then fails the size test below, since
    // `needed` is at least 1. That is how a caller of SysInfoChildName asks for the length.
    if (size == nullptr || (buffer == nullptr && *size != 0)) {
        return QMON_SYSINFO_BAD_ARGUMENT;
    }
    if (*size < needed) {
        *size = static_cast<std::uint32_t>(needed);
        return QMON_SYSINFO_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, text.c_str(), needed);
    *size = static_cast<std::uint32_t>(needed);
    return QMON_SYSINFO_OK;
}

// The current instance of a category node; null when the category has none.
const Instance* CurrentInstance(const QmonSysInfoNode& node) {
    const auto& instances = node.category->instances;
    if (node.current < 0 || static_cast<std::size_t>(node.current) >= instances.size()) {
        return nullptr;
    }
    return &instances[static_cast<std::size_t>(node.current)];
}

// Gives the same node for the same category each time, so everyone who asks for a category shares
// one current instance. Call it with the root's lock held, as it may insert into the map.
QmonSysInfoNode* CategoryNode(QmonSysInfoNode& root, Category* category) {
    auto& node = root.categories[category];
    if (!node) {
        node = std::make_unique<QmonSysInfoNode>();
        node->root = &root;
        node->category = category;
    }
    return node.get();
}

// The kind is set before the text is copied, so a caller whose buffer is too small still learns
// that the value is text. For numbers, `text` and `textSize` are left untouched and may be null.
std::int32_t StorePlain(const PlainValue& v, QmonSysInfoValue* value, char* text,
                        std::uint32_t* textSize) {
    if (const auto* s = std::get_if<std::string>(&v)) {
        value->kind = QMON_SYSINFO_TEXT;
        return CopyText(*s, text, textSize, true);
    }
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        value->kind = QMON_SYSINFO_INTEGER;
        value->integer = *i;
        return QMON_SYSINFO_OK;
    }
    value->kind = QMON_SYSINFO_FRACTION;
    value->fraction = std::get<double>(v);
    return QMON_SYSINFO_OK;
}

// Runs `body` under the node's root lock; errors become QMON_SYSINFO_FAILED.
template <typename F> std::int32_t Locked(QmonSysInfoNode* node, F&& body) noexcept {
    if (node == nullptr || node->root == nullptr) {
        return QMON_SYSINFO_BAD_ARGUMENT;
    }
    try {
        std::lock_guard lock(*node->root->mutex);
        return body(*node);
    } catch (const std::exception& e) {
        ReportError("system information", e.what());
    } catch (...) {
        ReportError("system information", "unknown error");
    }
    return QMON_SYSINFO_FAILED;
}

} // namespace

namespace qmon::board::sysinfo {

// The unique_ptr frees the half-built node if a later allocation throws; after release() the
// caller owns it. The root points to itself, which lets Locked treat it like a category node and
// lets SysInfoRelease recognize it.
QmonSysInfoNode* NewSysInfoRoot(InfoTree tree) {
    auto root = std::make_unique<QmonSysInfoNode>();
    root->tree = std::make_unique<InfoTree>(std::move(tree));
    root->mutex = std::make_unique<std::mutex>();
    root->root = root.get();
    return root.release();
}

} // namespace qmon::board::sysinfo

// Deleting the root also destroys its category nodes, so every object obtained from
// SysInfoChildValue becomes invalid with it. A category node passed here is ignored, because its
// `root` is another node. No lock is taken, so the other calls on the tree must have ended.
void SysInfoRelease(QmonSysInfoNode* root) {
    if (root != nullptr && root->root == root) {
        delete root;
    }
}

// On a category this counts the keys of the current instance, so the answer can change after
// SysInfoSetCurrentInstance; a category without instances gives 0.
int32_t SysInfoChildCount(QmonSysInfoNode* node, int32_t* count) {
    if (count == nullptr) {
        return QMON_SYSINFO_BAD_ARGUMENT;
    }
    return Locked(node, [&](QmonSysInfoNode& n) {
        if (n.category == nullptr) {
            *count = static_cast<int32_t>(n.tree->children.size());
        } else {
            const Instance* in = CurrentInstance(n);
            *count = in == nullptr ? 0 : static_cast<int32_t>(in->size());
        }
        return QMON_SYSINFO_OK;
    });
}

int32_t SysInfoChildName(QmonSysInfoNode* node, int32_t index, char* name, uint32_t* size) {
    return Locked(node, [&](QmonSysInfoNode& n) -> int32_t {
        // Negative indexes are refused before the cast to an unsigned type, so `i` is the caller's
        // index unchanged.
        if (index < 0) {
            return QMON_SYSINFO_BAD_ARGUMENT;
        }
        const auto i = static_cast<std::size_t>(index);
        if (n.category == nullptr) {
            if (i >= n.tree->children.size()) {
                return QMON_SYSINFO_BAD_ARGUMENT;
            }
            return CopyText(n.tree->children[i].name, name, size, false);
        }
        const Instance* in = CurrentInstance(n);
        if (in == nullptr || i >= in->size()) {
            return QMON_SYSINFO_BAD_ARGUMENT;
        }
        return CopyText((*in)[i].first, name, size, false);
    });
}

// Looks a child up by exact name, and the first match wins if a name occurs twice. On the root a
// category comes back as a node in `value->object`, owned by the root; a plain value goes through
// StorePlain, as the values of a category's current instance do.
int32_t SysInfoChildValue(QmonSysInfoNode* node, const char* name, QmonSysInfoValue* value,
                          char* text, uint32_t* text_size) {
    if (name == nullptr || value == nullptr) {
        return QMON_SYSINFO_BAD_ARGUMENT;
    }
    // Asked before the lock is taken and before `*value` is reset, so an answer given here leaves
    // the caller's output as it was.
    if (const auto fault = SysInfoCallFault("SysInfoChildValue")) {
        return *fault;
    }
    return Locked(node, [&](QmonSysInfoNode& n) -> int32_t {
        *value = QmonSysInfoValue{};
        if (n.category == nullptr) {
            for (auto& child : n.tree->children) {
                if (child.name != name) {
                    continue;
                }
                if (auto* category = std::get_if<std::unique_ptr<Category>>(&child.value)) {
                    value->kind = QMON_SYSINFO_OBJECT;
                    value->object = CategoryNode(n, category->get());
                    return QMON_SYSINFO_OK;
                }
                return StorePlain(std::get<PlainValue>(child.value), value, text, text_size);
            }
            return QMON_SYSINFO_UNKNOWN_NAME;
        }
        // A category without instances has no keys, so each name falls through to
        // QMON_SYSINFO_UNKNOWN_NAME.
        if (const Instance* in = CurrentInstance(n)) {
            for (const auto& [key, v] : *in) {
                if (key == name) {
                    return StorePlain(v, value, text, text_size);
                }
            }
        }
        return QMON_SYSINFO_UNKNOWN_NAME;
    });
}

int32_t SysInfoInstancesCount(QmonSysInfoNode* node, int32_t* count) {
    if (count == nullptr) {
        return QMON_SYSINFO_BAD_ARGUMENT;
    }
    return Locked(node, [&](QmonSysInfoNode& n) {
        if (n.category == nullptr) {
            return QMON_SYSINFO_BAD_ARGUMENT; // the root has no instances
        }
        *count = static_cast<int32_t>(n.category->instances.size());
        return QMON_SYSINFO_OK;
    });
}

int32_t SysInfoGetCurrentInstance(QmonSysInfoNode* node, int32_t* instance) {
    if (instance == nullptr) {
        return QMON_SYSINFO_BAD_ARGUMENT;
    }
    return Locked(node, [&](QmonSysInfoNode& n) {
        if (n.category == nullptr) {
            return QMON_SYSINFO_BAD_ARGUMENT;
        }
        *instance = n.current;
        return QMON_SYSINFO_OK;
    });
}

// Moves the position that SysInfoChildCount, SysInfoChildName and SysInfoChildValue read from on
// this node. An index out of range is refused and the old position kept; with 3 instances, 0 to 2
// are accepted.
int32_t SysInfoSetCurrentInstance(QmonSysInfoNode* node, int32_t instance) {
    return Locked(node, [&](QmonSysInfoNode& n) {
        if (n.category == nullptr || instance < 0 ||
            static_cast<std::size_t>(instance) >= n.category->instances.size()) {
            return QMON_SYSINFO_BAD_ARGUMENT;
        }
        n.current = instance;
        return QMON_SYSINFO_OK;
    });
}

// Reports the index after the current one without moving there; the caller passes it to
// SysInfoSetCurrentInstance. After the last instance it equals the instance count (3 for instances
// 0 to 2), which SysInfoSetCurrentInstance rejects, and that ends the walk.
int32_t SysInfoGetNextInstance(QmonSysInfoNode* node, int32_t* instance) {
    if (instance == nullptr) {
        return QMON_SYSINFO_BAD_ARGUMENT;
    }
    return Locked(node, [&](QmonSysInfoNode& n) {
        if (n.category == nullptr) {
            return QMON_SYSINFO_BAD_ARGUMENT;
        }
        *instance = n.current + 1;
        return QMON_SYSINFO_OK;
    });
}
