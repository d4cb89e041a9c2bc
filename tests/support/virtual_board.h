#pragma once
// A virtual board for one test: created from a profile in a fresh temporary directory and
// named by QMON_BOARD (and, when asked, QMON_SYSROOT) while it lives; everything goes with
// it. Tests change and read the board through it as its files hold it: the state, the fault
// file, the simulated clock, the firmware variables.

#include "board/core/board.h"
#include "board/core/efivars.h"
#include "board/core/firmware_ids.h"
#include "board/core/key_value.h"
#include "board/core/profile.h"
#include "platform/atomic_file.h"
#include "tests/support/test_dir.h"

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace qmon::testing {

class VirtualBoard {
public:
    struct Options {
        std::string profile = board::kDefaultProfileName;
        // Also point QMON_SYSROOT at the board's machine facts (for the WMI provider).
        bool sysroot = false;
    };

    VirtualBoard() : VirtualBoard(Options{}) {}
    explicit VirtualBoard(Options options)
        : dir_(root_.str() + "/board"), sysroot_(options.sysroot) {
        ::setenv("QMON_BOARD", dir_.c_str(), 1);
        if (sysroot_) {
            ::setenv("QMON_SYSROOT", (dir_ + "/sysroot").c_str(), 1);
        }
        board::CreateBoard(dir_, options.profile);
    }
    ~VirtualBoard() {
        ::unsetenv("QMON_BOARD");
        if (sysroot_) {
            ::unsetenv("QMON_SYSROOT");
        }
    }
    VirtualBoard(const VirtualBoard&) = delete;
    VirtualBoard& operator=(const VirtualBoard&) = delete;

    // The board's directory, and a scratch directory beside it that goes with the board.
    const std::string& Dir() const { return dir_; }
    std::string Root() const { return root_.str(); }
    std::string FilePath(const std::string& name) const { return dir_ + "/" + name; }

    // A fresh board from another profile (a name or a path) in the same place.
    void Recreate(const std::string& profile) { board::CreateBoard(dir_, profile, true); }

    // The fault file: lines such as "SetVariable = 5" or "load.Torvel = fail"; "" clears it.
    void SetFaults(const std::string& text) const {
        platform::WriteFileAtomically(FilePath("faults"), text);
    }

    // The state as the board's files hold it now (the model is not run).
    board::BoardState State() const { return board::Session(dir_, false).state(); }
    // Changes the state and writes it back.
    void Edit(const std::function<void(board::BoardState&)>& change) const {
        board::Session session(dir_, false);
        change(session.state());
        session.Touch();
        session.Commit();
    }

    // The simulated clock: stopped at `time` with a fixed load, then moved on by hand.
    void FreezeClock(double time = 1000.0, double load = 0.5) const {
        Edit([&](board::BoardState& s) {
            s.timeSource = "manual";
            s.manualTime = time;
            s.modelTime = time;
            s.load = board::FormatNumber(load);
        });
    }
    void AdvanceClock(double seconds) const {
        Edit([&](board::BoardState& s) { s.manualTime += seconds; });
    }

    // The firmware's start, as the demo launcher's "qmon-board power-on" does it.
    void PowerOn() const {
        board::Session session(dir_);
        session.PowerOn();
        session.Commit();
    }

    // A firmware variable's data, or absent when the firmware holds none.
    std::optional<board::Variable> Variable(const std::string& name,
                                            const board::Guid& guid) const {
        return board::VariableStore(dir_ + "/efivars").Read(name, guid);
    }

private:
    TestDir root_;
    std::string dir_;
    bool sysroot_ = false;
};

} // namespace qmon::testing
