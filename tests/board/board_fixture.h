#pragma once
// A fresh board directory per test, named by QMON_BOARD, and the component libraries loaded
// from the build tree through the platform loader and the typed call tables.

#include "board/core/board.h"
#include "components/component_apis.h"
#include "platform/dynamic_library.h"
#include "tests/support/virtual_board.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace qmon::board::test {

struct LoadedComponents {
    platform::DynamicLibrary torvelLib, quilmLib, senvioLib, vornixLib, clockLib;
    components::TorvelApi torvel;
    components::QuilmApi quilm;
    components::SenvioApi senvio;
    components::VornixApi vornix;
    components::ClockApi clock;
};

// Loads the libraries named in `which` ("Torvel", "Quilm", ...) or all five.
LoadedComponents LoadComponents();

class BoardTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the board from a profile (replacing the one SetUp made).
    void CreateWith(const std::string& profile);
    // Switches the board to the manual simulated clock at `time` with a fixed load.
    void FreezeClock(double time = 1000.0, double load = 0.5);
    void AdvanceClock(double seconds);
    void PowerOn();
    std::string FilePath(const std::string& name) const { return dir_ + "/" + name; }

    std::unique_ptr<qmon::testing::VirtualBoard> board_;
    std::string root_;
    std::string dir_;
};

// UTF-16LE name buffer with its terminating zero.
std::u16string VariableName(const char* ascii);

} // namespace qmon::board::test
