/*
 * Lets one gauge show either numbers or fixed text: a string value replaces the shown text
 * directly, and other values take the base gauge's path. The factory checks its skin entry before
 * building the gauge.
 */
#include "windows/text_status.h"

#include "platform/error.h"

namespace qmon::windows {

void TextStatus::UpdateCurValue(const ui::Value& value) {
    const auto* text = std::get_if<std::string>(&value);
    if (text == nullptr) {
        ui::Gauge::UpdateCurValue(value);
        return;
    }
    std::lock_guard lock(fieldMutex_);
    // An equal text leaves rendered untouched, so repeating a value does not reset it.
    if (valueString_ != *text) {
        valueString_ = *text;
        rendered = 0;
    }
}

std::unique_ptr<TextStatus> MakeTextStatus(const ui::IniFile& config, const std::string& section,
                                           const std::string& key) {
    const ui::WidgetEntry entry = config.ParseVarList(section, key);
    // Checked ahead of the getters, so the error names the entry and its first missing property.
    for (const char* name : {"anchor", "font", "fontPos", "img"}) {
        if (!entry.Has(name)) {
            throw Error(entry.Describe() + ": missing property \"" + name + "\"");
        }
    }
    ui::GaugeParams params;
    params.tag = {key};
    params.anchor = entry.GetPoint("anchor");
    params.font = entry.GetFont("font");
    params.fontPos = entry.GetPoint("fontPos");
    params.image = entry.GetImage("img");
    return std::make_unique<TextStatus>(std::move(params));
}

} // namespace qmon::windows
