// Waits for a top-level window of a given size to be mapped on the X display and prints the
// moment (milliseconds of CLOCK_REALTIME) it was. It listens to the root window's map events
// instead of asking the server again and again, so timing a starting program costs that
// program nothing.
//
//   qmon-map-watch WIDTHxHEIGHT|any [TIMEOUT_MS]
//
// Prints "ready" once it listens (start the program after that), then the time of the first
// matching map. Exit status 0 when one was seen, 1 on timeout or a lost display, 2 on bad
// arguments. A height of "*" (as in "600x*") matches any height.

#include <xcb/xcb.h>

#include <poll.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace {

struct Size {
    std::optional<int> width; // empty: any
    std::optional<int> height;
};

std::optional<int> ParseDimension(std::string_view text) {
    if (text == "*") {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) {
        throw std::invalid_argument("bad dimension");
    }
    return value;
}

std::optional<Size> ParseSize(std::string_view text) {
    if (text == "any") {
        return Size{};
    }
    const auto x = text.find('x');
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    try {
        return Size{ParseDimension(text.substr(0, x)), ParseDimension(text.substr(x + 1))};
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

double NowMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

bool Matches(const Size& size, int width, int height) {
    return (!size.width || *size.width == width) && (!size.height || *size.height == height);
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Size> wanted = argc >= 2 ? ParseSize(argv[1]) : std::nullopt;
    long timeoutMs = 30000;
    if (argc == 3) {
        char* end = nullptr;
        timeoutMs = std::strtol(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || timeoutMs <= 0) {
            timeoutMs = -1;
        }
    }
    if (!wanted || argc > 3 || timeoutMs <= 0) {
        std::fprintf(stderr, "usage: %s WIDTHxHEIGHT|any [TIMEOUT_MS]\n", argv[0]);
        return 2;
    }
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()) != 0) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    xcb_connection_t* c = connection.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Without the root's map events nothing would ever match: say so instead of waiting.
    if (xcb_generic_error_t* error = xcb_request_check(
            c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask))) {
        std::fprintf(stderr, "cannot listen to the display's map events (X error %d)\n",
                     error->error_code);
        std::free(error);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    const double deadline = NowMs() + static_cast<double>(timeoutMs);
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) {
                continue;
            }
            const double at = NowMs();
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                xcb_get_geometry_reply(c, xcb_get_geometry(c, map->window), nullptr), &std::free);
            if (geometry != nullptr && Matches(*wanted, geometry->width, geometry->height)) {
                std::printf("%.0f\n", at);
                return 0;
            }
        }
        if (xcb_connection_has_error(c) != 0) {
            std::fprintf(stderr, "the display went away\n");
            return 1;
        }
        const double left = deadline - NowMs();
        if (left <= 0) {
            return 1;
        }
        poll(&fd, 1, static_cast<int>(left) + 1);
    }
}
