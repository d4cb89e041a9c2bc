#pragma once
// The error type of the whole core: a kind ("INTERNAL_ERROR", "DLL_LOAD_ERROR", ...) and a
// text. Errors that carry only a text have an empty kind.

#include <stdexcept>
#include <string>

namespace qmon {

// The kinds of error the program tells apart. The text of a kind is what the log and the
// user see; code compares kinds through these names, never through string literals.
namespace error_kind {
inline constexpr const char* kInternal = "INTERNAL_ERROR";
inline constexpr const char* kInvalidParameter = "INVALID_PARAMETER";
inline constexpr const char* kDllLoad = "DLL_LOAD_ERROR";
inline constexpr const char* kBoardFile = "BOARD_FILE_ERROR";
// Reading the list of clock frequency sets failed.
inline constexpr const char* kGetFrequencies = "GET_FREQUENCY_ERROR";
// Reading the clock's current or base frequencies failed.
inline constexpr const char* kGetFrequency = "GetFrequencyError";
inline constexpr const char* kInvalidPreset = "Invalid Preset";
// The settings were saved but the firmware store refused the restart.
inline constexpr const char* kRebootFailed = "REBOOT_FAILED";
inline constexpr const char* kBoard = "BOARD_ERROR";
inline constexpr const char* kCatalog = "CATALOG_ERROR";
inline constexpr const char* kFile = "FILE_ERROR";
inline constexpr const char* kSysroot = "SYSROOT_ERROR";
inline constexpr const char* kWindowManager = "WindowManagerError";
inline constexpr const char* kObject = "ObjectError";
} // namespace error_kind

class Error : public std::runtime_error {
public:
    Error(std::string kind, std::string text)
        : std::runtime_error(Describe(kind, text)), kind_(std::move(kind)), text_(std::move(text)) {
    }
    explicit Error(std::string text) : Error(std::string(), std::move(text)) {}

    const std::string& Kind() const noexcept { return kind_; }
    bool Is(const char* kind) const noexcept { return kind_ == kind; }
    const std::string& Text() const noexcept { return text_; }

    // "KIND: text", or the text alone when there is no kind; the form written to the log.
    static std::string Describe(const std::string& kind, const std::string& text) {
        return kind.empty() ? text : kind + ": " + text;
    }

private:
    std::string kind_;
    std::string text_;
};

} // namespace qmon
