#pragma once
// A status gauge that shows a fixed text (the voltage statuses): numbers are shown as any
// gauge shows them, a text value is shown as it stands.

#include "ui/gauge.h"
#include "ui/skin_file.h"

#include <memory>
#include <string>

namespace qmon::windows {

class TextStatus : public ui::Gauge {
public:
    using ui::Gauge::Gauge;
    void UpdateCurValue(const ui::Value& value) override;
};

// Built from a STATUS entry: `anchor`, `font`, `fontPos` and `img` are required.
std::unique_ptr<TextStatus> MakeTextStatus(const ui::IniFile& config, const std::string& section,
                                           const std::string& key);

} // namespace qmon::windows
