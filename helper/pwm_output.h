#pragma once
// One fan output of a hwmon chip: `pwmN` (duty 0..255) and, where the chip has one,
// `pwmN_enable` (0 full speed, 1 manual, 2 and above the chip's automatic modes). Every write
// goes through the attribute allow-list, refuses a file without a write permission bit (sysfs
// refuses those even to root) and reads the value back, because drivers clamp and quantise.

#include <cstdint>
#include <optional>
#include <string>

namespace qmon::helper {

// What a write did: whether the file took it, the value read back afterwards (absent when the
// driver refuses reads, as some do in automatic mode), and the error text when it failed.
struct WriteOutcome {
    bool written = false;
    std::optional<std::int64_t> read_back;
    std::string error;
};

class PwmOutput {
public:
    // `chip_dir` is the chip's hwmon directory (including any test root); `channel` >= 1.
    PwmOutput(std::string chip_dir, unsigned channel);

    unsigned Channel() const { return channel_; }

    bool Exists() const;    // pwmN is there
    bool HasEnable() const; // pwmN_enable is there
    // pwmN, and pwmN_enable where there is one, carry a write permission bit.
    bool Writable() const;

    std::optional<std::int64_t> ReadDuty() const;
    std::optional<std::int64_t> ReadEnable() const;
    // The speed of the fan of the same number (fanN_input), where the chip reports one.
    std::optional<std::int64_t> ReadFanRpm() const;
    std::optional<std::string> ReadFanLabel() const;

    WriteOutcome WriteDuty(std::int64_t duty) const;
    WriteOutcome WriteEnable(std::int64_t mode) const;

private:
    std::string Path(const std::string& attribute) const;
    WriteOutcome Write(const std::string& attribute, std::int64_t value) const;

    std::string dir_;
    unsigned channel_;
};

// pwmN_enable values with a fixed meaning across drivers.
inline constexpr std::int64_t kEnableFullSpeed = 0;
inline constexpr std::int64_t kEnableManual = 1;
inline constexpr std::int64_t kEnableFirstAutomatic = 2;

} // namespace qmon::helper
