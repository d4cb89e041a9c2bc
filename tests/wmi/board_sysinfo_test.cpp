// The board's SystemInfoQMON component: the tree it builds from a sysroot, and the
// library as the program loads it.

#include "board/sysinfo/info_tree.h"
#include "components/sysinfo_component.h"
#include "platform/atomic_file.h"

#include "sysroot_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <thread>

namespace qmon::board::sysinfo {
namespace {

using cimv2::SysrootFacts;
using cimv2::test::BoardFacts;
using cimv2::test::TempSysroot;

// Returns a reference into the tree, so the tree must outlive the result. The scan stops at the
// first match, so a repeated name would hide the later child.
const RootChild& Child(const InfoTree& t, const std::string& name) {
    for (const auto& c : t.children) {
        if (c.name == name) {
            return c;
        }
    }
    // Throwing gives the running test a named failure, where a null result would have to be
    // checked by each caller.
    throw std::runtime_error("no child " + name);
}

// std::get throws if the child holds a plain value, so a category that turned into a value fails
// here. The reference points into the tree, which owns the category through a unique_ptr.
const Category& Cat(const InfoTree& t, const std::string& name) {
    return *std::get<std::unique_ptr<Category>>(Child(t, name).value);
}

// Keeps the instance's own order, so a comparison with a literal list checks the sequence of the
// keys as well as their presence.
std::vector<std::string> Keys(const Instance& in) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : in) {
        keys.push_back(k);
    }
    return keys;
}

TEST(InfoTreeTest, RootChildrenInOrderWithPlainValuesFirst) {
    // A German locale gives a language id other than 1033, the id an unknown locale falls back to,
    // so the test can tell a real lookup from the default.
    const InfoTree t = BuildInfoTree(cimv2::test::FixtureSysroot(), "de_DE");
    std::vector<std::string> names;
    for (const auto& c : t.children) {
        names.push_back(c.name);
    }
    // Comparing whole vectors catches a missing, extra, repeated or moved child in one check.
    EXPECT_EQ(names, (std::vector<std::string>{"Available Hard Drive Space", "Language ID",
                                               "Operating System", "Build Number", "System Memory",
                                               "Processor", "Memory", "Baseboard", "BIOS",
                                               "Hard Drive", "On Board Devices"}));
    const SysrootFacts f = BoardFacts();
    // PlainValue is a variant, and two variants are equal only when they hold the same
    // alternative. The explicit std::int64_t therefore checks the stored type as well as the
    // number.
    EXPECT_EQ(std::get<PlainValue>(Child(t, "Language ID").value), PlainValue{std::int64_t{1031}});
    EXPECT_EQ(std::get<PlainValue>(Child(t, "Operating System").value), PlainValue{f.osPrettyName});
    EXPECT_EQ(std::get<PlainValue>(Child(t, "Build Number").value), PlainValue{f.kernelRelease});
    // The fixture has 3096000 KB of memory. Divided by 1024 that is 3023.4, and the expected text
    // drops the fraction.
    EXPECT_EQ(std::get<PlainValue>(Child(t, "System Memory").value),
              PlainValue{std::string("3023 MB")});
    // Only the type is checked, because the free space depends on the disk of the machine that
    // runs the test.
    EXPECT_TRUE(std::holds_alternative<std::string>(
        std::get<PlainValue>(Child(t, "Available Hard Drive Space").value)));
}

TEST(InfoTreeTest, CategoriesCarryTheKeysTheCollectorReads) {
    const InfoTree t = BuildInfoTree(cimv2::test::FixtureSysroot(), "en_US");
    const SysrootFacts f = BoardFacts();

    const Category& cpu = Cat(t, "Processor");
    // The count is asserted, not just expected, because the lines below index into the instances
    // and must not run on an empty vector.
    ASSERT_EQ(cpu.instances.size(), 2u) << "one instance per logical processor";
    // The fixture's processor has no L3 cache, so the list ends at L2. The positions used below
    // follow this order.
    EXPECT_EQ(
        Keys(cpu.instances[0]),
        (std::vector<std::string>{"Processor Family", "Bus Speed", "Processor Form Factor",
                                  "Stepping", "Processor L1 Cache", "Processor L2 Cache Size"}));
    EXPECT_EQ(cpu.instances[0][0].second, PlainValue{f.cpuModelName});
    EXPECT_EQ(cpu.instances[0][1].second, PlainValue{std::int64_t{266}});
    EXPECT_EQ(cpu.instances[0][2].second, PlainValue{std::string("Socket 775")});
    // The literal must be a double: an integer 5 would be another alternative of the variant and
    // compare unequal.
    EXPECT_EQ(cpu.instances[0][3].second, PlainValue{5.0}) << "a fraction, as the server gives";
    EXPECT_EQ(cpu.instances[0][4].second, PlainValue{std::string("32 KB")});
    EXPECT_EQ(cpu.instances[0][5].second, PlainValue{std::string("2048 KB")});

    const Category& memory = Cat(t, "Memory");
    ASSERT_EQ(memory.instances.size(), 2u) << "the empty slot is no module";
    EXPECT_EQ(Keys(memory.instances[1]),
              (std::vector<std::string>{"Device Location", "Bank Location", "Size", "Current Speed",
                                        "Type"}));
    // Sizes are whole megabytes held as integers: 1073741824 bytes / 1048576 = 1024, and the
    // second module's 2147483648 bytes give 2048.
    EXPECT_EQ(memory.instances[0][2].second, PlainValue{std::int64_t{1024}});
    EXPECT_EQ(memory.instances[1][2].second, PlainValue{std::int64_t{2048}});
    EXPECT_EQ(memory.instances[1][0].second, PlainValue{std::string("DIMM 2")});
    EXPECT_EQ(memory.instances[1][3].second, PlainValue{std::string("667 MHz")});
    EXPECT_EQ(memory.instances[1][4].second, PlainValue{std::string("DDR2")});

    const Category& board = Cat(t, "Baseboard");
    ASSERT_EQ(board.instances.size(), 1u);
    // Compares key and value together at index 2, because here the position itself is part of what
    // is promised. Inserting a pair ahead of Version breaks this.
    EXPECT_EQ(board.instances[0][2],
              (std::pair<std::string, PlainValue>{"Version", f.boardVersion}))
        << "the third pair is the assembly text";

    const Category& bios = Cat(t, "BIOS");
    ASSERT_EQ(bios.instances.size(), 1u);
    EXPECT_EQ(Keys(bios.instances[0]),
              (std::vector<std::string>{"Vendor", "Version", "ROM Size", "Release Date"}));
    EXPECT_EQ(bios.instances[0][1].second, PlainValue{f.biosVersion});
    EXPECT_EQ(bios.instances[0][2].second, PlainValue{std::string("1024 KB")});
    // The tree gives the date as month/day/year text, while the Win32_BIOS class reports the same
    // day in its own form, starting 20060815.
    EXPECT_EQ(bios.instances[0][3].second, PlainValue{std::string("08/15/2006")});

    const Category& drives = Cat(t, "Hard Drive");
    ASSERT_EQ(drives.instances.size(), 1u);
    EXPECT_EQ(drives.instances[0][0].second, PlainValue{std::string("/")});

    const Category& devices = Cat(t, "On Board Devices");
    // The expected count comes from the facts, so adding a device to the fixture needs no change
    // here. The values below describe the first device and do depend on the order.
    ASSERT_EQ(devices.instances.size(), f.onboardDevices.size());
    EXPECT_EQ(devices.instances[0][1].second, PlainValue{std::string("Ethernet")});
    EXPECT_EQ(devices.instances[0][2].second, PlainValue{std::string("Enabled")});
}

TEST(InfoTreeTest, AnL3CacheMarksTheExtremeEdition) {
    SysrootFacts f = BoardFacts();
    // The facts must be changed before TempSysroot is built from them, since the tree is read from
    // that directory and not from this struct.
    f.l3CacheKiB = 2048;
    const TempSysroot root(f);
    const InfoTree t = BuildInfoTree(root.Dir(), "en_US");
    const Instance& cpu = Cat(t, "Processor").instances.at(0);
    // The L3 pair is expected last, after the L2 size, so the positions of the other keys stay the
    // same with or without it.
    ASSERT_EQ(cpu.back().first, "Processor L3 Cache");
    EXPECT_EQ(cpu.back().second, PlainValue{std::string("2048 KB")});
}

TEST(InfoTreeTest, AnEmptySysrootStillHasTheCategoriesTheCollectorNeeds) {
    const TempSysroot empty;
    // The locale is one that no table entry matches, which also exercises the fallback to 1033.
    const InfoTree t = BuildInfoTree(empty.Dir(), "xx_YY");
    EXPECT_EQ(std::get<PlainValue>(Child(t, "Language ID").value), PlainValue{std::int64_t{1033}});
    EXPECT_TRUE(Cat(t, "Processor").instances.empty());
    EXPECT_TRUE(Cat(t, "Memory").instances.empty());
    // Processors and memory modules vanish when nothing describes them, but BIOS and Baseboard
    // keep one instance each. A reader can go on asking for the firmware version and gets the text
    // Unknown.
    ASSERT_EQ(Cat(t, "BIOS").instances.size(), 1u);
    EXPECT_EQ(Cat(t, "BIOS").instances[0][1].second, PlainValue{std::string("Unknown")});
    ASSERT_EQ(Cat(t, "Baseboard").instances.size(), 1u);
}

TEST(InfoTreeTest, LanguageIdsForLocales) {
    // The cases go from an exact match, through a region without its own result and a language
    // with no region, to an unknown language, which gets 1033.
    EXPECT_EQ(LanguageIdForLocale("en_US"), 1033);
    EXPECT_EQ(LanguageIdForLocale("de_DE"), 1031);
    EXPECT_EQ(LanguageIdForLocale("de_LU"), 1031) << "the language's main entry";
    EXPECT_EQ(LanguageIdForLocale("fr"), 1036);
    EXPECT_EQ(LanguageIdForLocale("tlh"), 1033);
}

// The component library, loaded as the program loads it, on a board of its own.
class SysInfoLibraryTest : public ::testing::Test {
protected:
    // The variable is set before the library is loaded, so code that runs at load time and code
    // that runs in a later call both see this test's directory. A fatal failure here makes gtest
    // skip the test body, so the tests can use the pointers without checking them.
    void SetUp() override {
        ::setenv("QMON_BOARD", board_.Dir().c_str(), 1);
        // RTLD_NOW resolves the library's symbols at once, so an unresolved function fails here
        // with a dlerror text and not in the middle of a test. RTLD_LOCAL keeps its exports out of
        // the global lookup, which is why they are fetched through the handle.
        lib_ = dlopen(SYSINFO_COMPONENT_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib_, nullptr) << dlerror();
        Bind(create_, "SysInfoCreate");
        Bind(release_, "SysInfoRelease");
        Bind(childCount_, "SysInfoChildCount");
        Bind(childName_, "SysInfoChildName");
        Bind(childValue_, "SysInfoChildValue");
        Bind(instances_, "SysInfoInstancesCount");
        Bind(getCurrent_, "SysInfoGetCurrentInstance");
        Bind(setCurrent_, "SysInfoSetCurrentInstance");
        Bind(getNext_, "SysInfoGetNextInstance");
        Bind(attach_, "QmonComponentAttach");
    }
    // Runs even when SetUp failed, so the handle may still be null. Once the library is closed the
    // function pointers dangle, so a test must release its root before it returns.
    void TearDown() override {
        if (lib_ != nullptr) {
            dlclose(lib_);
        }
        ::unsetenv("QMON_BOARD");
    }
    // The cast takes its type from the field passed in, so the field's declaration must match the
    // exported function. ASSERT_NE returns from Bind alone: the remaining names are still looked
    // up, and one run reports every missing export.
    template <typename F> void Bind(F& fn, const char* name) {
        fn = reinterpret_cast<F>(dlsym(lib_, name));
        ASSERT_NE(fn, nullptr) << name;
    }

    // Failures come back as a marker text, so the caller's comparison fails and prints it. The
    // size passed in is the capacity of the buffer.
    std::string Text(QmonSysInfoNode* node, const char* name) {
        QmonSysInfoValue v{};
        char text[256];
        std::uint32_t size = sizeof text;
        if (childValue_(node, name, &v, text, &size) != QMON_SYSINFO_OK ||
            v.kind != QMON_SYSINFO_TEXT) {
            return "<not text>";
        }
        return text;
    }

    TempSysroot board_; // an empty directory: the first call creates the default board
    // Owned by the fixture, and null until dlopen succeeds. The pointers below are valid only
    // while it is open.
    void* lib_ = nullptr;
    SysInfoCreateFn create_ = nullptr;
    SysInfoReleaseFn release_ = nullptr;
    SysInfoChildCountFn childCount_ = nullptr;
    SysInfoChildNameFn childName_ = nullptr;
    SysInfoChildValueFn childValue_ = nullptr;
    SysInfoGetIntFn instances_ = nullptr;
    SysInfoGetIntFn getCurrent_ = nullptr;
    SysInfoSetIntFn setCurrent_ = nullptr;
    SysInfoGetIntFn getNext_ = nullptr;
    // Takes the interface version the loader speaks and returns 0 when the library accepts it.
    int32_t (*attach_)(int32_t) = nullptr;
};

TEST_F(SysInfoLibraryTest, WalksTheBoardsTreeThroughTheCalls) {
    QmonSysInfoNode* root = create_();
    ASSERT_NE(root, nullptr);

    std::int32_t count = 0;
    ASSERT_EQ(childCount_(root, &count), QMON_SYSINFO_OK);
    EXPECT_EQ(count, 11);
    char name[8];
    std::uint32_t size = sizeof name;
    // The name has 26 characters, so 8 bytes cannot hold it. The call then writes the size it
    // needs, 27 with the terminator, over the capacity.
    EXPECT_EQ(childName_(root, 0, name, &size), QMON_SYSINFO_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, sizeof("Available Hard Drive Space"));
    char big[64];
    // The failed call left 27 in size, so the real capacity has to be set again before the next
    // one.
    size = sizeof big;
    ASSERT_EQ(childName_(root, 5, big, &size), QMON_SYSINFO_OK);
    EXPECT_STREQ(big, "Processor");
    // With 11 children the valid indexes run from 0 to 10, so 11 is the first one out of range.
    EXPECT_EQ(childName_(root, 11, big, &size), QMON_SYSINFO_BAD_ARGUMENT);

    QmonSysInfoValue v{};
    // A number is returned inside the value struct, so no text buffer is needed.
    ASSERT_EQ(childValue_(root, "Language ID", &v, nullptr, nullptr), QMON_SYSINFO_OK);
    EXPECT_EQ(v.kind, QMON_SYSINFO_INTEGER);
    EXPECT_EQ(childValue_(root, "No Such Child", &v, nullptr, nullptr), QMON_SYSINFO_UNKNOWN_NAME);

    ASSERT_EQ(childValue_(root, "BIOS", &v, nullptr, nullptr), QMON_SYSINFO_OK);
    ASSERT_EQ(v.kind, QMON_SYSINFO_OBJECT);
    QmonSysInfoNode* bios = v.object;
    EXPECT_EQ(Text(bios, "Version"), "KR77220W.73K.0123.2006.0815.1200")
        << "the default board's firmware version";

    ASSERT_EQ(childValue_(root, "Memory", &v, nullptr, nullptr), QMON_SYSINFO_OK);
    QmonSysInfoNode* memory = v.object;
    ASSERT_EQ(instances_(memory, &count), QMON_SYSINFO_OK);
    ASSERT_EQ(count, 2);
    // Both start at -1, which is no valid index, so a call that reports success without writing
    // its result shows up.
    std::int32_t current = -1;
    std::int32_t next = -1;
    ASSERT_EQ(getCurrent_(memory, &current), QMON_SYSINFO_OK);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(Text(memory, "Device Location"), "DIMM 1");
    ASSERT_EQ(getNext_(memory, &next), QMON_SYSINFO_OK);
    // The node keeps a current instance, and lookups by name read from it. Moving it to the index
    // from getNext_ makes the same node answer for the second module.
    ASSERT_EQ(setCurrent_(memory, next), QMON_SYSINFO_OK);
    EXPECT_EQ(Text(memory, "Device Location"), "DIMM 2");
    ASSERT_EQ(childValue_(memory, "Size", &v, nullptr, nullptr), QMON_SYSINFO_OK);
    EXPECT_EQ(v.kind, QMON_SYSINFO_INTEGER);
    // This is the default board, whose second module has 1024 MB. The fixture sysroot used by the
    // tree tests has 2048 there.
    EXPECT_EQ(v.integer, 1024);
    EXPECT_EQ(setCurrent_(memory, 2), QMON_SYSINFO_BAD_ARGUMENT);
    // The root has children but no instances, so asking it for their number is an error and not a
    // count of zero.
    EXPECT_EQ(instances_(root, &count), QMON_SYSINFO_BAD_ARGUMENT);

    ASSERT_EQ(childValue_(root, "Processor", &v, nullptr, nullptr), QMON_SYSINFO_OK);
    QmonSysInfoNode* cpu = v.object;
    ASSERT_EQ(childValue_(cpu, "Stepping", &v, nullptr, nullptr), QMON_SYSINFO_OK);
    EXPECT_EQ(v.kind, QMON_SYSINFO_FRACTION);
    // A null buffer with a size pointer asks for the length. The call succeeds, and its answer
    // must equal the one the too small buffer gets below.
    ASSERT_EQ(childValue_(cpu, "Processor Family", &v, nullptr, &size), QMON_SYSINFO_OK);
    EXPECT_EQ(v.kind, QMON_SYSINFO_TEXT);
    EXPECT_GT(size, 1u) << "the size a text needs, without copying it";
    std::uint32_t tiny = 3;
    EXPECT_EQ(childValue_(cpu, "Processor Family", &v, big, &tiny), QMON_SYSINFO_BUFFER_TOO_SMALL);
    EXPECT_EQ(tiny, size);

    EXPECT_EQ(childCount_(nullptr, &count), QMON_SYSINFO_BAD_ARGUMENT);
    release_(root);
}

TEST_F(SysInfoLibraryTest, InjectedFaultsFailTheCallsAndTheLoad) {
    // The board must exist before the faults file is written into its directory.
    QmonSysInfoNode* root = create_(); // creates the board
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(attach_(QMON_COMPONENT_INTERFACE_VERSION), 0);
    EXPECT_EQ(attach_(QMON_COMPONENT_INTERFACE_VERSION + 1), QMON_ATTACH_WRONG_INTERFACE);
    platform::WriteFileAtomically(board_.Dir() + "/faults",
                                  "SysInfoChildValue = 4\nload.SystemInfoQMON = fail\n");
    QmonSysInfoValue v{};
    // The number from the faults file comes back unchanged as the call's result. The library is
    // already loaded, so it has to notice the file between calls.
    EXPECT_EQ(childValue_(root, "BIOS", &v, nullptr, nullptr), 4);
    EXPECT_EQ(attach_(QMON_COMPONENT_INTERFACE_VERSION), 1) << "the loader refuses the library";
    release_(root);

    platform::WriteFileAtomically(board_.Dir() + "/faults", "SysInfoCreate = 1\n");
    // This call returns a pointer and not a result code, so its injected fault appears as null and
    // there is nothing to release.
    EXPECT_EQ(create_(), nullptr);
}

TEST_F(SysInfoLibraryTest, OneRootServesSeveralThreads) {
    QmonSysInfoNode* root = create_();
    ASSERT_NE(root, nullptr);
    QmonSysInfoValue v{};
    ASSERT_EQ(childValue_(root, "Memory", &v, nullptr, nullptr), QMON_SYSINFO_OK);
    QmonSysInfoNode* memory = v.object;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // The threads share one node and therefore one current instance. Its index alternates with i +
    // t, so neighbouring threads keep pulling it in opposite directions.
    for (int t = 0; t < 4; ++t) {
        // The loop variable is captured by value because it changes while the threads run. The
        // rest is captured by reference, which holds because the threads are joined before this
        // scope ends.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                QmonSysInfoValue value{};
                char text[64];
                std::uint32_t size = sizeof text;
                // Another thread may move the current instance between the two calls. The check
                // still holds because both modules of the default board have 1024 MB; with unequal
                // modules it would fail at random.
                if (setCurrent_(memory, (i + t) % 2) != QMON_SYSINFO_OK ||
                    childValue_(memory, "Size", &value, text, &size) != QMON_SYSINFO_OK ||
                    value.integer != 1024) {
                    failures.fetch_add(1);
                }
            }
        });
    }
    // The threads must be finished before the root is released, since they are still using a node
    // reached through it.
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
    release_(root);
}

} // namespace
} // namespace qmon::board::sysinfo
