// qmon-sensors: prints the readings of qmon's board for scripts.

#include "host/cli/sensors_cli.h"

#include <iostream>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return qmon::host::RunSensorsCli(args, std::cout, std::cerr);
}
