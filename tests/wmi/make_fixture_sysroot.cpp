// Writes the board sysroot that the wmi tests read into the directory given.

#include "sysroot_fixture.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    try {
        std::filesystem::remove_all(argv[1]);
        qmon::cimv2::WriteSysrootFromFacts(argv[1], qmon::cimv2::test::BoardFacts());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
