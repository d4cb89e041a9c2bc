/*
 * Creates, locks, powers on and saves a virtual board that lives in a directory as a profile, a
 * state file, firmware variables and a generated sysroot. A session takes the board lock, loads
 * profile and state, optionally advances the model, and keeps the lock until it is destroyed;
 * changed state reaches the disk through Commit. Power-on turns the answers in the "Setup" block
 * into memory, processor, clock and fan settings, and creating a board runs the same steps. The
 * lock file, the parsed profile and the parsed state are kept for the whole process, each behind a
 * mutex.
 */
#include "board/core/board.h"

#include "board/core/bmi_sequence.h"
#include "board/core/firmware_ids.h"
#include "board/core/key_value.h"
#include "board/core/platform_records.h"
#include "board/core/sysroot.h"
#include "board/core/thermal_model.h"
#include "platform/atomic_file.h"
#include "platform/error.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qmon::board {
namespace {

[[noreturn]] void Fail(const std::string& text) {
    throw Error(error_kind::kBoard, text);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void MakeDirectories(const std::string& dir) {
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // The search starts one past the last slash, so a leading slash yields no empty path:
        // "/a/b" makes "/a", then "/a/b".
        pos = dir.find('/', pos + 1);
        partial = dir.substr(0, pos);
        if (partial.empty()) {
            continue;
        }
        // EEXIST is accepted because the parents usually exist and another process may be making
        // the same path. It also covers a plain file of that name, which the check after the loop
        // catches.
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            Fail("cannot create directory '" + partial + "': " + std::strerror(errno));
        }
    }
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Fail("'" + dir + "' is not a directory");
    }
}

// True when the directory holds nothing but the lock file.
bool IsEmptyDirectory(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    // A directory that cannot be read counts as not empty, so the callers refuse to create a board
    // in it.
    if (d == nullptr) {
        return false;
    }
    bool empty = true;
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        // The lock file is ignored because the callers already hold the lock, and taking it
        // created the file.
        if (n != "." && n != ".." && n != ".lock") {
            empty = false;
        }
    }
    ::closedir(d);
    return empty;
}

int OpenLockFile(const std::string& dir) {
    const std::string path = dir + "/.lock";
    // O_CLOEXEC keeps the descriptor out of programs this process starts; they would otherwise
    // share the open file and with it the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        Fail("cannot open the board lock '" + path + "': " + std::strerror(errno));
    }
    return fd;
}

void LockFile(int fd, const std::string& dir) {
    // A signal can interrupt the wait for another holder; the wait is then resumed instead of
    // being reported as a failure.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            Fail("cannot lock the board '" + dir + "': " + std::strerror(errno));
        }
    }
}

// Opens a separate lock file descriptor for one operation, in contrast to the kept one that
// sessions share. The caller owns the result and releases it with Unlock.
int Lock(const std::string& dir) {
    const int fd = OpenLockFile(dir);
    try {
        LockFile(fd, dir);
    } catch (...) {
        ::close(fd);
        throw;
    }
    return fd;
}

void Unlock(int fd) {
    if (fd >= 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
}

struct LockGuard {
    int fd;
    ~LockGuard() { Unlock(fd); }
};

// The lock file of the last board this process opened a session on, kept open between
// sessions: opening it anew costs more than the rest of a call that changes nothing. Its
// mutex serialises the process's own threads, which share the one open file (a flock lock
// belongs to the open file, not to the thread); the flock lock serialises processes. A child
// made by fork shares the parent's open file, so it opens its own.
struct LockHolder {
    std::mutex mutex;
    std::string dir;
    pid_t owner = 0;
    int fd = -1;
};

LockHolder& SharedLockHolder() {
    static LockHolder holder;
    return holder;
}

// Locks `dir` for a session; returns with holder.mutex held by `guard` and holder.fd locked.
void LockForSession(const std::string& dir, LockHolder& holder,
                    std::unique_lock<std::mutex>& guard) {
    // The mutex covers the whole process and is not recursive, so a thread must end one session
    // before it starts another, even on a different board.
    guard = std::unique_lock<std::mutex>(holder.mutex);
    for (;;) {
        const pid_t self = ::getpid();
        if (holder.fd < 0 || holder.dir != dir || holder.owner != self) {
            // Closing the inherited descriptor in a forked child does not release the parent's
            // lock, since the parent still has the file open.
            if (holder.fd >= 0) {
                ::close(holder.fd);
                // Marked as closed before the reopening, which may throw; the next session would
                // otherwise use a dead descriptor.
                holder.fd = -1;
            }
            holder.fd = OpenLockFile(dir);
            holder.dir = dir;
            holder.owner = self;
        }
        LockFile(holder.fd, dir);
        // A board directory removed since the file was opened (and perhaps made anew) leaves
        // the kept file unlinked: other processes lock the new one.
        struct stat st {};
        // The link count is read after the lock is granted, because the file can be removed while
        // this call waits. With no link left, the loop opens the file again by its path and locks
        // that one.
        if (::fstat(holder.fd, &st) == 0 && st.st_nlink > 0) {
            return;
        }
        ::close(holder.fd);
        holder.fd = -1;
        if (!Exists(dir)) {
            MakeDirectories(dir);
        }
    }
}

double WallClock() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double NowOf(const BoardState& s) {
    return s.timeSource == "manual" ? s.manualTime : WallClock();
}

// The load that drives the model: fixed, or the host's measured load (a fixed 0.3 while the
// simulated clock is manual, so that stepped tests stay deterministic).
double CurrentLoad(BoardState& s) {
    // Any setting other than "host" is parsed as a number; text that is not a number gives 0.
    if (s.load != "host") {
        return std::strtod(s.load.c_str(), nullptr);
    }
    if (s.timeSource == "manual") {
        return 0.3;
    }
    std::uint64_t busy = 0;
    std::uint64_t total = 0;
    if (ReadHostCpuTimes(busy, total)) {
        // The first reading only sets the baseline, and counters that went backwards, as after a
        // host restart, reset it; both keep the last load. Otherwise the load is the busy share
        // since the previous reading: busy 100 to 130 and total 1000 to 1100 give 0.3.
        if (s.hostTotal != 0 && total > s.hostTotal && busy >= s.hostBusy) {
            s.lastLoad = std::clamp(static_cast<double>(busy - s.hostBusy) /
                                        static_cast<double>(total - s.hostTotal),
                                    0.0, 1.0);
        }
        s.hostBusy = busy;
        s.hostTotal = total;
    }
    return s.lastLoad;
}

// A question that this board's catalogue lacks reads as 0. The power-on steps rely on this and ask
// for questions without first testing whether the board has them.
std::uint32_t QuestionValue(const std::vector<QuestionDef>& questions,
                            const std::vector<std::uint8_t>& setup, std::uint16_t id) {
    const QuestionDef* q = FindQuestion(questions, id);
    return q == nullptr ? 0 : ReadQuestionValue(setup, *q);
}

// Volatile variables do not survive a restart.
void DropVolatileVariables(const VariableStore& vars, std::vector<std::string>& notes) {
    for (const std::string& file : vars.List()) {
        // A variable's file name ends in a dash and a 36-character GUID, 37 characters in all. For
        // "Setup" the file name is 42 characters long and the dash sits at index 5. Names without
        // that shape are left alone.
        const auto dash = file.size() > 37 ? file.size() - 37 : std::string::npos;
        if (dash == std::string::npos || file[dash] != '-') {
            continue;
        }
        try {
            const Variable v =
                DecodeVariableFile(platform::ReadWholeFile(vars.Directory() + "/" + file), file);
            if ((v.attributes & kAttributeNonVolatile) == 0) {
                ::unlink((vars.Directory() + "/" + file).c_str());
            }
        } catch (const Error& e) {
            // A file that cannot be decoded is noted and stays on disk, so one broken variable
            // does not stop the start.
            notes.push_back(std::string("ignored a broken variable: ") + e.what());
        }
    }
}

// The "Setup" block, or the defaults (written back) when it is missing, short or broken.
std::vector<std::uint8_t> ReadSetupOrDefaults(const Profile& p,
                                              const std::vector<QuestionDef>& questions,
                                              const VariableStore& vars,
                                              std::vector<std::string>& notes) {
    std::vector<std::uint8_t> setup;
    try {
        const std::optional<Variable> v = vars.Read(kSetupName, kSetupGuid);
        // A block longer than required is kept whole; a shorter one is dropped entirely, as
        // questions could point past its end.
        if (v && v->data.size() >= kSetupBlockSize) {
            setup = v->data;
        } else {
            notes.push_back(v ? "\"Setup\" too short: loaded the defaults"
                              : "no \"Setup\" variable: loaded the defaults");
        }
    } catch (const Error& e) {
        notes.push_back(std::string("\"Setup\" unreadable (") + e.what() +
                        "): loaded the defaults");
    }
    // Still empty means that one of the three cases above applied. The defaults are written back
    // so that later readers see the same answers the board was started with.
    if (setup.empty()) {
        setup = DefaultSetupBlock(p, questions);
        vars.Write(kSetupName, kSetupGuid, Variable{kDefaultAttributes, setup});
    }
    return setup;
}

using SetupValue = std::function<std::uint32_t(std::uint16_t)>;

struct MemorySettings {
    std::uint32_t nominal = 0;
    std::array<int, 4> timings{};
};

MemorySettings ProgramMemory(const Profile& p, const SetupValue& value,
                             std::vector<std::string>& notes) {
    MemorySettings memory{p.memoryDefaultFrequency, p.timings};
    // The answer is an index into the profile's frequency list; one past its end keeps the default
    // frequency.
    if (const std::uint32_t i = value(uqi::Memory_Frequency); i < p.memoryFrequencies.size()) {
        memory.nominal = p.memoryFrequencies[i];
    }
    if (value(uqi::SDRAM_Control) != 0) {
        const std::uint32_t cl = value(uqi::SDRAM_tCL);
        const std::uint32_t rcd = value(uqi::SDRAM_tRCD);
        const std::uint32_t rp = value(uqi::SDRAM_tRP);
        const std::uint32_t ras = value(uqi::SDRAM_tRASmin);
        // The four timings are taken together or not at all: 5-5-5-15 is used, while 5-5-5-20
        // falls back to the modules' own for all four.
        if (cl >= 3 && cl <= 6 && rcd >= 2 && rcd <= 6 && rp >= 2 && rp <= 6 && ras >= 4 &&
            ras <= 18) {
            memory.timings = {static_cast<int>(cl), static_cast<int>(rcd), static_cast<int>(rp),
                              static_cast<int>(ras)};
        } else {
            notes.push_back("memory timings out of range: used the modules' own");
        }
    }
    return memory;
}

// The base clocks, with the FSB override of the setup questions.
Triple BaseClocks(const Profile& p, const SetupValue& value) {
    // Index 0 is the FSB, 1 is PCI Express and 2 is PCI; the override touches index 0 alone.
    Triple base = p.baseFreq;
    const std::uint32_t overrideValue = p.usesFsbOverrideKr2
                                            ? value(uqi::FSB_Frequency_Override_KR2)
                                            : value(uqi::FSB_Frequency_Override);
    // The same answer means different clocks on the two kinds of board: 1 selects 200 MHz in the
    // first table and 133.33 MHz in the second. Entry 0 is not used, since 0 means no override.
    static constexpr double kKr2Fsb[] = {0, 200.0, 266.67, 333.33};
    static constexpr double kBusFsb[] = {0, 133.33, 200.0, 266.67};
    if (overrideValue >= 1 && overrideValue <= 3) {
        const double fsb = p.usesFsbOverrideKr2 ? kKr2Fsb[overrideValue] : kBusFsb[overrideValue];
        // Boards that set the FSB in percent take the override as it is. On the others it must lie
        // in the profile's range, whose upper end is excluded: with limits 133 and 240, a choice
        // of 266.67 is ignored.
        if (p.fsbPercent || (fsb >= p.fsbMinMHz && fsb < p.fsbMaxMHz)) {
            base[0] = fsb;
        }
    }
    return base;
}

void ProgramProcessor(const Profile& p, const SetupValue& value, BoardState& s) {
    // Starts from the profile's value, so a refused override also undoes one left in the state by
    // an earlier start.
    s.multiplier = p.multiplier;
    // The answer alone is not enough: the profile must also mark the processor with at least one
    // of the two bits.
    if (value(uqi::Processor_Ratio_Multiplier) == 1 &&
        (p.processorInfo & (kUnlockedBit | kUnconstrainedBit)) != 0) {
        const std::uint32_t m = value(uqi::Set_Processor_Multiplier);
        if (m >= p.multiplierMin && m <= p.multiplierMax) {
            s.multiplier = m;
        }
    }
    s.vid = p.vid;
    if (value(uqi::VID_Override_Mode) == 1) {
        const std::uint32_t v = value(uqi::CPU_VID_Value);
        if (v >= 1 && v <= 17) {
            // Answer 1 gives 1.2, 9 gives 1.4 and 17 gives 1.6. Answers outside 1 to 17 keep the
            // profile's voltage.
            s.vid = 1.2 + 0.025 * (v - 1);
        }
    }
    // Answers above 2 are capped at 2, before the cast, so a large unsigned value cannot turn
    // negative.
    s.powerLevel = static_cast<std::int32_t>(std::min<std::uint32_t>(value(uqi::CPU_Power), 2));
}

// The clock generator: the burn-in frequencies when burn-in is confirmed.
void ProgramClock(const Profile& p, const SetupValue& value, const Triple& base, BoardState& s) {
    s.clock.base = base;
    // The current clocks start equal to the base, and each accepted answer below replaces one of
    // them. A rejected answer therefore leaves that clock at its base.
    s.clock.current = base;
    s.clock.mode = p.clockMode;
    const bool burn_in = value(uqi::Do_you_wish_to_continue_BurnIn) == 1;
    const bool fsb_manual = !p.fsbPercent && value(uqi::FSB_Frequency_Override_Auto_Manual) == 1;
    if (burn_in || fsb_manual) {
        // Mode 3 is set by the choice to override, even if no frequency below is accepted.
        s.clock.mode = 3;
        if (p.fsbPercent) {
            const std::uint32_t direction = value(uqi::Host_Burn_in_Mode_Type);
            const std::uint32_t percent = value(uqi::Extended_Burn_in_Mode) == 1
                                              ? value(uqi::Host_Extended_Burn_in_Mode_Percentage)
                                              : value(uqi::Host_Burn_in_Mode_Percentage);
            for (const FsbPercentStep& step : FsbPercentSteps(p, base[0])) {
                // Direction and percentage must both match a step exactly; there is no rounding to
                // a near one. The step of 0 percent is skipped, as it stands for no change.
                if (step.percent != 0 && static_cast<std::uint32_t>(step.direction) == direction &&
                    static_cast<std::uint32_t>(step.percent) == percent) {
                    s.clock.current[0] = step.frequency;
                }
            }
        } else {
            const std::uint32_t mhz = value(uqi::FSB_Frequency_MHz);
            // The question holds whole megahertz, so the base is cut off the same way before
            // comparing. With a base of 266.67, an answer of 266 means unchanged and keeps 266.67.
            if (mhz >= p.fsbMinMHz && mhz < p.fsbMaxMHz &&
                mhz != static_cast<std::uint32_t>(base[0])) {
                s.clock.current[0] = mhz;
            }
        }
        if (burn_in) {
            const std::uint32_t pcie = value(uqi::PCI_Express_Burn_in_Mode);
            if (pcie < p.pcieSteps.size()) {
                // Entry 0 means the base clock, which may have a fraction that the step list need
                // not show.
                s.clock.current[1] = pcie == 0 ? base[1] : StepFrequency(p.pcieSteps[pcie]);
                if (p.pciFollowsPcie) {
                    // The PCI Express answer also indexes the PCI list here, so on such a board
                    // the profile's PCI list must be at least as long. The PCI question below is
                    // then ignored.
                    s.clock.current[2] = pcie == 0 ? base[2] : StepFrequency(p.pciSteps[pcie]);
                }
            }
            const std::uint32_t pci = value(uqi::PCI_Burn_in_Mode);
            if (!p.pciFollowsPcie && pci < p.pciSteps.size()) {
                s.clock.current[2] = pci == 0 ? base[2] : StepFrequency(p.pciSteps[pci]);
            }
        }
    }
    // Derived from the final mode, so it is also 1 when the profile itself starts the clock in
    // mode 3.
    s.clock.resumeBit = s.clock.mode == 3 ? 1 : 0;
}

// The fan controller: the board's wiring of outputs to zones, the setup questions, then the
// saved sequence.
void ProgramFanController(const Profile& p, const SetupValue& value, const VariableStore& vars,
                          BoardState& s, std::vector<std::string>& notes) {
    for (std::size_t o = 0; o < s.fans.size(); ++o) {
        s.fans[o].association = p.outputZones[o];
    }
    // Output 0 follows the processor fan question and the others follow the system fan question.
    // The minimum-off setting of output 0 is not touched by any question.
    s.fans[0].manual = value(uqi::CPU_Fan_Control) == 1 ? 1 : 0;
    for (int o = 1; o < kFanOutputs; ++o) {
        s.fans[static_cast<std::size_t>(o)].manual = value(uqi::System_Fan_Control) == 1 ? 1 : 0;
        // The sense is reversed: answer 1 clears the flag.
        s.fans[static_cast<std::size_t>(o)].minOff = value(uqi::Lowest_Fan_Speed) == 1 ? 0 : 1;
    }
    try {
        // A valid sequence replaces what was set above, including the wiring to zones, so it must
        // be loaded last. A broken one throws without changing `s`, which leaves the settings from
        // the wiring and the questions in force.
        if (const std::optional<Variable> bmi = vars.Read(kBmiName, kBmiGuid)) {
            ApplyBmiSequence(bmi->data, s);
            notes.push_back("loaded the fan controller's saved settings");
        }
    } catch (const Error& e) {
        notes.push_back(std::string("kept the fan controller's settings: ") + e.what());
    }
    s.fanRedetectQueued = false;
}

// What the firmware does at start: reads "Setup", programs memory, processor, clock and fan
// controller, publishes the platform data records.
std::vector<std::string> PowerOnBoard(const Profile& p, const std::vector<QuestionDef>& questions,
                                      BoardState& s, const VariableStore& vars,
                                      const std::string& dir) {
    std::vector<std::string> notes;
    // Comes first, so that records published by an earlier start are gone before anything new is
    // written.
    DropVolatileVariables(vars, notes);
    const std::vector<std::uint8_t> setup = ReadSetupOrDefaults(p, questions, vars, notes);
    const SetupValue value = [&](std::uint16_t id) { return QuestionValue(questions, setup, id); };

    const MemorySettings memory = ProgramMemory(p, value, notes);
    const std::array<int, 4>& timings = memory.timings;
    const Triple base = BaseClocks(p, value);
    ProgramProcessor(p, value, s);
    ProgramClock(p, value, base, s);
    ProgramFanController(p, value, vars, s, notes);

    // Platform data records.
    BootFacts facts;
    // Memory runs in step with the FSB: a nominal 800 with the FSB raised from 200 to 220 gives
    // 880 MHz. The division needs a base FSB that is not zero.
    facts.memoryFrequency =
        static_cast<std::uint32_t>(std::lround(memory.nominal * s.clock.current[0] / base[0]));
    facts.multiplier = s.multiplier;
    facts.timings = timings;
    facts.base = base;
    vars.Write(kQmonDataName, kQmonDataGuid,
               Variable{0x6, BuildPlatformRecords(p, facts)}); // volatile: rebuilt every start

    WriteBoardSysroot(dir + "/sysroot", p, s, facts);

    // From here the board counts as started, and a request made by RebootSystem is settled. This
    // changes `s` in memory only; CreateLocked writes it out itself, and Session::PowerOn leaves
    // that to Commit.
    s.powered = true;
    s.pendingReboot = false;
    ++s.bootCount;
    notes.push_back("memory " + std::to_string(facts.memoryFrequency) + " MHz, timings " +
                    std::to_string(timings[0]) + "-" + std::to_string(timings[1]) + "-" +
                    std::to_string(timings[2]) + "-" + std::to_string(timings[3]));
    notes.push_back("processor multiplier " + std::to_string(s.multiplier) + ", clock mode " +
                    std::to_string(s.clock.mode) + ", FSB " + FormatNumber(s.clock.current[0]) +
                    " MHz");
    return notes;
}

// The parsed profile of a board, kept while its file stays the same (same inode, size and
// modification time): profiles change only when a board is created or replaced. `st` is the
// file's status, just taken.
std::shared_ptr<const Profile> CachedProfile(const std::string& path, const struct stat& st) {
    struct Entry {
        std::string path;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        std::shared_ptr<const Profile> profile;
    };
    static std::mutex mutex;
    static Entry cache;
    {
        // The mutex is not held while the file is parsed. Two threads may then both parse it,
        // which costs time but gives the same result.
        const std::lock_guard<std::mutex> lock(mutex);
        if (cache.path == path && cache.inode == st.st_ino && cache.size == st.st_size &&
            cache.modified.tv_sec == st.st_mtim.tv_sec &&
            cache.modified.tv_nsec == st.st_mtim.tv_nsec) {
            return cache.profile;
        }
    }
    auto profile =
        std::make_shared<const Profile>(ParseProfile(platform::ReadWholeFile(path), path));
    const std::lock_guard<std::mutex> lock(mutex);
    // Replacing the entry does not disturb sessions that still use the old profile, because they
    // share ownership of it.
    cache = Entry{path, st.st_ino, st.st_size, st.st_mtim, profile};
    return profile;
}

// The parsed state of the last board this process touched, kept while the state file stays
// the same: every component call starts a session, and most of them read the state without
// changing it. The file is replaced by rename on every write, so a change by any process
// gives it a new inode and modification time.
struct StateCache {
    // Guards the fields below. Matches and Keep do not lock it themselves, so their callers must.
    std::mutex mutex;
    std::string path;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    BoardState state;

    bool Matches(const std::string& p, const struct stat& st) const {
        return path == p && inode == st.st_ino && size == st.st_size &&
               modified.tv_sec == st.st_mtim.tv_sec && modified.tv_nsec == st.st_mtim.tv_nsec;
    }
    void Keep(const std::string& p, const struct stat& st, const BoardState& s) {
        path = p;
        inode = st.st_ino;
        size = st.st_size;
        modified = st.st_mtim;
        state = s;
    }
};

StateCache& SharedStateCache() {
    static StateCache cache;
    return cache;
}

BoardState CachedState(const std::string& path, const Profile& profile) {
    StateCache& cache = SharedStateCache();
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        const std::lock_guard<std::mutex> lock(cache.mutex);
        if (cache.Matches(path, st)) {
            // Returns a copy: what a session changes stays out of the cache until Commit has
            // written it.
            return cache.state;
        }
    }
    BoardState state = ParseState(platform::ReadWholeFile(path), profile, path);
    // The file is looked at again after reading, so the cache entry is filed under the status of
    // the file as it is now. Sessions hold the board lock here, which keeps other sessions from
    // replacing it in between.
    if (::stat(path.c_str(), &st) == 0) {
        const std::lock_guard<std::mutex> lock(cache.mutex);
        cache.Keep(path, st, state);
    }
    return state;
}

// Remembers what this process has just written, so the next session need not parse it.
void KeepWrittenState(const std::string& path, const BoardState& state) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        StateCache& cache = SharedStateCache();
        const std::lock_guard<std::mutex> lock(cache.mutex);
        cache.Keep(path, st, state);
    }
}

} // namespace

std::string BoardDirectoryFromEnvironment() {
    // An explicit setting is taken as it stands, even a relative path. The two fallbacks below
    // must be absolute; otherwise they are passed over.
    if (const char* dir = std::getenv("QMON_BOARD"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
        return std::string(state) + "/qmon/board";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return std::string(home) + "/.local/state/qmon/board";
    }
    return "/tmp/qmon-board";
}

bool BoardExists(const std::string& dir) {
    return Exists(dir + "/profile");
}

namespace {

// The caller must hold the board lock and have made `dir`. Old variables and faults are removed so
// that a replaced board inherits nothing from its predecessor.
void CreateLocked(const std::string& dir, const std::string& profile_text) {
    const Profile profile = ParseProfile(profile_text, "profile");
    const std::vector<QuestionDef> questions = BuildQuestionCatalogue(profile);
    VariableStore vars(dir + "/efivars");
    MakeDirectories(vars.Directory());
    for (const std::string& f : vars.List()) {
        ::unlink((vars.Directory() + "/" + f).c_str());
    }
    ::unlink((dir + "/faults").c_str());
    BoardState state = InitialState(profile);
    // Written before power-on, which would otherwise find no "Setup" and add a note about loading
    // the defaults.
    vars.Write(kSetupName, kSetupGuid,
               Variable{kDefaultAttributes, DefaultSetupBlock(profile, questions)});
    PowerOnBoard(profile, questions, state, vars, dir);
    // Saved after power-on, so the file holds the programmed clocks and the boot count.
    platform::WriteFileAtomically(dir + "/state", SerializeState(state));
    // The profile goes last: its presence marks a complete board.
    platform::WriteFileAtomically(dir + "/profile", profile_text);
}

} // namespace

void CreateBoard(const std::string& dir, const std::string& profile_name_or_path, bool replace) {
    if (dir.empty()) {
        Fail("no board directory given");
    }
    const std::string text = LoadProfileText(profile_name_or_path);
    ParseProfile(text, profile_name_or_path); // reject a bad profile before touching anything
    MakeDirectories(dir);
    // This is a separate open file, so it waits even for a lock held by this same process. A
    // thread that has a session on this board must end it first, or it waits for itself forever.
    LockGuard guard{Lock(dir)};
    // Tested under the lock, so that two processes creating the same board cannot both find it
    // absent.
    if (BoardExists(dir) && !replace) {
        Fail("'" + dir + "' already holds a board; use --replace to start it afresh");
    }
    if (!BoardExists(dir) && !IsEmptyDirectory(dir)) {
        Fail("'" + dir + "' is not empty and holds no board; choose an empty directory");
    }
    ::unlink((dir + "/profile").c_str());
    // The old profile was removed just before this. If the creation stops midway, the next session
    // reports a missing profile instead of using a half-made board.
    CreateLocked(dir, text);
}

Session::Session(const std::string& dir, bool run_model) : dir_(dir), variables_(dir + "/efivars") {
    if (dir.empty()) {
        Fail("no board directory given");
    }
    LockHolder& holder = SharedLockHolder();
    try {
        LockForSession(dir, holder, process_lock_);
    } catch (const Error&) {
        // The first session on a board that does not exist yet: make its directory.
        if (Exists(dir)) {
            throw;
        }
        // Releases the mutex that the failed attempt still holds; LockForSession would otherwise
        // wait for its own thread.
        process_lock_ = {};
        MakeDirectories(dir);
        LockForSession(dir, holder, process_lock_);
    }
    lock_fd_ = holder.fd;
    try {
        const std::string profile_path = dir + "/profile";
        struct stat profile_status {};
        if (::stat(profile_path.c_str(), &profile_status) != 0) {
            // A default board is made only in an empty directory, so a mistyped path to someone's
            // files is not filled with board files.
            if (!IsEmptyDirectory(dir)) {
                Fail("'" + dir +
                     "' holds no board profile; create the board with "
                     "'qmon-board create'");
            }
            CreateLocked(dir, std::string(BuiltinProfileText(kDefaultProfileName)));
            if (::stat(profile_path.c_str(), &profile_status) != 0) {
                Fail("cannot read the board profile '" + profile_path +
                     "': " + std::strerror(errno));
            }
        }
        // The profile comes first because parsing the state needs it.
        profile_ = CachedProfile(profile_path, profile_status);
        state_ = CachedState(dir + "/state", *profile_);
        if (Exists(dir + "/faults")) {
            // Faults are not cached: each session reads the file anew and sees edits made since
            // the last one.
            faults_ = ParseFaults(platform::ReadWholeFile(dir + "/faults"), dir + "/faults");
        }
        if (run_model) {
            // The load is handed over as a function, so the host's counters are read only when the
            // model asks for them. A session opened without the model leaves the state as loaded
            // and not marked as changed.
            dirty_ = AdvanceModel(*profile_, state_, Now(), [this] { return CurrentLoad(state_); });
        }
    } catch (...) {
        ::flock(lock_fd_, LOCK_UN);
        lock_fd_ = -1;
        throw;
    }
}

// Unlocks but does not save: changes that were not committed are dropped. The descriptor stays
// open for the next session, and the mutex is released after this body, so no other thread can use
// the descriptor during the unlock.
Session::~Session() {
    if (lock_fd_ >= 0) {
        ::flock(lock_fd_, LOCK_UN);
    }
}

const std::vector<QuestionDef>& Session::questions() const {
    // Built on first use, since many calls do not need the catalogue. The returned reference is
    // valid as long as the session.
    if (questions_.empty()) {
        questions_ = BuildQuestionCatalogue(*profile_);
    }
    return questions_;
}

double Session::Now() const {
    return NowOf(state_);
}

void Session::Commit() {
    if (dirty_) {
        // The simulation state changes every second while anything reads the board; a
        // flush to disk each time would cost more than the reading itself.
        platform::WriteFileAtomically(dir_ + "/state", SerializeState(state_),
                                      platform::Durability::ProcessSafe);
        // Done after the write has succeeded. If the write throws, the cache still describes the
        // old file and the state stays marked as changed.
        KeepWrittenState(dir_ + "/state", state_);
        dirty_ = false;
    }
}

std::vector<std::string> Session::PowerOn() {
    // Marked before the work, so that a power-on that throws midway still counts as a change.
    // Variables and sysroot are written at once, the state at the next Commit.
    dirty_ = true;
    return PowerOnBoard(*profile_, questions(), state_, variables_, dir_);
}

// Takes no board lock, so it can be called with or without a session. A missing, unreadable or
// malformed file gives an empty set of faults.
Faults ReadFaultsQuietly(const std::string& dir) {
    try {
        if (Exists(dir + "/faults")) {
            return ParseFaults(platform::ReadWholeFile(dir + "/faults"), dir + "/faults");
        }
    } catch (const std::exception&) {
    }
    return {};
}

} // namespace qmon::board
