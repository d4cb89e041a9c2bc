#pragma once
// The error type of the whole core: a kind ("INTERNAL_ERROR", "DLL_LOAD_ERROR", ...) and a
// text. Errors that carry only a text have an empty kind.

#include <stdexcept>
#include <string>

namespace qmon {

class Error : public std::runtime_error {
public:
    Error(std::string kind, std::string text)
        : std::runtime_error(Describe(kind, text)), kind_(std::move(kind)), text_(std::move(text)) {
    }
    explicit Error(std::string text) : Error(std::string(), std::move(text)) {}

    const std::string& Kind() const noexcept { return kind_; }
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
