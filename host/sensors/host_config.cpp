/*
 * Finds, reads and parses the host settings file, which assigns readings to roles and gives
 * readings names. LoadHostConfig takes a path, reads the file whole and hands the text to
 * ParseHostConfig, which goes line by line and sends each setting to the role or the name parser.
 * Both parsers share ParseRef for the chip key and channel. The first bad line ends the parse with
 * an exception, so a caller gets a complete configuration or none.
 */
#include "host/sensors/host_config.h"

#include "host/sensors/family.h"
#include "platform/error.h"
#include "platform/unicode.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qmon::host {
namespace {

constexpr std::array<Role, 7> kRoles = {Role::Processor,    Role::ZoneA, Role::ZoneB,
                                        Role::ProcessorFan, Role::Fan1,  Role::Fan2,
                                        Role::Fan3};
constexpr std::size_t kMaxNameBytes = 64;

[[noreturn]] void Fail(std::size_t line, const std::string& what) {
    throw Error(kHostConfigError, "line " + std::to_string(line) + ": " + what);
}

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    // Text of blanks only has to leave here, as substr would throw on a start of npos.
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool IsRoleOfTemperature(Role role) {
    return role == Role::Processor || role == Role::ZoneA || role == Role::ZoneB;
}

// "<chip key> <channel>": the key has a name, "@" and a device path, and no blanks.
ReadingRef ParseRef(std::string_view text, std::size_t line) {
    // The split is at the last blank, so a stray blank inside the key stays in the key and is
    // refused below. The text must come in trimmed: a trailing blank would leave the channel
    // empty.
    const auto blank = text.find_last_of(" \t");
    if (blank == std::string_view::npos) {
        Fail(line, "expected a chip key and a channel, such as \"coretemp@/sys/devices/"
                   "platform/coretemp.0 temp1\", not \"" +
                       std::string(text) + "\"");
    }
    ReadingRef ref{std::string(Trim(text.substr(0, blank))), std::string(text.substr(blank + 1))};
    const auto at = ref.chip_key.find('@');
    if (at == 0 || at == std::string::npos || at + 1 == ref.chip_key.size() ||
        ref.chip_key.find_first_of(" \t") != std::string::npos) {
        Fail(line, "\"" + ref.chip_key +
                       "\" is not a chip key (name@device, as qmon-sensors "
                       "prints it)");
    }
    const bool known = std::any_of(AttributeFamilies().begin(), AttributeFamilies().end(),
                                   [&](const AttributeFamily* f) {
                                       // The empty suffix means the bare channel is wanted:
                                       // "temp1" matches, "temp1_input" does not.
                                       return MatchChannel(ref.channel, f->prefix, "").has_value();
                                   });
    if (!known) {
        Fail(line, "\"" + ref.channel + "\" is not a channel (" + ChannelPatterns() + ")");
    }
    return ref;
}

std::optional<Role> RoleFromName(std::string_view name) {
    for (const Role role : kRoles) {
        if (RoleName(role) == name) {
            return role;
        }
    }
    return std::nullopt;
}

void ParseRoleLine(HostConfig& config, Role role, std::string_view value, std::size_t line) {
    // A role set to none has an entry too, so "fan-1 = none" followed by another fan-1 line is
    // also a repeat.
    if (config.roles.count(role) != 0) {
        Fail(line, std::string(RoleName(role)) + " is set twice");
    }
    if (value == "none") {
        // The stored empty optional keeps a role switched off by the user distinct from a role the
        // file never mentions, which has no entry.
        config.roles[role] = std::nullopt;
        return;
    }
    ReadingRef ref = ParseRef(value, line);
    const bool temperature = ref.channel.starts_with("temp");
    const bool output = ref.channel.starts_with("pwm");
    if (IsRoleOfTemperature(role) ? !temperature : !output) {
        Fail(line,
             std::string(RoleName(role)) + " needs a " +
                 (IsRoleOfTemperature(role) ? "temperature (temp<N>)" : "fan output (pwm<N>)") +
                 ", not " + ref.channel);
    }
    // One reading can hold only one role. Entries set to none are empty optionals and never equal
    // ref, so several roles may be none together.
    for (const auto& [other, other_ref] : config.roles) {
        if (other_ref == ref) {
            Fail(line,
                 ref.chip_key + " " + ref.channel + " is already " + std::string(RoleName(other)));
        }
    }
    config.roles[role] = std::move(ref);
}

void ParseNameLine(HostConfig& config, std::string_view target, std::string_view value,
                   std::size_t line) {
    ReadingRef ref = ParseRef(Trim(target), line);
    if (value.empty() || value.size() > kMaxNameBytes) {
        Fail(line, "a name has 1 to " + std::to_string(kMaxNameBytes) + " bytes");
    }
    // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
    // negative there, compare below 0x20 and be refused as control characters.
    const bool control = std::any_of(value.begin(), value.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    if (control || !platform::IsValidUtf8(value)) {
        Fail(line, "a name is UTF-8 text without control characters");
    }
    // emplace leaves an existing entry alone and reports false, which is how a second name for the
    // same reading is noticed.
    if (!config.names.emplace(std::move(ref), std::string(value)).second) {
        Fail(line, "this reading is named twice");
    }
}

} // namespace

std::string_view RoleName(Role role) {
    switch (role) {
    case Role::Processor:
        return "processor";
    case Role::ZoneA:
        return "zone-a";
    case Role::ZoneB:
        return "zone-b";
    case Role::ProcessorFan:
        return "processor-fan";
    case Role::Fan1:
        return "fan-1";
    case Role::Fan2:
        return "fan-2";
    case Role::Fan3:
        return "fan-3";
    }
    return {};
}

HostConfig ParseHostConfig(std::string_view text) {
    HostConfig config;
    std::size_t line_number = 0;
    while (!text.empty()) {
        ++line_number;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline gives end as npos: the line then takes all the remaining
        // text, and text becomes empty to end the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Trim strips only spaces and tabs, so the carriage return of a CRLF file has to go first
        // or it would end up in the value.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        line = Trim(line);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // Only the first equals sign separates, so a name may contain one: a value written as
        // "a=b" stays whole.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            Fail(line_number, "expected \"setting = value\"");
        }
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        // The blank after the word is part of the test, and substr(5) skips both. A bare "name"
        // falls through and is reported as unknown.
        if (key.starts_with("name ") || key.starts_with("name\t")) {
            ParseNameLine(config, key.substr(5), value, line_number);
        } else if (const auto role = RoleFromName(key)) {
            ParseRoleLine(config, *role, value, line_number);
        } else {
            Fail(line_number, "unknown setting \"" + std::string(key) +
                                  "\" (processor, zone-a, zone-b, processor-fan, fan-1, fan-2, "
                                  "fan-3 or name)");
        }
    }
    return config;
}

std::string HostConfigPath() {
    // A relative or empty XDG_CONFIG_HOME is passed over and HOME is tried; with neither absolute
    // the path is empty, which LoadHostConfig answers with the defaults.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg) + "/qmon/host.conf";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::string(home) + "/.config/qmon/host.conf";
    }
    return {};
}

HostConfig LoadHostConfig(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; the regular-file check
    // below then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // Having no file is normal and means defaults. Other failures to open are reported, so
        // that settings that exist are not silently ignored.
        if (errno == ENOENT) {
            return {};
        }
        throw Error(kHostConfigError, path + ": cannot be opened");
    }
    struct stat info {};
    std::string text;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                // Zero is the end of the file and a success; a negative count is a real read
                // error, as EINTR was retried above.
                ok = n == 0;
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
            // Checked after each chunk, so an oversized file is given up at most one buffer past
            // the limit instead of being read whole.
            if (text.size() > kMaxHostConfigBytes) {
                ::close(fd);
                throw Error(kHostConfigError, path + ": longer than " +
                                                  std::to_string(kMaxHostConfigBytes) + " bytes");
            }
        }
    }
    ::close(fd);
    if (!ok) {
        throw Error(kHostConfigError, path + ": cannot be read");
    }
    try {
        return ParseHostConfig(text);
    } catch (const Error& e) {
        // The parser knows line numbers but not the file, so its error is thrown again with the
        // path in front.
        throw Error(kHostConfigError, path + " " + e.Text());
    }
}

} // namespace qmon::host
