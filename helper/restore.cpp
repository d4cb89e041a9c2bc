#include "helper/restore.h"

#include <cstdlib>

namespace qmon::helper {
namespace {

// Drivers quantise duty (some keep 7 or 4 bits); a value read back this close counts as the
// one written.
constexpr std::int64_t kDutyTolerance = 8;

bool DutyMatches(const WriteOutcome& w, std::int64_t wanted) {
    return w.written && w.read_back && std::llabs(*w.read_back - wanted) <= kDutyTolerance;
}

bool ModeMatches(const WriteOutcome& w, std::int64_t wanted) {
    return w.written && w.read_back && *w.read_back == wanted;
}

std::string Describe(const WriteOutcome& w, const std::string& what) {
    if (!w.written) {
        return what + " failed (" + w.error + ")";
    }
    if (!w.read_back) {
        return what + " could not be read back";
    }
    return what + " read back " + std::to_string(*w.read_back);
}

// Whether the saved state is back. Where the saved mode is automatic or full speed, the chip
// owns the duty, so only the mode must read back; in manual mode both must.
bool PutBack(const PwmOutput& output, const SavedOutput& saved, std::string& report) {
    const WriteOutcome duty = output.WriteDuty(saved.duty);
    const bool duty_ok = DutyMatches(duty, saved.duty);
    if (!duty_ok) {
        report += Describe(duty, "duty " + std::to_string(saved.duty)) + "; ";
    }
    if (!saved.enable || !output.HasEnable()) {
        return duty_ok && !saved.enable;
    }
    const WriteOutcome mode = output.WriteEnable(*saved.enable);
    if (!ModeMatches(mode, *saved.enable)) {
        report += Describe(mode, "mode " + std::to_string(*saved.enable)) + "; ";
        return false;
    }
    return *saved.enable != kEnableManual || duty_ok;
}

bool FullSpeedByMode(const PwmOutput& output, std::string& report) {
    if (!output.HasEnable()) {
        return false;
    }
    const WriteOutcome w = output.WriteEnable(kEnableFullSpeed);
    if (ModeMatches(w, kEnableFullSpeed)) {
        return true;
    }
    report += Describe(w, "full-speed mode") + "; ";
    return false;
}

bool FullSpeedByDuty(const PwmOutput& output, std::string& report) {
    if (output.HasEnable()) {
        const WriteOutcome mode = output.WriteEnable(kEnableManual);
        // A chip that refuses the write but already is in manual mode is good enough.
        const auto now = mode.read_back ? mode.read_back : output.ReadEnable();
        if (!now || *now != kEnableManual) {
            report += Describe(mode, "manual mode") + "; ";
            return false;
        }
    }
    const WriteOutcome duty = output.WriteDuty(255);
    const auto now = duty.read_back ? duty.read_back : output.ReadDuty();
    if (now && *now >= kSafeDutyFloor) {
        return true;
    }
    report += Describe(duty, "duty 255") + "; ";
    return false;
}

} // namespace

RestoreResult RestoreOutput(const PwmOutput& output, const SavedOutput& saved) {
    RestoreResult result;
    if (PutBack(output, saved, result.report)) {
        result.end = RestoreEnd::AsSaved;
        result.report.clear();
        return result;
    }
    if (FullSpeedByMode(output, result.report) || FullSpeedByDuty(output, result.report)) {
        result.end = RestoreEnd::FullSpeed;
    }
    if (!result.report.empty()) {
        result.report.resize(result.report.size() - 2);
    }
    return result;
}

} // namespace qmon::helper
