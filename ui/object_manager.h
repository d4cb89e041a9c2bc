#pragma once
// The object manager: builds widgets from their skin entries by key, type and section,
// owns them, and keeps them per section in creation order.

#include "ui/button.h"
#include "ui/controls.h"
#include "ui/gauge.h"
#include "ui/sectional_gauge.h"
#include "ui/simple_widgets.h"
#include "ui/skin_file.h"
#include "ui/slider_gauge.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qmon::ui {

// The caller's extra arguments; which ones a type uses is listed at AddObject.
struct ObjectArgs {
    std::optional<std::string> str;
    // TEMPERATURE: the temperature point; SLIDER: "alt" or "norm"; COMBOBOX: the choices.
    std::variant<std::monostate, Number, std::string, std::vector<std::string>> options;
    // TEXTBOX: the step function (may be empty) and the range.
    TBox::StepFunction stepFunction;
    std::optional<Point> range;
    std::optional<Point> offset;
    std::variant<std::monostate, int, std::string> defaultValue;
    std::optional<std::string> helpStr;
    std::optional<Number> tempGaugeOffset;
};

// The arguments of an object that only needs its text.
inline ObjectArgs TextArgs(std::string text) {
    ObjectArgs args;
    args.str = std::move(text);
    return args;
}

class OManager {
public:
    explicit OManager(const IniFile& reader);

    // Types: "GAUGE", "STATUS", "TEMPERATURE", "SLIDER", "SECTIONAL", "BUTTON", "COMBOBOX",
    // "TEXTBOX", "STRING", "IMG". Anything else raises "ObjectError". Code that knows the
    // type uses the typed builders below.
    Widget* AddObject(const std::string& key, const std::string& type, const std::string& section,
                      const ObjectArgs& args = {});

    // The typed builders: each makes the widget of `key` in `section` from its skin entry,
    // keeps it (moved by args.offset when given) and returns it with its own type.
    Gauge* AddGauge(const std::string& key, const std::string& section,
                    const ObjectArgs& args = {});
    Gauge* AddStatus(const std::string& key, const std::string& section,
                     const ObjectArgs& args = {});
    // args.options: the temperature point (0 when absent); args.tempGaugeOffset.
    Gauge* AddTempGauge(const std::string& key, const std::string& section,
                        const ObjectArgs& args = {});
    // args.options: the picture choice "alt" or "norm" (the default).
    SliderGauge* AddSlider(const std::string& key, const std::string& section,
                           const ObjectArgs& args = {});
    SectionalGauge* AddSectional(const std::string& key, const std::string& section,
                                 const ObjectArgs& args = {});
    // args.str: the label; args.helpStr: the tool tip.
    Button* AddButton(const std::string& key, const std::string& section,
                      const ObjectArgs& args = {});
    // args.str: the label; args.options: the choices; args.defaultValue.
    CBox* AddComboBox(const std::string& key, const std::string& section,
                      const ObjectArgs& args = {});
    // args.str: the label; args.stepFunction, args.range, args.defaultValue.
    TBox* AddTextBox(const std::string& key, const std::string& section,
                     const ObjectArgs& args = {});
    // args.str: the text ("STRING").
    Widget* AddText(const std::string& key, const std::string& section,
                    const ObjectArgs& args = {});
    StaticImage* AddImage(const std::string& key, const std::string& section,
                          const ObjectArgs& args = {});

    const std::vector<std::unique_ptr<Widget>>& Objects(const std::string& section) const;

    // The constructors, each reading the widget's entry (the key becomes the tag).
    std::unique_ptr<Gauge> GetGauge(const std::string& section, const std::string& key) const;
    std::unique_ptr<Gauge> GetStatus(const std::string& section, const std::string& key) const;
    std::unique_ptr<Gauge> GetTempGauge(const std::string& section, const std::string& key,
                                        Number tempPoint,
                                        std::optional<Number> tempGaugeOffset) const;
    std::unique_ptr<SliderGauge> GetSliderGauge(const std::string& section, const std::string& key,
                                                const std::string& imgSelect) const;
    std::unique_ptr<SectionalGauge> GetSectionalGauge(const std::string& section,
                                                      const std::string& key) const;
    std::unique_ptr<Button> GetButton(const std::string& section, const std::string& key,
                                      const std::optional<std::string>& label,
                                      const std::optional<std::string>& helpStr) const;
    std::unique_ptr<CBox> GetComboBox(const std::string& section, const std::string& key,
                                      const std::optional<std::string>& label,
                                      std::vector<std::string> choices,
                                      std::variant<std::monostate, int, std::string> def) const;
    std::unique_ptr<TBox> GetTextBox(const std::string& section, const std::string& key,
                                     const std::optional<std::string>& label,
                                     TBox::StepFunction step, std::optional<Point> range,
                                     std::variant<std::monostate, int, std::string> def) const;
    std::unique_ptr<Widget> GetString(const std::string& section, const std::string& key,
                                      const std::string& text) const;
    std::unique_ptr<StaticImage> GetImage(const std::string& section, const std::string& key) const;

private:
    template <class W>
    W* Keep(const std::string& section, std::unique_ptr<W> widget, const ObjectArgs& args);

    const IniFile& reader_;
    std::map<std::string, std::vector<std::unique_ptr<Widget>>> objects_;
};

} // namespace qmon::ui
