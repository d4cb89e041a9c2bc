/*
 * Drives the WMI-style provider the way a COM client would: join the thread, create a locator,
 * connect to the namespace, run a query, pull objects from the enumerator and read their
 * properties as variants. The data comes from a sysroot directory, either the shared fixture or a
 * temporary one written from changed facts. The chosen sysroot, the security setting and the
 * injected failures belong to the process, so a test that touches them must reset them. Joining
 * belongs to the thread and is counted, so each successful join needs its own leave.
 */
#include "platform/cimv2/com.h"
#include "platform/cimv2/sysroot.h"
#include "platform/cimv2/test_seam.h"
#include "platform/cimv2/utf.h"
#include "platform/cimv2/wbem.h"
#include "platform/error.h"

#include "sysroot_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace qmon::cimv2 {
namespace {

using test::BoardFacts;
using test::TempSysroot;

// Runs `body` on a fresh thread (a thread that has not joined COM yet).
template <typename F> void OnFreshThread(F body) {
    // Joining before returning lets the body capture the caller's locals by reference. An ASSERT
    // inside the body leaves only the body, not the calling test.
    std::thread t(body);
    t.join();
}

TEST(ComTest, ThreadJoinsOnceWithOneModel) {
    OnFreshThread([] {
        EXPECT_FALSE(ThreadHasJoined());
        std::unique_ptr<Locator> locator;
        // The thread has not joined yet, so creation is refused.
        EXPECT_EQ(CreateLocator(&locator), kCO_E_NOTINITIALIZED);
        EXPECT_EQ(CoInitializeThread(Apartment::SingleThreaded), kS_OK);
        // kS_FALSE is still a success and adds to the join count, which is why two leaves follow.
        // The refused change of model on the next line adds nothing.
        EXPECT_EQ(CoInitializeThread(Apartment::SingleThreaded), kS_FALSE);
        EXPECT_EQ(CoInitializeThread(Apartment::MultiThreaded), kRPC_E_CHANGED_MODE);
        EXPECT_EQ(CreateLocator(&locator), kS_OK);
        // The count goes from 2 to 1 here, so the thread still belongs to COM. Only the second
        // call brings it to 0.
        CoUninitializeThread();
        EXPECT_TRUE(ThreadHasJoined());
        CoUninitializeThread();
        EXPECT_FALSE(ThreadHasJoined());
    });
}

TEST(ComTest, ProcessSecurityIsSetOnce) {
    // The setting belongs to the process, so an earlier test or a repeated run could have made it
    // already, and the first call below would then be too late.
    testing::ResetProcessSecurity();
    OnFreshThread([] {
        // A call from a thread that has not joined fails without using up the one chance, as the
        // kS_OK below shows.
        EXPECT_EQ(CoInitializeSecurityDefault(), kCO_E_NOTINITIALIZED);
        ASSERT_EQ(CoInitializeThread(Apartment::MultiThreaded), kS_OK);
        EXPECT_EQ(CoInitializeSecurityDefault(), kS_OK);
        EXPECT_EQ(CoInitializeSecurityDefault(), kRPC_E_TOO_LATE);
        CoUninitializeThread();
    });
}

// Gives each test a joined thread and a connection to the fixture's machine. A test may switch the
// sysroot afterwards and keep using the same connection, because the queries follow the current
// sysroot.
class ProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSysroot(test::FixtureSysroot());
        testing::ClearInjectedFailures();
        // Succeeded also accepts kS_FALSE, so the fixture works on a thread that has joined
        // before.
        ASSERT_TRUE(Succeeded(CoInitializeThread(Apartment::MultiThreaded)));
        ASSERT_EQ(CreateLocator(&locator_), kS_OK);
        ASSERT_EQ(locator_->ConnectServer(u"ROOT\\CIMV2", 0, &services_), kS_OK);
    }
    // Undoes SetUp in reverse: the services and the locator go before the thread leaves COM. The
    // empty sysroot drops the test's choice, so the environment or the root directory decides
    // again.
    void TearDown() override {
        services_.reset();
        locator_.reset();
        CoUninitializeThread();
        SetSysroot("");
        testing::ClearInjectedFailures();
    }

    // Runs a fresh query and returns the class's instances, at most 100. A failed query is
    // recorded and gives an empty vector.
    std::vector<std::unique_ptr<ClassObject>> All(std::u16string_view cls) {
        std::unique_ptr<Enumerator> e;
        // This has to be EXPECT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ(services_->ExecQuery(u"WQL",
                                       std::u16string(u"SELECT * FROM ") + std::u16string(cls),
                                       kFlagForwardOnly, &e),
                  kS_OK);
        std::vector<std::unique_ptr<ClassObject>> objects;
        std::uint32_t n = 0;
        if (e) {
            // Asking for 100 normally ends in kS_FALSE, since fewer exist, so the result is not
            // checked.
            e->Next(kInfiniteTimeout, 100, &objects, &n);
        }
        return objects;
    }

    // A property of instance `index` (0-based) as UTF-8 text ("<null>" for null).
    std::string Text(std::u16string_view cls, std::size_t index, std::u16string_view prop) {
        // The query is repeated on each call, so a value read after a change of sysroot is the new
        // one.
        const auto objects = All(cls);
        // An index past the end is an answer here and not an error: the table of cases uses it to
        // show that there is no third memory module.
        if (index >= objects.size()) {
            return "<no instance>";
        }
        Variant v;
        const HRESULT hr = objects[index]->Get(prop, 0, &v);
        if (hr != kS_OK) {
            return "<error>";
        }
        // Null is checked before the conversion, so a property without a value can be told apart
        // from one that cannot become text.
        if (v.IsNull()) {
            return "<null>";
        }
        Variant text;
        // Numbers and booleans are compared as text, so one table can cover every type. A true
        // boolean turns into -1, the Automation value of true.
        if (ChangeType(v, VarType::String, &text) != kS_OK) {
            return "<not text>";
        }
        return Utf16ToUtf8(text.GetString());
    }

    std::unique_ptr<Locator> locator_;
    std::unique_ptr<Services> services_;
};

TEST_F(ProviderTest, ConnectsOnlyToTheLocalCimv2Namespace) {
    struct Case {
        std::u16string path;
        HRESULT expected;
    };
    // Either slash works, and case does not matter. A server part is accepted only when it is a
    // dot, so a named or an empty server counts as unreachable. A path with a server but no
    // namespace behind it is an invalid namespace.
    const Case cases[] = {
        {u"ROOT\\CIMV2", kS_OK},
        {u"root/cimv2", kS_OK},
        {u"\\\\.\\ROOT\\CIMV2", kS_OK},
        {u"//./root/cimv2", kS_OK},
        {u"\\\\far\\ROOT\\CIMV2", kRPC_S_SERVER_UNAVAILABLE},
        {u"\\\\\\ROOT\\CIMV2", kRPC_S_SERVER_UNAVAILABLE},
        {u"ROOT\\DEFAULT", kWBEM_E_INVALID_NAMESPACE},
        {u"ROOT\\CIMV2\\sub", kWBEM_E_INVALID_NAMESPACE},
        {u"", kWBEM_E_INVALID_NAMESPACE},
        {u"\\\\.", kWBEM_E_INVALID_NAMESPACE},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Services> s;
        EXPECT_EQ(locator_->ConnectServer(c.path, 0, &s), c.expected) << Utf16ToUtf8(c.path);
        // A rejected path must leave the pointer null, so s is created anew for each case and
        // cannot carry over an earlier connection.
        EXPECT_EQ(s != nullptr, c.expected == kS_OK) << Utf16ToUtf8(c.path);
    }
}

TEST_F(ProviderTest, AnswersOnlySelectStarFromAKnownClass) {
    struct Case {
        std::u16string language;
        std::u16string query;
        HRESULT expected;
    };
    // Spacing and case are free, and the star needs no space after it, but SELECTALL shows that
    // the keyword must end where it should. A well-formed query for an unknown class and an
    // unknown language have error codes of their own.
    const Case cases[] = {
        {u"WQL", u"SELECT * FROM Win32_BIOS", kS_OK},
        {u"wql", u"  select *  from   win32_bios  ", kS_OK},
        {u"WQL", u"SELECT *FROM Win32_BIOS", kS_OK},
        {u"WQL", u"SELECTALL * FROM Win32_BIOS", kWBEM_E_INVALID_QUERY},
        {u"WQL", u"SELECT Name FROM Win32_BIOS", kWBEM_E_INVALID_QUERY},
        {u"WQL", u"SELECT * FROM Win32_BIOS WHERE Name='x'", kWBEM_E_INVALID_QUERY},
        {u"WQL", u"SELECT * FROM ", kWBEM_E_INVALID_QUERY},
        {u"WQL", u"SELECT * FROM Win32_Fan", kWBEM_E_INVALID_CLASS},
        {u"SQL", u"SELECT * FROM Win32_BIOS", kWBEM_E_INVALID_QUERY_TYPE},
    };
    for (const auto& c : cases) {
        const std::uint64_t before = testing::QueryCount();
        std::unique_ptr<Enumerator> e;
        EXPECT_EQ(services_->ExecQuery(c.language, c.query, kFlagForwardOnly, &e), c.expected)
            << Utf16ToUtf8(c.query);
        // Rejected queries are counted too, so the counter measures attempts and not successes.
        EXPECT_EQ(testing::QueryCount(), before + 1);
    }
}

TEST_F(ProviderTest, EnumeratorIsForwardOnlyAndSaysWhenItRanShort) {
    std::unique_ptr<Enumerator> e;
    ASSERT_EQ(services_->ExecQuery(u"WQL", u"SELECT * FROM Win32_PhysicalMemory", 0, &e), kS_OK);
    std::vector<std::unique_ptr<ClassObject>> objects;
    std::uint32_t n = 0;
    // Two modules are installed. The first call asks for 1 and gets it; the second asks for 5 and
    // gets the 1 that is left, hence kS_FALSE; the third gets 0.
    EXPECT_EQ(e->Next(0, 1, &objects, &n), kS_OK);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(e->Next(0, 5, &objects, &n), kS_FALSE);
    EXPECT_EQ(n, 1u) << "two modules installed, one handed out already";
    EXPECT_EQ(e->Next(0, 1, &objects, &n), kS_FALSE);
    EXPECT_EQ(n, 0u);
    // Next appends to the vector, while n counts just the objects of the latest call: 1 + 1 + 0
    // gives the 2 here.
    EXPECT_EQ(objects.size(), 2u);
}

TEST_F(ProviderTest, PropertyNamesIgnoreCaseAndUnknownOnesAreNotFound) {
    const auto bios = All(u"Win32_BIOS");
    ASSERT_EQ(bios.size(), 1u);
    Variant v;
    EXPECT_EQ(bios[0]->Get(u"smbiosbiosversion", 0, &v), kS_OK);
    EXPECT_EQ(v.GetString(), Utf8ToUtf16(BoardFacts().biosVersion));
    EXPECT_EQ(bios[0]->Get(u"NoSuchProperty", 0, &v), kWBEM_E_NOT_FOUND);
    // The property exists, so the error comes from the second argument, which has to be 0.
    EXPECT_EQ(bios[0]->Get(u"Name", 1, &v), kWBEM_E_INVALID_PARAMETER);
}

TEST_F(ProviderTest, ClassesReportTheSysrootsMachine) {
    const SysrootFacts f = BoardFacts();
    struct Case {
        std::u16string cls;
        std::size_t index;
        std::u16string property;
        std::string expected;
    };
    // Some values are derived. 3096000 KB * 1024 gives the 3170304000 bytes of
    // TotalPhysicalMemory, and the second module's 2147483648 bytes are one more than a signed
    // 32-bit number can hold. The two logical processors share one Win32_Processor instance,
    // whereas the board's tree has one for each.
    const Case cases[] = {
        {u"Win32_BIOS", 0, u"SMBIOSBIOSVersion", f.biosVersion},
        {u"Win32_BIOS", 0, u"Manufacturer", f.biosVendor},
        {u"Win32_BIOS", 0, u"ReleaseDate", "20060815000000.000000+000"},
        {u"Win32_BIOS", 0, u"SerialNumber", "<null>"},
        {u"Win32_BIOS", 0, u"PrimaryBIOS", "-1"},
        {u"Win32_BIOS", 0, u"SMBIOSMajorVersion", "2"},
        {u"Win32_BIOS", 0, u"SMBIOSMinorVersion", "4"},
        {u"Win32_BIOS", 0, u"__CLASS", "Win32_BIOS"},
        {u"Win32_BIOS", 0, u"__NAMESPACE", "ROOT\\CIMV2"},
        {u"Win32_BIOS", 0, u"__SERVER", "board-under-test"},
        {u"Win32_BaseBoard", 0, u"Manufacturer", f.boardVendor},
        {u"Win32_BaseBoard", 0, u"Product", f.boardName},
        {u"Win32_BaseBoard", 0, u"Version", f.boardVersion},
        {u"Win32_BaseBoard", 0, u"SerialNumber", f.boardSerial},
        {u"Win32_Processor", 0, u"Name", f.cpuModelName},
        {u"Win32_Processor", 0, u"Manufacturer", "GenuineIntel"},
        {u"Win32_Processor", 0, u"Stepping", "5"},
        {u"Win32_Processor", 0, u"Description", "Intel64 Family 15 Model 6 Stepping 5"},
        {u"Win32_Processor", 0, u"NumberOfCores", "2"},
        {u"Win32_Processor", 0, u"NumberOfLogicalProcessors", "2"},
        {u"Win32_Processor", 0, u"MaxClockSpeed", "3200"},
        {u"Win32_Processor", 0, u"CurrentClockSpeed", "3200"},
        {u"Win32_Processor", 0, u"ExtClock", "266"},
        {u"Win32_Processor", 0, u"L2CacheSize", "2048"},
        {u"Win32_Processor", 0, u"L3CacheSize", "0"},
        {u"Win32_Processor", 0, u"SocketDesignation", "Socket 775"},
        {u"Win32_Processor", 0, u"Family", "178"},
        {u"Win32_Processor", 0, u"AddressWidth", "64"},
        {u"Win32_PhysicalMemory", 0, u"Capacity", "1073741824"},
        {u"Win32_PhysicalMemory", 1, u"Capacity", "2147483648"},
        {u"Win32_PhysicalMemory", 1, u"Speed", "667"},
        {u"Win32_PhysicalMemory", 1, u"DeviceLocator", "DIMM 2"},
        {u"Win32_PhysicalMemory", 1, u"BankLabel", "BANK 1"},
        {u"Win32_PhysicalMemory", 1, u"PartNumber", "KM2G667"},
        {u"Win32_PhysicalMemory", 1, u"MemoryType", "21"},
        {u"Win32_PhysicalMemory", 1, u"FormFactor", "8"},
        {u"Win32_PhysicalMemory", 2, u"Capacity", "<no instance>"},
        {u"Win32_OperatingSystem", 0, u"Caption", f.osPrettyName},
        {u"Win32_OperatingSystem", 0, u"Version", f.kernelRelease},
        {u"Win32_OperatingSystem", 0, u"BuildNumber", "1"},
        {u"Win32_OperatingSystem", 0, u"OSArchitecture", "64-bit"},
        {u"Win32_OperatingSystem", 0, u"TotalVisibleMemorySize", "3096000"},
        {u"Win32_OperatingSystem", 0, u"FreePhysicalMemory", "2000000"},
        {u"Win32_OperatingSystem", 0, u"CSName", "board-under-test"},
        {u"Win32_ComputerSystem", 0, u"Manufacturer", f.systemVendor},
        {u"Win32_ComputerSystem", 0, u"Model", f.productName},
        {u"Win32_ComputerSystem", 0, u"NumberOfProcessors", "1"},
        {u"Win32_ComputerSystem", 0, u"TotalPhysicalMemory", "3170304000"},
        {u"Win32_LogicalDisk", 0, u"DeviceID", "/"},
        {u"Win32_LogicalDisk", 0, u"FileSystem", "ext4"},
        {u"Win32_LogicalDisk", 0, u"VolumeName", "/dev/sda1"},
    };
    for (const auto& c : cases) {
        // Each row runs its own query, so rows do not depend on each other. The streamed class,
        // index and property name the row that failed.
        EXPECT_EQ(Text(c.cls, c.index, c.property), c.expected)
            << Utf16ToUtf8(c.cls) << "[" << c.index << "]." << Utf16ToUtf8(c.property);
    }
}

TEST_F(ProviderTest, ArraysHaveTheirWmiShapes) {
    const auto bios = All(u"Win32_BIOS");
    ASSERT_EQ(bios.size(), 1u);
    Variant v;
    ASSERT_EQ(bios[0]->Get(u"BIOSVersion", 0, &v), kS_OK);
    // The shape is asserted before elements are read, because StringAt needs an array of strings
    // with that many entries.
    ASSERT_TRUE(v.IsArray());
    ASSERT_EQ(v.GetArray().ElementType(), VarType::String);
    ASSERT_EQ(v.GetArray().Count(), 2u);
    EXPECT_EQ(v.GetArray().StringAt(0), u"ORVANE - 20060815");
    EXPECT_EQ(v.GetArray().StringAt(1), Utf8ToUtf16(BoardFacts().biosVersion));

    ASSERT_EQ(bios[0]->Get(u"BiosCharacteristics", 0, &v), kS_OK);
    ASSERT_TRUE(v.IsArray());
    ASSERT_EQ(v.GetArray().ElementType(), VarType::Int32);
    // Refers to the array held by v, so v must not be read into again while bits is in use.
    const auto& bits = v.GetArray();
    ASSERT_EQ(bits.Count(), 6u);
    // The elements are stored as 32-bit integers but compared as 64-bit ones, the type NumberAt is
    // checked against.
    const std::int64_t expected[] = {7, 11, 12, 15, 32, 33};
    for (std::uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(bits.NumberAt(i), expected[i]);
    }
}

TEST_F(ProviderTest, LogicalDiskSizesComeFromTheFileSystem) {
    const std::string size = Text(u"Win32_LogicalDisk", 0, u"Size");
    const std::string freeSpace = Text(u"Win32_LogicalDisk", 0, u"FreeSpace");
    // std::stoull would throw on the marker text, so a missing size has to stop the test here.
    ASSERT_NE(size, "<null>");
    EXPECT_GT(std::stoull(size), 0u);
    // The real numbers depend on the disk below the sysroot, so only their relation can be
    // checked. It holds even if the free space changes between the two queries.
    EXPECT_LE(std::stoull(freeSpace), std::stoull(size));
}

TEST_F(ProviderTest, AnEmptySysrootGivesNullsAndNoDevices) {
    const TempSysroot empty;
    // The connection made in SetUp stays open; the following queries already read the new
    // directory.
    SetSysroot(empty.Dir());
    // Classes that describe the machine itself keep one instance whose unknown properties are
    // null, while classes that list devices return none. Caption and the server name have fallback
    // texts instead of null.
    EXPECT_EQ(All(u"Win32_BIOS").size(), 1u);
    EXPECT_EQ(Text(u"Win32_BIOS", 0, u"SMBIOSBIOSVersion"), "<null>");
    EXPECT_EQ(Text(u"Win32_BIOS", 0, u"SMBIOSPresent"), "0");
    EXPECT_EQ(Text(u"Win32_BIOS", 0, u"BiosCharacteristics"), "<null>");
    EXPECT_EQ(Text(u"Win32_BaseBoard", 0, u"Product"), "<null>");
    EXPECT_EQ(All(u"Win32_PhysicalMemory").size(), 0u);
    EXPECT_EQ(All(u"Win32_Processor").size(), 0u);
    EXPECT_EQ(All(u"Win32_LogicalDisk").size(), 0u);
    EXPECT_EQ(Text(u"Win32_OperatingSystem", 0, u"Caption"), "Linux");
    EXPECT_EQ(Text(u"Win32_BIOS", 0, u"__SERVER"), "localhost");
}

TEST_F(ProviderTest, L3CacheComesFromTheProcessorsCacheStructure) {
    SysrootFacts facts = BoardFacts();
    // The fixture reports 0 for this property, so 2048 can only come from the changed facts.
    facts.l3CacheKiB = 2048;
    const TempSysroot root(facts);
    SetSysroot(root.Dir());
    EXPECT_EQ(Text(u"Win32_Processor", 0, u"L3CacheSize"), "2048");
}

TEST_F(ProviderTest, GarbageSmbiosTableGivesNoModulesAndNoCrash) {
    std::string garbage;
    for (int i = 0; i < 5000; ++i) {
        // A fixed formula keeps the bytes the same on each run, so a failure can be repeated. The
        // sequence starts 0, 239, 222: 7919 & 0xFF is 239, and 15838 & 0xFF is 222.
        garbage.push_back(static_cast<char>((i * 7919) & 0xFF));
    }
    const TempSysroot root(BoardFacts());
    SetSysroot(root.Dir());
    // Replaces the good table the fixture has just written. The stream is a temporary, so it is
    // flushed and closed at the end of this statement, before the query reads the file.
    std::ofstream(root.Dir() + "/sys/firmware/dmi/tables/DMI", std::ios::binary) << garbage;
    const auto memory = All(u"Win32_PhysicalMemory");
    // The number of modules is left open. Whatever object is returned must still answer for its
    // capacity without an error.
    for (const auto& m : memory) {
        Variant v;
        EXPECT_EQ(m->Get(u"Capacity", 0, &v), kS_OK);
    }
    EXPECT_EQ(Text(u"Win32_BIOS", 0, u"SMBIOSBIOSVersion"), BoardFacts().biosVersion)
        << "the DMI id files still answer";
}

TEST_F(ProviderTest, SysrootFallsBackToTheEnvironmentThenRoot) {
    // An explicit sysroot wins over the environment, so the one from SetUp has to be dropped
    // first.
    SetSysroot("");
    ::setenv(kSysrootEnvironmentVariable, test::FixtureSysroot().c_str(), 1);
    // The variable is looked up when asked for and not remembered from an earlier call; the check
    // after unsetenv depends on that too.
    EXPECT_EQ(Sysroot(), test::FixtureSysroot());
    EXPECT_EQ(Text(u"Win32_BaseBoard", 0, u"Product"), BoardFacts().boardName);
    ::unsetenv(kSysrootEnvironmentVariable);
    EXPECT_EQ(Sysroot(), "/");
}

TEST(SysrootWriterTest, RejectsMountPointsOutsideTheSysroot) {
    SysrootFacts facts = BoardFacts();
    // This path is absolute, yet its parent steps would climb out of the directory. The second
    // case lacks the leading slash.
    facts.mounts = {{"/dev/sda1", "/../../etc", "ext4"}};
    // The braces matter: with parentheses the statement would declare a new, default-built
    // TempSysroot named facts, and nothing would be thrown.
    EXPECT_THROW(TempSysroot{facts}, Error);
    facts.mounts = {{"/dev/sda1", "relative", "ext4"}};
    EXPECT_THROW(TempSysroot{facts}, Error);
}

TEST(SysrootWriterTest, EscapesMountPointsAndQuotesOsRelease) {
    SysrootFacts facts = BoardFacts();
    // Fields in a mount table are separated by spaces, so the space in this path must be escaped
    // when written and restored when read. The quotes in the name below need the same round trip
    // in os-release.
    facts.mounts = {{"/dev/sda1", "/", "ext4"}, {"/dev/sdb1", "/media/my disk", "vfat"}};
    facts.osPrettyName = "Board \"OS\" 1.0";
    TempSysroot root(facts);
    SetSysroot(root.Dir());
    // This test does not use the ProviderTest fixture, so it joins, connects and cleans up for
    // itself.
    ASSERT_TRUE(Succeeded(CoInitializeThread(Apartment::MultiThreaded)));
    {
        // The inner scope destroys the COM-style objects before the thread leaves COM below.
        std::unique_ptr<Locator> locator;
        std::unique_ptr<Services> services;
        ASSERT_EQ(CreateLocator(&locator), kS_OK);
        ASSERT_EQ(locator->ConnectServer(u"ROOT\\CIMV2", 0, &services), kS_OK);
        std::unique_ptr<Enumerator> e;
        ASSERT_EQ(services->ExecQuery(u"WQL", u"SELECT * FROM Win32_LogicalDisk", 0, &e), kS_OK);
        std::vector<std::unique_ptr<ClassObject>> disks;
        std::uint32_t n = 0;
        e->Next(0, 10, &disks, &n);
        ASSERT_EQ(n, 2u);
        Variant v;
        // Index 1 is the second mount, so the order of the facts has to survive being written and
        // read.
        ASSERT_EQ(disks[1]->Get(u"DeviceID", 0, &v), kS_OK);
        EXPECT_EQ(v.GetString(), u"/media/my disk");
        ASSERT_EQ(disks[1]->Get(u"Size", 0, &v), kS_OK);
        EXPECT_FALSE(v.IsNull()) << "the mount point exists below the sysroot";

        // Reuses e for a second query on the same connection; the disks already fetched are held
        // in their own vector.
        ASSERT_EQ(services->ExecQuery(u"WQL", u"SELECT * FROM Win32_OperatingSystem", 0, &e),
                  kS_OK);
        std::vector<std::unique_ptr<ClassObject>> os;
        e->Next(0, 1, &os, &n);
        ASSERT_EQ(os[0]->Get(u"Caption", 0, &v), kS_OK);
        EXPECT_EQ(v.GetString(), u"Board \"OS\" 1.0");
    }
    CoUninitializeThread();
    // Clears the choice while the directory still exists, so later tests do not inherit a path
    // that root's destructor removes.
    SetSysroot("");
}

} // namespace
} // namespace qmon::cimv2
