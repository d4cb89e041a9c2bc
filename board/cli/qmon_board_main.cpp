// qmon-board: manages the virtual board the component libraries run on.

#include "board/cli/board_cli.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return qmon::board::RunBoardCli(args, std::cout, std::cerr);
}
