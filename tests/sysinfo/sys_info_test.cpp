/*
 * Checks how SysInfo turns server objects and WMI items into a map from category name to
 * instances, each an ordered list of text pairs. Tests prepare a FakeMachine first and then
 * construct SysInfo, because the constructor does the whole collection and is where failures
 * surface. Within a category the server's instances come before WMI's, so the expected results are
 * picked by position. The two parsing functions are tested directly, without a machine.
 */
#include "sysinfo/sys_info.h"
#include "tests/support/fake_sources.h"

#include <gtest/gtest.h>

namespace qmon::sysinfo {
namespace {

using test::FakeMachine;

// Returns the first match. The marker for a missing key differs from an empty text, so the tests
// can tell an absent pair from one with an empty value.
std::string Value(const Instance& instance, const std::string& key) {
    for (const auto& [k, v] : instance) {
        if (k == key) {
            return v;
        }
    }
    return "<absent>";
}

TEST(ParseCpuSpeedStr, TakesTheSpeedAtTheEnd) {
    // The speed needs neither a unit nor a space before it, and earlier digits such as the "4" in
    // the first case are not taken. Text without a speed comes back whole, with its outer spaces
    // removed.
    const std::pair<const char*, const char*> cases[] = {
        {"Orvane(R) Corvella(R) 4 CPU 3.20GHz", "3.20GHz"},
        {"Orvane(R) Corvella(R) CPU 3.73GHz", "3.73GHz"},
        {"Some Processor", "Some Processor"},
        {"  Padded  ", "Padded"},
        {"CPU 2.66GHz  ", "2.66GHz"},
        {"X6800@2.93", "2.93"},
        {"", ""},
        {"2.4", "2.4"},
    };
    for (const auto& [family, speed] : cases) {
        EXPECT_EQ(ParseCpuSpeedStr(family), speed) << family;
    }
}

TEST(FormatWmiReleaseDate, RewritesAsMonthDayYear) {
    // The first eight digits are year, month and day, so 20070315 becomes 03/15/2007 and the time
    // after them is dropped. A text too short for a date is returned unchanged.
    EXPECT_EQ(FormatWmiReleaseDate("20070315000000.000000+000"), "03/15/2007");
    EXPECT_EQ(FormatWmiReleaseDate("20061231"), "12/31/2006");
    EXPECT_EQ(FormatWmiReleaseDate("2007"), "2007");
}

TEST(SysInfo, CollectsServerCategoriesSystemPairsAndWmiInstances) {
    FakeMachine m;
    // Added after the machine's own children, so these two pairs come last in "System". The
    // categories listed between them are objects and give no pair there, which leaves four.
    m.root.AddValue("System Memory", std::int64_t{2048});
    m.root.AddValue("Language ID", 1033.5);
    const SysInfo info(m.root, m.wmi);
    const SysInfoMap& map = info.GetSysInfo();

    ASSERT_EQ(map.at("System").size(), 1u);
    const Instance& system = map.at("System")[0];
    ASSERT_EQ(system.size(), 4u);
    EXPECT_EQ(system[0], (Pair{"Operating System", "Debian GNU/Linux 12"}));
    EXPECT_EQ(system[1], (Pair{"Build Number", "6"}));
    // The server's 2048 must not appear; the placeholder takes its position.
    EXPECT_EQ(system[2], (Pair{"System Memory", kSystemMemoryPlaceholder}));
    EXPECT_EQ(system[3], (Pair{"Language ID", "1033.5"}));

    // Server instance first, then WMI.
    ASSERT_EQ(map.at("Baseboard").size(), 2u);
    EXPECT_EQ(map.at("Baseboard")[1], (Instance{{"Manufacturer", "Orvane"},
                                                {"Product", "KR77220W"},
                                                {"Version", "AAD12345-301"}}));
    ASSERT_EQ(map.at("BIOS").size(), 2u);
    // The WMI property names are replaced by the server's style of names, and the date is
    // rewritten on the way.
    EXPECT_EQ(map.at("BIOS")[1], (Instance{{"Version", "KR77220W.73K.0123.2006.0815.1200"},
                                           {"Release Date", "03/15/2007"}}));
    ASSERT_EQ(map.at("Processor").size(), 2u);
    EXPECT_EQ(map.at("Processor")[0][2], (Pair{"Stepping", "6"}));
    EXPECT_EQ(map.at("Processor")[1],
              (Instance{{"Processor Family", "Orvane(R) Corvella(R) 4 CPU 3.20GHz"},
                        {"Bus Speed", "200"},
                        {"Stepping", "6"},
                        {"Processor L2 Cache Size", "2048"}}));
    ASSERT_EQ(map.at("Memory").size(), 4u);
    // Indexes 0 and 1 are the server's two modules, so WMI's begin at 2. Memory type 0 becomes
    // "Other", while 21 in the next module stays a number.
    EXPECT_EQ(map.at("Memory")[2], (Instance{{"Device Location", "DIMM0"},
                                             {"Bank Location", "BANK0"},
                                             {"Size", "1024"},
                                             {"Current Speed", "667"},
                                             {"Type", "Other"}}));
    EXPECT_EQ(Value(map.at("Memory")[3], "Size"), "512");
    EXPECT_EQ(Value(map.at("Memory")[3], "Type"), "21");
}

TEST(SysInfo, ProcessorKeepsOnlyItsFirstServerInstance) {
    FakeMachine m;
    // owned follows the order of the AddCategory calls: 0 Baseboard, 1 BIOS, 2 Processor, 3
    // Memory.
    auto& processor = *m.root.owned[2];
    processor.Add({{"Processor Family", std::string("second")},
                   {"Bus Speed", std::int64_t{266}},
                   {"Stepping", 5.0}});
    auto& memory = *m.root.owned[3];
    memory.Add({{"Device Location", std::string("DIMM2")}})
        .Add({{"Device Location", std::string("DIMM3")}});
    const SysInfo info(m.root, m.wmi);
    const auto& processors = info.GetSysInfo().at("Processor");
    ASSERT_EQ(processors.size(), 2u); // one server instance + the WMI instance
    EXPECT_EQ(Value(processors[0], "Processor Family"), "Orvane(R) Corvella(R) 4 CPU 3.20GHz");
    // Only the move after the first instance; the second is read but not kept.
    EXPECT_EQ(processor.selected, (std::vector<std::int32_t>{1}));
    // Four memory modules walked in order: current instance moved 3 times.
    const auto& modules = info.GetSysInfo().at("Memory");
    ASSERT_EQ(modules.size(), 4u + 2u);
    EXPECT_EQ(Value(modules[3], "Device Location"), "DIMM3");
    // There is no move to 4 after the last module, and none to 0 at the start.
    EXPECT_EQ(memory.selected, (std::vector<std::int32_t>{1, 2, 3}));
}

TEST(SysInfo, ExtremeEditionReplacesTheServerFamily) {
    FakeMachine m;
    // This makes the category answer the name with an empty text instead of throwing, without
    // listing it. The answer itself marks the processor, whatever its content.
    m.root.owned[2]->extra_names.insert("Processor L3 Cache");
    const SysInfo info(m.root, m.wmi);
    const auto& processors = info.GetSysInfo().at("Processor");
    // The speed parsed from the old family, "3.20GHz", is kept and appended to the replacement
    // brand text.
    EXPECT_EQ(Value(processors[0], "Processor Family"),
              std::string(EXTREME_EDITION_PROCESSOR_BRAND_STRING) + "3.20GHz");
    // The WMI family is taken unchanged.
    EXPECT_EQ(Value(processors[1], "Processor Family"), "Orvane(R) Corvella(R) 4 CPU 3.20GHz");
}

TEST(SysInfo, NonAsciiValuesAreUnknown) {
    FakeMachine m;
    // One character outside ASCII replaces the whole value with "Unknown", not just that
    // character.
    m.root.AddValue("Operating System 2", std::string("Syst\xC3\xA8me"));
    m.root.owned[0]->instances[0]["Manufacturer"] = std::string("\xE2\x84\xA2 Maker");
    const SysInfo info(m.root, m.wmi);
    EXPECT_EQ(Value(info.GetSysInfo().at("System")[0], "Operating System 2"), "Unknown");
    EXPECT_EQ(Value(info.GetSysInfo().at("Baseboard")[0], "Manufacturer"), "Unknown");
}

TEST(SysInfo, ValueTextConversions) {
    FakeMachine m;
    m.root.AddValue("Six", 6.0);
    // Twelve digits are kept after the point, and a whole fraction such as 6.0 above still shows
    // its ".0".
    m.root.AddValue("Third", 1.0 / 3.0);
    m.root.AddValue("Negative", std::int64_t{-42});
    // Stepping is cut to a whole number rather than rounded, so 10.9 gives "10"; the "System"
    // pairs keep their fractions.
    m.root.owned[2]->instances[0]["Stepping"] = 10.9;
    const SysInfo info(m.root, m.wmi);
    const Instance& system = info.GetSysInfo().at("System")[0];
    EXPECT_EQ(Value(system, "Six"), "6.0");
    EXPECT_EQ(Value(system, "Third"), "0.333333333333");
    EXPECT_EQ(Value(system, "Negative"), "-42");
    EXPECT_EQ(Value(info.GetSysInfo().at("Processor")[0], "Stepping"), "10");
}

TEST(SysInfo, WmiKeepsTheLastItemAndMemorySizesDropTheRemainder) {
    FakeMachine m;
    // This second item has no Version. Items are merged property by property into one instance, so
    // Manufacturer changes while Version remains from the first item.
    m.wmi.results["SELECT * FROM Win32_BaseBoard"].push_back(
        {{"Manufacturer", std::string("Second")}, {"Product", std::string("P2")}});
    // 1073741823 is one byte short of 1024 MB, so whole-MB division gives 1023. The second size is
    // an integer instead of text and must convert alike.
    m.wmi.results["SELECT * FROM Win32_PhysicalMemory"] = {
        {{"Capacity", std::string("1073741823")}, {"MemoryType", std::int64_t{0}}},
        {{"Capacity", std::int64_t{536870912}}}};
    const SysInfo info(m.root, m.wmi);
    const Instance& board = info.GetSysInfo().at("Baseboard")[1];
    EXPECT_EQ(Value(board, "Manufacturer"), "Second");
    EXPECT_EQ(Value(board, "Version"), "AAD12345-301"); // null in the last item
    const auto& modules = info.GetSysInfo().at("Memory");
    EXPECT_EQ(Value(modules[2], "Size"), "1023");
    EXPECT_EQ(Value(modules[3], "Size"), "512");
    // The item has no MemoryType, yet the pair is present with an empty text; a missing pair would
    // give "<absent>".
    EXPECT_EQ(Value(modules[3], "Type"), "");
}

TEST(SysInfo, Accessors) {
    FakeMachine m;
    m.root.owned[2]->instances[0]["Processor Family"] = std::string("  Padded Family  ");
    // WMI still reports 200, so the 266 expected below shows that the accessors read the server's
    // instance.
    m.root.owned[2]->instances[0]["Bus Speed"] = std::int64_t{266};
    const SysInfo info(m.root, m.wmi);
    EXPECT_EQ(info.GetBoardAAStr(), "AAD12345-301");
    EXPECT_EQ(info.GetExtClockSpeedStr(), "266");
    // The family is trimmed before it is joined to the bus speed with " - ".
    EXPECT_EQ(info.GetProcIdentifierStr(), "Padded Family - 266");
}

TEST(SysInfo, FailuresEndTheCollection) {
    {
        FakeMachine m;
        // A single unreadable root value ends the whole collection; it is not skipped.
        m.root.failing_name = "Build Number";
        EXPECT_THROW(SysInfo(m.root, m.wmi), Error);
    }
    {
        FakeMachine m;
        m.wmi.fail_connect = true;
        EXPECT_THROW(SysInfo(m.root, m.wmi), Error);
    }
    {
        FakeMachine m;
        // Must match the collector's query exactly, since the fake compares whole texts. The
        // queries for other classes still succeed.
        m.wmi.failing_query = "SELECT * FROM Win32_Processor";
        EXPECT_THROW(SysInfo(m.root, m.wmi), Error);
    }
    for (const char* missing : {"Baseboard", "BIOS", "Processor", "Memory"}) {
        FakeMachine m;
        // Removes only the root's entry. The category object stays in owned, so no pointer is left
        // dangling.
        std::erase_if(m.root.children, [&](const auto& c) { return c.first == missing; });
        try {
            SysInfo info(m.root, m.wmi);
            ADD_FAILURE() << "collected without " << missing;
        } catch (const Error& e) {
            // The message has to name the category that was not found, not merely report a
            // failure.
            EXPECT_NE(e.Text().find(missing), std::string::npos) << e.Text();
        }
    }
}

} // namespace
} // namespace qmon::sysinfo
