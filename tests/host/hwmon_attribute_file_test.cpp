#include "host/hwmon/attribute_file.h"

#include "host/hwmon/attribute.h"
#include "tests/support/test_dir.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using qmon::host::AttributeFile;
using qmon::host::kMaxAttributeBytes;
using qmon::testing::TestDir;

// Every way the file under a kept descriptor can change: each read must give what the path
// names at that moment, never the bytes of a file that is no longer there.
TEST(HwmonAttributeFile, EveryReadGivesWhatThePathHoldsNow) {
    TestDir dir;
    const std::string path = dir.str() + "/temp1_input";
    dir.Write("temp1_input", "45000\n");
    AttributeFile file(path);
    ASSERT_EQ(file.ReadInteger(), 45000);
    ASSERT_TRUE(file.IsOpen());

    struct Case {
        const char* what;
        std::function<void()> change;
        std::optional<std::int64_t> value;
    };
    const auto replace = [&](const std::string& text) {
        // A new file renamed over the old one: the kept descriptor still reads the old bytes.
        std::ofstream(path + ".new") << text;
        fs::rename(path + ".new", path);
    };
    const Case cases[] = {
        {"rewritten in place", [&] { std::ofstream(path) << "46000\n"; }, 46000},
        {"rewritten shorter", [&] { std::ofstream(path) << "7\n"; }, 7},
        {"renamed over", [&] { replace("47000\n"); }, 47000},
        {"removed and written anew", [&] { fs::remove(path), dir.Write("temp1_input", "48000"); },
         48000},
        {"removed", [&] { fs::remove(path); }, std::nullopt},
        {"back again", [&] { dir.Write("temp1_input", "49000\n"); }, 49000},
        {"no longer a number", [&] { replace("N/A\n"); }, std::nullopt},
        {"a number again", [&] { std::ofstream(path) << "-5000"; }, -5000},
        {"the whole folder replaced",
         [&] {
             fs::remove_all(dir.path());
             dir.Write("temp1_input", "50000\n");
         },
         50000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(file.ReadInteger(), c.value);
        EXPECT_EQ(file.ReadInteger(), c.value); // and again through what it kept
    }
}

TEST(HwmonAttributeFile, ReadsOnePageOfARegularFileAndNothingElse) {
    TestDir dir;
    dir.Write("label", "Package id 0\n");
    dir.Write("page", std::string(kMaxAttributeBytes, 'x'));
    dir.Write("long", std::string(kMaxAttributeBytes + 1, 'x'));
    ASSERT_EQ(::mkfifo((dir.str() + "/fifo").c_str(), 0600), 0);

    EXPECT_EQ(AttributeFile(dir.str() + "/label").Read(), "Package id 0");
    EXPECT_EQ(AttributeFile(dir.str() + "/page").Read()->size(), kMaxAttributeBytes);
    EXPECT_EQ(AttributeFile(dir.str() + "/long").Read(), std::nullopt);
    EXPECT_EQ(AttributeFile(dir.str() + "/missing").Read(), std::nullopt);
    // A FIFO without a writer would hang a plain open and read.
    EXPECT_EQ(AttributeFile(dir.str() + "/fifo").Read(), std::nullopt);
    EXPECT_EQ(AttributeFile(dir.str()).Read(), std::nullopt);
    EXPECT_EQ(AttributeFile().Read(), std::nullopt);

    // A file that grows past a page while kept open is turned away too.
    AttributeFile growing(dir.str() + "/label");
    ASSERT_TRUE(growing.Read().has_value());
    std::ofstream(dir.str() + "/label", std::ios::app) << std::string(kMaxAttributeBytes, 'y');
    EXPECT_EQ(growing.Read(), std::nullopt);
}

} // namespace
