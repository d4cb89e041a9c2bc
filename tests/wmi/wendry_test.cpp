// libWendry's getters and namespace selection on the board's sysroot.

#include "wmi/namespace_select.h"
#include "wmi/string_mode.h"

#include "wendry_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

namespace qmon::wendry {
namespace {

using cimv2::test::BoardFacts;
using test::AnsiName;
using test::Utf16At;
using test::Utf16Name;
using test::WendryFixture;

// Selects the library function that RunCase calls and the output variable it checks afterwards.
enum class Getter { String, Bool, Short, Long, Array, ArrayString };

// One row of the getter table. Rows are filled by position, so a new field belongs at the end,
// with a default. For example, InstanceZero ends in 1, 0, 0, 87: element 1, buffer size 0, result
// 0 and last error 87. The element and buffer size are ignored by getters that take neither.
struct GetterCase {
    const char* name;
    Getter getter;
    std::string cls;
    std::int32_t instance;
    std::string property;
    std::int32_t element = 1;     // WMIGetArrayString
    std::uint32_t bufferSize = 0; // WMIGetArray
    std::int32_t result = 1;
    std::uint32_t lastError = 0;          // checked when result is 0
    std::string text = {};                // String, ArrayString
    std::int64_t number = 0;              // Bool, Short, Long
    std::vector<std::uint8_t> bytes = {}; // Array
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's name in its
// messages instead of the bytes of the struct.
void PrintTo(const GetterCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr std::uint32_t Hr(cimv2::HRESULT hr) {
    return static_cast<std::uint32_t>(hr);
}

// The int32 array {7, 11, 12, 15, 32, 33}, one byte per element.
const std::vector<std::uint8_t> kCharacteristicBytes = {7, 11, 12, 15, 32, 33};

// Builds the rows shared by the ANSI and UTF-16 suites. Each name becomes part of a test name, so
// it must be unique and use only letters, digits and underscores. The prefix "Ansi" also has an
// effect: Utf16Cases leaves such rows out.
std::vector<GetterCase> Cases() {
    const std::string version = BoardFacts().biosVersion;
    // The two lengths lie on either side of the ANSI name limit. With 65 characters the name is
    // read and the query fails with an invalid class; with 66 the call is refused with 87.
    const std::string longName(65, 'C');
    const std::string tooLongName(66, 'C');
    // Several rows come in pairs around a limit. Capacity of memory instance 1 is 1073741824,
    // below the int32 maximum of 2147483647, while instance 2 does not fit and ends with result 0
    // and last error 0. The six-element array needs six bytes: a buffer of 4 gives 1168, one of 6
    // succeeds.
    return {
        {"BiosVersionInstance1", Getter::String, "Win32_BIOS", 1, "SMBIOSBIOSVersion", 1, 0, 1, 0,
         version},
        {"BiosVersionInstance2NotFound", Getter::String, "Win32_BIOS", 2, "SMBIOSBIOSVersion", 1, 0,
         0, 1168},
        {"InstanceZero", Getter::Long, "Win32_BIOS", 0, "SMBIOSMajorVersion", 1, 0, 0, 87},
        {"InstanceAbove16", Getter::Long, "Win32_PhysicalMemory", 17, "Speed", 1, 0, 0, 87},
        {"NegativeInstance", Getter::String, "Win32_BIOS", -1, "Name", 1, 0, 0, 87},
        {"BoolTrueIsMinusOne", Getter::Bool, "Win32_BIOS", 1, "PrimaryBIOS", 1, 0, 1, 0, {}, -1},
        {"BoolFalseIsZero",
         Getter::Bool,
         "Win32_ComputerSystem",
         1,
         "PartOfDomain",
         1,
         0,
         1,
         0,
         {},
         0},
        {"ShortOfAnInteger",
         Getter::Short,
         "Win32_PhysicalMemory",
         2,
         "Speed",
         1,
         0,
         1,
         0,
         {},
         667},
        {"LongOfAnInteger",
         Getter::Long,
         "Win32_Processor",
         1,
         "MaxClockSpeed",
         1,
         0,
         1,
         0,
         {},
         3200},
        {"LongOfUint64Text",
         Getter::Long,
         "Win32_PhysicalMemory",
         1,
         "Capacity",
         1,
         0,
         1,
         0,
         {},
         1073741824},
        {"LongOverflowIsConversionFailure", Getter::Long, "Win32_PhysicalMemory", 2, "Capacity", 1,
         0, 0, 0},
        {"ShortOfWordsIsConversionFailure", Getter::Short, "Win32_BIOS", 1, "SMBIOSBIOSVersion", 1,
         0, 0, 0},
        {"StringOfAnInteger", Getter::String, "Win32_Processor", 1, "NumberOfCores", 1, 0, 1, 0,
         "2"},
        {"StringOfTrue", Getter::String, "Win32_BIOS", 1, "PrimaryBIOS", 1, 0, 1, 0, "-1"},
        {"StringOfNullIsConversionFailure", Getter::String, "Win32_BIOS", 1, "SerialNumber", 1, 0,
         0, 0},
        {"StringOfArrayIsConversionFailure", Getter::String, "Win32_BIOS", 1, "BIOSVersion", 1, 0,
         0, 0},
        {"UnknownProperty", Getter::String, "Win32_BIOS", 1, "NoSuchProperty", 1, 0, 0,
         Hr(cimv2::kWBEM_E_NOT_FOUND)},
        {"UnknownClass", Getter::String, "Win32_Fan", 1, "Name", 1, 0, 0,
         Hr(cimv2::kWBEM_E_INVALID_CLASS)},
        {"EmptyClass", Getter::String, "", 1, "Name", 1, 0, 0, Hr(cimv2::kWBEM_E_INVALID_QUERY)},
        {"ArrayTooBigForBuffer", Getter::Array, "Win32_BIOS", 1, "BiosCharacteristics", 1, 4, 0,
         1168},
        {"ArrayFitsBuffer",
         Getter::Array,
         "Win32_BIOS",
         1,
         "BiosCharacteristics",
         1,
         6,
         1,
         0,
         {},
         0,
         kCharacteristicBytes},
        {"ArrayOfStringsRefused", Getter::Array, "Win32_BIOS", 1, "BIOSVersion", 1, 64, 0, 1629},
        {"ArrayOfAPlainValue", Getter::Array, "Win32_BIOS", 1, "SMBIOSBIOSVersion", 1, 64, 0, 0},
        {"ArrayStringElement2", Getter::ArrayString, "Win32_BIOS", 1, "BIOSVersion", 2, 0, 1, 0,
         version},
        {"ArrayStringElement1", Getter::ArrayString, "Win32_BIOS", 1, "BIOSVersion", 1, 0, 1, 0,
         "ORVANE - 20060815"},
        {"ArrayStringElement3NotFound", Getter::ArrayString, "Win32_BIOS", 1, "BIOSVersion", 3, 0,
         0, 1168},
        {"ArrayStringElement0", Getter::ArrayString, "Win32_BIOS", 1, "BIOSVersion", 0, 0, 0, 87},
        {"ArrayStringNegativeElement", Getter::ArrayString, "Win32_BIOS", 1, "BIOSVersion", -5, 0,
         0, 87},
        {"ArrayStringOfNumbersRefused", Getter::ArrayString, "Win32_BIOS", 1, "BiosCharacteristics",
         1, 0, 0, 1629},
        {"ArrayStringOfPlainValue", Getter::ArrayString, "Win32_BIOS", 1, "Manufacturer", 1, 0, 0,
         0},
        {"AnsiName65CharsIsRead", Getter::String, longName, 1, "Name", 1, 0, 0,
         Hr(cimv2::kWBEM_E_INVALID_CLASS)},
        {"AnsiName66CharsRefused", Getter::String, tooLongName, 1, "Name", 1, 0, 0, 87},
        {"AnsiProperty66CharsRefused", Getter::Long, "Win32_BIOS", 1, tooLongName, 1, 0, 0, 87},
    };
}

// Combines the fixture, which gives each case a fresh sysroot and the default connection, with the
// table row as its parameter.
class GetterTableTest : public WendryFixture, public ::testing::WithParamInterface<GetterCase> {};

// Runs a table case with names in the given form and checks the result.
void RunCase(const GetterCase& c, bool utf16) {
    // Both forms of each name are built, though only one is used. These objects own the memory
    // behind the cls and prop pointers and must live until the getter has returned.
    const AnsiName ansiClass(c.cls);
    const AnsiName ansiProperty(c.property);
    const Utf16Name wideClass(c.cls);
    const Utf16Name wideProperty(c.property);
    const void* cls = utf16 ? wideClass.get() : ansiClass.get();
    const void* prop = utf16 ? wideProperty.get() : ansiProperty.get();
    // Marks a 32-bit output that was not written. It fits in a positive int32, so the conversions
    // to signed below keep its value, and no row expects it as a number.
    constexpr std::uint32_t kCanary = 0xC0FFEE;
    // A previous failure's value, so that a last error of 0 is seen to be set.
    WMIGetString("Win32_BIOS", 0, "Name", nullptr);
    ASSERT_EQ(WendryGetLastError(), 87u);

    unsigned char text[512];
    // The fill pattern makes stray writes visible. A failing call must leave it as it is, even in
    // the first byte, so writing an empty string would be noticed too.
    std::memset(text, 0x55, sizeof text);
    std::int32_t number32 = kCanary;
    std::int16_t number16 = 0x5555;
    // Eight guard bytes follow the size told to the getter. With a bufferSize of 6 the vector has
    // 14 bytes, so a small overrun lands in memory the test can inspect.
    std::vector<std::uint8_t> bytes(c.bufferSize + 8, 0x55);
    std::int32_t result = -1;
    // Bool and Long both write a 32-bit value and share number32, whereas Short writes 16 bits and
    // has its own variable. The text getters share the byte buffer, whose contents depend on the
    // form of the names.
    switch (c.getter) {
    case Getter::String:
        result = WMIGetString(cls, c.instance, prop, text);
        break;
    case Getter::Bool:
        result = WMIGetBool(cls, c.instance, prop, &number32);
        break;
    case Getter::Short:
        result = WMIGetShort(cls, c.instance, prop, &number16);
        break;
    case Getter::Long:
        result = WMIGetLong(cls, c.instance, prop, &number32);
        break;
    case Getter::Array:
        result = WMIGetArray(cls, c.instance, prop, bytes.data(), c.bufferSize);
        break;
    case Getter::ArrayString:
        result = WMIGetArrayString(cls, c.instance, prop, c.element, text);
        break;
    }
    // On a mismatch this leaves RunCase at once, so an output that was never written is not
    // examined. ASSERT macros return without a value, which is why the function is void.
    ASSERT_EQ(result, c.result);
    // A failure must set the expected last error and leave every output alone. All four variables
    // are checked whichever getter ran, since the ones not passed to it still hold their patterns.
    if (result == 0) {
        EXPECT_EQ(WendryGetLastError(), c.lastError);
        EXPECT_EQ(static_cast<unsigned char>(text[0]), 0x55) << "a failing call wrote text";
        EXPECT_EQ(number32, static_cast<std::int32_t>(kCanary));
        EXPECT_EQ(number16, 0x5555);
        EXPECT_EQ(bytes, std::vector<std::uint8_t>(bytes.size(), 0x55));
        return;
    }
    // After a success only the output of the getter that ran is compared. The last error is not
    // checked here.
    switch (c.getter) {
    case Getter::String:
    case Getter::ArrayString:
        // The text comes back in the form of the names: UTF-16 code units for UTF-16 names, single
        // bytes for ANSI ones. Each is read up to its own terminator.
        if (utf16) {
            EXPECT_EQ(Utf16At(text), cimv2::Utf8ToUtf16(c.text));
        } else {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(text)), c.text);
        }
        break;
    case Getter::Bool:
    case Getter::Long:
        EXPECT_EQ(number32, c.number);
        break;
    case Getter::Short:
        EXPECT_EQ(number16, c.number);
        break;
    case Getter::Array:
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + c.bytes.size()),
                  c.bytes);
        // The byte after the last expected element must still hold the pattern. In ArrayFitsBuffer
        // that is bytes[6], the first guard byte, so a seventh byte written by the getter would
        // fail here.
        EXPECT_EQ(bytes[c.bytes.size()], 0x55);
        break;
    }
}

TEST_P(GetterTableTest, AnsiCall) {
    RunCase(GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, GetterTableTest, ::testing::ValuesIn(Cases()),
                         [](const auto& test) { return std::string(test.param.name); });

// The same cases with UTF-16 names, except those about ANSI names (the 65-character limit).
// An empty UTF-16 class name leaves the decision to the property name.
std::vector<GetterCase> Utf16Cases() {
    std::vector<GetterCase> cases;
    for (const auto& c : Cases()) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. "AnsiName66CharsRefused" is dropped, while "ArrayStringElement1" and
        // "StringOfTrue" stay.
        if (std::string(c.name).rfind("Ansi", 0) != 0) {
            cases.push_back(c);
        }
    }
    return cases;
}

// A suite of its own is needed because GoogleTest runs each TEST_P of a suite with every
// instantiation of that suite. Sharing GetterTableTest would run the ANSI test on these rows as
// well, and the UTF-16 test on the rows about ANSI names.
class Utf16GetterTableTest : public GetterTableTest {};

TEST_P(Utf16GetterTableTest, Utf16Call) {
    RunCase(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, Utf16GetterTableTest, ::testing::ValuesIn(Utf16Cases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(WendryFixture, InstanceZeroRunsNoQuery) {
    std::int32_t value = 0;
    ASSERT_EQ(WMIGetLong("Win32_BIOS", 1, "SMBIOSMajorVersion", &value), 1);
    // Taken after a successful getter, so the count already includes that query. The two refused
    // calls must leave it unchanged, which shows that their arguments are checked before the
    // provider is asked.
    const std::uint64_t before = cimv2::testing::QueryCount();
    EXPECT_EQ(WMIGetLong("Win32_BIOS", 0, "SMBIOSMajorVersion", &value), 0);
    EXPECT_EQ(WendryGetLastError(), 87u);
    // The int32 stands in as the text buffer. That is enough only because element 0 is refused
    // before any text is written.
    EXPECT_EQ(WMIGetArrayString("Win32_BIOS", 1, "BIOSVersion", 0, &value), 0);
    EXPECT_EQ(WendryGetLastError(), 87u);
    EXPECT_EQ(cimv2::testing::QueryCount(), before);
    EXPECT_EQ(WMIGetLong("Win32_BIOS", 1, "SMBIOSMajorVersion", &value), 1);
    EXPECT_EQ(cimv2::testing::QueryCount(), before + 1) << "every getter runs a fresh query";
}

// Asks the provider which namespace the current connection uses, through the __NAMESPACE property
// of an instance. With no connection, the getter first makes the default one, which also changes
// LastConnectPath. A test interested in the path of an earlier selection must therefore read it
// before calling this.
std::string NamespaceOfConnection() {
    char text[128] = {};
    if (WMIGetString("Win32_BIOS", 1, "__NAMESPACE", text) != 1) {
        // This text is no valid namespace, so a failed getter shows up in the caller's comparison
        // instead of passing as an empty name.
        return "<failed>";
    }
    return text;
}

TEST_F(WendryFixture, SelectingPathsForEmptyAndDotServers) {
    ASSERT_EQ(WMISelectNamespace("", ""), 1);
    EXPECT_EQ(test::LastConnectPath(), u"ROOT\\CIMV2");
    EXPECT_EQ(NamespaceOfConnection(), "ROOT\\CIMV2");

    ASSERT_EQ(WMISelectNamespace(".", "root\\cimv2"), 1);
    EXPECT_EQ(test::LastConnectPath(), u"\\\\.\\root\\cimv2");
    EXPECT_EQ(NamespaceOfConnection(), "root\\cimv2");

    ASSERT_EQ(WMISelectNamespace(".", ""), 1);
    EXPECT_EQ(test::LastConnectPath(), u"\\\\.\\ROOT\\CIMV2");

    ASSERT_EQ(WMISelectNamespace(nullptr, nullptr), 1) << "absent names are empty";
    EXPECT_EQ(test::LastConnectPath(), u"ROOT\\CIMV2");

    // Checks the joining of the path alone, so a server that cannot be reached may be named here
    // without a connection attempt.
    EXPECT_EQ(ConnectionPath(u"srv", u"ROOT\\WMI"), u"\\\\srv\\ROOT\\WMI");
}

// A name as a caller passes it: absent, or in a heap block of exactly its size, so that
// AddressSanitizer reports any byte read past it.
struct NameArg {
    enum Form { Absent, Ansi, Utf16 };
    // Shown in the trace message, written as the argument would look in source code, so that ""
    // and u"" can be told apart in a failure.
    const char* label;
    Form form;
    // Plain ASCII for both forms; Utf16Name widens it. It is not used when the form is Absent,
    // except as the empty namespace expected in the result.
    std::string text;
};

// Owns the block for one argument and hands out its address. At most one of the two optionals is
// filled, and with neither get() returns null, the absent name. The pointer is valid only while
// the holder lives.
class NameHolder {
public:
    explicit NameHolder(const NameArg& n) {
        if (n.form == NameArg::Ansi) {
            ansi_.emplace(n.text);
        } else if (n.form == NameArg::Utf16) {
            utf16_.emplace(n.text);
        }
    }
    const void* get() const { return ansi_ ? ansi_->get() : utf16_ ? utf16_->get() : nullptr; }

private:
    std::optional<AnsiName> ansi_;
    std::optional<Utf16Name> utf16_;
};

// Tries each of the seven servers with each of the five namespaces, except for the one pair marked
// with a null path. The selections run one after another on the same thread, so each must also
// replace whatever the previous one left behind.
TEST_F(WendryFixture, SelectionReadsEachFormOfServerAndNamespace) {
    const NameArg servers[] = {
        {"absent", NameArg::Absent, ""},
        {"\"\"", NameArg::Ansi, ""},
        {"u\"\"", NameArg::Utf16, ""},
        {"\".\"", NameArg::Ansi, "."},
        {"u\".\"", NameArg::Utf16, "."},
        {"\"remote-host\"", NameArg::Ansi, "remote-host"},
        {"u\"remote-host\"", NameArg::Utf16, "remote-host"},
    };
    const NameArg namespaces[] = {
        {"absent", NameArg::Absent, ""},
        {"\"\"", NameArg::Ansi, ""},
        {"u\"\"", NameArg::Utf16, ""},
        {"\"root\\cimv2\"", NameArg::Ansi, "root\\cimv2"},
        {"u\"root\\cimv2\"", NameArg::Utf16, "root\\cimv2"},
    };
    // The connection path asked for and the last error (0: connected), per server (row)
    // and namespace (column). Mixed forms run in ANSI mode as soon as one name is ANSI, so
    // a UTF-16 name is then read as its first character. Null: ANSI "." with a UTF-16
    // namespace, which mixes forms with a name that cannot tell (see the README).
    constexpr std::uint32_t kNoServer = Hr(cimv2::kRPC_S_SERVER_UNAVAILABLE);
    struct Expected {
        const char16_t* path;
        std::uint32_t lastError;
    };
    // Shared by the first three rows, because an absent server and an empty one of either form all
    // lead to the same local path.
    const Expected local[5] = {{u"ROOT\\CIMV2", 0},
                               {u"ROOT\\CIMV2", 0},
                               {u"ROOT\\CIMV2", 0},
                               {u"root\\cimv2", 0},
                               {u"root\\cimv2", 0}};
    // Rows and columns follow the order of servers and namespaces above and must be changed
    // together with them. Take the UTF-16 "remote-host" with the ANSI "root\cimv2": the
    // namespace's second byte is 'o', so the call runs in ANSI mode. The server's bytes 'r', 0
    // then end after one character, which gives \\r\root\cimv2.
    const Expected table[7][5] = {
        {local[0], local[1], local[2], local[3], local[4]},
        {local[0], local[1], local[2], local[3], local[4]},
        {local[0], local[1], local[2], local[3], local[4]},
        {{u"\\\\.\\ROOT\\CIMV2", 0},
         {u"\\\\.\\ROOT\\CIMV2", 0},
         {u"\\\\.\\ROOT\\CIMV2", 0},
         {u"\\\\.\\root\\cimv2", 0},
         {nullptr, 0}},
        {{u"\\\\.\\ROOT\\CIMV2", 0},
         {u"\\\\.\\ROOT\\CIMV2", 0},
         {u"\\\\.\\ROOT\\CIMV2", 0},
         {u"\\\\.\\root\\cimv2", 0},
         {u"\\\\.\\root\\cimv2", 0}},
        {{u"\\\\remote-host\\ROOT\\CIMV2", kNoServer},
         {u"\\\\remote-host\\ROOT\\CIMV2", kNoServer},
         {u"\\\\remote-host\\ROOT\\CIMV2", kNoServer},
         {u"\\\\remote-host\\root\\cimv2", kNoServer},
         {u"\\\\remote-host\\r", kNoServer}},
        {{u"\\\\remote-host\\ROOT\\CIMV2", kNoServer},
         {u"\\\\remote-host\\ROOT\\CIMV2", kNoServer},
         {u"\\\\remote-host\\ROOT\\CIMV2", kNoServer},
         {u"\\\\r\\root\\cimv2", kNoServer},
         {u"\\\\remote-host\\root\\cimv2", kNoServer}},
    };
    for (std::size_t r = 0; r < std::size(servers); ++r) {
        for (std::size_t c = 0; c < std::size(namespaces); ++c) {
            const Expected& e = table[r][c];
            if (e.path == nullptr) {
                continue;
            }
            SCOPED_TRACE(std::string("server ") + servers[r].label + ", namespace " +
                         namespaces[c].label);
            // Named objects, because the pointers taken from them must stay valid during the
            // selection call.
            const NameHolder server(servers[r]);
            const NameHolder nameSpace(namespaces[c]);
            const std::int32_t result = WMISelectNamespace(server.get(), nameSpace.get());
            // Checked for failed selections too, since the path of an attempt is recorded even
            // when no connection results. It comes before NamespaceOfConnection, whose getter
            // could connect again and replace the path.
            EXPECT_EQ(test::LastConnectPath(), e.path);
            if (e.lastError == 0) {
                EXPECT_EQ(result, 1);
                const std::string& ns = namespaces[c].text;
                EXPECT_EQ(NamespaceOfConnection(), ns.empty() ? "ROOT\\CIMV2" : ns);
            } else {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(WendryGetLastError(), e.lastError);
            }
        }
    }
}

TEST_F(WendryFixture, FailingSelectionLeavesNoConnectionAndGettersUseTheDefault) {
    // The unusual capitals tell this connection apart from the default one. If it survived the
    // failures below, the getter would report "Root\CimV2" instead of "ROOT\CIMV2".
    ASSERT_EQ(WMISelectNamespace("", "Root\\CimV2"), 1);
    EXPECT_EQ(NamespaceOfConnection(), "Root\\CimV2");

    EXPECT_EQ(WMISelectNamespace("", "ROOT\\SECURITY"), 0);
    EXPECT_EQ(WendryGetLastError(), Hr(cimv2::kWBEM_E_INVALID_NAMESPACE));
    EXPECT_EQ(WMISelectNamespace("remote-host", "ROOT\\CIMV2"), 0);
    EXPECT_EQ(WendryGetLastError(), Hr(cimv2::kRPC_S_SERVER_UNAVAILABLE));
    // Read before the next getter, whose default connection replaces this path.
    EXPECT_EQ(test::LastConnectPath(), u"\\\\remote-host\\ROOT\\CIMV2");

    // This getter succeeds although the last selection failed: it finds no connection and makes
    // the default one. The path check after it depends on that connection having been made here.
    EXPECT_EQ(NamespaceOfConnection(), "ROOT\\CIMV2") << "the earlier connection was dropped";
    EXPECT_EQ(test::LastConnectPath(), u"ROOT\\CIMV2");
}

TEST_F(WendryFixture, Utf16NamesGiveUtf16Text) {
    const Utf16Name cls("Win32_BIOS");
    const Utf16Name prop("SMBIOSBIOSVersion");
    unsigned char text[256];
    // Both names are UTF-16, so the text takes two bytes per code unit plus a two-byte terminator,
    // and the buffer has to be sized for that.
    ASSERT_EQ(WMIGetString(cls.get(), 1, prop.get(), text), 1);
    EXPECT_EQ(Utf16At(text), cimv2::Utf8ToUtf16(BoardFacts().biosVersion));

    const Utf16Name element("BIOSVersion");
    ASSERT_EQ(WMIGetArrayString(cls.get(), 1, element.get(), 1, text), 1);
    EXPECT_EQ(Utf16At(text), u"ORVANE - 20060815");

    const Utf16Name server(".");
    const Utf16Name ns("root/CIMV2");
    ASSERT_EQ(WMISelectNamespace(server.get(), ns.get()), 1);
    // The path keeps the forward slash as the caller wrote it, whereas the connection reports its
    // namespace with a backslash.
    EXPECT_EQ(test::LastConnectPath(), u"\\\\.\\root/CIMV2");
    EXPECT_EQ(NamespaceOfConnection(), "root\\CIMV2");
}

// UTF-16 mode needs a zero second byte in both names when neither is empty or ".". Here the class
// has 'W', 0 but the property starts with 'S', 'M', so the call is ANSI. The reverse pairing fails
// later, at the property, because its class name is still read in full.
TEST_F(WendryFixture, OneUtf16NameAloneMeansAnsi) {
    const Utf16Name cls("Win32_BIOS");
    const AnsiName prop("SMBIOSBIOSVersion");
    char text[256];
    // ANSI mode: the UTF-16 class name reads as the one-character name "W".
    EXPECT_EQ(WMIGetString(cls.get(), 1, prop.get(), text), 0);
    EXPECT_EQ(WendryGetLastError(), Hr(cimv2::kWBEM_E_INVALID_CLASS));
    const AnsiName ansiClass("Win32_BIOS");
    const Utf16Name utf16Prop("SMBIOSBIOSVersion");
    EXPECT_EQ(WMIGetString(ansiClass.get(), 1, utf16Prop.get(), text), 0);
    EXPECT_EQ(WendryGetLastError(), Hr(cimv2::kWBEM_E_NOT_FOUND)) << "property \"S\"";
}

TEST(StringModeTest, SecondBytesDecideTheMode) {
    // Names are given as raw bytes, terminators included, with UTF-16 units low byte first. This
    // makes the second byte, on which the decision rests, visible in each row.
    struct Case {
        std::vector<unsigned char> first;
        std::vector<unsigned char> second;
        StringMode expected;
    };
    const Case cases[] = {
        {{'W', 'i', 0}, {'N', 'a', 0}, StringMode::Ansi},
        {{'W', 0, 'i', 0, 0, 0}, {'N', 0, 'a', 0, 0, 0}, StringMode::Utf16},
        {{'W', 0, 'i', 0, 0, 0}, {'N', 'a', 0}, StringMode::Ansi},
        {{'W', 'i', 0}, {'N', 0, 'a', 0, 0, 0}, StringMode::Ansi},
        // One-character ANSI names: both second bytes are terminators.
        {{'X', 0}, {'Y', 0}, StringMode::Utf16},
        // An empty name, "" or u"", gives no evidence (its second byte is not read): the
        // other name decides.
        {{0}, {'R', 'O', 0}, StringMode::Ansi},
        {{0}, {'R', 0, 'O', 0, 0, 0}, StringMode::Utf16},
        {{0, 0}, {'R', 0, 'O', 0, 0, 0}, StringMode::Utf16},
        {{'R', 0, 'O', 0, 0, 0}, {0}, StringMode::Utf16},
        {{0}, {0}, StringMode::Ansi},
        // "." reads as "." in ANSI whichever form it is in: no evidence either.
        {{'.', 0}, {0}, StringMode::Ansi},
        {{'.', 0, 0, 0}, {0, 0}, StringMode::Ansi},
        {{'.', 0}, {'R', 'O', 0}, StringMode::Ansi},
        {{'.', 0, 0, 0}, {'R', 0, 'O', 0, 0, 0}, StringMode::Utf16},
    };
    for (const auto& c : cases) {
        // Exact-size copies: reading a byte beyond them is an ASan error.
        std::unique_ptr<unsigned char[]> a(new unsigned char[c.first.size()]);
        std::unique_ptr<unsigned char[]> b(new unsigned char[c.second.size()]);
        std::memcpy(a.get(), c.first.data(), c.first.size());
        std::memcpy(b.get(), c.second.data(), c.second.size());
        EXPECT_EQ(DecideMode(a.get(), b.get()), c.expected);
    }
    // A null name leaves the decision to the other one.
    EXPECT_EQ(DecideMode(nullptr, Utf16Name("ROOT").get()), StringMode::Utf16);
    // The temporary names live until the end of the full expression, so their pointers remain
    // valid throughout DecideMode.
    EXPECT_EQ(DecideMode(Utf16Name("srv").get(), nullptr), StringMode::Utf16);
    EXPECT_EQ(DecideMode(nullptr, AnsiName("ROOT").get()), StringMode::Ansi);
    EXPECT_EQ(DecideMode(AnsiName(".").get(), nullptr), StringMode::Ansi);
    // With no evidence from either name the mode is ANSI, as it is for two empty names in the
    // table above.
    EXPECT_EQ(DecideMode(nullptr, nullptr), StringMode::Ansi);
}

TEST(StringModeTest, AnsiNamesWidenEachByteAsSigned) {
    // Bytes from 0x80 up are negative as signed chars and gain a high byte of 0xFF: 0xE9 becomes
    // 0xFFE9 and 0x80 becomes 0xFF80. 0x7F is the largest value that stays as it is.
    const unsigned char name[] = {'A', 0xE9, 0x7F, 0x80, 0};
    const auto wide = ReadName(name, StringMode::Ansi);
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(*wide, (std::u16string{u'A', 0xFFE9, 0x7F, 0xFF80}));

    // A name of exactly the limit is read in full; one character more gives an empty optional, not
    // a shortened name.
    const std::string limit(kMaxAnsiNameLength, 'n');
    EXPECT_EQ(ReadName(AnsiName(limit).get(), StringMode::Ansi)->size(), kMaxAnsiNameLength);
    EXPECT_FALSE(ReadName(AnsiName(limit + "n").get(), StringMode::Ansi).has_value());
    // No terminator at all within 100 bytes: refused after the 66th byte, nothing beyond.
    std::unique_ptr<char[]> unterminated(new char[kMaxAnsiNameLength + 1]);
    // The block has one byte more than the limit and no terminator. The reader must give up within
    // it, as one further byte would be outside the allocation.
    std::memset(unterminated.get(), 'u', kMaxAnsiNameLength + 1);
    EXPECT_FALSE(ReadName(unterminated.get(), StringMode::Ansi).has_value());
}

TEST(StringModeTest, TextIsWrittenInTheCallsForm) {
    unsigned char out[32];
    std::memset(out, 0x55, sizeof out);
    // WriteText returns the number of bytes written with the terminator included: three characters
    // and one zero byte make 4. The pattern in out[4] shows that nothing follows.
    EXPECT_EQ(WriteText(out, u"Ab\u00C4", StringMode::Ansi), 4u);
    EXPECT_EQ(out[2], 0xC4) << "the low byte of each code unit";
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[4], 0x55);

    std::memset(out, 0x55, sizeof out);
    // U+0100 has the low byte 0, which acts as the terminator. Only 'a' and that zero are written,
    // so the count is 2 and the 'b' never reaches the buffer.
    EXPECT_EQ(WriteText(out, u"a\u0100b", StringMode::Ansi), 2u)
        << "a code unit with a zero low byte ends ANSI text";
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0x55);

    std::memset(out, 0x55, sizeof out);
    // Empty text still needs a full UTF-16 terminator, two zero bytes, so a buffer for this form
    // can never be smaller than that.
    EXPECT_EQ(WriteText(out, u"", StringMode::Utf16), 2u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0x55);

    std::memset(out, 0x55, sizeof out);
    // Two code units and the terminator take 6 bytes, out[1] to out[6], leaving out[7] untouched.
    // The zero low byte of U+0100 does not end the text in this form.
    EXPECT_EQ(WriteText(out + 1, u"\u0100z", StringMode::Utf16), 6u) << "unaligned buffer";
    EXPECT_EQ(Utf16At(out + 1), u"\u0100z");
    EXPECT_EQ(out[7], 0x55);
}

} // namespace
} // namespace qmon::wendry
