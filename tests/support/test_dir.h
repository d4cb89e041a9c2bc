#pragma once
// A temporary directory removed when the test ends.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace qmon::testing {

class TestDir {
public:
    TestDir() : TestDir(std::filesystem::temp_directory_path()) {}
    // A directory under `base` (such as the memory-backed /dev/shm).
    explicit TestDir(const std::filesystem::path& base) {
        std::string pattern = (base / "qmon-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path_ = pattern;
    }
    ~TestDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TestDir(const TestDir&) = delete;
    TestDir& operator=(const TestDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

    // Writes `content` to the relative path, creating its folders.
    void Write(const std::string& relative, const std::string& content) const {
        const auto full = path_ / relative;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << content;
    }

    // Under the memory-backed /dev/shm where there is one, for tests that write so often
    // that a busy disk's fsync would stretch them; what they check does not depend on it.
    static std::filesystem::path MemoryBacked() {
        return ::access("/dev/shm", W_OK | X_OK) == 0 ? std::filesystem::path("/dev/shm")
                                                      : std::filesystem::temp_directory_path();
    }

private:
    std::filesystem::path path_;
};

} // namespace qmon::testing
