// qmon-engine-info: constructs the engine on the installed components (the registry's
// "InstallDir", the board named by QMON_BOARD for the virtual board) and prints what it
// read. Exit code 1 with the error's description when the construction fails.

#include "engine/engine_report.h"
#include "engine/qmon_engine.h"
#include "platform/error.h"

#include <iostream>

int main() {
    try {
        const qmon::engine::QMONEngine engine;
        qmon::engine::PrintEngineReport(engine, std::cout);
    } catch (const qmon::Error& e) {
        std::cerr << "qmon-engine-info: " << qmon::Error::Describe(e.Kind(), e.Text()) << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "qmon-engine-info: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
