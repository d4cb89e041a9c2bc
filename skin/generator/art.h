#pragma once
// The pictures of each window. Sizes and positions here match the positions in QMON.cfg.

#include "skin/generator/paint_kit.h"

namespace qmon::skin {

void PaintBrand(ImageSink& sink);    // logo, splash screen, window icon
void PaintMonitor(ImageSink& sink);  // main window
void PaintFanTray(ImageSink& sink);  // fan tray drawer
void PaintTerminal(ImageSink& sink); // terminal drawer and its pages

// A caption drawn as a picture: a small blue bar and spaced capitals.
QImage Caption(const QString& text, int w, int h = 12);
// Adds a caption in both languages.
void AddCaption(ImageSink& sink, const std::string& name, const Words& text, int w);

} // namespace qmon::skin
