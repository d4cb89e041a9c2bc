// The collector over the board's SystemInfoQMON library and the cimv2 provider, on a board
// with two logical processors (a two-instance "Processor" category) and four memory modules.

#include "components/component_abi.h"
#include "components/component_apis.h"
#include "sysinfo/cimv2_wmi_source.h"
#include "sysinfo/component_server.h"
#include "sysinfo/sys_info.h"
#include "tests/engine/board_environment.h"

#include <gtest/gtest.h>

namespace qmon::sysinfo {
namespace {

std::string Value(const Instance& instance, const std::string& key) {
    for (const auto& [k, v] : instance) {
        if (k == key) {
            return v;
        }
    }
    return "<absent>";
}

class SysInfoOnBoard : public engine::test::BoardEnvironment {
protected:
    std::unique_ptr<SysInfo> Collect() {
        platform::DynamicLibrary library = platform::DynamicLibrary::Load(
            std::string(QMON_BOARD_COMPONENT_DIR) + "/SystemInfoQMON",
            QMON_COMPONENT_INTERFACE_VERSION);
        EXPECT_FALSE(library.IsNull()) << library.Error();
        const components::SysInfoApi api = components::SysInfoApi::Bind(library);
        ComponentServer server(api, std::move(library));
        Cimv2WmiSource wmi;
        return std::make_unique<SysInfo>(server.Root(), wmi);
    }
};

TEST_F(SysInfoOnBoard, TwoProcessorsAndFourModules) {
    // The default board with its two empty slots filled.
    UseProfile(EditedProfile(
        "KR77220W", "module2 = DIMM 3 | BANK 2 | | | | 0\nmodule3 = DIMM 4 | BANK 3 | | | | 0",
        "module2 = DIMM 3 | BANK 2 | Kestrel Memory | KM1G | 0A1B2C3F | 512\n"
        "module3 = DIMM 4 | BANK 3 | Kestrel Memory | KM1G | 0A1B2C40 | 512"));
    const auto info = Collect();
    const SysInfoMap& map = info->GetSysInfo();

    // Two logical processors on the server: the first instance, then WMI's.
    ASSERT_EQ(map.at("Processor").size(), 2u);
    EXPECT_EQ(Value(map.at("Processor")[0], "Processor Family"),
              "Orvane(R) Corvane(TM)2 Duo CPU X6800 @ 2.93GHz");
    EXPECT_EQ(Value(map.at("Processor")[0], "Stepping"), "6");
    EXPECT_EQ(map.at("Processor")[1][0].first, "Processor Family");

    // Four modules from the server, four from WMI, each with a whole-MB size.
    const auto& modules = map.at("Memory");
    ASSERT_EQ(modules.size(), 8u);
    const char* sizes[] = {"1024", "1024", "512", "512"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Value(modules[i], "Size"), sizes[i]) << i;
        EXPECT_EQ(Value(modules[4 + i], "Size"), sizes[i]) << i;
        EXPECT_EQ(Value(modules[4 + i], "Device Location"), Value(modules[i], "Device Location"));
    }

    // Firmware version and release date from both sources.
    ASSERT_EQ(map.at("BIOS").size(), 2u);
    EXPECT_EQ(Value(map.at("BIOS")[1], "Version"), "KR77220W.73K.0123.2006.0815.1200");
    EXPECT_EQ(Value(map.at("BIOS")[1], "Release Date"), "08/15/2006");
    EXPECT_EQ(Value(map.at("Baseboard")[1], "Product"), "KR77220W");
    EXPECT_EQ(info->GetBoardAAStr(), "AAD67890-402");
    ASSERT_EQ(map.at("System").size(), 1u);
    EXPECT_EQ(Value(map.at("System")[0], "System Memory"), kSystemMemoryPlaceholder);
    EXPECT_NE(info->GetProcIdentifierStr().find(" - "), std::string::npos);
}

} // namespace
} // namespace qmon::sysinfo
