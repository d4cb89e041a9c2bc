#pragma once
// The error log "error.out" in the working directory: a line appended per error, the
// file opened for appending and closed again at once.

#include <functional>
#include <string>

namespace qmon::ui {

using ErrorLog = std::function<void(const std::string& text)>;

void AppendToErrorOut(const std::string& text);

} // namespace qmon::ui
