#pragma once
// A fresh virtual board per test, named by QMON_BOARD, and a registry whose "InstallDir" is
// the build tree's board library directory, so the engine loads the real component libraries.

#include "board/core/board.h"
#include "board/core/faults.h"
#include "board/core/profile.h"
#include "platform/registry.h"
#include "tests/support/virtual_board.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace qmon::engine::test {

class BoardEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        // WMI answers from the board's machine facts.
        board_ = std::make_unique<qmon::testing::VirtualBoard>(
            qmon::testing::VirtualBoard::Options{board::kDefaultProfileName, true});
        root_ = board_->Root();
        dir_ = board_->Dir();
        registry_ = platform::MakeMemoryRegistry();
        registry_->CreateKey(platform::kAppKey);
        registry_->SetValue(platform::kAppKey, "InstallDir", std::string(QMON_BOARD_COMPONENT_DIR));
    }
    void TearDown() override { board_.reset(); }

    void UseProfile(const std::string& profile) { board_->Recreate(profile); }
    // A profile made from a built-in one with `edit` applied to its text.
    std::string EditedProfile(const std::string& base, const std::string& from,
                              const std::string& to) {
        std::string text = board::LoadProfileText(base);
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) {
            text.replace(at, from.size(), to);
        }
        const std::string path = root_ + "/edited.profile";
        std::ofstream(path) << text;
        return path;
    }
    // Writes the board's fault file ("GetVariable = 14", "load.Torvel = fail").
    void InjectFaults(const std::string& text) { board_->SetFaults(text + "\n"); }

    std::unique_ptr<qmon::testing::VirtualBoard> board_;
    std::string root_;
    std::string dir_;
    std::unique_ptr<platform::Registry> registry_;
};

} // namespace qmon::engine::test
