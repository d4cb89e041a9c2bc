/*
 * Builds a small machine for the tests: a copied device tree, a private D-Bus daemon, mocks of
 * polkit and logind, and the real helper run as a child process against them. HelperWorld brings
 * up the tree, the bus and polkit in its constructor; the helper and logind start when a test
 * asks, so the tree can be altered first. Child owns one process and kills it at its end, while
 * Client is a bare bus connection that makes calls and collects signals. Start-up steps poll
 * through WaitUntil, and a failed one is recorded as a test failure without stopping the test.
 */
#include "helper_harness.h"

#include "helper/protocol.h"
#include "host/hwmon/chips.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <thread>
#include <unistd.h>

// POSIX leaves the declaration of this variable to the program; Child copies it for the processes
// it starts.
extern char** environ;

namespace qmon::helper::testing {
namespace fs = std::filesystem;
namespace p = protocol;

// Looks at the condition at once and then about every 20 ms, returning as soon as it holds. The
// condition may have side effects: Child::Wait reaps its process inside it.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            // One last look after the limit, so a condition that came true during the final sleep
            // still counts on a slow machine.
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

namespace {

// Makes a connection and drops it at once without speaking the bus protocol; success shows that a
// process is listening, not just that the socket file exists.
bool AcceptsConnections(const std::string& socket_path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing NUL. On Linux sun_path has 108 bytes, so a path of 107
    // characters fits and one of 108 is turned down before the copy below.
    if (socket_path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool accepted =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return accepted;
}

} // namespace

// --- Child

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
             const std::string& log_path) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> cargv;
    for (const auto& a : argv) {
        cargv.push_back(const_cast<char*>(a.c_str()));
    }
    cargv.push_back(nullptr);
    // The pointers are taken only once `env` is complete, because adding strings later could move
    // the ones already there and leave pointers to freed memory.
    std::vector<char*> cenv;
    for (const auto& e : env) {
        cenv.push_back(const_cast<char*>(e.c_str()));
    }
    cenv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Opened for appending, so a helper that is started a second time in the same world adds to
    // the log of the first and does not erase it.
    posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    // Standard error shares the open file of standard output, which keeps the two in the order
    // they were written.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // posix_spawn does not search PATH, so argv must begin with the path of the program.
    if (posix_spawn(&pid_, cargv[0], &actions, nullptr, cargv.data(), cenv.data()) != 0) {
        // After a failed spawn the value of pid_ cannot be relied on; -1 marks "no process" for
        // the other methods.
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

Child::~Child() {
    // The check matters beyond tidiness: kill with -1 would signal every process the user may
    // signal, and with 0 the test's own process group.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

// Ownership passes with the id. The source is left at -1, so that its destructor does not kill the
// process now held here.
Child::Child(Child&& other) noexcept : pid_(other.pid_) {
    other.pid_ = -1;
}

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        // Hands the process held so far to a local object, which kills and reaps it when the block
        // ends. Assigning a new Child over a running one therefore stops the old process.
        Child gone(std::move(*this));
        pid_ = other.pid_;
        other.pid_ = -1;
    }
    return *this;
}

// Sends the signal without waiting for its effect. The id is kept, so a later Wait can still
// collect the exit status.
void Child::Signal(int signal) const {
    if (pid_ > 0) {
        ::kill(pid_, signal);
    }
}

// Gives the raw waitpid status, to be read with WIFEXITED and its relatives, or nothing when the
// process has not ended within the limit. Without a process it polls for the whole limit and also
// gives nothing.
std::optional<int> Child::Wait(std::chrono::milliseconds limit) {
    std::optional<int> result;
    WaitUntil(
        [&] {
            int status = 0;
            if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
                result = status;
                // Once reaped, the id may be given to another process, so it is forgotten here
                // before Signal or the destructor could use it.
                pid_ = -1;
            }
            return result.has_value();
        },
        limit);
    return result;
}

// --- Client

Client::Client(const std::string& address) {
    sd_bus_new(&bus_);
    sd_bus_set_address(bus_, address.c_str());
    // Makes the connection say Hello to the daemon, which is what gives it a unique name and lets
    // it be routed to.
    sd_bus_set_bus_client(bus_, 1);
    if (sd_bus_start(bus_) < 0) {
        ADD_FAILURE() << "cannot connect to " << address;
    }
    // Takes signals from any sender with the helper's path and interface, whatever their name. The
    // match keeps `this`, so the Client must stay at the same address as long as the connection
    // lives.
    sd_bus_match_signal(
        bus_, nullptr, nullptr, p::kObjectPath, p::kInterface, nullptr,
        [](sd_bus_message* m, void* u, sd_bus_error*) {
            auto* self = static_cast<Client*>(u);
            Received r;
            r.member = sd_bus_message_get_member(m);
            // The string read lies inside the message, which does not outlive the callback for us,
            // so it is copied into the record.
            const char* lease = nullptr;
            sd_bus_message_read_basic(m, 's', &lease);
            r.lease = lease != nullptr ? lease : "";
            // This signal carries a duty between the lease and the reason. It is read to get past
            // it, since arguments can only be taken in order, and then dropped.
            if (r.member == p::kDutyRaisedSignal.name) {
                std::uint32_t duty = 0;
                sd_bus_message_read_basic(m, 'u', &duty);
            }
            const char* reason = nullptr;
            sd_bus_message_read_basic(m, 's', &reason);
            r.reason = reason != nullptr ? reason : "";
            self->signals_.push_back(r);
            return 0;
        },
        this);
}

Client::~Client() {
    sd_bus_flush_close_unref(bus_);
}

std::string Client::UniqueName() const {
    const char* name = nullptr;
    sd_bus_get_unique_name(bus_, &name);
    return name != nullptr ? name : "";
}

// Chooses the call by signature because sd_bus_call_method is variadic and needs its argument
// types fixed at compile time. Being free to name any member and type, it lets a test send what
// the typed methods cannot, such as a signed duty.
CallResult Client::Call(const char* member, const char* signature, const std::string& text,
                        long long number) {
    CallResult result;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int r = 0;
    const std::string sig = signature;
    if (sig == "s") {
        r = sd_bus_call_method(bus_, p::kBusName, p::kObjectPath, p::kInterface, member, &error,
                               &reply, "s", text.c_str());
    } else if (sig == "su") {
        // The cast is needed: a "u" argument is read from the variable arguments as 32 bits, and
        // `number` is a long long.
        r = sd_bus_call_method(bus_, p::kBusName, p::kObjectPath, p::kInterface, member, &error,
                               &reply, "su", text.c_str(), static_cast<std::uint32_t>(number));
    } else if (sig == "si") {
        r = sd_bus_call_method(bus_, p::kBusName, p::kObjectPath, p::kInterface, member, &error,
                               &reply, "si", text.c_str(), static_cast<std::int32_t>(number));
    } else if (sig == "ss") {
        r = sd_bus_call_method(bus_, p::kBusName, p::kObjectPath, p::kInterface, member, &error,
                               &reply, "ss", text.c_str(), std::to_string(number).c_str());
    } else {
        ADD_FAILURE() << "no such signature in the tests: " << sig;
    }
    if (r < 0) {
        // A failed call gets a non-empty name even when the library supplied none, so it cannot be
        // mistaken for a success.
        result.error_name = error.name != nullptr ? error.name : "(no error name)";
        result.error_message = error.message != nullptr ? error.message : "";
    } else if (std::string(member) == p::kClaim.name) {
        // Only the reply to a claim is read. The lease points into the reply, so it is copied
        // before the reply is released below.
        const char* lease = nullptr;
        if (sd_bus_message_read(reply, "s", &lease) >= 0) {
            result.lease = lease;
        }
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return result;
}

CallResult Client::Claim(const std::string& chip, unsigned channel) {
    return Call(p::kClaim.name, "su", chip, channel);
}

CallResult Client::SetDuty(const std::string& lease, unsigned duty) {
    return Call(p::kSetDuty.name, "su", lease, duty);
}

// Has its own call because the second argument of Call is a number, while a mode is text. The text
// goes out unchecked, so tests can send modes the helper must refuse.
CallResult Client::SetMode(const std::string& lease, const std::string& mode) {
    CallResult result;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    if (sd_bus_call_method(bus_, p::kBusName, p::kObjectPath, p::kInterface, p::kSetMode.name,
                           &error, nullptr, "ss", lease.c_str(), mode.c_str()) < 0) {
        result.error_name = error.name != nullptr ? error.name : "(no error name)";
        result.error_message = error.message != nullptr ? error.message : "";
    }
    sd_bus_error_free(&error);
    return result;
}

CallResult Client::Heartbeat(const std::string& lease) {
    return Call(p::kHeartbeat.name, "s", lease, 0);
}

CallResult Client::Release(const std::string& lease) {
    return Call(p::kRelease.name, "s", lease, 0);
}

std::vector<Client::Output> Client::ListOutputs() {
    std::vector<Output> outputs;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus_, p::kBusName, p::kObjectPath, p::kInterface, p::kListOutputs.name,
                           &error, &reply, "") < 0) {
        ADD_FAILURE() << "ListOutputs: " << (error.message ? error.message : "");
        sd_bus_error_free(&error);
        return outputs;
    }
    // The reply is one array of structures. Once inside it, each read takes a whole structure and
    // returns 0 at the end of the array, which ends the loop.
    sd_bus_message_enter_container(reply, 'a', "(susb)");
    const char* chip = nullptr;
    std::uint32_t channel = 0;
    const char* label = nullptr;
    // An int and not a bool: sd-bus writes a D-Bus boolean as a full int, which would overrun a
    // one-byte bool.
    int writable = 0;
    while (sd_bus_message_read(reply, "(susb)", &chip, &channel, &label, &writable) > 0) {
        outputs.push_back({chip, channel, label, writable != 0});
    }
    sd_bus_message_unref(reply);
    return outputs;
}

std::string Client::Introspect() {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    std::string xml;
    if (sd_bus_call_method(bus_, p::kBusName, p::kObjectPath, "org.freedesktop.DBus.Introspectable",
                           "Introspect", &error, &reply, "") >= 0) {
        const char* text = nullptr;
        if (sd_bus_message_read(reply, "s", &text) >= 0) {
            xml = text;
        }
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return xml;
}

// Handles what has arrived and returns without waiting. Signals that come in during a blocking
// call are queued by sd-bus and reach the callback only here, so a test has to call this, mostly
// inside WaitUntil. The list is kept between calls: entry 0 is the first signal of the
// connection's life.
const std::vector<Client::Received>& Client::Signals() {
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
    return signals_;
}

// --- HelperWorld

namespace {

// A file that is missing or cannot be opened reads as empty text, so the log output below works
// even for a process that was never started.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Asks the daemon over a new connection each time. A failed question counts as "no owner", so that
// a caller who polls asks again.
bool NameHasOwner(const std::string& address, const std::string& name) {
    Client probe(address);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int has = 0;
    if (sd_bus_call_method(probe.Bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s",
                           name.c_str()) >= 0) {
        sd_bus_message_read(reply, "b", &has);
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return has != 0;
}

} // namespace

HelperWorld::HelperWorld(Polkit polkit, const HelperArgs& args) : args_(args) {
    // Works on a copy, as the tests and the helper write to it. Links are copied as links, so
    // relative ones lead to places inside the copy.
    fs::copy(fs::path(QMON_HOST_TREES) / args.tree, Root(),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // The first chip with a pwm1 file is the one that ChipKey, Attribute and SetAttribute refer
    // to. Without such a chip both fields stay empty.
    for (const auto& chip : host::ListHwmonChips(Root())) {
        if (fs::exists(chip.dir + "/pwm1")) {
            chip_key_ = chip.key;
            chip_dir_ = chip.dir;
            break;
        }
    }
    const std::string socket = dir_.str() + "/bus";
    address_ = "unix:path=" + socket;
    const std::string config = dir_.str() + "/bus.conf";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the daemon reads it.
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>"
        << address_
        << "</listen><auth>EXTERNAL</auth>"
           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
           // The installed bus policy, so that a file the bus cannot read fails every test.
           "<include>"
        << QMON_HELPER_DATA << "/org.qmon.Helper1.conf</include></busconfig>\n";
    // With --nofork the daemon stays the process that was started, so its id is the right one to
    // kill at the end.
    bus_daemon_ = Child({"/usr/bin/dbus-daemon", "--nofork", "--config-file=" + config}, {},
                        dir_.str() + "/dbus.log");
    // The socket file appears when the daemon binds it, a moment before it listens: wait
    // until a connection is taken, or the first client of a loaded machine is refused.
    if (!WaitUntil([&] { return AcceptsConnections(socket); })) {
        ADD_FAILURE() << "the private bus did not start: " << ReadFile(dir_.str() + "/dbus.log");
        return;
    }
    // The three settings differ here: Absent starts nothing, Denies leaves the mock with no action
    // allowed, and Allows adds the helper's action to it.
    if (polkit != Polkit::Absent) {
        polkit_ = Child({QMON_PYTHON3, "-m", "dbusmock", "--template", "polkitd"},
                        {"DBUS_SYSTEM_BUS_ADDRESS=" + address_}, dir_.str() + "/polkit.log");
        WaitForName("org.freedesktop.PolicyKit1");
        if (polkit == Polkit::Allows) {
            Client c(address_);
            sd_bus_error error = SD_BUS_ERROR_NULL;
            // sd-bus takes an "as" argument as a count followed by that many strings, here one.
            if (sd_bus_call_method(c.Bus(), "org.freedesktop.PolicyKit1",
                                   "/org/freedesktop/PolicyKit1/Authority",
                                   "org.freedesktop.DBus.Mock", "SetAllowed", &error, nullptr, "as",
                                   1, p::kPolkitAction) < 0) {
                ADD_FAILURE() << "cannot set up the polkit mock: " << error.message;
            }
            sd_bus_error_free(&error);
        }
    }
}

HelperWorld::~HelperWorld() {
    // This body runs before the members are destroyed, so the logs can still be read. In a test
    // that loops over several worlds, a failure in an early one also prints the logs of those that
    // follow.
    if (::testing::Test::HasFailure()) {
        std::cerr << "--- helper log\n"
                  << HelperLog() << "--- polkit log\n"
                  << ReadFile(dir_.str() + "/polkit.log");
    }
}

void HelperWorld::WaitForName(const std::string& name) {
    if (!WaitUntil([&] { return NameHasOwner(address_, name); }, std::chrono::seconds(20))) {
        ADD_FAILURE() << name << " did not appear on the private bus";
    }
}

// May be called again after the helper has ended; the arguments kept from the constructor give the
// new one the same tree and bus. It returns once the bus name is taken, so that a test's first
// call finds the helper there.
void HelperWorld::StartHelper() {
    std::vector<std::string> argv{QMON_HELPER_BINARY, "--root", Root(), "--address", address_};
    argv.insert(argv.end(), args_.extra.begin(), args_.extra.end());
    helper_ = Child(argv, {}, dir_.str() + "/helper.log");
    WaitForName(p::kBusName);
}

std::string HelperWorld::HelperLog() const {
    return ReadFile(dir_.str() + "/helper.log");
}

void HelperWorld::StartLogind() {
    logind_ = Child({QMON_PYTHON3, "-m", "dbusmock", "--session", "org.freedesktop.login1",
                     "/org/freedesktop/login1", "org.freedesktop.login1.Manager"},
                    {"DBUS_SESSION_BUS_ADDRESS=" + address_}, dir_.str() + "/logind.log");
    WaitForName("org.freedesktop.login1");
}

// Asks the logind mock to send the signal, so that it comes from logind's own bus name.
// StartLogind must have run before. True announces the sleep and false the resume.
void HelperWorld::EmitPrepareForSleep(bool sleeping) {
    Client c(address_);
    sd_bus_message* call = nullptr;
    sd_bus_message_new_method_call(c.Bus(), &call, "org.freedesktop.login1",
                                   "/org/freedesktop/login1", "org.freedesktop.DBus.Mock",
                                   "EmitSignal");
    sd_bus_message_append(call, "sss", "org.freedesktop.login1.Manager", "PrepareForSleep", "b");
    // The mock takes the signal's arguments as an array of variants. It holds one here, a boolean,
    // which matches the signature "b" given above.
    sd_bus_message_open_container(call, 'a', "v");
    sd_bus_message_append(call, "v", "b", sleeping ? 1 : 0);
    sd_bus_message_close_container(call);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    if (sd_bus_call(c.Bus(), call, 0, &error, nullptr) < 0) {
        ADD_FAILURE() << "cannot emit PrepareForSleep: " << error.message;
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(call);
}

// Gives the text without its final newline, so "128\n" compares equal to "128". A file that does
// not exist gives an empty string.
std::string HelperWorld::Attribute(const std::string& name) const {
    const std::string path = chip_dir_ + "/" + name;
    if (!fs::exists(path)) {
        return "";
    }
    std::string text = ReadFile(path);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

void HelperWorld::SetAttribute(const std::string& name, const std::string& value) const {
    std::ofstream(chip_dir_ + "/" + name, std::ios::trunc) << value << "\n";
}

// Maps the path of each regular file below sys to its contents. Links are left out, so a file is
// recorded under its real path; permissions are not part of the comparison.
std::map<std::string, std::string> HelperWorld::SysSnapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(Root() + "/sys")) {
        if (e.is_regular_file() && !e.is_symlink()) {
            files[e.path().string()] = ReadFile(e.path().string());
        }
    }
    return files;
}

} // namespace qmon::helper::testing
