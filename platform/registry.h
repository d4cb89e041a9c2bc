#pragma once
// The registry stand-in: keys below HKEY_LOCAL_MACHINE holding REG_SZ, REG_DWORD and
// REG_MULTI_SZ values. Key paths are given without the hive and use '\' between their
// parts ("SOFTWARE\\Orvane\\Orvane(R) Halvoria"); key and value names compare without case,
// as in the registry. The default value of a key has the empty name.

#include "platform/error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qmon::platform {

using RegValue = std::variant<std::string, std::uint32_t, std::vector<std::string>>;

// Error kinds raised by the registry.
inline constexpr const char* kRegKeyNotFound = "REG_KEY_NOT_FOUND";
inline constexpr const char* kRegValueNotFound = "REG_VALUE_NOT_FOUND";
inline constexpr const char* kRegWrongType = "REG_WRONG_TYPE";
inline constexpr const char* kRegFileError = "REG_FILE_ERROR";
// A key or value name, or a string, that the registry cannot hold (an empty key name part,
// a NUL or line break in a name, a NUL in a string, text that is not UTF-8).
inline constexpr const char* kRegInvalidArgument = "REG_INVALID_ARGUMENT";

class Registry {
public:
    virtual ~Registry() = default;

    // True when the key exists.
    virtual bool KeyExists(const std::string& key) const = 0;
    // Throws kRegKeyNotFound when the key does not exist (OpenKey's failure).
    virtual void OpenKey(const std::string& key) const = 0;
    // Creates the key and its missing parents; an existing key is left as it is.
    virtual void CreateKey(const std::string& key) = 0;

    // Throws kRegKeyNotFound for a missing key and kRegValueNotFound for a missing value.
    virtual RegValue GetValue(const std::string& key, const std::string& name) const = 0;
    // Throws kRegKeyNotFound when the key does not exist (as setting a value on an open key).
    virtual void SetValue(const std::string& key, const std::string& name,
                          const RegValue& value) = 0;
    // Throws kRegKeyNotFound / kRegValueNotFound.
    virtual void DeleteValue(const std::string& key, const std::string& name) = 0;

    // Names in the order stored; throw kRegKeyNotFound for a missing key.
    virtual std::vector<std::string> ValueNames(const std::string& key) const = 0;
    virtual std::vector<std::string> SubKeys(const std::string& key) const = 0;

    // Typed reads: kRegWrongType when the value holds another type.
    std::string GetString(const std::string& key, const std::string& name) const;
    std::uint32_t GetDword(const std::string& key, const std::string& name) const;
    std::vector<std::string> GetMultiString(const std::string& key, const std::string& name) const;
};

// The registry kept in a ".reg" text file. Every read re-reads the file; every write takes
// an exclusive lock on "<path>.lock", re-reads, changes and replaces the file atomically,
// so concurrent writers in several processes lose nothing. A missing file is an empty
// registry. A malformed file raises kRegFileError naming the line. A write also removes the
// temporary files that writers killed mid-write left beside the file, so every writer of the
// file must go through this registry (and its lock).
std::unique_ptr<Registry> OpenFileRegistry(const std::string& path);

// An in-memory registry for tests.
std::unique_ptr<Registry> MakeMemoryRegistry();

// The path of the machine's registry file: $QMON_REGISTRY, else "/var/lib/qmon/registry.reg".
std::string DefaultRegistryPath();

// The process-wide registry used by the program (a file registry at DefaultRegistryPath()
// unless replaced). Tests replace it with SetSystemRegistry and restore it with nullptr.
Registry& SystemRegistry();
void SetSystemRegistry(std::shared_ptr<Registry> registry);

// The application key and the keys other parts of the program read.
inline constexpr const char* kAppKey = "SOFTWARE\\Orvane\\Orvane(R) Halvoria";
inline constexpr const char* kSensorsKey = "SOFTWARE\\Orvane\\Plenmoor\\Sensors";

} // namespace qmon::platform
