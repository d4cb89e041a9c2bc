// Cost of one component call on the virtual board, as a component library makes it: a
// session that locks the board, loads what changed, runs the model and writes back. On the
// real clock the model steps (and the state is written) once a second; on a stopped manual
// clock nothing changes and nothing is written.

#include "board/core/board.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ftw.h>
#include <string>
#include <unistd.h>

namespace qmon::board {
namespace {

class ScratchBoard {
public:
    explicit ScratchBoard(bool manual_clock) {
        root_ = "/tmp/qmon-board-call-bench.XXXXXX";
        if (::mkdtemp(root_.data()) == nullptr) {
            root_.clear();
            return;
        }
        dir_ = root_ + "/board";
        CreateBoard(dir_, kDefaultProfileName);
        if (manual_clock) {
            Session s(dir_);
            s.state().timeSource = "manual";
            s.Touch();
            s.Commit();
        }
    }
    ~ScratchBoard() {
        if (!root_.empty()) {
            ::nftw(
                root_.c_str(),
                [](const char* path, const struct stat*, int, struct FTW*) {
                    return ::remove(path);
                },
                16, FTW_DEPTH | FTW_PHYS);
        }
    }
    ScratchBoard(const ScratchBoard&) = delete;
    ScratchBoard& operator=(const ScratchBoard&) = delete;
    bool ok() const { return !root_.empty(); }
    const std::string& dir() const { return dir_; }

private:
    std::string root_;
    std::string dir_;
};

void Call(benchmark::State& state, bool manual_clock) {
    ScratchBoard board(manual_clock);
    if (!board.ok()) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    for (auto _ : state) {
        Session s(board.dir());
        benchmark::DoNotOptimize(s.state().zones.front().temperature);
        s.Commit();
    }
}

void CallOnRealClock(benchmark::State& state) {
    Call(state, false);
}
void CallOnStoppedClock(benchmark::State& state) {
    Call(state, true);
}
BENCHMARK(CallOnRealClock)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(CallOnStoppedClock)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace
} // namespace qmon::board

BENCHMARK_MAIN();
