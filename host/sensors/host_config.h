#pragma once
// The user's settings for the host board, $XDG_CONFIG_HOME/qmon/host.conf: which reading is
// the processor zone, zone A and zone B, which fan output is the processor fan and fans 1 to
// 3 of the fan tray, and names for readings. One setting a line:
//
//     # comment
//     processor = coretemp@/sys/devices/platform/coretemp.0 temp1
//     zone-a = nct6798@/sys/devices/platform/nct6775.656 temp1
//     zone-b = none
//     processor-fan = nct6798@/sys/devices/platform/nct6775.656 pwm2
//     name nct6798@/sys/devices/platform/nct6775.656 fan2 = CPU fan
//
// A reading is named by its chip's key (as qmon-sensors prints it) and its channel (temp<N>,
// fan<N>, in<N>, pwm<N>). A role not set is found automatically; "none" leaves it empty.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qmon::host {

inline constexpr const char* kHostConfigError = "HOST_CONFIG_ERROR";
// The most bytes of the file that are read; a longer file is an error.
inline constexpr std::size_t kMaxHostConfigBytes = 64 * 1024;

enum class Role { Processor, ZoneA, ZoneB, ProcessorFan, Fan1, Fan2, Fan3 };

struct ReadingRef {
    std::string chip_key; // "coretemp@/sys/devices/platform/coretemp.0"
    std::string channel;  // "temp1"
    auto operator<=>(const ReadingRef&) const = default;
};

struct HostConfig {
    // A role the file sets: the reading, or nothing for "none".
    std::map<Role, std::optional<ReadingRef>> roles;
    std::map<ReadingRef, std::string> names;
};

// The settings in `text`. Anything but the lines above throws qmon::Error(kHostConfigError,
// "line N: ...") naming what is wrong.
HostConfig ParseHostConfig(std::string_view text);

// The file's path: $XDG_CONFIG_HOME/qmon/host.conf, else $HOME/.config/qmon/host.conf; empty
// when neither variable is set.
std::string HostConfigPath();

// The settings of the file at `path`; a missing file is no settings. A file that cannot be
// read or parsed throws qmon::Error(kHostConfigError, "<path>: ...").
HostConfig LoadHostConfig(const std::string& path);

// The setting's name in the file ("zone-a").
std::string_view RoleName(Role role);

} // namespace qmon::host
