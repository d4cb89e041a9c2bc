#pragma once
// The profile files of board/profiles, compiled into the board library so that a board can
// be created without them (generated source: builtin_profiles.cpp).

#include <string_view>

namespace qmon::board {

struct BuiltinProfile {
    std::string_view name;
    std::string_view text;
};

extern const BuiltinProfile kBuiltinProfiles[];
extern const unsigned kBuiltinProfileCount;

} // namespace qmon::board
