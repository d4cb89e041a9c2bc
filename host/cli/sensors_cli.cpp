/*
 * Runs the command from its arguments to its exit code: parse the options, choose the board, load
 * its libraries, read everything, then print in one go. Readings and requested help go to out,
 * complaints to err, so a script can use the output as it is. The code is 0 for success, 2 for a
 * command line that is not understood, and 1 when the board can't be read or has no sensors.
 */
#include "host/cli/sensors_cli.h"

#include "components/component_abi.h"
#include "components/component_apis.h"
#include "host/cli/board_readings.h"
#include "host/cli/cli_board.h"
#include "host/cli/reading_format.h"
#include "platform/dynamic_library.h"
#include "platform/error.h"

#include <optional>

namespace qmon::host {

namespace {

constexpr const char* kUsage = "usage: qmon-sensors [--board host|virtual] [--json]\n"
                               "  --board host|virtual  read this PC's sensors or the virtual\n"
                               "                        board (default: the registry's Board,\n"
                               "                        else virtual)\n"
                               "  --json                print a JSON array instead of lines\n";

// An empty board means that none was requested, which leaves the choice to ChooseCliBoard.
struct Options {
    std::optional<std::string> board;
    bool json = false;
    bool help = false;
};

// The options, or nothing (with the reason on `err`) for a command line it does not know.
std::optional<Options> Parse(const std::vector<std::string>& args, std::ostream& err) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Fresh for each argument, so the check at the end of the loop runs only when this
        // argument named a board. When several do, the last one wins.
        std::optional<std::string> board;
        if (a == "--json") {
            options.json = true;
        } else if (a == "--help" || a == "-h") {
            options.help = true;
        } else if (a == "--board") {
            // Tested before ++i below, which would otherwise step past the last argument.
            if (i + 1 == args.size()) {
                err << "qmon-sensors: --board needs host or virtual\n";
                return std::nullopt;
            }
            board = args[++i];
        } else if (a.starts_with("--board=")) {
            // Skips the eight characters of "--board=". With nothing after them the name is empty
            // and is refused as unknown.
            board = a.substr(8);
        } else {
            err << "qmon-sensors: unknown argument '" << a << "'\n";
            return std::nullopt;
        }
        if (board) {
            if (*board != "host" && *board != "virtual") {
                err << "qmon-sensors: unknown board '" << *board << "' (host or virtual)\n";
                return std::nullopt;
            }
            options.board = board;
        }
    }
    return options;
}

platform::DynamicLibrary LoadComponent(const std::string& dir, const char* name) {
    return platform::DynamicLibrary::Load(dir + "/" + name, QMON_COMPONENT_INTERFACE_VERSION);
}

} // namespace

int RunSensorsCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto options = Parse(args, err);
    if (!options) {
        err << kUsage;
        return 2;
    }
    // Help is answered before any library is loaded, but a bad argument beside it still ends in
    // exit code 2.
    if (options->help) {
        out << kUsage;
        return 0;
    }
    try {
        const CliBoard board = ChooseCliBoard(options->board);
        const auto senvio_lib = LoadComponent(board.component_dir, "Senvio");
        // The sensor library is required, unlike the fan controller's below.
        if (!senvio_lib) {
            err << "qmon-sensors: cannot load the " << board.name
                << " board's sensor library: " << senvio_lib.Error() << "\n";
            return 1;
        }
        const auto senvio = components::SenvioApi::Bind(senvio_lib);
        // A board without a fan controller still has its readings; its duties are unknown.
        const auto vornix_lib = LoadComponent(board.component_dir, "Vornix");
        std::optional<components::VornixApi> vornix;
        if (vornix_lib) {
            vornix = components::VornixApi::Bind(vornix_lib);
        }
        // calls holds only pointers to senvio and vornix, so both must outlive ReadBoard. A null
        // vornix leaves the duties without a value.
        const BoardCalls calls{&senvio, senvio_lib.Function<GetSensorNameFn>("GetSensorName"),
                               vornix ? &*vornix : nullptr};
        const auto readings = ReadBoard(calls);
        // An empty list counts as a failure, and out stays empty even with --json, so a script has
        // to look at the exit code.
        if (readings.empty()) {
            err << "qmon-sensors: no sensors found on the " << board.name << " board";
            if (board.name == "host") {
                err << " (no hwmon chips under " << board.sys_class_hwmon << ")";
            }
            err << "\n";
            return 1;
        }
        // The text is complete before any of it is written, so an exception while formatting
        // leaves out untouched.
        out << (options->json ? FormatJson(readings) : FormatLines(readings));
        return 0;
    } catch (const std::exception& e) {
        err << "qmon-sensors: " << e.what() << "\n";
        return 1;
    }
}

} // namespace qmon::host
