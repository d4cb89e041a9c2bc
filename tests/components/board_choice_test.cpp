/*
 * Checks how a board is chosen and which folder its libraries then come from. A table drives
 * ChooseBoard through combinations of command line and registry, and ParseBoard is held to exact
 * spellings. The fixture builds a real directory tree and follows the host board through
 * AvailableBoard, ComponentDirectory and DllLoader. Registries live in memory and are made anew
 * for each table row or fixture test.
 */
#include "components/board_choice.h"
#include "components/dll_loader.h"
#include "platform/error.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qmon::components {
namespace {

namespace fs = std::filesystem;

// A row that sets registryBoard must also set key, because the value is stored under that key.
struct ChoiceCase {
    const char* name;
    std::optional<Board> commandLine;
    bool key;                                        // the program's key exists
    std::optional<platform::RegValue> registryBoard; // its "Board" value
    std::optional<Board> expected;                   // absent: an error that names the value
};

// A command-line choice wins even over a registry value that is an error by itself: "hots" is
// refused alone but does no harm beside Board::kHost.
TEST(BoardChoice, CommandLineThenRegistryThenVirtual) {
    const ChoiceCase cases[] = {
        {"nothing anywhere", std::nullopt, false, std::nullopt, Board::kVirtual},
        {"key without Board", std::nullopt, true, std::nullopt, Board::kVirtual},
        {"registry host", std::nullopt, true, std::string("host"), Board::kHost},
        {"registry virtual", std::nullopt, true, std::string("virtual"), Board::kVirtual},
        {"command line over registry", Board::kVirtual, true, std::string("host"), Board::kVirtual},
        {"command line host", Board::kHost, false, std::nullopt, Board::kHost},
        {"command line over a bad value", Board::kHost, true, std::string("hots"), Board::kHost},
        {"misspelt", std::nullopt, true, std::string("hots"), std::nullopt},
        {"wrong case", std::nullopt, true, std::string("Host"), std::nullopt},
        {"empty", std::nullopt, true, std::string(""), std::nullopt},
        {"a number", std::nullopt, true, std::uint32_t{1}, std::nullopt},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new registry per row keeps one row's Board value from deciding the next.
        const auto registry = platform::MakeMemoryRegistry();
        if (c.key) {
            registry->CreateKey(platform::kAppKey);
        }
        if (c.registryBoard) {
            registry->SetValue(platform::kAppKey, "Board", *c.registryBoard);
        }
        if (c.expected) {
            EXPECT_EQ(ChooseBoard(c.commandLine, *registry), *c.expected);
            continue;
        }
        try {
            (void)ChooseBoard(c.commandLine, *registry);
            // Unlike FAIL, this does not return from the test, so the remaining rows still run.
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_NE(error.Text().find("Board"), std::string::npos) << error.what();
        }
    }
}

// The match is on the whole name and its case: a trailing space, a shortened name and an extra
// letter are all refused.
TEST(BoardChoice, ParsesOnlyTheTwoNames) {
    EXPECT_EQ(ParseBoard("host"), Board::kHost);
    EXPECT_EQ(ParseBoard("virtual"), Board::kVirtual);
    for (const char* bad : {"", "HOST", "host ", "virt", "hostx"}) {
        EXPECT_FALSE(ParseBoard(bad).has_value()) << bad;
    }
    EXPECT_EQ(ParseBoard(BoardName(Board::kHost)), Board::kHost);
    EXPECT_EQ(ParseBoard(BoardName(Board::kVirtual)), Board::kVirtual);
}

// An install directory whose "host" folder holds a library the top folder lacks.
class BoardChoiceInstall : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("qmon-board-choice-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The directory name is built from the seed and the test name and can come up again in a
        // later run, so leftovers are cleared first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        registry_->CreateKey(platform::kAppKey);
        registry_->SetValue(platform::kAppKey, "InstallDir", dir_.string() + "/");
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    std::unique_ptr<platform::Registry> registry_ = platform::MakeMemoryRegistry();
};

TEST_F(BoardChoiceInstall, HostBoardLoadsFromItsFolderAndFallsBackWhenItIsMissing) {
    std::string note = "stale";
    // The host folder does not exist yet, so the virtual board is returned and the note names the
    // folder that was looked for.
    EXPECT_EQ(AvailableBoard(Board::kHost, dir_.string(), &note), Board::kVirtual);
    EXPECT_NE(note.find((dir_ / "host").string()), std::string::npos) << note;
    // note still holds the previous message here; the empty string expected next shows that a
    // successful call clears it.
    EXPECT_EQ(AvailableBoard(Board::kVirtual, dir_.string(), &note), Board::kVirtual);
    EXPECT_EQ(note, "");

    fs::create_directories(dir_ / "host");
    // Only the host folder gets a Torvel library, so the loads below reveal which folder each
    // loader used.
    fs::create_symlink(fs::path(QMON_TEST_INSTALL_DIR) / "Torvel.so", dir_ / "host" / "Torvel.so");
    EXPECT_EQ(AvailableBoard(Board::kHost, dir_.string() + "/", &note), Board::kHost);
    EXPECT_EQ(note, "");
    // The trailing slash must not show up in either result, nor double before "host".
    EXPECT_EQ(ComponentDirectory(Board::kHost, dir_.string() + "/"), (dir_ / "host").string());
    EXPECT_EQ(ComponentDirectory(Board::kVirtual, dir_.string() + "/"), dir_.string());

    EXPECT_FALSE(DllLoader(*registry_, Board::kHost).LoadTorvel().IsNull());
    EXPECT_TRUE(DllLoader(*registry_, Board::kVirtual).LoadTorvel().IsNull());
    EXPECT_TRUE(DllLoader(*registry_).LoadTorvel().IsNull()) << "the virtual board is the default";
}

} // namespace
} // namespace qmon::components
