// qmon-skingen: paints every picture that QMON.cfg names, plus the splash screen and the
// window icon, into an output directory laid out like the install directory.
//
//   qmon-skingen <output-directory>

#include "platform/error.h"
#include "skin/generator/art.h"
#include "skin/generator/controls.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output-directory>\n", argv[0]);
        return 2;
    }
    // Painting needs fonts but no display.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QGuiApplication app(argc, argv);
    try {
        qmon::skin::ImageSink sink(argv[1]);
        qmon::skin::PaintBrand(sink);
        qmon::skin::PaintMonitor(sink);
        qmon::skin::PaintFanTray(sink);
        qmon::skin::PaintTerminal(sink);
        qmon::skin::PaintControls(sink);
        std::printf("qmon-skingen: %d pictures written to %s\n", sink.Count(), argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qmon-skingen: %s\n", e.what());
        return 1;
    }
    return 0;
}
