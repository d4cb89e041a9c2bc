#pragma once
// The processor's current clock as Linux reports it: the highest scaling_cur_freq of the
// processors' cpufreq folders, else the highest "cpu MHz" of /proc/cpuinfo (machines and
// virtual machines without cpufreq).

#include <optional>
#include <string>
#include <string_view>

namespace qmon::host {

// MHz under `root` ("" = this machine); nothing when neither source gives a number.
std::optional<double> ReadProcessorMHz(const std::string& root);

// The highest "cpu MHz" value in the text of /proc/cpuinfo, or nothing.
std::optional<double> HighestCpuinfoMHz(std::string_view cpuinfo);

} // namespace qmon::host
