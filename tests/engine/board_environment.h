#pragma once
// A fresh virtual board per test, named by QMON_BOARD, and a registry whose "InstallDir" is
// the build tree's board library directory, so the engine loads the real component libraries.

#include "board/core/board.h"
#include "board/core/faults.h"
#include "board/core/profile.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace qmon::engine::test {

class BoardEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = "/tmp/qmon-engine-board.XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        dir_ = root_ + "/board";
        ::setenv("QMON_BOARD", dir_.c_str(), 1);
        // WMI answers from the board's machine facts.
        ::setenv("QMON_SYSROOT", (dir_ + "/sysroot").c_str(), 1);
        board::CreateBoard(dir_, board::kDefaultProfileName);
        registry_ = platform::MakeMemoryRegistry();
        registry_->CreateKey(platform::kAppKey);
        registry_->SetValue(platform::kAppKey, "InstallDir", std::string(QMON_BOARD_COMPONENT_DIR));
    }
    void TearDown() override {
        ::unsetenv("QMON_BOARD");
        ::unsetenv("QMON_SYSROOT");
        ::nftw(
            root_.c_str(),
            [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); },
            16, FTW_DEPTH | FTW_PHYS);
    }

    void UseProfile(const std::string& profile) { board::CreateBoard(dir_, profile, true); }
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
    void InjectFaults(const std::string& text) { std::ofstream(dir_ + "/faults") << text << "\n"; }

    std::string root_;
    std::string dir_;
    std::unique_ptr<platform::Registry> registry_;
};

} // namespace qmon::engine::test
