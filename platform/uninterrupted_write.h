#pragma once
// Writes that a signal must not cut in two. While an UninterruptedWrite is open, the
// process's signal watcher waits for it to close before it ends the program, so a save that
// has started writing firmware variables finishes (or is undone) first. Scopes nest and may
// be opened on any thread. The state is one plain atomic, usable while the process exits.

namespace qmon::platform {

class UninterruptedWrite {
public:
    // Once the process has begun to end (EndWrites), never returns: nothing more is written.
    UninterruptedWrite();
    ~UninterruptedWrite();
    UninterruptedWrite(const UninterruptedWrite&) = delete;
    UninterruptedWrite& operator=(const UninterruptedWrite&) = delete;
};

// True while any UninterruptedWrite is open.
bool WritesInProgress();

// For the code that is about to end the process: returns once no UninterruptedWrite is open,
// and from then on none opens.
void EndWrites();

} // namespace qmon::platform
