#include "platform/log_file.h"

#include "platform/atomic_file.h"
#include "test_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qmon::platform {
namespace {

TEST(LogFile, TruncateStartsOverAndLinesEndOnce) {
    testing::TestDir dir;
    const std::string path = dir.str() + "/error.out";
    WriteLogLine(path, "old");
    WriteLogLine(path, "first", LogStart::Truncate);
    WriteLogLine(path, "second\n");
    WriteLogLine(path, "");
    EXPECT_EQ(ReadWholeFile(path), "first\nsecond\n\n");
}

TEST(LogFile, LinesFromManyThreadsArriveWhole) {
    testing::TestDir dir;
    const std::string path = dir.str() + "/error.out";
    const std::string payload(300, 'x'); // longer than a small stream buffer flush
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                WriteLogLine(path, std::to_string(t) + ":" + payload);
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    std::istringstream lines(ReadWholeFile(path));
    std::map<std::string, int> counts;
    for (std::string line; std::getline(lines, line);) {
        ++counts[line];
    }
    ASSERT_EQ(counts.size(), 4u);
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(counts[std::to_string(t) + ":" + payload], 200) << t;
    }
}

} // namespace
} // namespace qmon::platform
