#pragma once
// Clickable pictures: nine-state buttons (push buttons, tabs, icon buttons, check boxes,
// radio buttons, slider knobs) and the combo-box arrows. State i of a button is written as
// "<name>_<i>", i = 0..8 in the order normal, hot, down, down-outside, active, active-hot,
// active-down, active-down-outside, moving. Every button picture is transparent at its
// top-right pixel, so the outline tracing finds a clean edge against that key colour.

#include "skin/generator/paint_kit.h"

#include <functional>
#include <string>

namespace qmon::skin {

enum ButtonState {
    kNormal = 0,
    kHotN = 1,
    kDownN = 2,
    kDownOutN = 3,
    kActive = 4,
    kHotA = 5,
    kDownA = 6,
    kDownOutA = 7,
    kMovingN = 8
};

// Paints one state of a button into `r` (the whole picture) in the given language.
using StatePainter = std::function<void(QPainter&, const QRect&, int state, bool german)>;

// Paints the nine states (and their German versions when `localized`) and adds them.
void AddButton(ImageSink& sink, const std::string& name, int w, int h, bool localized,
               const StatePainter& paint);

// Faces of the common button kinds.
void PushFace(QPainter& p, const QRect& r, int state, const QString& label);
void TabFace(QPainter& p, const QRect& r, int state, const QString& label);
void IconFace(QPainter& p, const QRect& r, int state, bool danger);
void CheckFace(QPainter& p, const QRect& r, int state);
void RadioFace(QPainter& p, const QRect& r, int state);
// A slider knob: a 14-pixel body at the top and transparent rows below it, so that its
// centre meets the bar's centre where the slider places it.
void KnobFace(QPainter& p, const QRect& r, int state, bool enabled);

// A push button or tab with a two-language label.
void AddPush(ImageSink& sink, const std::string& name, int w, int h, const Words& label);
void AddTab(ImageSink& sink, const std::string& name, int w, int h, const Words& label);

// Every button, arrow and knob picture of the skin.
void PaintControls(ImageSink& sink);

} // namespace qmon::skin
