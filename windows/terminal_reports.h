#pragma once
// The terminal's report pages: one page per known category of the system information, each
// field a header and a value laid out down the page (the third and later memory modules in
// a second column). A page longer than the screen scrolls.

#include "sysinfo/sys_info.h"
#include "ui/value.h"
#include "windows/terminal_context.h"
#include "windows/terminal_report_scroll.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qmon::windows {

// Where one field of a report goes, relative to its skin keys' positions.
struct ReportLine {
    std::string header;
    std::string value;
    ui::Point headerOffset;
    ui::Point valueOffset;
};

// The lines of one category's report. `totalMemoryMB` replaces the "System Memory" value.
// A memory module that the server and WMI both describe (same device and bank location) is
// listed once, as the engine counts it once. Unknown categories give no lines.
std::vector<ReportLine> LayoutReport(const std::string& category,
                                     const std::vector<sysinfo::Instance>& instances,
                                     std::uint64_t totalMemoryMB);

// Builds every report page from the engine's system information; gives each page's scrolling
// by page tag.
std::map<std::string, std::unique_ptr<ReportScroller>>
BuildReportPages(const TerminalContext& context);

} // namespace qmon::windows
