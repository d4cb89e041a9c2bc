/*
 * Builds the table that maps hwmon readings to the sensors the host board reports. Readings of all
 * chips go into one vector, and everything after that refers to them by position. Roles come first
 * from host.conf and then from rules that take readings not yet used; entries with a role lead
 * their list, and the remaining readings follow with numbered identifiers. Lookups by type code
 * and index, and the choice of a name, work on the finished table.
 */
#include "host/sensors/sensor_table.h"

#include <algorithm>
#include <functional>
#include <set>

namespace qmon::host {
namespace {

using ReadingPredicate = std::function<bool(const ChipReading&)>;

bool IsGraphicsChipName(const std::string& name) {
    static const std::set<std::string> graphics = {"amdgpu", "radeon", "nouveau", "i915", "xe"};
    return graphics.count(name) != 0;
}

// How well a temperature stands for the processor: 1 best, 0 not at all.
int ProcessorRank(const ChipReading& r) {
    if (r.family->kind != ReadingKind::kTemperature) {
        return 0;
    }
    // AMD processors: Tdie is preferred because Tctl can carry an offset on some models. An
    // unlabelled first channel is the last resort, and other labels are refused.
    if (r.chip_name == "k10temp" || r.chip_name == "zenpower") {
        if (r.label == "Tdie") {
            return 1;
        }
        if (r.label == "Tctl") {
            return 2;
        }
        return r.label.empty() && r.channel == 1 ? 3 : 0;
    }
    if (r.chip_name == "coretemp") {
        // The match is exact, so single cores and a second package ("Package id 1") do not
        // qualify.
        return r.label == "Package id 0" ? 1 : 0;
    }
    if (r.chip_name == "cpu_thermal") {
        return r.channel == 1 ? 4 : 0;
    }
    return 0;
}

// Hands out readings so that none is taken twice by the rules. It keeps a reference to the vector,
// which must outlive it and stay unchanged, and its own copy of the taken positions.
class RoleFinder {
public:
    RoleFinder(const std::vector<ChipReading>& readings, std::set<std::size_t> taken)
        : readings_(readings), taken_(std::move(taken)) {}

    // The first free reading that `pick` accepts, taken from now on.
    std::optional<std::size_t> Take(const ReadingPredicate& pick) {
        for (std::size_t i = 0; i < readings_.size(); ++i) {
            if (taken_.count(i) == 0 && pick(readings_[i])) {
                taken_.insert(i);
                return i;
            }
        }
        return std::nullopt;
    }

    // Goes through the whole table once per rank, so a Tdie on a later chip wins over a Tctl on an
    // earlier one. The loop's bound must match the largest rank ProcessorRank() returns.
    std::optional<std::size_t> TakeProcessor() {
        for (int rank = 1; rank <= 4; ++rank) {
            if (auto i = Take([&](const ChipReading& r) { return ProcessorRank(r) == rank; })) {
                return i;
            }
        }
        return std::nullopt;
    }

private:
    const std::vector<ChipReading>& readings_;
    std::set<std::size_t> taken_;
};

// Both the chip's key and the channel name must be equal; channel names such as "temp1" repeat
// from chip to chip.
std::optional<std::size_t> FindRef(const std::vector<ChipReading>& readings,
                                   const ReadingRef& ref) {
    for (std::size_t i = 0; i < readings.size(); ++i) {
        if (readings[i].chip_key == ref.chip_key && readings[i].ChannelName() == ref.channel) {
            return i;
        }
    }
    return std::nullopt;
}

// The zones and fans the rules find, for the roles host.conf leaves open.
std::map<Role, std::size_t> FindRoles(const std::vector<ChipReading>& readings,
                                      const HostConfig& config) {
    std::map<Role, std::size_t> roles;
    std::set<std::size_t> taken;
    // Readings named in host.conf are marked as taken before any rule runs, so that a rule for
    // another role cannot pick them.
    for (const auto& [role, ref] : config.roles) {
        if (ref) {
            if (const auto i = FindRef(readings, *ref)) {
                roles[role] = *i;
                taken.insert(*i);
            }
        }
    }
    RoleFinder finder(readings, taken);
    // Being present in the file is what closes a role. One set to "none", or to a reading that
    // does not exist now, stays empty and no rule fills it.
    const auto open = [&](Role role) { return config.roles.count(role) == 0; };
    const auto assign = [&](Role role, std::optional<std::size_t> i) {
        if (i) {
            roles[role] = *i;
        }
    };

    // The processor is chosen before the zones, so its temperature is already taken when they look
    // for theirs.
    if (open(Role::Processor)) {
        assign(Role::Processor, finder.TakeProcessor());
    }

    // The board chip: the first Super I/O monitor.
    const auto board = std::find_if(readings.begin(), readings.end(), [](const ChipReading& r) {
        return IsBoardChipName(r.chip_name);
    });
    // Key of the first board chip in table order. When it is empty, on_board accepts nothing and
    // the rules leave both zones empty.
    const std::string board_key = board == readings.end() ? std::string() : board->chip_key;
    const auto on_board = [&](const ChipReading& r, ReadingKind kind) {
        return !board_key.empty() && r.chip_key == board_key && r.family->kind == kind;
    };
    // One labelled temperature on the board chip is enough to choose by label. A zone whose label
    // is then missing stays empty rather than falling back to channel order.
    const bool board_has_labels = std::any_of(readings.begin(), readings.end(), [&](auto& r) {
        return on_board(r, ReadingKind::kTemperature) && !r.label.empty();
    });
    if (board_has_labels) {
        // Named as the chip's pins: SYSTIN is the board's own sensor, AUXTIN<n> a second.
        if (open(Role::ZoneA)) {
            assign(Role::ZoneA, finder.Take([&](const ChipReading& r) {
                return on_board(r, ReadingKind::kTemperature) && r.label == "SYSTIN";
            }));
        }
        if (open(Role::ZoneB)) {
            assign(Role::ZoneB, finder.Take([&](const ChipReading& r) {
                return on_board(r, ReadingKind::kTemperature) && r.label.starts_with("AUXTIN");
            }));
        }
    } else {
        // Without labels the zones take the chip's first two free temperatures by channel: temp1
        // for zone A and temp2 for zone B when neither is taken.
        for (const Role role : {Role::ZoneA, Role::ZoneB}) {
            if (open(role)) {
                assign(role, finder.Take([&](const ChipReading& r) {
                    return on_board(r, ReadingKind::kTemperature);
                }));
            }
        }
    }

    // Fan outputs: the board chip's processor fan header first (CPUFAN is pwm2 on the
    // nct67xx chips, pwm1 on it87 ones), then its others; without a board chip the outputs
    // of another chip that is not a graphics card (a laptop's embedded controller).
    int processor_channel = 1;
    if (board != readings.end() && board->chip_name.starts_with("nct6")) {
        processor_channel = 2;
    }
    // With a board chip, just that chip's outputs qualify; without one, outputs of several chips
    // may be used, in table order.
    const auto fan_chip = [&](const ChipReading& r) {
        return r.family->kind == ReadingKind::kDuty &&
               (board_key.empty() ? !IsGraphicsChipName(r.chip_name) : r.chip_key == board_key);
    };
    if (open(Role::ProcessorFan)) {
        auto i = finder.Take(
            [&](const ChipReading& r) { return fan_chip(r) && r.channel == processor_channel; });
        // When the expected channel is missing or taken, the first free output serves instead.
        if (!i) {
            i = finder.Take(fan_chip);
        }
        assign(Role::ProcessorFan, i);
    }
    // In the order of the fan controller's outputs: 11 on output 2, 15 and 16 on output 3.
    for (const Role role : {Role::Fan3, Role::Fan1, Role::Fan2}) {
        // Outputs are taken in table order. On an nct6798 with pwm1 to pwm3 and nothing set in
        // host.conf, the processor fan has pwm2, so Fan3 gets pwm1, Fan1 gets pwm3 and Fan2 stays
        // empty.
        if (open(role)) {
            assign(role, finder.Take(fan_chip));
        }
    }
    return roles;
}

std::int32_t RoleId(Role role) {
    switch (role) {
    case Role::Processor:
        return kIdProcessor;
    case Role::ZoneA:
        return kIdZoneA;
    case Role::ZoneB:
        return kIdZoneB;
    case Role::ProcessorFan:
        return kIdProcessorFan;
    case Role::Fan3:
        return kIdFan3;
    case Role::Fan1:
        return kIdFan1;
    case Role::Fan2:
        return kIdFan2;
    }
    return 0;
}

// The position of a type code's kind in the table, or the table's size for a code that is
// no kind.
std::size_t ListOf(std::int32_t type) {
    // Subtracting the array's start turns the pointer into a position, which needs KindOfType() to
    // point into kReadingKinds itself.
    const components::ReadingKindInfo* info = components::KindOfType(type);
    return info == nullptr ? components::kReadingKinds.size()
                           : static_cast<std::size_t>(info - components::kReadingKinds.data());
}

} // namespace

// Compares prefixes, so "nct6798" matches through "nct6" and "it8728" through "it8".
bool IsBoardChipName(const std::string& name) {
    static const char* const families[] = {"nct6", "nct5", "it8", "w83", "f71", "f81", "sch5"};
    return std::any_of(std::begin(families), std::end(families),
                       [&](const char* prefix) { return name.starts_with(prefix); });
}

const std::vector<SensorEntry>& SensorTable::Entries(std::int32_t type) const {
    // A static empty list, so that a reference can be returned for a code that is no kind.
    static const std::vector<SensorEntry> none;
    const std::size_t list = ListOf(type);
    return list < lists.size() ? lists[list] : none;
}

// The pointer leads into the table's own list, so it is valid as long as the table lives and that
// list is not changed.
const SensorEntry* SensorTable::Find(std::int32_t type, std::int32_t index) const {
    const auto& entries = Entries(type);
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) {
        return nullptr;
    }
    return &entries[static_cast<std::size_t>(index)];
}

// The position is not checked; it must be below readings.size().
std::string SensorTable::Label(std::size_t reading) const {
    const ChipReading& r = readings[reading];
    if (const auto it = names.find(ReadingRef{r.chip_key, r.ChannelName()}); it != names.end()) {
        return it->second;
    }
    return r.label.empty() ? r.ChannelName() : r.label;
}

std::string SensorTable::EntryLabel(const SensorEntry& entry) const {
    const auto user_name = [&](std::size_t reading) {
        const ChipReading& r = readings[reading];
        return names.find(ReadingRef{r.chip_key, r.ChannelName()});
    };
    // Applies to an output that shows a fan's speed. For pwm2 driven with fan2, the order is the
    // user's name for pwm2, the user's name for fan2, the label of pwm2, then "pwm2".
    if (entry.value && *entry.value != entry.reading && user_name(entry.reading) == names.end()) {
        if (const auto it = user_name(*entry.value); it != names.end()) {
            return it->second;
        }
    }
    return Label(entry.reading);
}

// Works in a fixed order: all readings are collected first, because roles and entries hold
// positions in that vector; then roles are found, then entries are made.
SensorTable BuildSensorTable(const std::vector<HwmonChip>& chips, const HostConfig& config) {
    SensorTable table;
    table.chips = chips;
    table.names = config.names;
    for (const HwmonChip& chip : chips) {
        auto readings = ScanChip(chip);
        table.readings.insert(table.readings.end(), std::make_move_iterator(readings.begin()),
                              std::make_move_iterator(readings.end()));
    }
    const auto& readings = table.readings;
    const std::map<Role, std::size_t> roles = FindRoles(readings, config);

    std::set<std::size_t> with_role;
    auto& temperatures = table.lists[ListOf(kTypeTemperature)];
    auto& outputs = table.lists[ListOf(kTypeFanOutput)];
    // Pairs an output with the fan of the same number on the same chip, pwm2 with fan2. Without
    // such a fan the entry has no value, though it still names the output.
    const auto fan_of = [&](std::size_t output) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < readings.size(); ++i) {
            if (readings[i].family->kind == ReadingKind::kFan &&
                readings[i].chip_key == readings[output].chip_key &&
                readings[i].channel == readings[output].channel) {
                return i;
            }
        }
        return std::nullopt;
    };
    // This order is the order of the entries, and so of the indexes Find() takes: temperatures 6,
    // 4, 5 and outputs 10, 11, 15, 16, with absent roles left out. Walking the map instead would
    // put Fan1 before Fan3.
    for (const Role role : {Role::Processor, Role::ZoneA, Role::ZoneB, Role::ProcessorFan,
                            Role::Fan3, Role::Fan1, Role::Fan2}) {
        const auto it = roles.find(role);
        if (it == roles.end()) {
            continue;
        }
        const std::size_t i = it->second;
        with_role.insert(i);
        if (readings[i].family->kind == ReadingKind::kTemperature) {
            temperatures.push_back(SensorEntry{RoleId(role), i, i, role});
        } else {
            outputs.push_back(SensorEntry{RoleId(role), i, fan_of(i), role});
        }
    }
    // One counter per kind, starting at that kind's first identifier.
    std::array<std::int32_t, components::kReadingKinds.size()> next_id{};
    for (std::size_t k = 0; k < next_id.size(); ++k) {
        next_id[k] = components::kReadingKinds[k].first_id;
    }
    for (std::size_t i = 0; i < readings.size(); ++i) {
        // Readings with a role are already listed and use up no number. If the second of four
        // temperatures is the processor, the others get 100, 101 and 102.
        if (with_role.count(i) != 0) {
            continue;
        }
        const std::size_t list = ListOf(readings[i].family->type);
        const bool output = readings[i].family->kind == ReadingKind::kDuty;
        // The position i names the channel. The value is the same reading, except for an output,
        // which shows its fan's speed or nothing.
        table.lists[list].push_back(
            SensorEntry{next_id[list]++, i, output ? fan_of(i) : i, std::nullopt});
    }
    return table;
}

} // namespace qmon::host
