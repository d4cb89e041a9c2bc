#pragma once
// The hwmon chips of a machine, each known by a key that survives a reboot.
//
// The kernel numbers hwmon devices in the order their drivers load, so "hwmon2" may be the
// board chip on one boot and the graphics card on the next. A chip is therefore named by
// what its driver calls it plus the device it belongs to: "nct6775@/sys/devices/platform/
// nct6775.656". Nothing here throws; a directory entry that cannot be read is left out.

#include <string>
#include <vector>

namespace qmon::host {

struct HwmonChip {
    std::string key;  // name + "@" + device path, e.g. "nct6775@/sys/devices/platform/nct6775.656"
    std::string name; // contents of the chip's `name` file
    std::string dir;  // the chip's hwmon directory as an absolute path including the root
};

// Chips under root + "/sys/class/hwmon" (root "" = the real machine). The device path is
// realpath of hwmonN/device with the root stripped (the hwmonN directory's own realpath when
// it has no device link), so keys survive renumbering between boots. Sorted by key; a second
// chip with the same key gets "#2", "#3". Unreadable entries are skipped, never thrown.
std::vector<HwmonChip> ListHwmonChips(const std::string& root);

} // namespace qmon::host
