// qmon: the monitor, fan-control and tuning program. It reads no arguments; it runs with
// its install directory as the working directory.

#include "app/startup.h"
#include "ui/window_base.h"

#include <QApplication>

int main(int argc, char** argv) {
    qmon::ui::PreferXcbOnWayland();
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return qmon::app::RunQmon();
}
