// The engine exactly as the program builds it: every component from the install directory
// ("InstallDir"), the system information from the board's SystemInfoQMON library and WMI
// from the cimv2 provider over the board's machine facts.

#include "board_environment.h"
#include "engine/qmon_engine.h"

#include <gtest/gtest.h>

namespace qmon::engine {
namespace {

// Leaves env.components unset, so the engine makes its own library provider. Nothing is faked
// between it and the board, the system information included.
class EngineOnWholeBoard : public test::BoardEnvironment {
protected:
    std::unique_ptr<QMONEngine> Build() {
        EngineEnvironment env;
        env.registry = registry_.get(); // the library components over "InstallDir"
        env.locale_name = "en_US";
        return std::make_unique<QMONEngine>(env);
    }
    // Returns a copy, so the session and its lock are gone before the caller builds an engine.
    board::Profile Profile() {
        board::Session session(dir_, false);
        return session.profile();
    }
};

TEST_F(EngineOnWholeBoard, IdentityAndMemoryOfEveryProfile) {
    for (const std::string& name : board::BuiltinProfileNames()) {
        // Has to come before both Profile() and Build(), which read whichever profile the board
        // currently holds.
        UseProfile(name);
        const board::Profile profile = Profile();
        // The sum of the module sizes in MiB is what TotalPhys must give, although the engine gets
        // there by way of the system information and WMI.
        std::uint64_t installed = 0;
        for (const board::MemoryModule& module : profile.modules) {
            installed += module.sizeMiB;
        }
        const auto engine = Build();
        // The product name is checked twice, against this cut and against the profile's own
        // ProductName, so the two ways of deriving it have to agree.
        const BoardIdentity expected = CutBoardIdentity(profile.firmwareVersion);
        EXPECT_EQ(engine->identity().BIOSID, profile.firmwareVersion) << name;
        EXPECT_EQ(engine->identity().ProductName, expected.ProductName) << name;
        EXPECT_EQ(engine->identity().ProductName, profile.ProductName()) << name;
        EXPECT_EQ(engine->identity().ChipsetNumber, expected.ChipsetNumber) << name;
        EXPECT_EQ(engine->identity().OEMID, expected.OEMID) << name;
        EXPECT_EQ(engine->identity().ChipsetNumber.size(), 3u) << name;
        EXPECT_EQ(engine->TotalPhys(), installed) << name;
        EXPECT_EQ(engine->platform().BoardFormFactor, profile.formFactor) << name;
        EXPECT_EQ(engine->platform().CPU_Multiplier, profile.multiplier) << name;
    }
}

// A version without dots is a product name as a whole: "KR772" keeps all five characters, its last
// three give the chipset number, and the OEM field stays empty.
TEST_F(EngineOnWholeBoard, FiveCharacterFirmwareVersion) {
    UseProfile(EditedProfile("KR77220W", "firmware_version = KR77220W.73K.0123.2006.0815.1200",
                             "firmware_version = KR772"));
    const auto engine = Build();
    EXPECT_EQ(engine->identity().BIOSID, "KR772");
    EXPECT_EQ(engine->identity().ProductName, "KR772");
    EXPECT_EQ(engine->identity().ChipsetNumber, "772");
    EXPECT_EQ(engine->identity().OEMID, "");
}

// Construction has to fail when the system-information library cannot be loaded, instead of going
// on with an empty identity or no memory size.
TEST_F(EngineOnWholeBoard, MissingSystemInformationLibraryFailsConstruction) {
    InjectFaults("load.SystemInfoQMON = fail");
    try {
        Build();
        ADD_FAILURE() << "constructed without the system-information server";
    } catch (const Error& e) {
        EXPECT_EQ(e.Kind(), "INTERNAL_ERROR");
        // Looks for a part of the text, so the message may carry further detail around it.
        EXPECT_NE(e.Text().find("system-information server could not be created"),
                  std::string::npos)
            << e.Text();
    }
}

} // namespace
} // namespace qmon::engine
