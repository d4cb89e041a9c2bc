/*
 * Searches, edits and validates the in-memory key tree on which the registry implementations work.
 * Lookups by name scan a key's vector in stored order through one shared template, with names
 * compared by folding ASCII letters only. SplitKeyPath turns a path into checked parts, and
 * FindKey and CreateKeyPath then walk those parts down from the root without checking them again.
 * The problem functions return a fixed message instead of throwing, so each caller picks its own
 * error kind and context.
 */
#include "platform/reg_tree.h"

#include "platform/error.h"
#include "platform/unicode.h"

#include <algorithm>
#include <cstdint>

namespace qmon::platform {
namespace {

// Bytes outside A to Z pass through unchanged, including those of multi-byte UTF-8 characters, and
// the result doesn't depend on the locale.
char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Deducing Items lets one body serve the const and mutable overloads. The returned pointer aims
// into the vector, so adding or erasing an element there may invalidate it.
template <typename Items>
auto FindNamed(Items& items, std::string_view name) -> decltype(items.data()) {
    for (auto& item : items) {
        if (RegNamesEqual(item.name, name)) {
            return &item;
        }
    }
    return nullptr;
}

bool HasLineBreakOrNul(std::string_view text) {
    // The explicit length 3 is needed because the literal starts with a NUL; without it the view
    // would end there and match nothing.
    return text.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos;
}

const char* StringProblem(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        return "a string holds a NUL character";
    }
    if (!IsValidUtf8(text)) {
        return "a string is not valid UTF-8";
    }
    return nullptr;
}

} // namespace

const RegNamedValue* RegKey::FindValue(std::string_view value_name) const {
    return FindNamed(values, value_name);
}
RegNamedValue* RegKey::FindValue(std::string_view value_name) {
    return FindNamed(values, value_name);
}
const RegKey* RegKey::FindSubkey(std::string_view key_name) const {
    return FindNamed(subkeys, key_name);
}
RegKey* RegKey::FindSubkey(std::string_view key_name) {
    return FindNamed(subkeys, key_name);
}

bool RegKey::Set(std::string_view value_name, const RegValue& value) {
    if (RegNamedValue* existing = FindValue(value_name)) {
        // The variants compare by type as well as content, so the string "1" replaced by the DWORD
        // 1 counts as a change.
        if (existing->value == value) {
            return false;
        }
        existing->value = value;
        return true;
    }
    values.push_back(RegNamedValue{std::string(value_name), value});
    return true;
}

bool RegKey::Remove(std::string_view value_name) {
    const auto it = std::find_if(values.begin(), values.end(), [&](const RegNamedValue& v) {
        return RegNamesEqual(v.name, value_name);
    });
    if (it == values.end()) {
        return false;
    }
    values.erase(it);
    return true;
}

bool RegNamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

const char* KeyNameProblem(std::string_view part) {
    if (part.empty()) {
        return "a key name is empty";
    }
    if (part.find('\\') != std::string_view::npos) {
        return "a key name holds a backslash";
    }
    if (HasLineBreakOrNul(part)) {
        return "a key name holds a NUL or line break";
    }
    if (!IsValidUtf8(part)) {
        return "a key name is not valid UTF-8";
    }
    return nullptr;
}

const char* ValueNameProblem(std::string_view name) {
    if (HasLineBreakOrNul(name)) {
        return "a value name holds a NUL or line break";
    }
    if (!IsValidUtf8(name)) {
        return "a value name is not valid UTF-8";
    }
    return nullptr;
}

const char* ValueDataProblem(const RegValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return StringProblem(*text);
    }
    if (const auto* list = std::get_if<std::vector<std::string>>(&value)) {
        for (const std::string& item : *list) {
            if (const char* problem = StringProblem(item)) {
                return problem;
            }
        }
    }
    return nullptr;
}

// For "SOFTWARE\\Orvane" the separator is at 8, so "SOFTWARE" is stored, 9 characters are dropped
// and "Orvane" ends the loop. A leading, doubled or trailing backslash yields an empty part, which
// is rejected.
std::vector<std::string> SplitKeyPath(std::string_view path) {
    std::vector<std::string> parts;
    if (path.empty()) {
        return parts;
    }
    for (;;) {
        const std::size_t slash = path.find('\\');
        const std::string_view part = path.substr(0, slash);
        if (const char* problem = KeyNameProblem(part)) {
            throw Error(kRegInvalidArgument,
                        std::string("invalid key path '") + std::string(path) + "': " + problem);
        }
        // Checked before the part is added, so 512 parts pass and a 513th throws.
        if (parts.size() == kRegMaxKeyDepth) {
            throw Error(kRegInvalidArgument, "key path nested deeper than " +
                                                 std::to_string(kRegMaxKeyDepth) + " levels");
        }
        parts.emplace_back(part);
        if (slash == std::string_view::npos) {
            return parts;
        }
        path.remove_prefix(slash + 1);
    }
}

const RegKey* FindKey(const RegKey& root, const std::vector<std::string>& parts) {
    const RegKey* key = &root;
    for (const std::string& part : parts) {
        key = key->FindSubkey(part);
        if (key == nullptr) {
            return nullptr;
        }
    }
    return key;
}

RegKey* FindKey(RegKey& root, const std::vector<std::string>& parts) {
    // The cast to const selects the other overload; without it this function would call itself
    // forever. Casting the result back is sound because root was passed as mutable.
    return const_cast<RegKey*>(FindKey(static_cast<const RegKey&>(root), parts));
}

RegKey& CreateKeyPath(RegKey& root, const std::vector<std::string>& parts, bool* created) {
    RegKey* key = &root;
    for (const std::string& part : parts) {
        RegKey* next = key->FindSubkey(part);
        if (next == nullptr) {
            // Growing this vector may move the sibling keys but not `key` itself, which lives in
            // its parent's vector. `next` is therefore taken after the insertion.
            key->subkeys.push_back(RegKey{part, {}, {}});
            next = &key->subkeys.back();
            // The flag is only ever raised, so the caller must set it to false beforehand.
            if (created != nullptr) {
                *created = true;
            }
        }
        key = next;
    }
    return *key;
}

} // namespace qmon::platform
