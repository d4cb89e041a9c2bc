// qmon-helper: the privileged service that alone writes fan outputs. Started by the bus
// (D-Bus activation through its systemd unit) as root; see README.md.

#include "helper/bus_service.h"
#include "helper/output_service.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr char kUsage[] =
    "usage: qmon-helper [--min-duty N] [--allow-stop]\n"
    "                   [--root DIR] [--address ADDRESS]\n"
    "                   [--heartbeat-timeout-ms N] [--tick-ms N] [--spin-up-ms N]\n"
    "  --min-duty N     lowest duty (0-255) a client may set; default 77 (30%)\n"
    "  --allow-stop     clients may set any duty down to 0 (fans may stop)\n"
    "  --root DIR       a fake root holding sys/class/hwmon and run/qmon (tests)\n"
    "  --address ADDR   serve on this bus instead of the system bus; polkit and logind\n"
    "                   are asked there too (tests)\n";

// The whole text has to be a decimal number in min..max, both included: "77" passes, while "77x",
// "+77" and an empty string fail. out may be changed even when this returns false.
bool ParseNumber(const char* text, long min, long max, long& out) {
    const std::string_view s = text;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out, 10);
    return ec == std::errc() && ptr == s.data() + s.size() && out >= min && out <= max;
}

} // namespace

int main(int argc, char** argv) {
    qmon::helper::ServiceOptions service;
    qmon::helper::BusOptions bus;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // False for the last argument, so an option that lacks its value falls through to the
        // usage text instead of reading past argv.
        const bool has_value = i + 1 < argc;
        long n = 0;
        if (arg == "--allow-stop") {
            service.allow_stop = true;
        } else if (arg == "--root" && has_value) {
            service.root = argv[++i];
        } else if (arg == "--address" && has_value) {
            bus.address = argv[++i];
        } else if (arg == "--min-duty" && has_value && ParseNumber(argv[++i], 0, 255, n)) {
            // The ++i in the condition runs after the name matched, so a bad number is consumed
            // too; no later name matches arg then, and the chain ends in the usage branch.
            service.min_duty = n;
        } else if (arg == "--heartbeat-timeout-ms" && has_value &&
                   ParseNumber(argv[++i], 1, 3'600'000, n)) {
            service.heartbeat_timeout = std::chrono::milliseconds(n);
        } else if (arg == "--tick-ms" && has_value && ParseNumber(argv[++i], 10, 60'000, n)) {
            bus.tick = std::chrono::milliseconds(n);
        } else if (arg == "--spin-up-ms" && has_value && ParseNumber(argv[++i], 0, 600'000, n)) {
            service.spin_up = std::chrono::milliseconds(n);
        } else {
            std::fputs(kUsage, stderr);
            // --help exits with 0, a wrong argument with 2; options read before it have had no
            // effect yet.
            return arg == "--help" ? 0 : 2;
        }
    }
    // A root of "/" would make paths start with "//"; it is the real machine.
    while (!service.root.empty() && service.root.back() == '/') {
        // "/" becomes "" and "/tmp/fake/" becomes "/tmp/fake", so that appending
        // "/run/qmon/outputs" gives one slash.
        service.root.pop_back();
    }
    qmon::helper::OutputService outputs(service, [](const std::string& line) {
        std::fprintf(stderr, "qmon-helper: %s\n", line.c_str());
    });
    // Holds a reference to outputs, which is declared first and therefore destroyed last.
    qmon::helper::BusService server(outputs, bus);
    return server.Run();
}
