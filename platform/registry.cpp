/*
 * Implements the registry operations once over a key tree and supplies that tree from memory or
 * from a text file. A public call splits and checks its arguments, then passes a callback to Read
 * or Modify, which the storage class runs on its tree. The callback reports failures by throwing
 * and, for changes, returns whether anything changed, which decides whether the file is rewritten.
 * The file variant keeps no tree between calls: it parses the file each time, and writers hold a
 * lock from loading to replacing it. A process-wide proxy forwards to a replaceable registry,
 * opened on first use.
 */
#include "platform/registry.h"

#include "platform/atomic_file.h"
#include "platform/reg_file_format.h"
#include "platform/reg_tree.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace qmon::platform {
namespace {

std::string FullKeyName(const std::string& key) {
    return key.empty() ? std::string("HKEY_LOCAL_MACHINE") : "HKEY_LOCAL_MACHINE\\" + key;
}

// Declared noreturn so that callers can use the looked-up pointer straight after their null check.
[[noreturn]] void KeyNotFound(const std::string& key) {
    throw Error(kRegKeyNotFound, "registry key '" + FullKeyName(key) + "' not found");
}

[[noreturn]] void ValueNotFound(const std::string& key, const std::string& name) {
    throw Error(kRegValueNotFound, "registry value '" + (name.empty() ? "(default)" : name) +
                                       "' not found in key '" + FullKeyName(key) + "'");
}

// The cases follow the order of the alternatives in RegValue; reordering that variant means
// changing this switch too.
const char* TypeName(const RegValue& value) {
    switch (value.index()) {
    case 0:
        return "REG_SZ";
    case 1:
        return "REG_DWORD";
    default:
        return "REG_MULTI_SZ";
    }
}

// Fetches through the virtual GetValue, so missing keys and values throw from there and only a
// type mismatch is raised here. The value is a local copy, which is why its content can be moved
// out.
template <typename T>
T GetTyped(const Registry& registry, const std::string& key, const std::string& name,
           const char* wanted) {
    RegValue value = registry.GetValue(key, name);
    if (auto* typed = std::get_if<T>(&value)) {
        return std::move(*typed);
    }
    throw Error(kRegWrongType, "registry value '" + name + "' in key '" + FullKeyName(key) +
                                   "' is a " + TypeName(value) + ", not a " + wanted);
}

// The parts of a key path that is only looked up: a path no key can have is a missing key.
std::vector<std::string> LookupParts(const std::string& key) {
    try {
        return SplitKeyPath(key);
    } catch (const Error&) {
        KeyNotFound(key);
    }
}

// The registry operations over a tree. A subclass supplies the tree: Read lends the current
// tree, Modify lends a tree to change and keeps it when the change reports true.
class TreeRegistry : public Registry {
public:
    bool KeyExists(const std::string& key) const override {
        std::vector<std::string> parts;
        // Only the path split is guarded. An error from Read, such as a malformed file, still
        // reaches the caller instead of passing for a missing key.
        try {
            parts = SplitKeyPath(key);
        } catch (const Error&) {
            return false;
        }
        bool found = false;
        Read([&](const RegKey& root) { found = FindKey(root, parts) != nullptr; });
        return found;
    }

    void OpenKey(const std::string& key) const override {
        if (!KeyExists(key)) {
            KeyNotFound(key);
        }
    }

    void CreateKey(const std::string& key) override {
        // Unlike the lookups, creation lets the kRegInvalidArgument of a bad path through. The
        // empty path has no parts, so nothing is created and the change reports false.
        const std::vector<std::string> parts = SplitKeyPath(key);
        Modify([&](RegKey& root) {
            bool created = false;
            CreateKeyPath(root, parts, &created);
            return created;
        });
    }

    RegValue GetValue(const std::string& key, const std::string& name) const override {
        const std::vector<std::string> parts = LookupParts(key);
        RegValue result;
        Read([&](const RegKey& root) {
            const RegKey* found = FindKey(root, parts);
            if (found == nullptr) {
                KeyNotFound(key);
            }
            const RegNamedValue* value = found->FindValue(name);
            if (value == nullptr) {
                ValueNotFound(key, name);
            }
            // Copied inside the callback because the tree is only lent for the duration of Read.
            result = value->value;
        });
        return result;
    }

    void SetValue(const std::string& key, const std::string& name, const RegValue& value) override {
        const std::vector<std::string> parts = LookupParts(key);
        // The name and data are checked before Modify, so bad input is reported without taking a
        // lock, and even when the key doesn't exist.
        const char* problem = ValueNameProblem(name);
        if (problem == nullptr) {
            problem = ValueDataProblem(value);
        }
        if (problem != nullptr) {
            throw Error(kRegInvalidArgument, "cannot set registry value '" + name + "' in key '" +
                                                 FullKeyName(key) + "': " + problem);
        }
        Modify([&](RegKey& root) {
            RegKey* found = FindKey(root, parts);
            if (found == nullptr) {
                KeyNotFound(key);
            }
            // Storing identical data yields false, which spares the file registry a rewrite.
            return found->Set(name, value);
        });
    }

    void DeleteValue(const std::string& key, const std::string& name) override {
        const std::vector<std::string> parts = LookupParts(key);
        Modify([&](RegKey& root) {
            RegKey* found = FindKey(root, parts);
            if (found == nullptr) {
                KeyNotFound(key);
            }
            // Throwing here leaves Modify before it stores anything, so a failed delete doesn't
            // touch the file.
            if (!found->Remove(name)) {
                ValueNotFound(key, name);
            }
            return true;
        });
    }

    std::vector<std::string> ValueNames(const std::string& key) const override {
        std::vector<std::string> names;
        ReadKey(key, [&](const RegKey& found) {
            for (const RegNamedValue& v : found.values) {
                names.push_back(v.name);
            }
        });
        return names;
    }

    std::vector<std::string> SubKeys(const std::string& key) const override {
        std::vector<std::string> names;
        ReadKey(key, [&](const RegKey& found) {
            for (const RegKey& sub : found.subkeys) {
                names.push_back(sub.name);
            }
        });
        return names;
    }

protected:
    // Implementations run fn before returning and let its exceptions through. The reference must
    // not be kept after fn returns.
    virtual void Read(const std::function<void(const RegKey&)>& fn) const = 0;
    virtual void Modify(const std::function<bool(RegKey&)>& fn) = 0;

private:
    void ReadKey(const std::string& key, const std::function<void(const RegKey&)>& fn) const {
        const std::vector<std::string> parts = LookupParts(key);
        Read([&](const RegKey& root) {
            const RegKey* found = FindKey(root, parts);
            if (found == nullptr) {
                KeyNotFound(key);
            }
            fn(*found);
        });
    }
};

// Keeps a single tree for its lifetime, guarded by a mutex that is held while the callback runs.
// The mutex isn't recursive, so a callback must not call back into the same registry.
class MemoryRegistry final : public TreeRegistry {
protected:
    void Read(const std::function<void(const RegKey&)>& fn) const override {
        std::lock_guard lock(mutex_);
        fn(root_);
    }
    void Modify(const std::function<bool(RegKey&)>& fn) override {
        std::lock_guard lock(mutex_);
        // The result is ignored because the change was made directly in the stored tree. Nothing
        // is rolled back if fn throws, so a callback must do its checks before it changes
        // anything.
        fn(root_);
    }

private:
    mutable std::mutex mutex_;
    RegKey root_;
};

// Builds the message from errno, so a caller that has to clean up first must save and restore it.
[[noreturn]] void FileFailure(const std::string& what, const std::string& path) {
    throw Error(kRegFileError, what + " '" + path + "': " + std::strerror(errno));
}

// An exclusive flock held for the lifetime of the object. flock locks belong to the open
// file, so threads of one process exclude each other as processes do; the kernel drops the
// lock when its holder dies. The lock file is never removed: removing it would let two
// writers lock two different files.
class FileLock {
public:
    explicit FileLock(const std::string& path) {
        // O_CLOEXEC matters for the lock as well: a program started by exec would otherwise
        // inherit the descriptor and could keep the lock held after this object is gone.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            FileFailure("cannot open the registry lock file", path);
        }
        // The call blocks until the lock is free; a signal can interrupt the wait, which is then
        // resumed.
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                // The destructor doesn't run when a constructor throws, so the descriptor is
                // closed here, with errno kept across the close.
                const int saved = errno;
                ::close(fd_);
                errno = saved;
                FileFailure("cannot lock the registry lock file", path);
            }
        }
    }
    ~FileLock() { ::close(fd_); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

// The file's text, or an empty text when there is no file.
std::string ReadIfExists(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a file that doesn't exist counts as empty. If a permission error did too, the next
        // write would replace the existing data with a nearly empty tree.
        if (errno == ENOENT) {
            return std::string();
        }
        FileFailure("cannot open the registry file", path);
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
            FileFailure("cannot read the registry file", path);
        }
        if (n == 0) {
            break;
        }
        // A read may return fewer bytes than asked for, so the loop appends what arrived and goes
        // on until a read returns 0.
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// A writer killed between creating its temporary file and renaming it leaves that file
// behind. Under the lock no other writer is between those steps, so every such file found
// then is left over and removed.
void RemoveLeftoverTemporaries(const std::string& path) {
    // "/var/lib/qmon/registry.reg" gives the directory "/var/lib/qmon" and the prefix
    // "registry.reg.tmp."; a bare "registry.reg" gives ".", and "/registry.reg" gives "/".
    const std::size_t slash = path.find_last_of('/');
    const std::string dir =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string prefix =
        (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp.";
    DIR* handle = ::opendir(dir.c_str());
    // The cleanup is best effort: a directory that can't be listed doesn't stop the write that
    // follows.
    if (handle == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(handle)) {
        // For "registry.reg" the prefix has 17 characters, so only names of 23 characters that
        // start with it are removed; "registry.reg.lock" doesn't match.
        const std::string_view name(entry->d_name);
        // WriteFileAtomically names its temporary "<file>.tmp.XXXXXX".
        if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix) {
            ::unlinkat(::dirfd(handle), entry->d_name, 0);
        }
    }
    ::closedir(handle);
}

class FileRegistry final : public TreeRegistry {
public:
    explicit FileRegistry(std::string path) : path_(std::move(path)) {}

protected:
    // Takes no lock and relies on writers replacing the file as a whole. The temporary tree lives
    // until fn returns.
    void Read(const std::function<void(const RegKey&)>& fn) const override { fn(Load()); }

    void Modify(const std::function<bool(RegKey&)>& fn) override {
        // Must come before Load. If two writers loaded the same tree first, the later one would
        // write back a copy without the other's change. The lock is held until the function
        // returns, past the file's replacement.
        FileLock lock(path_ + ".lock");
        RegKey root = Load();
        // An unchanged tree ends here, leaving the registry file as it was.
        if (!fn(root)) {
            return;
        }
        RemoveLeftoverTemporaries(path_);
        try {
            WriteFileAtomically(path_, FormatRegFile(root));
        } catch (const Error& e) {
            // Gives write failures the registry's own error kind, so callers need to handle only
            // kRegFileError for file trouble.
            throw Error(kRegFileError, e.Text());
        }
    }

private:
    RegKey Load() const {
        // Kept outside the try because its errors already name the file. A missing file arrives as
        // empty text, which parses to an empty tree.
        const std::string text = ReadIfExists(path_);
        try {
            return ParseRegFile(text);
        } catch (const Error& e) {
            throw Error(kRegFileError, "registry file '" + path_ + "', " + e.Text());
        }
    }

    const std::string path_;
};

// The object SystemRegistry() returns: it forwards every call to the registry in place at
// the moment of the call, so a registry replaced by SetSystemRegistry stays alive until the
// calls already running on it have returned.
class SystemRegistryProxy final : public Registry {
public:
    bool KeyExists(const std::string& key) const override { return Current()->KeyExists(key); }
    void OpenKey(const std::string& key) const override { Current()->OpenKey(key); }
    void CreateKey(const std::string& key) override { Current()->CreateKey(key); }
    RegValue GetValue(const std::string& key, const std::string& name) const override {
        return Current()->GetValue(key, name);
    }
    void SetValue(const std::string& key, const std::string& name, const RegValue& value) override {
        Current()->SetValue(key, name, value);
    }
    void DeleteValue(const std::string& key, const std::string& name) override {
        Current()->DeleteValue(key, name);
    }
    std::vector<std::string> ValueNames(const std::string& key) const override {
        return Current()->ValueNames(key);
    }
    std::vector<std::string> SubKeys(const std::string& key) const override {
        return Current()->SubKeys(key);
    }

    // A null pointer clears the current registry, and the next call then opens the default file
    // registry again.
    void Replace(std::shared_ptr<Registry> registry) {
        std::lock_guard lock(mutex_);
        current_ = std::move(registry);
    }

private:
    // Returns a shared copy and releases the mutex before the forwarded operation starts, so slow
    // file work in one thread doesn't hold up the others here.
    std::shared_ptr<Registry> Current() const {
        std::lock_guard lock(mutex_);
        if (!current_) {
            // The environment is consulted only when no registry is in place, so a later change of
            // QMON_REGISTRY has no effect until the registry is reset.
            current_ = OpenFileRegistry(DefaultRegistryPath());
        }
        return current_;
    }

    // Mutable because the const operations also lock and may open the registry on first use.
    mutable std::mutex mutex_;
    mutable std::shared_ptr<Registry> current_;
};

SystemRegistryProxy& TheSystemRegistry() {
    // Constructed on the first call, which C++ makes thread-safe, so code running during static
    // initialisation can use it too.
    static SystemRegistryProxy proxy;
    return proxy;
}

} // namespace

std::string Registry::GetString(const std::string& key, const std::string& name) const {
    return GetTyped<std::string>(*this, key, name, "REG_SZ");
}

std::uint32_t Registry::GetDword(const std::string& key, const std::string& name) const {
    return GetTyped<std::uint32_t>(*this, key, name, "REG_DWORD");
}

std::vector<std::string> Registry::GetMultiString(const std::string& key,
                                                  const std::string& name) const {
    return GetTyped<std::vector<std::string>>(*this, key, name, "REG_MULTI_SZ");
}

// Only stores the path. An unreadable or malformed file shows up at the first operation, not here.
std::unique_ptr<Registry> OpenFileRegistry(const std::string& path) {
    return std::make_unique<FileRegistry>(path);
}

std::unique_ptr<Registry> MakeMemoryRegistry() {
    return std::make_unique<MemoryRegistry>();
}

std::string DefaultRegistryPath() {
    const char* path = std::getenv("QMON_REGISTRY");
    // A variable that is set but empty counts as unset.
    return (path != nullptr && *path != '\0') ? std::string(path)
                                              : std::string("/var/lib/qmon/registry.reg");
}

// The reference stays valid across SetSystemRegistry, since callers hold the proxy and not the
// registry behind it.
Registry& SystemRegistry() {
    return TheSystemRegistry();
}

void SetSystemRegistry(std::shared_ptr<Registry> registry) {
    TheSystemRegistry().Replace(std::move(registry));
}

} // namespace qmon::platform
