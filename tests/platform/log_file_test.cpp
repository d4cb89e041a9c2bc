/*
 * Writes log lines through the real file system and reads them back whole, covering truncation,
 * concurrent writers and the fallback to the state directory. ChooseLogLocation leaves behind a
 * process-wide choice that later WriteLogLine and LogPath calls with the same relative name
 * follow, so the test that changes it has to put it back.
 */
#include "platform/log_file.h"

#include "platform/atomic_file.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
    // A line that already ends in a newline gets no second one, while an empty line still writes
    // one.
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
    // Each thread repeats one distinct line, so four keys are the only possible content of an
    // intact log. A torn or interleaved line would add a fifth key or lower one of the counts of
    // 200.
    ASSERT_EQ(counts.size(), 4u);
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(counts[std::to_string(t) + ":" + payload], 200) << t;
    }
}

TEST(LogFile, AnInstallDirectoryThatCannotBeWrittenSendsTheLogToTheStateDirectory) {
    testing::TestDir dir;
    dir.Write("install", "a file: nothing can be created under it");
    const std::string state = dir.str() + "/state";
    const char* saved = std::getenv("XDG_STATE_HOME");
    // The value is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    const std::string savedValue = saved != nullptr ? saved : "";
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);

    // The parent of the log is a plain file here, so even a privileged user cannot create anything
    // under it.
    const std::string path = ChooseLogLocation("error.out", dir.str() + "/install");
    EXPECT_EQ(path, state + "/qmon/error.out");
    WriteLogLine("error.out", "started", LogStart::Truncate); // a relative name follows
    WriteLogLine("error.out", "next");
    EXPECT_EQ(ReadWholeFile(path), "started\nnext\n");
    // A directory that can be written keeps its log.
    EXPECT_EQ(ChooseLogLocation("error.out", dir.str()), dir.str() + "/error.out");

    ChooseLogLocation("error.out"); // back to the working directory for the other tests
    EXPECT_EQ(LogPath("error.out"), "error.out");
    if (saved != nullptr) {
        ::setenv("XDG_STATE_HOME", savedValue.c_str(), 1);
    } else {
        ::unsetenv("XDG_STATE_HOME");
    }
}

} // namespace
} // namespace qmon::platform
