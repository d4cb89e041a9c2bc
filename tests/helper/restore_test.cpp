// Giving outputs back, over a copy of a recorded tree: each original mode, a chip without a
// mode file, and outputs that stop taking writes while claimed.

#include "helper/output_service.h"
#include "helper/protocol.h"
#include "helper/refusal.h"
#include "host/hwmon/chips.h"
#include "tests/support/test_dir.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace qmon::helper {
namespace {
namespace fs = std::filesystem;

class Board {
public:
    Board() {
        fs::copy(fs::path(QMON_HOST_TREES) / "nct6798-coretemp", dir_.str(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        for (const auto& chip : host::ListHwmonChips(dir_.str())) {
            if (fs::exists(chip.dir + "/pwm1")) {
                key_ = chip.key;
                chip_dir_ = chip.dir;
            }
        }
    }
    std::string Root() const { return dir_.str(); }
    const std::string& Key() const { return key_; }
    std::string Path(const std::string& name) const { return chip_dir_ + "/" + name; }
    std::string Get(const std::string& name) const {
        if (!fs::exists(Path(name))) {
            return "missing";
        }
        std::ifstream in(Path(name));
        std::string value;
        in >> value;
        return value;
    }
    void Set(const std::string& name, const std::string& value) const {
        std::ofstream(Path(name), std::ios::trunc) << value << "\n";
    }

private:
    qmon::testing::TestDir dir_;
    std::string key_;
    std::string chip_dir_;
};

TEST(Restore, EachOriginalStateComesBack) {
    struct Case {
        const char* what;
        std::string enable;                              // pwm1_enable before the claim
        std::function<void(const Board&)> while_claimed; // done after the duty was set
        std::string end_duty;
        std::string end_enable;
        bool complete; // Release reports success
    };
    const auto read_only = [](const char* name) {
        return [name](const Board& b) { ::chmod(b.Path(name).c_str(), 0444); };
    };
    const std::vector<Case> cases = {
        {"automatic 2", "2", nullptr, "128", "2", true},
        {"automatic 5", "5", nullptr, "128", "5", true},
        {"manual", "1", nullptr, "128", "1", true},
        {"full speed", "0", nullptr, "128", "0", true},
        {"no mode file", "", nullptr, "128", "missing", true},
        // The mode cannot be written any more: full speed through manual mode and duty 255.
        {"mode file read-only", "5", read_only("pwm1_enable"), "255", "1", false},
        // The duty cannot be put back: full speed through the mode.
        {"duty write fails", "1", read_only("pwm1"), "200", "0", false},
        // Both refuse: nothing safe can be reached, and the release says so.
        {"both read-only", "1",
         [&](const Board& b) {
             read_only("pwm1")(b);
             read_only("pwm1_enable")(b);
         },
         "200", "1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        if (c.enable.empty()) {
            fs::remove(board.Path("pwm1_enable"));
        } else {
            board.Set("pwm1_enable", c.enable);
        }
        std::vector<std::string> log;
        OutputService service({.root = board.Root()},
                              [&](const std::string& l) { log.push_back(l); });
        const auto now = Clock::now();
        const std::string lease = service.Claim(":1.1", board.Key(), 1, now);
        service.SetMode(":1.1", lease, "manual", now);
        service.SetDuty(":1.1", lease, 200, now);
        ASSERT_EQ(board.Get("pwm1"), "200");
        if (c.while_claimed) {
            c.while_claimed(board);
        }
        bool complete = true;
        try {
            service.Release(":1.1", lease);
        } catch (const Refusal& r) {
            complete = false;
            EXPECT_STREQ(r.ErrorName(), protocol::errors::kRestoreIncomplete);
        }
        EXPECT_EQ(complete, c.complete);
        EXPECT_EQ(board.Get("pwm1"), c.end_duty);
        EXPECT_EQ(board.Get("pwm1_enable"), c.end_enable);
        EXPECT_FALSE(log.empty());
        // Released either way: the lease is gone, and so is its saved copy.
        EXPECT_THROW(service.Heartbeat(":1.1", lease, now), Refusal);
        std::ifstream saved(board.Root() + "/run/qmon/outputs");
        std::stringstream text;
        text << saved.rdbuf();
        EXPECT_EQ(text.str(), "qmon-helper saved outputs 1\n");
    }
}

TEST(Restore, AfterACrashTheSavedFileIsGivenBack) {
    Board board;
    board.Set("pwm1", "222");
    board.Set("pwm1_enable", "1");
    board.Set("pwm3", "40");
    fs::create_directories(board.Root() + "/run/qmon");
    std::ofstream(board.Root() + "/run/qmon/outputs")
        << "qmon-helper saved outputs 1\n"
        << "1 128 5 " << board.Key() << "\n"
        << "3 102 1 " << board.Key() << "\n"
        << "2 100 5 nct6798@/sys/devices/platform/gone\n"
        << "this line is not ours\n";
    std::vector<std::string> log;
    OutputService service({.root = board.Root()}, [&](const std::string& l) { log.push_back(l); });
    service.RestoreAfterCrash();
    EXPECT_EQ(board.Get("pwm1"), "128");
    EXPECT_EQ(board.Get("pwm1_enable"), "5");
    EXPECT_EQ(board.Get("pwm3"), "102");
    EXPECT_EQ(board.Get("pwm3_enable"), "1");
    EXPECT_EQ(board.Get("pwm2"), "153"); // the unknown chip's line touched nothing
    // One line per output and one for the line that was not understood.
    EXPECT_EQ(log.size(), 4u);
}

} // namespace
} // namespace qmon::helper
