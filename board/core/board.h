#pragma once
// A virtual board in its directory ($QMON_BOARD):
//
//   profile      the board's profile (copied at creation)
//   state        the changing state (board_state.h)
//   faults       injected faults (faults.h), optional
//   efivars/     firmware variables in the efivarfs format
//   sysroot/     DMI, SMBIOS and /proc facts for the system-information providers
//   .lock        serialises every access across threads and processes
//
// Every component call opens a Session: it takes the lock, reads the files that changed
// since the process last saw them, runs the model up to the present and writes back what
// changed.

#include "board/core/board_state.h"
#include "board/core/efivars.h"
#include "board/core/faults.h"
#include "board/core/profile.h"
#include "board/core/questions.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qmon::board {

// $QMON_BOARD, else $XDG_STATE_HOME/qmon/board, else ~/.local/state/qmon/board.
std::string BoardDirectoryFromEnvironment();

// Creates a board from a profile (a name or a file, see LoadProfileText) and powers it on.
// Refuses a directory that already holds a board unless `replace` is set. Throws
// qmon::Error with a clear text on failure.
void CreateBoard(const std::string& dir, const std::string& profile_name_or_path,
                 bool replace = false);

// True when `dir` holds a board's profile file.
bool BoardExists(const std::string& dir);

class Session {
public:
    // Locks and loads the board in `dir`. A directory that does not exist yet, or is empty,
    // becomes a board of the default profile. Throws qmon::Error for a broken board.
    explicit Session(const std::string& dir, bool run_model = true);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const Profile& profile() const { return *profile_; }
    // Built on first use: most calls never need the setup questions.
    const std::vector<QuestionDef>& questions() const;
    BoardState& state() { return state_; }
    const VariableStore& variables() const { return variables_; }
    const std::string& directory() const { return dir_; }
    const Faults& faults() const { return faults_; }

    // The simulated time now, seconds.
    double Now() const;
    // Marks the state as changed; Commit() then writes it.
    void Touch() { dirty_ = true; }
    // Writes the state when it changed.
    void Commit();

    // The firmware's start: applies the saved "Setup" values and the fan controller's saved
    // sequence, rebuilds "QmonDataVar", clears the reboot request. Returns what it did, one
    // line per item.
    std::vector<std::string> PowerOn();

private:
    std::string dir_;
    // The process's hold on the board (see board.cpp), then the board's lock file.
    std::unique_lock<std::mutex> process_lock_;
    int lock_fd_ = -1;
    std::shared_ptr<const Profile> profile_;
    mutable std::vector<QuestionDef> questions_;
    BoardState state_;
    VariableStore variables_;
    Faults faults_;
    bool dirty_ = false;
};

// Reads the faults of the board in `dir` without taking the lock (for library loading);
// an unreadable file gives no faults.
Faults ReadFaultsQuietly(const std::string& dir);

} // namespace qmon::board
