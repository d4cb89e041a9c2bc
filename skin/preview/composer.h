#pragma once
// Composes a window of the skin as the program would show it, from QMON.cfg, the painted
// pictures and sample readings: for looking at the skin without the program.

#include "skin/cfg/skin_cfg.h"

#include <QImage>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qmon::skin {

class Composer {
public:
    // `root` holds grfx/; `locale` selects localized pictures ("" for none); `translate`
    // turns the sample texts into the shown language.
    Composer(const SkinConfig& cfg, std::string root, std::string locale,
             std::function<std::string(const std::string&)> translate);

    // Draws the background of `bg_key` of `section` at (x, y).
    void Background(QImage& canvas, const std::string& section, const std::string& bg_key, int x,
                    int y);
    // Draws the listed keys of `section` onto `canvas`, each with its sample value.
    void Widgets(QImage& canvas, const std::string& section, const std::vector<std::string>& keys);
    // Marks the buttons whose pictures should show their active state.
    void SetActive(const std::vector<std::string>& keys) { active_ = keys; }
    // Sample texts and values (keys are skin keys).
    void SetText(const std::string& key, const std::string& text) { texts_[key] = text; }
    void SetValue(const std::string& key, std::vector<double> values) { values_[key] = values; }

    QImage Image(const std::string& section, const std::string& name) const;

    // Report lines: a header and a value per field, moved from the keys' positions by the
    // value offset and one step per field.
    void Report(QImage& canvas, const std::string& section, const std::string& hdr_key,
                const std::string& str_key,
                const std::vector<std::pair<std::string, std::string>>& fields, int dx, int dy,
                int step);

private:
    void DrawText(QPainter& p, const std::string& section, const std::string& font_key, int x,
                  int y, const std::string& corner, const QString& text, bool centred);
    void DrawBitmapNumber(QPainter& p, const std::string& section, const std::string& prefix,
                          int right, int top, int value);
    void DrawSectional(QPainter& p, const std::string& section, const std::vector<Property>& props,
                       int ax, int ay, const std::vector<double>& vals);
    void DrawBarGauge(QPainter& p, const std::string& section, const std::string& key,
                      const std::vector<Property>& props, int ax, int ay,
                      const std::vector<double>& vals, bool active);

    const SkinConfig& cfg_;
    std::string root_;
    std::string locale_;
    std::function<std::string(const std::string&)> translate_;
    std::vector<std::string> active_;
    std::map<std::string, std::string> texts_;
    std::map<std::string, std::vector<double>> values_;
};

} // namespace qmon::skin
