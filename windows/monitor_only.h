#pragma once
// What the windows say in place of the controls a board without firmware setup lacks.

namespace qmon::windows {

// Shown where the presets (main window) and the tuning pages (terminal) would be.
inline constexpr const char* kMonitorOnlyNote =
    "Monitor only: this PC's firmware cannot be changed here.";

// Shown in the fan tray while the fan controller reports its fans locked.
inline constexpr const char* kFansLockedNote = "Read only";

} // namespace qmon::windows
