#pragma once
// The registry's keys in memory: a tree below HKEY_LOCAL_MACHINE whose keys hold named values.
// Names keep the spelling they were created with and compare without case (ASCII letters
// fold; other characters compare exactly). The tree itself enforces what every key and value
// must satisfy so that it can always be written to a ".reg" file and read back unchanged.

#include "platform/registry.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qmon::platform {

// The registry's own nesting limit; it also bounds every recursion over the tree.
inline constexpr std::size_t kRegMaxKeyDepth = 512;

struct RegNamedValue {
    std::string name;
    RegValue value;

    friend bool operator==(const RegNamedValue&, const RegNamedValue&) = default;
};

struct RegKey {
    std::string name;                  // empty for the hive itself
    std::vector<RegNamedValue> values; // in the order stored
    std::vector<RegKey> subkeys;       // in the order created

    const RegNamedValue* FindValue(std::string_view value_name) const;
    RegNamedValue* FindValue(std::string_view value_name);
    const RegKey* FindSubkey(std::string_view key_name) const;
    RegKey* FindSubkey(std::string_view key_name);

    // Replaces the value of that name (keeping the stored spelling) or appends a new one.
    // Returns false when the value was already there with the same data.
    bool Set(std::string_view value_name, const RegValue& value);
    // Returns false when there is no value of that name.
    bool Remove(std::string_view value_name);

    friend bool operator==(const RegKey&, const RegKey&) = default;
};

// Name comparison of the registry: ASCII letters without case, everything else exactly.
bool RegNamesEqual(std::string_view a, std::string_view b);

// What is wrong with a name or a value, or nullptr when the registry can hold it. Key name
// parts must be non-empty and hold no '\'; names hold no NUL, CR or LF; strings hold no NUL;
// all text is UTF-8.
const char* KeyNameProblem(std::string_view part);
const char* ValueNameProblem(std::string_view name);
const char* ValueDataProblem(const RegValue& value);

// The parts of a key path ("SOFTWARE\\Orvane" -> {"SOFTWARE", "Orvane"}); the empty path is
// the hive itself and has no parts. Throws Error(kRegInvalidArgument) for an unusable path.
std::vector<std::string> SplitKeyPath(std::string_view path);

// The key at `parts` below `root`, or nullptr.
const RegKey* FindKey(const RegKey& root, const std::vector<std::string>& parts);
RegKey* FindKey(RegKey& root, const std::vector<std::string>& parts);

// Finds the key at `parts`, creating it and its missing parents. `created` tells whether
// anything was added. The parts must already be valid (SplitKeyPath).
RegKey& CreateKeyPath(RegKey& root, const std::vector<std::string>& parts, bool* created);

} // namespace qmon::platform
