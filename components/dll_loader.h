#pragma once
// Finds the install directory in the registry and loads a board's components from it: the
// virtual board's from the install directory, the host board's from its "host" folder.

#include "components/board_choice.h"
#include "platform/dynamic_library.h"
#include "platform/registry.h"

#include <string>

namespace qmon::components {

class DllLoader {
public:
    // Uses the process-wide registry and the virtual board.
    DllLoader();
    explicit DllLoader(const platform::Registry& registry, Board board = Board::kVirtual);

    // "InstallDir" of the application key; registry errors reach the caller.
    std::string GetQMONLocation() const;

    Board board() const { return board_; }

    // Each loads the board's component directory + "/" + name (the loader adds ".so"); a null
    // handle means the load failed.
    platform::DynamicLibrary LoadTorvel() const { return Load("Torvel"); }
    platform::DynamicLibrary LoadQuilm() const { return Load("Quilm"); }
    platform::DynamicLibrary LoadSenvio() const { return Load("Senvio"); }
    platform::DynamicLibrary LoadVornixDLL() const { return Load("Vornix"); }
    platform::DynamicLibrary LoadClock() const { return Load("clock"); }
    platform::DynamicLibrary LoadSysInfo() const { return Load("SystemInfoQMON"); }

    platform::DynamicLibrary Load(const std::string& file_name) const;

private:
    const platform::Registry& registry_;
    Board board_;
};

} // namespace qmon::components
