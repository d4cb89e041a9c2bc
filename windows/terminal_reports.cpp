/*
 * Turns the engine's system information into report pages. A fixed table gives each known category
 * its page, skin keys and spacing; LayoutReport uses it to compute texts and offsets without
 * touching any widget. BuildReportPages then creates the text widgets, adds them to the page and
 * hands them to a ReportScroller. The returned map owns the scrollers while the pages hold plain
 * pointers to them, so it must be kept as long as the pages use them.
 */
#include "windows/terminal_reports.h"

#include "engine/qmon_engine.h"
#include "platform/message_catalog.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace qmon::windows {

namespace {

// One category's page and layout.
struct ReportLayout {
    // The page's tag, which is also the key of its scroller in the map BuildReportPages returns.
    const char* page;
    const char* headerKey;
    const char* valueKey;
    // Where the value stands relative to its header: {150, 0} puts it beside the header, {25, 13}
    // beneath it and indented.
    ui::Point valueOffset;
    // The distance from one field down to the next, used as the scroll step too. Layouts with the
    // value beneath need the larger 28 to hold two text lines.
    int step;
    // The field names shown translated; the others as delivered.
    std::vector<const char*> translated;
};

// Built once, on the first call. The keys must equal the collector's category names exactly, as a
// category not found here gets no page.
const std::map<std::string, ReportLayout>& Layouts() {
    static const std::map<std::string, ReportLayout> layouts = {
        {"Baseboard",
         {"PlenmoorButton",
          "DESKTOP_HDR",
          "DESKTOP_STR",
          {150, 0},
          15,
          {"Manufacturer", "Product", "Version"}}},
        {"Hard Drive", {"StorageButton", "STORAGE_HDR", "STORAGE_STR", {150, 0}, 15, {}}},
        {"Memory",
         {"MemoryButton",
          "MEM_HDR",
          "MEM_STR",
          {97, 0},
          15,
          {"Device Location", "Bank Location", "Size", "Current Speed", "Type"}}},
        {"On Board Devices",
         {"OnboardDevicesButton", "ONBOARD_HDR", "ONBOARD_STR", {150, 0}, 15, {}}},
        {"Processor",
         {"ProcessorButton",
          "PROCESSOR_HDR",
          "PROCESSOR_STR",
          {25, 13},
          28,
          {"Processor Family", "Bus Speed", "Processor Form Factor", "Stepping",
           "Processor L1 Cache", "Processor L2 Cache Size"}}},
        {"System",
         {"SystemButton",
          "SYSTEM_HDR",
          "SYSTEM_STR",
          {25, 13},
          28,
          {"Available Hard Drive Space", "Language ID", "Operating System", "Build Number",
           "System Memory"}}},
        {"BIOS",
         {"BiosButton",
          "BIOS_HDR",
          "BIOS_STR",
          {150, 0},
          15,
          {"Version", "ROM Size", "Release Date"}}},
    };
    return layouts;
}

constexpr std::size_t kShownHardDrives = 2;
constexpr int kSecondMemoryColumn = 200;
// Added after an instance's last field, on top of the normal step. Five fields at a step of 15
// take 75, so the next instance starts at 90.
constexpr int kInstanceGap = 15;

// Gives the first match. A missing field and an empty one look the same to the caller.
std::string FieldValue(const sysinfo::Instance& instance, const char* name) {
    for (const auto& [key, value] : instance) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

// The instances of a category as the report lists them: memory modules already listed under
// the same device and bank location are left out (modules without a location always show).
std::vector<const sysinfo::Instance*> Listed(const std::string& category,
                                             const std::vector<sysinfo::Instance>& instances) {
    // These point into the caller's vector, which must stay unchanged while the list is in use.
    std::vector<const sysinfo::Instance*> listed;
    std::set<std::pair<std::string, std::string>> modules;
    for (const sysinfo::Instance& instance : instances) {
        if (category == "Memory") {
            const std::string device = FieldValue(instance, "Device Location");
            const bool located = !device.empty() && device != sysinfo::kUnknownValue;
            // The first module at a location is kept and later ones with the same pair are
            // skipped. Because the location is tested first, modules without one are never entered
            // in the set.
            if (located &&
                !modules.insert({device, FieldValue(instance, "Bank Location")}).second) {
                continue;
            }
        }
        listed.push_back(&instance);
    }
    return listed;
}

} // namespace

// The offsets start at 0, 0 and say nothing of the screen's size; fitting the lines to the screen
// is left to the scroller.
std::vector<ReportLine> LayoutReport(const std::string& category,
                                     const std::vector<sysinfo::Instance>& instances,
                                     std::uint64_t totalMemoryMB) {
    const auto found = Layouts().find(category);
    if (found == Layouts().end()) {
        return {};
    }
    const ReportLayout& layout = found->second;
    std::vector<ReportLine> lines;
    int x = 0;
    int y = 0;
    bool secondColumn = false;
    const std::vector<const sysinfo::Instance*> listed = Listed(category, instances);
    // The number counts from 1 over the listed instances, so a duplicate memory module that was
    // left out does not use one up.
    for (std::size_t number = 1; number <= listed.size(); ++number) {
        if (category == "Hard Drive" && number > kShownHardDrives) {
            break;
        }
        const sysinfo::Instance& instance = *listed[number - 1];
        for (std::size_t field = 0; field < instance.size(); ++field) {
            // The third listed module goes back to the top, 200 to the right. x is not reset
            // afterwards, so a fourth module continues below the third.
            if (category == "Memory" && number == 3 && field == 0 && !secondColumn) {
                x = kSecondMemoryColumn;
                y = 0;
                secondColumn = true;
            }
            const auto& [name, value] = instance[field];
            ReportLine line;
            // The name is matched exactly against the layout's list. Only the header is
            // translated; the value stays as delivered.
            const bool translate = std::any_of(layout.translated.begin(), layout.translated.end(),
                                               [&name](const char* t) { return name == t; });
            line.header = translate ? _(name) : name;
            line.value = value;
            if (category == "System" && name == "System Memory") {
                line.value = std::to_string(totalMemoryMB) + " MB";
            }
            // For the second Processor field y is 28, so the header goes to {0, 28} and the value
            // to {25, 41}.
            line.headerOffset = {x, y};
            line.valueOffset = {x + layout.valueOffset.x, y + layout.valueOffset.y};
            lines.push_back(std::move(line));
            y += layout.step;
        }
        y += kInstanceGap;
    }
    return lines;
}

// The context's terminal must outlive the scrollers, which ask it whether their page is shown.
std::map<std::string, std::unique_ptr<ReportScroller>>
BuildReportPages(const TerminalContext& context) {
    std::map<std::string, std::unique_ptr<ReportScroller>> scrollers;
    // The engine always has its collector: its construction fails without one.
    engine::QMONEngine& engine = context.engine;
    for (const auto& [category, instances] : engine.SysInfo().GetSysInfo()) {
        const auto found = Layouts().find(category);
        if (found == Layouts().end()) {
            continue;
        }
        const ReportLayout& layout = found->second;
        ui::Page& page = context.terminal.PageOf(layout.page);
        std::vector<ReportScroller::Field> fields;
        for (const ReportLine& line : LayoutReport(category, instances, engine.TotalPhys())) {
            ui::ObjectArgs header;
            header.str = line.header;
            header.offset = line.headerOffset;
            ui::Widget* headerWidget =
                context.widgets.AddText(layout.headerKey, layout.page, header);
            ui::ObjectArgs value;
            value.str = line.value;
            value.offset = line.valueOffset;
            ui::Widget* valueWidget = context.widgets.AddText(layout.valueKey, layout.page, value);
            page.AddObject(headerWidget);
            page.AddObject(valueWidget);
            // The anchors are read before the scroller exists, because its constructor already
            // moves or parks the widgets. What is stored here is the unscrolled position that each
            // scroll is computed from.
            fields.push_back(
                {headerWidget, valueWidget, headerWidget->GetAnchor(), valueWidget->GetAnchor()});
        }
        const std::string tag = layout.page;
        // The lambda holds a reference to the terminal itself, not to the context parameter, and
        // its own copy of the tag, so it stays valid after this function returns.
        auto scroller = std::make_unique<ReportScroller>(
            std::move(fields), context.terminal.ScreenArea(), layout.step,
            [&pages = context.terminal, tag] { return pages.pageManager()->IsRendered(tag) != 0; });
        // The page gets the plain pointer before ownership moves into the map; moving the
        // unique_ptr does not change the object's address.
        page.AddObject(scroller.get());
        scrollers[tag] = std::move(scroller);
    }
    return scrollers;
}

} // namespace qmon::windows
