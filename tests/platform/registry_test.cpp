/*
 * Tests registry implementations through their public calls and, for the file-backed one, through
 * the bytes on disk. One parameterised fixture runs the same behaviour checks on a memory and a
 * file registry; the later tests cover the file format in both directions, malformed input, and
 * writers in several processes and threads. The dump helper turns a whole registry into text, so
 * two registries can be compared with one string comparison. The process-wide registry test
 * changes global state and an environment variable, so it restores both before it ends.
 */
#include "platform/atomic_file.h"
#include "platform/reg_file_format.h"
#include "platform/registry.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qmon::platform {
namespace {

using Strings = std::vector<std::string>;

const std::string kApp = "SOFTWARE\\Orvane\\Orvane(R) Halvoria";

// Tags the text with the stored type, so the string "1" and the number 1 dump differently. A
// multi-string also shows its item count and brackets each item: an empty list gives multi0[] and
// a list holding one empty string gives multi1[<>].
std::string Show(const RegValue& value) {
    std::ostringstream out;
    if (const auto* text = std::get_if<std::string>(&value)) {
        out << "sz[" << *text << "]";
    } else if (const auto* dword = std::get_if<std::uint32_t>(&value)) {
        out << "dword[" << *dword << "]";
    } else {
        out << "multi" << std::get<Strings>(value).size() << "[";
        for (const std::string& item : std::get<Strings>(value)) {
            out << "<" << item << ">";
        }
        out << "]";
    }
    return out.str();
}

// Everything a registry holds below `key`, through its public interface, in stored order.
void Dump(const Registry& registry, const std::string& key, std::string& out) {
    out += "[" + key + "]\n";
    for (const std::string& name : registry.ValueNames(key)) {
        out += "  " + name + " = " + Show(registry.GetValue(key, name)) + "\n";
    }
    for (const std::string& sub : registry.SubKeys(key)) {
        // The root's own path is empty, so its subkeys must be passed on without a separator; a
        // leading backslash would make an empty first component, which is a malformed path.
        Dump(registry, key.empty() ? sub : key + "\\" + sub, out);
    }
}

std::string Dump(const Registry& registry) {
    std::string out;
    Dump(registry, "", out);
    return out;
}

// The kind of an Error thrown by `action`, or "" when it throws none.
std::string KindThrownBy(const std::function<void()>& action, std::string* text = nullptr) {
    // Only Error is caught. Any other exception leaves this function and fails the calling test
    // instead of passing as a missing error, and `text` keeps its old content when nothing is
    // thrown.
    try {
        action();
    } catch (const Error& e) {
        if (text != nullptr) {
            *text = e.Text();
        }
        return e.Kind();
    }
    return "";
}

// Gives the bytes on disk, so a test can check what was written without going through the registry
// that wrote it.
std::string FileText(const std::string& path) {
    return ReadWholeFile(path);
}

// ---- behaviour shared by the memory and the file registry ------------------------------

enum class Backing { kMemory, kFile };

class RegistryBehaviour : public ::testing::TestWithParam<Backing> {
protected:
    // Members are initialised in declaration order, so dir_ must stay declared before registry_:
    // the file registry's path is built from it. In reverse order at destruction, the registry
    // goes before its directory.
    RegistryBehaviour()
        : registry_(GetParam() == Backing::kMemory ? MakeMemoryRegistry()
                                                   : OpenFileRegistry(dir_.str() + "/r.reg")) {}

    qmon::testing::TestDir dir_;
    std::unique_ptr<Registry> registry_;
};

TEST_P(RegistryBehaviour, KeysAndValuesCompareWithoutCaseAndKeepTheirSpelling) {
    Registry& r = *registry_;
    EXPECT_FALSE(r.KeyExists(kApp));
    r.CreateKey(kApp);
    EXPECT_TRUE(r.KeyExists("SOFTWARE"));
    EXPECT_TRUE(r.KeyExists("software\\orvane\\ORVANE(r) halvoria"));
    // Only the missing components are added, and the existing "Orvane" keeps the spelling of its
    // first creation, although this path writes it in capitals.
    r.CreateKey("SOFTWARE\\ORVANE\\Plenmoor\\Sensors"); // existing parents are reused
    r.CreateKey("software\\orvane");                    // an existing key is left as it is
    EXPECT_EQ(r.SubKeys(""), Strings{"SOFTWARE"});
    EXPECT_EQ(r.SubKeys("SOFTWARE\\Orvane"), (Strings{"Orvane(R) Halvoria", "Plenmoor"}));

    r.SetValue(kApp, "CelsiusFlag", 1u);
    r.SetValue(kApp, "InstallDir", std::string("/opt/qmon"));
    r.SetValue(kApp, "CELSIUSFLAG", 0u); // the same value, not a second one
    // The empty name addresses the key's default value. It is listed like the others, in the order
    // of its first write, hence last in the check below.
    r.SetValue(kApp, "", std::string("default"));
    EXPECT_EQ(r.ValueNames(kApp), (Strings{"CelsiusFlag", "InstallDir", ""}));
    EXPECT_EQ(r.GetDword(kApp, "celsiusflag"), 0u);
    EXPECT_EQ(r.GetString(kApp, ""), "default");

    // Deletion ignores case as well and closes the gap without reordering the remaining names.
    r.DeleteValue(kApp, "INSTALLDIR");
    EXPECT_EQ(r.ValueNames(kApp), (Strings{"CelsiusFlag", ""}));
}

// Every case runs against one key holding a string and a number, so both wrong-type directions can
// be provoked. The calls run in sequence on the same registry, and the last check shows that none
// of them left a value behind.
TEST_P(RegistryBehaviour, EachFailureHasItsOwnKind) {
    Registry& r = *registry_;
    r.CreateKey(kApp);
    r.SetValue(kApp, "Text", std::string("x"));
    r.SetValue(kApp, "Number", 5u);
    const std::string missing = "SOFTWARE\\Missing";
    struct Case {
        const char* what;
        std::function<void()> action;
        const char* kind;
    };
    // The same malformed path is judged by the operation: reading finds no such key, while
    // creating it is an invalid argument. Strings holding a NUL are built with an explicit length,
    // because construction from a plain literal would stop at the NUL and store valid text. In the
    // UTF-8 case, the byte C3 opens a two-byte sequence that "(" cannot continue.
    const Case cases[] = {
        {"open a missing key", [&] { r.OpenKey(missing); }, kRegKeyNotFound},
        {"read from a missing key", [&] { r.GetValue(missing, "Text"); }, kRegKeyNotFound},
        {"read a missing value", [&] { r.GetValue(kApp, "Nothing"); }, kRegValueNotFound},
        {"read a missing default", [&] { r.GetString(kApp, ""); }, kRegValueNotFound},
        {"set in a missing key", [&] { r.SetValue(missing, "a", 1u); }, kRegKeyNotFound},
        {"delete from a missing key", [&] { r.DeleteValue(missing, "a"); }, kRegKeyNotFound},
        {"delete a missing value", [&] { r.DeleteValue(kApp, "Nothing"); }, kRegValueNotFound},
        {"list values of a missing key", [&] { r.ValueNames(missing); }, kRegKeyNotFound},
        {"list subkeys of a missing key", [&] { r.SubKeys(missing); }, kRegKeyNotFound},
        {"read a malformed path", [&] { r.GetValue("SOFTWARE\\\\Orvane", "a"); }, kRegKeyNotFound},
        {"string read as dword", [&] { r.GetDword(kApp, "Text"); }, kRegWrongType},
        {"dword read as string", [&] { r.GetString(kApp, "Number"); }, kRegWrongType},
        {"string read as multi", [&] { r.GetMultiString(kApp, "Text"); }, kRegWrongType},
        {"create an empty key name", [&] { r.CreateKey("SOFTWARE\\\\X"); }, kRegInvalidArgument},
        {"create with trailing slash", [&] { r.CreateKey("SOFTWARE\\"); }, kRegInvalidArgument},
        {"line break in a value name", [&] { r.SetValue(kApp, "a\nb", 1u); }, kRegInvalidArgument},
        {"NUL in a string", [&] { r.SetValue(kApp, "a", std::string("a\0b", 3)); },
         kRegInvalidArgument},
        {"NUL in a multi-string",
         [&] {
             r.SetValue(kApp, "a", Strings{"ok", std::string("\0", 1)});
         },
         kRegInvalidArgument},
        {"text that is not UTF-8", [&] { r.SetValue(kApp, "a", std::string("\xC3(")); },
         kRegInvalidArgument},
    };
    for (const Case& c : cases) {
        // The expected kind "" never occurs in the table, so a call that throws nothing fails
        // here, and the label says which one.
        EXPECT_EQ(KindThrownBy(c.action), c.kind) << c.what;
    }
    EXPECT_EQ(r.ValueNames(kApp), (Strings{"Text", "Number"})) << "a failed call changed nothing";
}

INSTANTIATE_TEST_SUITE_P(Backings, RegistryBehaviour,
                         ::testing::Values(Backing::kMemory, Backing::kFile), [](const auto& test) {
                             // The returned word becomes the suffix of the generated test name, so
                             // a failure shows which backing it came from.
                             return test.param == Backing::kMemory ? "Memory" : "File";
                         });

// ---- the file ----------------------------------------------------------------------------

// Writes the same values into a memory registry and a file registry.
void FillWithEveryKindOfValue(Registry& r) {
    // Forty entries make a value far too long for a single line, which forces the writer to use
    // continuation lines.
    Strings long_list;
    for (int i = 0; i < 40; ++i) {
        long_list.push_back("entry number " + std::to_string(i));
    }
    r.CreateKey(kApp);
    // The backslash in the middle separates two keys: "Odd ] key [x]" and below it "=@\"". The
    // names contain the characters that delimit keys and values in the file, so a reader that
    // stopped at the first "]" would cut the first one short.
    r.CreateKey("SOFTWARE\\Odd ] key [x]\\=@\"");
    r.SetValue(kApp, "", std::string("the default"));
    // A trailing backslash is the hard case for quoting: written unescaped, it would escape the
    // closing quote.
    r.SetValue(kApp, "InstallDir", std::string("C:\\Program Files\\Orvane\\"));
    r.SetValue(kApp, "Quoted \"name\" \\ here", std::string("say \"hi\" \\\\server"));
    r.SetValue(kApp, "Empty", std::string());
    r.SetValue(kApp, "Unicode", std::string("Grüße – ✓ 😀"));
    r.SetValue(kApp, "Lines", std::string("first\nsecond\r\nthird\n"));
    r.SetValue(kApp, "Zero", 0u);
    r.SetValue(kApp, "Max", 0xFFFFFFFFu);
    r.SetValue(kApp, "Flag", 0x1Fu);
    // The empty second item is there because an empty string inside a list looks like the list's
    // end to a reader that stops at the first pair of NULs. Items after it would then be lost.
    r.SetValue(kApp, "Multi", Strings{"a", "", "Grüße 😀", "C:\\x\"y", "two\nlines"});
    // An empty list and a list of one empty string are different values and must still be
    // different after a round trip.
    r.SetValue(kApp, "EmptyMulti", Strings{});
    r.SetValue(kApp, "OnlyEmptyString", Strings{""});
    r.SetValue(kApp, "Long", long_list);
    r.SetValue(kApp, "Case", std::string("first"));
    // Names ignore case, so this replaces the value written just before: one value remains,
    // spelled "Case" and holding "second".
    r.SetValue(kApp, "CASE", std::string("second"));
    r.SetValue("SOFTWARE\\Odd ] key [x]\\=@\"", "=", 7u);
}

// The memory registry serves as the reference. Both are filled by the same calls, so equal dumps
// mean that the file lost no value, type, spelling or order.
TEST(RegistryFile, EveryValueKindSurvivesTheFile) {
    const qmon::testing::TestDir dir;
    const std::string path = dir.str() + "/registry.reg";
    const auto memory = MakeMemoryRegistry();
    FillWithEveryKindOfValue(*memory);
    // The registry object is a temporary that is gone after this statement, so the dump below
    // comes from a new object that can only know what is in the file.
    FillWithEveryKindOfValue(*OpenFileRegistry(path));

    const std::string expected = Dump(*memory);
    EXPECT_NE(expected.find("Case = sz[second]"), std::string::npos);
    EXPECT_EQ(Dump(*OpenFileRegistry(path)), expected);

    // The writer wraps long byte lists the way the registry editor does.
    std::istringstream lines(FileText(path));
    std::string line;
    int continued = 0;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 80u) << line;
        // Adds 1 for each line ending in a backslash, the mark of a value continued on the next
        // line. The forty-entry list alone needs 631 UTF-16 units with its terminators, or 1262
        // bytes; at three columns a byte that is at least 47 such lines.
        continued += !line.empty() && line.back() == '\\';
    }
    EXPECT_GT(continued, 5);
}

TEST(RegistryFile, WritesTheRegistryEditorsFormat) {
    const qmon::testing::TestDir dir;
    const std::string path = dir.str() + "/registry.reg";
    const auto r = OpenFileRegistry(path);
    // The subkey exists before its parent gets any value, yet the expected text has the parent's
    // values first: output follows the key tree, not the order of calls.
    r->CreateKey("SOFTWARE\\Orvane\\Sub");
    r->SetValue("SOFTWARE\\Orvane", "", std::string("x"));
    r->SetValue("SOFTWARE\\Orvane", "Path", std::string("C:\\a\"b"));
    r->SetValue("SOFTWARE\\Orvane", "Flag", 0x1Fu);
    // The bytes are UTF-16 little endian: 61,00,62,00 for "ab", then 00,00 to end the item and
    // another 00,00 to end the list.
    r->SetValue("SOFTWARE\\Orvane", "List", Strings{"ab"});
    // A line break cannot stand inside a quoted string of a line-based file, so this string is
    // written as hex(1) bytes, with 0a,00 for the line feed and one closing NUL.
    r->SetValue("SOFTWARE\\Orvane", "Lines", std::string("a\nb"));
    EXPECT_EQ(FileText(path), "Windows Registry Editor Version 5.00\n"
                              "\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"
                              "\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane]\n"
                              "@=\"x\"\n"
                              "\"Path\"=\"C:\\\\a\\\"b\"\n"
                              "\"Flag\"=dword:0000001f\n"
                              "\"List\"=hex(7):61,00,62,00,00,00,00,00\n"
                              "\"Lines\"=hex(1):61,00,0a,00,62,00,00,00\n"
                              "\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\Sub]\n"
                              "\n");
}

TEST(RegistryFile, ReadsAFileAsTheRegistryEditorExportsIt) {
    const qmon::testing::TestDir dir;
    // The input differs on purpose from what the writer produces: a byte order mark, CRLF line
    // ends, a comment, a lower-case hive name, an upper-case DWORD and an indented continuation
    // line. SOFTWARE has no section of its own, so the reader has to create parent keys.
    dir.Write(
        "export.reg",
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; exported by hand\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\Orvane(R) Halvoria]\r\n"
        "@=\"Halvoria\"\r\n"
        "\"InstallDir\"=\"C:\\\\Program Files\\\\Orvane\"\r\n"
        "\"CelsiusFlag\"=dword:00000001\r\n"
        "\"Counter\"=hex(7):31,00,00,00,31,00,38,00,34,00,37,00,00,00,32,00,00,00,53,00,\\\r\n"
        "  79,00,73,00,74,00,65,00,6d,00,00,00,00,00\r\n"
        "\"celsiusflag\"=DWORD:0000001F\r\n"
        "\r\n"
        "[hkey_local_machine\\software\\orvane\\plenmoor\\Sensors]\r\n"
        "\"Default Remote Threshold\"=dword:0000005a\r\n");
    const auto r = OpenFileRegistry(dir.str() + "/export.reg");
    EXPECT_EQ(r->GetString(kApp, ""), "Halvoria");
    EXPECT_EQ(r->GetString(kApp, "InstallDir"), "C:\\Program Files\\Orvane");
    EXPECT_EQ(r->GetDword(kApp, "CelsiusFlag"), 0x1Fu) << "the later of two equal names wins";
    // Each item ends at a 00,00 pair: 31 is "1", then 31,38,34,37 is "1847", 32 is "2", and the
    // bytes for "System" run across the continued line.
    EXPECT_EQ(r->GetMultiString(kApp, "Counter"), (Strings{"1", "1847", "2", "System"}));
    // The repeated celsiusflag changed the number only; the name keeps the spelling and the
    // position of its first appearance.
    EXPECT_EQ(r->ValueNames(kApp), (Strings{"", "InstallDir", "CelsiusFlag", "Counter"}));
    // Hex 5a is 5 * 16 + 10 = 90. The lookup also crosses a difference in case, because the
    // section spells its path in lower case.
    EXPECT_EQ(r->GetDword(kSensorsKey, "Default Remote Threshold"), 90u);
    // The second section's "orvane" joined the existing key, while "plenmoor" was new and so kept
    // the file's lower-case spelling.
    EXPECT_EQ(r->SubKeys("SOFTWARE\\Orvane"), (Strings{"Orvane(R) Halvoria", "plenmoor"}));
}

TEST(RegistryFile, AMissingFileIsAnEmptyRegistryUntilTheFirstWrite) {
    const qmon::testing::TestDir dir;
    const std::string path = dir.str() + "/registry.reg";
    const auto r = OpenFileRegistry(path);
    EXPECT_TRUE(r->SubKeys("").empty());
    EXPECT_EQ(KindThrownBy([&] { r->OpenKey(kApp); }), kRegKeyNotFound);
    EXPECT_FALSE(std::filesystem::exists(path)) << "reading does not create the file";
    r->CreateKey(kApp);
    EXPECT_TRUE(OpenFileRegistry(path)->KeyExists(kApp));

    // A file with nothing but white space counts as empty too, although it lacks the header that
    // any other file must have.
    dir.Write("blank.reg", "\n  \r\n");
    EXPECT_TRUE(OpenFileRegistry(dir.str() + "/blank.reg")->SubKeys("").empty());
}

TEST(RegistryFile, EveryReadSeesTheFileAsItIsNow) {
    const qmon::testing::TestDir dir;
    const std::string path = dir.str() + "/registry.reg";
    // The reader is opened before the file exists, and stays open across both writes. A registry
    // that loaded the file once on opening, or kept it after the first read, would fail one of the
    // checks.
    const auto reader = OpenFileRegistry(path);
    const auto writer = OpenFileRegistry(path);
    writer->CreateKey(kApp);
    writer->SetValue(kApp, "LoadPreset", std::string("2"));
    EXPECT_EQ(reader->GetString(kApp, "LoadPreset"), "2");
    writer->SetValue(kApp, "LoadPreset", std::string("3"));
    EXPECT_EQ(reader->GetString(kApp, "LoadPreset"), "3");
}

// One malformed file and the error it must give. `line` counts from 1 over the whole file, header
// included, and `message` is a part of the expected text, not all of it.
struct BadFile {
    const char* what;
    std::string body; // after the header line
    int line;
    const char* message;
};

TEST(RegistryFile, AMalformedFileIsRejectedNamingTheLine) {
    const std::string header = "Windows Registry Editor Version 5.00\n\n";
    const std::string key = "[HKEY_LOCAL_MACHINE\\A]\n";
    std::string deep = "[HKEY_LOCAL_MACHINE";
    // One level more than the 512 that the reader accepts, so this hits the limit exactly.
    for (int i = 0; i < 513; ++i) {
        deep += "\\k";
    }
    deep += "]\n";
    const BadFile cases[] = {
        {"value before any key", "\"a\"=\"b\"\n", 3, "before any key"},
        {"another hive", "[HKEY_CURRENT_USER\\A]\n", 3, "HKEY_LOCAL_MACHINE"},
        {"hive name run on", "[HKEY_LOCAL_MACHINEX\\A]\n", 3, "HKEY_LOCAL_MACHINE"},
        {"key line not closed", "[HKEY_LOCAL_MACHINE\\A\n", 3, "']'"},
        {"empty key name", key + "[HKEY_LOCAL_MACHINE\\A\\\\B]\n", 4, "empty"},
        {"key too deep", deep, 3, "deeper than 512"},
        {"key deletion", "[-HKEY_LOCAL_MACHINE\\A]\n", 3, "deletion"},
        {"value deletion", key + "\"a\"=-\n", 4, "deletion"},
        {"stray text", key + "\"a\"=\"b\"\nhello\n", 5, "expected a key"},
        {"name not closed", key + "\"a=\"b\n", 4, "'='"},
        {"string not closed", key + "\"a\"=\"b\n", 4, "closing quote"},
        {"backslash at end", key + "\"a\"=\"b\\\n", 4, "closing quote"},
        {"unknown escape", key + "\"a\"=\"b\\n\"\n", 4, "unknown escape"},
        {"no equals sign", key + "\"a\" \"b\"\n", 4, "'='"},
        {"text after string", key + "\"a\"=\"b\" c\n", 4, "after the closing quote"},
        {"dword too long", key + "\"a\"=dword:123456789\n", 4, "hex digits"},
        {"dword not hex", key + "\"a\"=dword:12x4\n", 4, "hex digits"},
        {"dword empty", key + "\"a\"=dword:\n", 4, "hex digits"},
        {"unsupported type", key + "\"a\"=hex(2):25,00,00,00\n", 4, "unsupported value type"},
        {"binary type", key + "\"a\"=hex:01,02\n", 4, "unsupported value type"},
        {"unknown data", key + "\"a\"=12\n", 4, "unrecognised"},
        {"bad hex byte", key + "\"a\"=hex(7):0g,00\n", 4, "two hex digits"},
        {"one hex digit", key + "\"a\"=hex(7):0,00\n", 4, "two hex digits"},
        {"trailing comma", key + "\"a\"=hex(7):00,00,\n", 4, "two hex digits"},
        {"missing comma", key + "\"a\"=hex(7):00 00\n", 4, "','"},
        {"continued past the end", key + "\"a\"=hex(7):61,00,\\\n", 4, "past the end"},
        {"odd byte count", key + "\"a\"=hex(7):61,00,00\n", 4, "odd number"},
        {"lone low surrogate", key + "\"a\"=hex(7):00,dc,00,00,00,00\n", 4, "surrogate"},
        {"high surrogate at end", key + "\"a\"=hex(1):00,d8\n", 4, "surrogate"},
        {"NUL inside a REG_SZ", key + "\"a\"=hex(1):61,00,00,00,62,00\n", 4, "NUL"},
        {"string not UTF-8", key + "\"a\"=\"\xFF\"\n", 4, "UTF-8"},
        {"overlong UTF-8", key + "\"a\"=\"\xC0\xAF\"\n", 4, "UTF-8"},
        {"name not UTF-8", key + "\"\xED\xA0\x80\"=\"b\"\n", 4, "UTF-8"},
        {"key name not UTF-8", "[HKEY_LOCAL_MACHINE\\\xE2\x82]\n", 3, "UTF-8"},
        {"line after a continued value", key + "\"a\"=hex(7):61,00,\\\n  00,00,00,00\nx\n", 6,
         "expected a key"},
        {"bad byte on a continuation line", key + "\"a\"=hex(7):61,00,\\\n  00,zz\n", 4,
         "two hex digits"},
    };
    const qmon::testing::TestDir dir;
    const std::string path = dir.str() + "/bad.reg";
    for (const BadFile& c : cases) {
        dir.Write("bad.reg", header + c.body);
        std::string text;
        // Opening and the first read are both inside the action, so the test does not depend on
        // which of the two parses the file.
        EXPECT_EQ(KindThrownBy([&] { OpenFileRegistry(path)->KeyExists("A"); }, &text),
                  kRegFileError)
            << c.what;
        const std::string where = "line " + std::to_string(c.line) + ": ";
        EXPECT_NE(text.find(where), std::string::npos) << c.what << ": " << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
        EXPECT_NE(text.find(path), std::string::npos) << c.what << ": " << text;
    }

    const std::pair<const char*, std::string> bad_headers[] = {
        {"older format", "REGEDIT4\n\n" + key},
        {"no header", key},
        {"UTF-16 file", std::string("\xFF\xFEW\0i\0n\0", 8)},
    };
    for (const auto& [what, text] : bad_headers) {
        std::string message;
        // Calls the parser directly, so the message starts with the line number; the file path
        // expected in the cases above is not known here.
        EXPECT_EQ(KindThrownBy([&] { ParseRegFile(text); }, &message), kRegFileError) << what;
        EXPECT_EQ(message.rfind("line 1: ", 0), 0u) << what << ": " << message;
    }
}

TEST(RegistryFile, AMalformedFileIsNeverOverwritten) {
    const qmon::testing::TestDir dir;
    const std::string path = dir.str() + "/registry.reg";
    const std::string broken = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\A]\n"
                               "\"a\"=dword:zz\n";
    // The only fault is in one value, and the key line before it is valid. A writer that kept what
    // it could read and saved that would destroy the rest.
    dir.Write("registry.reg", broken);
    const auto r = OpenFileRegistry(path);
    EXPECT_EQ(KindThrownBy([&] { r->CreateKey("B"); }), kRegFileError);
    // Even replacing the faulty value itself is refused, because a change has to read the current
    // file first.
    EXPECT_EQ(KindThrownBy([&] { r->SetValue("A", "a", 1u); }), kRegFileError);
    EXPECT_EQ(FileText(path), broken);
}

// ---- several writers ---------------------------------------------------------------------

// The tests with several writers write thousands of times: they run in memory.
struct ScratchDir : qmon::testing::TestDir {
    ScratchDir() : TestDir(MemoryBacked()) {}
};

// Runs `body` in a child process; the child's exit status is 0 when `body` returned.
pid_t RunInChild(const std::function<void()>& body) {
    const pid_t pid = ::fork();
    // The child must leave through _exit: returning would let it carry on with the parent's tests,
    // and a normal exit would run the exit handlers and flush the buffers copied from the parent.
    // A failed fork gives -1, which callers check for.
    if (pid == 0) {
        int status = 0;
        try {
            body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child failed: %s\n", e.what());
            status = 1;
        }
        ::_exit(status);
    }
    return pid;
}

// Returns the raw wait status, which callers take apart with WIFEXITED or WIFSIGNALED. A wait
// interrupted by a signal is started again.
int WaitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

TEST(RegistryFile, TwoWriterProcessesLoseNoValue) {
    const ScratchDir dir;
    const std::string path = dir.str() + "/registry.reg";
    constexpr std::uint32_t kWrites = 1000;
    // The key has to exist before the children start, since setting a value in a missing key
    // fails.
    OpenFileRegistry(path)->CreateKey("SOFTWARE\\Writers");

    std::vector<pid_t> children;
    for (const char* writer : {"a", "b"}) {
        children.push_back(RunInChild([&] {
            // Each process opens its own registry, so the two are coordinated only through the
            // file system. Each change rewrites a shared file, so a writer working from an
            // outdated copy would drop the other's values.
            const auto r = OpenFileRegistry(path);
            for (std::uint32_t i = 0; i < kWrites; ++i) {
                r->SetValue("SOFTWARE\\Writers", writer + std::to_string(i), i);
            }
        }));
        ASSERT_GT(children.back(), 0);
    }
    for (const pid_t child : children) {
        const int status = WaitForExit(child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    // One parse serves all 2000 lookups; through a file registry, each of them would have to look
    // at the file again.
    const RegKey root = ParseRegFile(FileText(path));
    const RegKey* key = FindKey(root, {"SOFTWARE", "Writers"});
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->values.size(), 2 * kWrites);
    for (const char* writer : {"a", "b"}) {
        for (std::uint32_t i = 0; i < kWrites; ++i) {
            const RegNamedValue* v = key->FindValue(writer + std::to_string(i));
            ASSERT_NE(v, nullptr) << writer << i << " was lost";
            EXPECT_EQ(v->value, RegValue(i));
        }
    }
}

TEST(RegistryFile, ThreadsWritingAtOnceLoseNoValue) {
    const ScratchDir dir;
    const std::string path = dir.str() + "/registry.reg";
    const std::shared_ptr<Registry> shared = OpenFileRegistry(path);
    const std::shared_ptr<Registry> memory = MakeMemoryRegistry();
    for (const auto& r : {shared, memory}) {
        r->CreateKey("SOFTWARE\\Threads");
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // `t` is copied because the loop changes it while threads run. `r` and the others can
            // be references, since the threads are joined before the iteration ends. In the memory
            // round r differs from `shared`, so all four threads use the one object.
            threads.emplace_back([&r, &shared, &path, t] {
                // Two threads share the file registry object, two open their own.
                const std::shared_ptr<Registry> own =
                    r == shared && t >= 2 ? std::shared_ptr<Registry>(OpenFileRegistry(path)) : r;
                for (std::uint32_t i = 0; i < 50; ++i) {
                    own->SetValue("SOFTWARE\\Threads", std::to_string(t) + "-" + std::to_string(i),
                                  i);
                    // Reads while other threads write. The thread's own "-0" value was written in
                    // its first pass, so it must be found each time.
                    own->GetValue("SOFTWARE\\Threads", std::to_string(t) + "-0");
                }
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        // Four threads times 50 names, such as "2-17"; no two threads share a name, so a smaller
        // count means a lost write.
        EXPECT_EQ(r->ValueNames("SOFTWARE\\Threads").size(), 200u);
    }
}

// Every state the killed writer writes: one multi-string whose entries all carry the same
// generation, so a mix of two writes would show.
Strings GenerationState(std::uint32_t generation) {
    return Strings(64, "generation " + std::to_string(generation) +
                           " with some text to make the file longer");
}

// Each trial starts a writer, kills it after a random delay, then checks that the file parses,
// that the generation value is whole and not older than the confirmed write, and that nothing else
// changed.
TEST(RegistryFile, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewState) {
    const ScratchDir dir;
    const std::string path = dir.str() + "/registry.reg";
    const std::string state_key = "SOFTWARE\\State";
    {
        const auto r = OpenFileRegistry(path);
        FillWithEveryKindOfValue(*r);
        r->CreateKey(state_key);
        r->SetValue(state_key, "Generation", GenerationState(0));
    }
    // What no write of the trials touches: everything but the generation value.
    RegKey unchanging = ParseRegFile(FileText(path));
    FindKey(unchanging, {"SOFTWARE", "State"})->Remove("Generation");

    // The fixed seed gives the same series of delays in every run; where in a write the kill lands
    // still depends on timing.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> delay_us(0, 3000);
    std::uint32_t generation = 0;
    int killed_mid_write = 0;
    for (int trial = 0; trial < 200; ++trial) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const std::uint32_t first = generation + 1;
        const pid_t child = RunInChild([&] {
            ::close(ready[0]);
            const auto r = OpenFileRegistry(path);
            // The bound is far more than the writer can finish before the kill. If it did finish,
            // it would exit normally and the WIFSIGNALED check would fail.
            for (std::uint32_t g = first; g < first + 100000; ++g) {
                r->SetValue(state_key, "Generation", GenerationState(g));
                if (g == first) {
                    // Sent only after the first SetValue has returned, so the parent may rely on
                    // generation `first` being in the file.
                    const char byte = 1;
                    (void)!::write(ready[1], &byte, 1); // writing has begun
                }
            }
        });
        ASSERT_GT(child, 0);
        ::close(ready[1]);
        char byte = 0;
        // The parent closed its own write end first. If the child dies early, no writer is left on
        // the pipe and read returns 0 here instead of blocking forever.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the writer never wrote";
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(delay_us(random)));
        ::kill(child, SIGKILL);
        const int status = WaitForExit(child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "trial " << trial << " status " << status;

        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            // Counts temporary files left by a kill before the write was complete. The number is
            // only printed, since timing decides it.
            killed_mid_write += entry.path().filename().string().find(".tmp.") != std::string::npos;
        }
        RegKey now;
        ASSERT_NO_THROW(now = ParseRegFile(FileText(path))) << "trial " << trial;
        RegKey* state_key_now = FindKey(now, {"SOFTWARE", "State"});
        ASSERT_NE(state_key_now, nullptr) << "trial " << trial;
        const RegNamedValue* value = state_key_now->FindValue("Generation");
        ASSERT_NE(value, nullptr) << "trial " << trial;
        const auto* state = std::get_if<Strings>(&value->value);
        ASSERT_TRUE(state != nullptr && state->size() == 64u) << "trial " << trial;
        const std::string prefix = "generation ";
        // stoul stops at the first character that is not a digit, so "generation 12 with some
        // text" gives 12.
        const std::uint32_t found =
            static_cast<std::uint32_t>(std::stoul(state->front().substr(prefix.size())));
        ASSERT_GE(found, first) << "trial " << trial << ": the first write was done";
        // Compares all 64 entries with the generation read from the first one, so a file mixed
        // from two writes fails even if it parses.
        ASSERT_EQ(*state, GenerationState(found)) << "trial " << trial;
        // The next writer starts one above what was found: after 17 it begins at 18, so a file
        // that fell back to the earlier state would fail the `first` check.
        generation = found;
        state_key_now->Remove("Generation");
        ASSERT_TRUE(now == unchanging) << "trial " << trial << ": other values changed";
    }

    std::printf("%d of 200 writers were killed with their temporary file written\n",
                killed_mid_write);
    // Writes under the lock clear the temporary files that killed writers left behind.
    OpenFileRegistry(path)->SetValue(state_key, "Generation", GenerationState(0));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        // The lock file is expected to stay; any other name is a leftover that the last write
        // should have removed.
        EXPECT_TRUE(name == "registry.reg" || name == "registry.reg.lock") << name;
    }
}

// ---- the process-wide registry -----------------------------------------------------------

TEST(SystemRegistryTest, DefaultsToTheFileNamedByTheEnvironmentAndCanBeReplaced) {
    const qmon::testing::TestDir dir;
    const std::string path = dir.str() + "/machine.reg";
    ::unsetenv("QMON_REGISTRY");
    EXPECT_EQ(DefaultRegistryPath(), "/var/lib/qmon/registry.reg");
    ::setenv("QMON_REGISTRY", path.c_str(), 1);
    EXPECT_EQ(DefaultRegistryPath(), path);

    // Passing null drops the current registry, so the next use opens the default one, here the
    // file that the variable now names.
    SetSystemRegistry(nullptr);
    SystemRegistry().CreateKey(kApp);
    EXPECT_TRUE(OpenFileRegistry(path)->KeyExists(kApp));

    std::shared_ptr<Registry> memory = MakeMemoryRegistry();
    SetSystemRegistry(memory);
    SystemRegistry().CreateKey("SOFTWARE\\OnlyInMemory");
    // The key shows up through the test's own pointer, so the object itself was installed, and the
    // file below stays untouched.
    EXPECT_TRUE(memory->KeyExists("SOFTWARE\\OnlyInMemory"));
    EXPECT_FALSE(OpenFileRegistry(path)->KeyExists("SOFTWARE\\OnlyInMemory"));

    SetSystemRegistry(nullptr);
    // Back on the file, the key written earlier is still there, and the one made in memory has not
    // followed.
    EXPECT_TRUE(SystemRegistry().KeyExists(kApp));
    EXPECT_FALSE(SystemRegistry().KeyExists("SOFTWARE\\OnlyInMemory"));
    ::unsetenv("QMON_REGISTRY");
    // Leaves no registry behind that points into this test's temporary directory, which is removed
    // when the test ends.
    SetSystemRegistry(nullptr);
}

} // namespace
} // namespace qmon::platform
