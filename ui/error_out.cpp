/*
 * Passes an error text to WriteLogLine under the name "error.out".
 */
#include "ui/error_out.h"

#include "platform/log_file.h"

namespace qmon::ui {

void AppendToErrorOut(const std::string& text) {
    platform::WriteLogLine("error.out", text);
}

} // namespace qmon::ui
