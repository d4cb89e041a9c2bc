#pragma once
// An error that also tells the user, in their words, what happened and what to do. The kind
// and the technical text (what() of the base) go to the error log; the user text is what a
// message box shows. Code that shows errors asks ShownText and never parses what().

#include "platform/error.h"

#include <exception>
#include <string>

namespace qmon {

class UserError : public Error {
public:
    UserError(std::string kind, std::string text, std::string user_text)
        : Error(std::move(kind), std::move(text)), user_text_(std::move(user_text)) {}

    // Already translated.
    const std::string& UserText() const noexcept { return user_text_; }

private:
    std::string user_text_;
};

// What a message box shows for `error`: its user text when it has one, else what().
inline std::string ShownText(const std::exception& error) {
    if (const auto* user = dynamic_cast<const UserError*>(&error);
        user != nullptr && !user->UserText().empty()) {
        return user->UserText();
    }
    return error.what();
}

} // namespace qmon
