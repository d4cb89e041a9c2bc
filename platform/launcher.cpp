/*
 * Turns the argument strings into the pointer array that posix_spawn expects, starts the child
 * with the parent's environment, and leaves the waiting to a detached thread.
 */
#include "platform/launcher.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace qmon::platform {

bool LaunchProgram(const std::vector<std::string>& argv, std::string* error) {
    if (argv.empty() || argv.front().empty()) {
        if (error != nullptr) {
            *error = "no program to start";
        }
        return false;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) {
        // These pointers borrow the strings in argv, which outlive the spawn call. The cast only
        // satisfies the char* signature.
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);

    pid_t pid = 0;
    const bool search = argv.front().find('/') == std::string::npos;
    const int rc = search ? ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ)
                          : ::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ);
    // The spawn functions return the error number themselves, so the message is built from rc and
    // not from errno.
    if (rc != 0) {
        if (error != nullptr) {
            *error = "cannot start " + argv.front() + ": " + std::strerror(rc);
        }
        return false;
    }
    // Reap the child when it ends so that it leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        // Only an interruption by a signal is retried; any other failure ends the wait.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

std::string HelpViewerCommand() {
    const char* viewer = std::getenv("QMON_HELP_VIEWER");
    return viewer != nullptr && *viewer != '\0' ? viewer : "xdg-open";
}

} // namespace qmon::platform
