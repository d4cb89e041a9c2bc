/*
 * Follows the path from an InstallDir registry value to callable functions: DllLoader finds the
 * directory and opens a library, then Bind looks up its exports. The tests rely on the test
 * directory holding Torvel and Quilm libraries but no Senvio, Vornix or clock ones. The registry
 * starts empty in each test, so SetInstallDir must come before a load that is meant to succeed.
 */
#include "components/component_apis.h"
#include "components/dll_loader.h"
#include "components/dunvarra_type_defs.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

namespace qmon::components {
namespace {

class DllLoaderTest : public ::testing::Test {
protected:
    void SetInstallDir(const std::string& dir) {
        registry_->CreateKey(platform::kAppKey);
        registry_->SetValue(platform::kAppKey, "InstallDir", dir);
    }
    std::unique_ptr<platform::Registry> registry_ = platform::MakeMemoryRegistry();
};

TEST_F(DllLoaderTest, LoadsFromInstallDirAndBindsCalls) {
    SetInstallDir(QMON_TEST_INSTALL_DIR);
    const DllLoader loader(*registry_);
    EXPECT_EQ(loader.GetQMONLocation(), QMON_TEST_INSTALL_DIR);
    const auto lib = loader.LoadTorvel();
    ASSERT_FALSE(lib.IsNull()) << lib.Error();
    const TorvelApi api = TorvelApi::Bind(lib);
    EXPECT_EQ(api.RebootSystem(), 7);
    // test_component.c returns mode + language + reserved + 40, here 1 + 4 + 0 + 40 = 45, and
    // ignores both pointers, so null will do.
    EXPECT_EQ(api.GetTorvelQuestionData(1, nullptr, nullptr, 4, 0), 45);
}

TEST_F(DllLoaderTest, TrailingSeparatorInInstallDirIsAccepted) {
    SetInstallDir(std::string(QMON_TEST_INSTALL_DIR) + "/");
    EXPECT_FALSE(DllLoader(*registry_).LoadTorvel().IsNull());
}

TEST_F(DllLoaderTest, MissingLibraryGivesNullHandle) {
    SetInstallDir(QMON_TEST_INSTALL_DIR);
    const DllLoader loader(*registry_);
    // A failed load is reported through the handle, not by an exception, and the handle still
    // answers calls: Symbol gives null even for a name that Torvel exports.
    for (const auto& lib : {loader.LoadSenvio(), loader.LoadVornixDLL(), loader.LoadClock()}) {
        EXPECT_TRUE(lib.IsNull());
        EXPECT_FALSE(lib.Error().empty());
        EXPECT_EQ(lib.Symbol("RebootSystem"), nullptr);
    }
}

// The library itself loads; the missing export only comes to light in Bind.
TEST_F(DllLoaderTest, MissingExportFailsToBindWithLoadError) {
    SetInstallDir(QMON_TEST_INSTALL_DIR);
    const auto lib = DllLoader(*registry_).LoadQuilm();
    ASSERT_FALSE(lib.IsNull());
    try {
        (void)QuilmApi::Bind(lib);
        FAIL() << "binding a library without GetVariable succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.Kind(), error_kind::kDllLoad);
        EXPECT_NE(e.Text().find("GetVariable"), std::string::npos);
    }
}

TEST_F(DllLoaderTest, RegistryErrorsReachTheCaller) {
    // Constructing the loader without a key must not throw, since this line is outside the try
    // block. The error belongs to the load.
    const DllLoader no_key(*registry_);
    try {
        (void)no_key.LoadTorvel();
        FAIL() << "loading without an application key succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.Kind(), platform::kRegKeyNotFound);
    }
    // The same loader now gets past the key and fails on the value, so it consults the registry at
    // call time.
    registry_->CreateKey(platform::kAppKey);
    try {
        (void)no_key.GetQMONLocation();
        FAIL() << "reading a missing InstallDir succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.Kind(), platform::kRegValueNotFound);
    }
}

} // namespace
} // namespace qmon::components
