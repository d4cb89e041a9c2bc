#pragma once
// A sensor's name as the caption of its gauge or fan face.

#include <cstddef>
#include <string>

namespace qmon::windows {

// At most `characters` characters (UTF-8) of `name`; a longer name is cut after them and
// ends in "…". A temperature gauge has room for kCaptionCharacters, a fan face (whose mode
// badge follows the name) for kFanCaptionCharacters.
inline constexpr std::size_t kCaptionCharacters = 28;
inline constexpr std::size_t kFanCaptionCharacters = 18;
std::string CaptionText(const std::string& name, std::size_t characters = kCaptionCharacters);

} // namespace qmon::windows
