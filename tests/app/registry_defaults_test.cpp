/*
 * Checks how the installer's defaults reach a registry file in a temporary directory. A test opens
 * the file, runs WriteInstallerDefaults with a set of choices and looks at the names it returns as
 * written. Values are mostly checked through a second object opened on the same file, so they are
 * the stored ones and not those held in memory by the first. Values already present win over
 * defaults, and a refused choice has to leave neither key nor file.
 */
#include "app/registry_defaults.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace qmon::app {
namespace {

using platform::kAppKey;

TEST(RegistryDefaults, AFreshInstallWritesEveryValueAndAnotherWritesNothing) {
    const qmon::testing::TestDir dir;
    const std::string file = dir.str() + "/registry.reg";
    auto registry = platform::OpenFileRegistry(file);
    const auto written = WriteInstallerDefaults(*registry, {"/opt/qmon"});
    // InstallDir, ConfigFile, CelsiusFlag, TOOLTIPSFLAG and InitialRunFlag make the five; Board is
    // not among them, because these choices name no board.
    EXPECT_EQ(written.size(), 5u);

    // What a later start of the program reads from the file.
    const auto reread = platform::OpenFileRegistry(file);
    EXPECT_EQ(reread->GetString(kAppKey, "InstallDir"), "/opt/qmon");
    EXPECT_EQ(reread->GetString(kAppKey, "ConfigFile"), "/opt/qmon/QMON.ini");
    EXPECT_EQ(reread->GetDword(kAppKey, "CelsiusFlag"), 1u);
    EXPECT_EQ(reread->GetDword(kAppKey, "TOOLTIPSFLAG"), 0u);
    EXPECT_EQ(reread->GetDword(kAppKey, "InitialRunFlag"), 1u);

    // The second call names another directory, so the empty result and the old InstallDir show
    // that presence decides, not whether the value matches.
    EXPECT_TRUE(WriteInstallerDefaults(*reread, {"/usr/lib/qmon"}).empty());
    EXPECT_EQ(reread->GetString(kAppKey, "InstallDir"), "/opt/qmon");
}

TEST(RegistryDefaults, ValuesThatArePresentAreNeverOverwritten) {
    const qmon::testing::TestDir dir;
    const std::string file = dir.str() + "/registry.reg";
    {
        auto registry = platform::OpenFileRegistry(file);
        registry->CreateKey(kAppKey);
        registry->SetValue(kAppKey, "CelsiusFlag", std::uint32_t{0});            // the user's unit
        registry->SetValue(kAppKey, "InitialRunFlag", std::uint32_t{0});         // already ran
        registry->SetValue(kAppKey, "ConfigFile", std::string("/home/u/p.ini")); // elsewhere
        // Presence goes by name alone: a text where the default is a number still counts as
        // present and keeps its type.
        registry->SetValue(kAppKey, "TOOLTIPSFLAG", std::string("1"));           // even a text
        registry->SetValue(kAppKey, "LoadPreset", std::uint32_t{3});             // not ours
    }
    auto registry = platform::OpenFileRegistry(file);
    // Four of the five defaults are there already, which leaves InstallDir; LoadPreset is no
    // default and is neither counted nor changed.
    EXPECT_EQ(WriteInstallerDefaults(*registry, {"/opt/qmon"}),
              (std::vector<std::string>{"InstallDir"}));
    const auto reread = platform::OpenFileRegistry(file);
    EXPECT_EQ(reread->GetDword(kAppKey, "CelsiusFlag"), 0u);
    EXPECT_EQ(reread->GetDword(kAppKey, "InitialRunFlag"), 0u);
    EXPECT_EQ(reread->GetString(kAppKey, "ConfigFile"), "/home/u/p.ini");
    EXPECT_EQ(reread->GetString(kAppKey, "TOOLTIPSFLAG"), "1");
    EXPECT_EQ(reread->GetDword(kAppKey, "LoadPreset"), 3u);
    EXPECT_EQ(reread->GetString(kAppKey, "InstallDir"), "/opt/qmon");
}

TEST(RegistryDefaults, APackageChoosesTheBoardAndAPresetFileOutsideTheProgram) {
    const qmon::testing::TestDir dir;
    const std::string file = dir.str() + "/registry.reg";
    {
        auto registry = platform::OpenFileRegistry(file);
        registry->CreateKey(kAppKey);
        registry->SetValue(kAppKey, "Board", std::string("virtual")); // the user's choice
    }
    auto registry = platform::OpenFileRegistry(file);
    const InstallerChoices choices{"/usr/lib/qmon", "/var/lib/qmon/QMON.ini", "host"};
    // Still five and not six: Board already holds a value, so the package's host is skipped while
    // the other five are written.
    EXPECT_EQ(WriteInstallerDefaults(*registry, choices).size(), 5u);
    const auto reread = platform::OpenFileRegistry(file);
    EXPECT_EQ(reread->GetString(kAppKey, "ConfigFile"), "/var/lib/qmon/QMON.ini");
    EXPECT_EQ(reread->GetString(kAppKey, "Board"), "virtual");

    const qmon::testing::TestDir other;
    auto fresh = platform::OpenFileRegistry(other.str() + "/registry.reg");
    WriteInstallerDefaults(*fresh, choices);
    EXPECT_EQ(fresh->GetString(kAppKey, "Board"), "host");
}

// The choices are checked before the first write, so one bad member stops the valid ones too. A
// board has to match in full, so hostboard is refused although it begins with host, and both paths
// have to be absolute.
TEST(RegistryDefaults, ABadChoiceWritesNothing) {
    const struct {
        const char* name;
        InstallerChoices choices;
    } cases[] = {
        {"unknown board", {"/usr/lib/qmon", "", "hostboard"}},
        {"relative install directory", {"usr/lib/qmon", "", "host"}},
        {"relative preset file", {"/usr/lib/qmon", "QMON.ini", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qmon::testing::TestDir dir;
        const std::string file = dir.str() + "/registry.reg";
        auto registry = platform::OpenFileRegistry(file);
        EXPECT_THROW(WriteInstallerDefaults(*registry, c.choices), Error);
        EXPECT_FALSE(registry->KeyExists(kAppKey));
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

} // namespace
} // namespace qmon::app
