#pragma once
// The start-up steps that run before any window exists: locale, error log, exit hook,
// install directory, message catalog and the single-instance check.

#include "platform/registry.h"

#include <string>

namespace qmon::app {

// The program's own executable name, which the single-instance check counts.
inline constexpr const char* kProgramName = "qmon";

// Preparing the process: the "C" run-time locale with LANG filled in, a fresh error log, and the
// exit hook.
void PrepareProcess();

// "InstallDir" of the application key; registry errors propagate, their text naming
// `registryFile`.
std::string ReadInstallDir(const platform::Registry& registry,
                           const std::string& registryFile = platform::DefaultRegistryPath());

// Installs the "qmon" catalog from InstallDir + "/lang". Returns the locale whose
// catalog was installed, or "" when texts stay as written: no catalog for the locale, or
// one that cannot be used (logged in one line).
std::string InstallMessageCatalog(const std::string& install_dir);

// True when more than one running process is named "qmon" (this one included).
bool AnotherInstanceRuns(const std::string& proc_root = "/proc");

} // namespace qmon::app
