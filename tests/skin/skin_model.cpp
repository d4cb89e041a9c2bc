/*
 * Builds, as plain tables, what the skin is expected to supply, so that tests can walk it without
 * opening a window. Build() puts the sections together from the small key helpers, the area
 * rectangles and the shared table screens::kTunePages; Sections() keeps the result for the life of
 * the program and SectionOf() searches it by name. Exclusive() answers from key names alone and
 * knows nothing of sections, so renaming a key can change its answer without any compile error.
 * ShownTogether() and Backgrounds() refer to sections by the same strings that Build() uses, and
 * those strings have to be kept in step by hand.
 */
#include "skin_model.h"

#include "screens/tune_pages.h"

#include <stdexcept>

namespace qmon::skin::test {

namespace {

// Entry for a widget without a label or listed texts. The last field stays at its default of true,
// which has a meaning only for strings.
KeySpec K(std::string key, std::string type) {
    return {std::move(key), std::move(type), false, {}, true};
}
// A button that differs from K(key, "BUTTON") only in the labelled flag, which makes ArgsFor() in
// the reader test pass a label text when it builds the widget.
KeySpec Labelled(std::string key) {
    return {std::move(key), "BUTTON", true, {}, true};
}
// Lists every text the string may show, one entry per alternative and not per line; a line break
// inside an entry belongs to that text. Pass an empty list when the text is known only at run
// time, and translated = false when it does not go through the catalog.
KeySpec S(std::string key, std::vector<std::string> texts, bool translated = true) {
    return {std::move(key), "STRING", false, std::move(texts), translated};
}

// Shared by every tune page that has a warning key. The line break is part of the text, while the
// split between the two literals is only source layout, since adjacent literals are joined.
const std::string kWarranty =
    "Warning: altering clock frequency and/or voltage may negatively impact the system\nand is "
    "not covered by Orvane(R) processor or board warranties.  See ReadMe.txt";

const std::string kMonitorOnly = "Monitor only: this PC's firmware cannot be changed here.";
const std::string kFansLocked = "Read only";

const QRect kMonitor(0, 0, 640, 330);
// Together with the covered columns this makes the full 300 x 260 background listed in
// Backgrounds(): 40 + 260 = 300. A widget placed at x = 39 or less would fall outside the area.
const QRect kTray(40, 0, 260, 260); // the visible part; the first 40 columns stay covered
const QRect kTermStrip(0, 0, 600, 36);
// The rectangles from here on are nested, all in window coordinates. The display spans x 9 to 590
// and y 41 to 338, inside the 600 x 348 background, and its size equals that of DISPLAY_IMG in
// Backgrounds().
const QRect kDisplay(9, 41, 582, 298);
// Has the size of SCREEN_IMG and lies within kDisplay: 114 + 469 = 583 stays below 591, and 63 +
// 268 = 331 stays below 339.
const QRect kScreen(114, 63, 469, 268);
// Has the size of SUBTAB_BKGD and lies within kScreen: 138 + 421 = 559 and 126 + 150 = 276. Moving
// one of these rectangles means checking the ones around it and the matching picture size.
const QRect kZone(138, 126, 421, 150);

// Makes the keys of one zone page. With cpu set the key names are fixed and prefix is not read;
// otherwise prefix starts the two zone-specific names, and the remaining names are the same for
// both zones. The same key name can therefore occur in several sections, and only section and key
// together identify an entry.
std::vector<KeySpec> ZoneKeys(const std::string& prefix, bool cpu) {
    std::vector<KeySpec> keys;
    if (cpu) {
        keys.push_back(S("CPU_ZONE_CONTROL_STR", {"Fan controlled by CPU Zone:"}));
        keys.push_back(S("CPU_FAN_STR", {"CPU"}));
        // Where two texts are given, the first is the wording for a temperature and the second for
        // a TCC offset. Both have to be listed, because either can appear in the same place and
        // the longer one decides whether the place is big enough.
        keys.push_back(S("LOW_TEMP_STR", {"Low Temp:", "Low TCC Offset:"}));
        keys.push_back(
            S("SLOW_TEMP_STR",
              {"As temperature exceeds Low Temp CPU\nfan will start accelerating",
               "As TCC offset exceeds Low TCC Offset CPU\nfan will start accelerating"}));
        keys.push_back(S("HIGH_TEMP_STR", {"High Temp:", "High TCC Offset:"}));
        keys.push_back(
            S("FULL_TEMP_STR",
              {"CPU fan will accelerate to 100%\nas temperature reaches High Temp",
               "CPU fan will accelerate to 100%\nas TCC Offset reaches High TCC Offset"}));
        keys.push_back(S("ALL_FANS_STR", {"All Fans on Temp:", "All Fans on TCC Offset:"}));
        keys.push_back(
            S("ALL_FANS_TEMP_STR", {"Temperature at which ALL system\nfans will run at 100%",
                                    "TCC Offset at which ALL system\nfans will run at 100%"}));
    } else {
        // Anything other than ZONE_A is lettered B, so a third zone would need its own case here.
        const std::string zone = prefix == "ZONE_A" ? "A" : "B";
        keys.push_back(S(prefix + "_CONTROL_STR", {"Fan controlled by Temp Zone " + zone + ":"}));
        // The alternatives are the fan numbers a zone can list, down to a single blank when it has
        // none to name. Digits and commas need no catalog entry, hence the false.
        keys.push_back(S(prefix + "_FAN_STR", {"1, 2, 3", "1, 2", "3", " "}, false));
        keys.push_back(S("LOW_TEMP_STR", {"Low Temp:"}));
        keys.push_back(
            S("SLOW_TEMP_STR", {"As temperature exceeds Low Temp fans\nwill start accelerating"}));
        // Only the chassis zones have this key. It is an alternative to SLOW_TEMP_STR, and
        // Exclusive() holds the pair so that the two may share a place.
        keys.push_back(
            S("OFF_TEMP_STR", {"As temperature exceeds Low Temp fans\nwill start spinning"}));
        keys.push_back(S("HIGH_TEMP_STR", {"High Temp:"}));
        keys.push_back(
            S("FULL_TEMP_STR", {"Fans will accelerate to 100% as temperature\nreaches High Temp"}));
        keys.push_back(S("ALL_FANS_STR", {"All Fans on Temp:"}));
        keys.push_back(
            S("ALL_FANS_TEMP_STR", {"Temperature at which ALL system fans\nwill run at 100%"}));
    }
    // The two locked notes take the place of the low and high text boxes below, and Exclusive()
    // pairs them by name. ALL_TEXT_BOX has no locked counterpart.
    keys.push_back(S("LOW_TEMP_LOCKED", {"Locked"}));
    keys.push_back(S("HIGH_TEMP_LOCKED", {"Locked"}));
    keys.push_back(K("LOW_TEXT_BOX", "TEXTBOX"));
    keys.push_back(K("HIGH_TEXT_BOX", "TEXTBOX"));
    keys.push_back(K("ALL_TEXT_BOX", "TEXTBOX"));
    return keys;
}

// Each row gives a combo box and its caption, numbered from 0. With word "CPU" and rows 2 the keys
// are CPU_COMBO_0, CPU_0_TEXT, CPU_COMBO_1 and CPU_1_TEXT; note that the number stands in a
// different position in the two names. The caption texts are not known here, so the list is empty.
// Zero rows give no keys.
std::vector<KeySpec> QuestionRows(const std::string& word, int rows) {
    std::vector<KeySpec> keys;
    for (int n = 0; n < rows; ++n) {
        keys.push_back(K(word + "_COMBO_" + std::to_string(n), "COMBOBOX"));
        keys.push_back(S(word + "_" + std::to_string(n) + "_TEXT", {}, false));
    }
    return keys;
}

// Fills each SectionSpec by position: name, area, widget keys, whole-image keys, image-list keys.
// The two last lists have the same type, so swapping them compiles and only shows when a test
// reads the pictures.
std::vector<SectionSpec> Build() {
    std::vector<SectionSpec> s;
    // This section lists all variants side by side, such as the five processor load gauges and the
    // _TCC and _NAMED forms of the temperature gauges. A window shows only some of them at once,
    // and Exclusive() tells which ones may overlap.
    s.push_back({"Monitor",
                 kMonitor,
                 {K("EXIT_BUTTON", "BUTTON"),
                  K("MINIMIZE_BUTTON", "BUTTON"),
                  K("HELP_BUTTON", "BUTTON"),
                  K("FANTRAY_BUTTON", "BUTTON"),
                  K("FSB_GAUGE", "GAUGE"),
                  K("PRODUCT_NAME", "IMG"),
                  K("BUS_SPEED", "IMG"),
                  K("MEM_GAUGE", "GAUGE"),
                  K("PCIE_STATUS", "STATUS"),
                  K("PCI_STATUS", "STATUS"),
                  K("MEMORY_TIMINGS", "IMG"),
                  K("TRAS_STATUS", "STATUS"),
                  K("CL_STATUS", "STATUS"),
                  K("TRCD_STATUS", "STATUS"),
                  K("TRP_STATUS", "STATUS"),
                  K("CPU_ZONE_TEMP_TCC", "TEMPERATURE"),
                  K("CPU_ZONE_TEMP", "TEMPERATURE"),
                  K("TEMPERATURE", "IMG"),
                  K("ZONE_A_TEMP_TCC", "TEMPERATURE"),
                  K("ZONE_A_TEMP", "TEMPERATURE"),
                  K("ZONE_B_TEMP_TCC", "TEMPERATURE"),
                  K("ZONE_B_TEMP", "TEMPERATURE"),
                  K("CPU_ZONE_TEMP_NAMED", "TEMPERATURE"),
                  K("ZONE_A_TEMP_NAMED", "TEMPERATURE"),
                  K("ZONE_B_TEMP_NAMED", "TEMPERATURE"),
                  S("CPU_ZONE_TEMP_NAME", {}, false),
                  S("ZONE_A_TEMP_NAME", {}, false),
                  S("ZONE_B_TEMP_NAME", {}, false),
                  K("VOLTAGE", "IMG"),
                  K("CPU_VOLT_STATUS", "STATUS"),
                  K("DDR2_VOLT_STATUS", "STATUS"),
                  K("MCH_VOLT_STATUS", "STATUS"),
                  K("FSB_VOLT_STATUS", "STATUS"),
                  K("PERF_BUTTON", "BUTTON"),
                  K("BURNIN_BUTTON", "BUTTON"),
                  K("MEM_USAGE_GAUGE", "GAUGE"),
                  S("MEM_TEXT", {"Memory Usage"}),
                  K("CPU_USAGE_GAUGE", "SECTIONAL"),
                  K("DUAL_USAGE_GAUGE", "SECTIONAL"),
                  K("TF_USAGE_GAUGE", "SECTIONAL"),
                  K("QUAD_USAGE_GAUGE", "SECTIONAL"),
                  K("DUAL_TF_USAGE_GAUGE", "SECTIONAL"),
                  S("CPU_FREQ_DISP", {}, false),
                  S("TF_TEXT", {"TF Technology"}, false),
                  K("CPU_MHZ", "IMG"),
                  K("PRESET_ONE_BUTTON", "BUTTON"),
                  K("PRESET_TWO_BUTTON", "BUTTON"),
                  K("PRESET_THREE_BUTTON", "BUTTON"),
                  K("PRESET_BURNIN_LOW", "BUTTON"),
                  K("PRESET_BURNIN_MEDIUM", "BUTTON"),
                  K("PRESET_BURNIN_HIGH", "BUTTON"),
                  S("MONITOR_ONLY_STR", {kMonitorOnly})},
                 {"BKGD_IMG", "MONITOR_ONLY_BKGD_IMG", "STATUS_GAUGE_BAR", "MIN_TEMP_MARKER",
                  "MAX_TEMP_MARKER"},
                 {"TEMP_GAUGE_BAR"}});
    std::vector<KeySpec> tray = {K("AUTO_BUTTON", "BUTTON"), K("MANUAL_BUTTON", "BUTTON"),
                                 K("AUTO_SYSTEM_BUTTON", "BUTTON"),
                                 K("MANUAL_SYSTEM_BUTTON", "BUTTON")};
    // The loop variable is a std::string because the list holds plain character pointers, which
    // could not be joined with + to the suffixes. Each of the four fans gives six keys, so the
    // tray ends with 4 + 24 + 1 = 29.
    for (const std::string fan : {"CPU_FAN", "FAN1", "FAN2", "FAN3"}) {
        tray.push_back(K(fan + "_SLIDER", "SLIDER"));
        // The locked and disabled forms are gauges although their names end in _SLIDER.
        // Exclusive() relies on that ending to see them as forms of one fan control.
        tray.push_back(K(fan + "_LOCKED_SLIDER", "GAUGE"));
        tray.push_back(K(fan + "_DISABLED_SLIDER", "GAUGE"));
        tray.push_back(K(fan + "_NAMED_SLIDER", "SLIDER"));
        tray.push_back(K(fan + "_NAMED_LOCKED_SLIDER", "GAUGE"));
        tray.push_back(S(fan + "_NAME", {}, false));
    }
    tray.push_back(S("FANS_LOCKED_STR", {kFansLocked}));
    s.push_back({"FanTray", kTray, tray, {"BKGD_IMG", "SLIDER_BAR", "STATUS_GAUGE_BAR"}, {}});
    // The pictures for the display, the screen and the zone page are read from this outer section,
    // not from the sections whose areas they match, so they appear as image keys here and those
    // sections list none of them.
    s.push_back({"TerminalTray",
                 kTermStrip,
                 {K("TERM_OPEN_BTN", "BUTTON"), K("TUNE_TAB", "BUTTON"), K("REPORT_TAB", "BUTTON"),
                  K("PREF_TAB", "BUTTON")},
                 {"BKGD_IMG", "DISPLAY_IMG", "SCREEN_IMG", "SUBTAB_BKGD"},
                 {}});
    std::vector<KeySpec> tune = {K("COOLING_TAB", "BUTTON")};
    // The tab buttons come from the same table as the page sections further down and the sets in
    // ShownTogether(). An added page thus gets its button, its section and its set at once.
    for (const screens::TunePage& page : screens::kTunePages) {
        tune.push_back(K(page.tabKey, "BUTTON"));
    }
    for (auto k : {S("VORNIX_STR1", {"Featuring"}), S("VORNIX_STR2", {"Orvane(R) Vornix"}),
                   S("VORNIX_STR3", {"Cooling Technology"}), K("SAVE_REBOOT_BTN", "BUTTON"),
                   Labelled("SAVE_CANCEL_CHANGES_BTN"), K("STORE_TUNE_BTN", "BUTTON"),
                   S("SAVE_TUNE_AS_PRESET_STR1", {"Store Tune"}),
                   S("SAVE_TUNE_AS_PRESET_STR2", {"settings as"}),
                   S("SAVE_TUNE_AS_PRESET_STR3", {"preset:"}), K("PRESET_COMBO", "TEXTBOX"),
                   S("MONITOR_ONLY_STR", {kMonitorOnly})}) {
        tune.push_back(k);
    }
    s.push_back({"TuneTab", kDisplay, tune, {}, {}});
    s.push_back(
        {"ReportTab",
         kDisplay,
         {Labelled("SYSTEM_BUTTON"), Labelled("PROCESSOR_BUTTON"), Labelled("MEMORY_BUTTON"),
          Labelled("STORAGE_BUTTON"), Labelled("PLENMOOR_BUTTON"),
          Labelled("ONBOARDDEVICES_BUTTON"), Labelled("BIOS_BUTTON")},
         {},
         {}});
    s.push_back(
        {"PreferenceTab",
         kDisplay,
         {K("TERM_SCREEN", "IMG"), K("RESTORE_DEFAULTS_BTN", "BUTTON"),
          K("REDETECT_FANS_BTN", "BUTTON"),
          S("RESTORE_DEFAULTS_STR", {"Restore default settings. May require system reboot."}),
          S("REDETECT_FANS_STR", {"Redetect fans on next reboot."}),
          S("APPLICATION_NAME_STR", {"Orvane(R) Halvoria"}, false),
          S("NOTICE_STR", {"Monitoring, cooling and tuning for Orvane(R) desktop boards"}),
          S("VERSION_NUMBER_APP_STR", {"Version: 3.0.0011"}), S("CELSIUS_LABEL", {"Celsius"}),
          S("FAHRENHEIT_LABEL", {"Fahrenheit"}), K("PREF_CELSIUS_BUTTON", "BUTTON"),
          K("PREF_FAHRENHEIT_BUTTON", "BUTTON"), S("TOOL_TIPS_LABEL", {"Disable tool tips"}),
          K("TOOL_TIPS_CHECKBOX", "BUTTON"),
          S("KLOV_LABEL",
            {"Disable Enhanced Orvane Pacewell(R) Technology \n(KLOV needs save & reboot)"}),
          K("KLOV_CHECKBOX", "BUTTON")},
         {},
         {}});
    // The zone tabs and the fan-off option belong to this page, while the contents of the chosen
    // zone are sections of their own with the smaller area kZone. ShownTogether() puts the two
    // levels back together.
    s.push_back(
        {"Automatic",
         kScreen,
         {K("GREY_BAR", "IMG"), K("CPU_ZONE_TAB", "BUTTON"), K("ZONE_A_TAB", "BUTTON"),
          K("ZONE_B_TAB", "BUTTON"),
          S("FAN_OFF_STR", {"Turn chassis fans off when value is below Low TCC Offset or Low Temp",
                            "Turn chassis fans off when temperature is below Low Temp"}),
          K("FAN_OFF_CHECK", "BUTTON"),
          S("THERM_NOTE_STR",
            {"Note: Thermal measurements are approximate. TCC Offset is the number of\n"
             "          degrees before the Thermal Control Circuit(TCC) is activated.",
             "Note:  Thermal measurements are approximate"})},
         {},
         {}});
    s.push_back({"CpuZoneTab", kZone, ZoneKeys("CPU", true), {}, {}});
    s.push_back({"ZoneATab", kZone, ZoneKeys("ZONE_A", false), {}, {}});
    s.push_back({"ZoneBTab", kZone, ZoneKeys("ZONE_B", false), {}, {}});
    // Only the processor zone has a second greyed picture, in line with its second set of TCC
    // texts; the two chassis zones below need one each.
    s.push_back({"CpuZoneTabManual",
                 kZone,
                 {K("GREYED_OUT_IMG", "IMG"), K("GREYED_OUT_IMG_TCC", "IMG")},
                 {},
                 {}});
    s.push_back({"ZoneATabManual", kZone, {K("GREYED_OUT_IMG", "IMG")}, {}, {}});
    s.push_back({"ZoneBTabManual", kZone, {K("GREYED_OUT_IMG", "IMG")}, {}, {}});

    for (const screens::TunePage& page : screens::kTunePages) {
        auto keys = QuestionRows(page.word, page.rows);
        // Held as a std::string so that the comparisons below go by content.
        const std::string tag = page.tag;
        if (tag == "CpuTab") {
            keys.push_back(S("NO_ITEMS_STR", {"No items available for this processor."}));
        } else if (tag == "BusTab") {
            // The clock controls under the questions.
            for (auto k :
                 {K("THIN_GREY_BAR_1", "IMG"), K("THIN_GREY_BAR_2", "IMG"),
                  K("BURNIN_COMBO_FSB", "COMBOBOX"), K("BURNIN_COMBO_PCIE", "COMBOBOX"),
                  K("BURNIN_COMBO_PCI", "COMBOBOX"), K("PCI_GREY_STATUS", "STATUS"),
                  K("APPLY_NOW_BTN", "BUTTON"), S("FSB_LABEL", {"FSB"}, false),
                  S("PCIE_LABEL", {"PCI Express*"}, false), S("PCI_LABEL", {"PCI"}, false)}) {
                keys.push_back(k);
            }
        }
        // A page without a warning has a null key, and a std::string must not be made from a null
        // pointer, so this test has to come before the call.
        if (page.warningKey != nullptr) {
            keys.push_back(S(page.warningKey, {kWarranty}));
        }
        s.push_back({tag, kScreen, keys, {}, {"ARROW_IMG"}});
    }

    // The key prefix cannot be derived from the page name: MemoryButton uses MEM and
    // PlenmoorButton uses DESKTOP. The page names must match the list in ShownTogether().
    const std::pair<const char*, const char*> reports[] = {{"SystemButton", "SYSTEM"},
                                                           {"ProcessorButton", "PROCESSOR"},
                                                           {"MemoryButton", "MEM"},
                                                           {"PlenmoorButton", "DESKTOP"},
                                                           {"OnboardDevicesButton", "ONBOARD"},
                                                           {"StorageButton", "STORAGE"},
                                                           {"BiosButton", "BIOS"}};
    // Each report page has a heading and a body, for example MEM_HDR and MEM_STR. Neither text is
    // known here, but the heading goes through the catalog and the body does not.
    for (const auto& [page, prefix] : reports) {
        s.push_back(
            {page,
             kScreen,
             {S(std::string(prefix) + "_HDR", {}), S(std::string(prefix) + "_STR", {}, false)},
             {},
             {}});
    }
    return s;
}

} // namespace

// The table is built on the first call and never changed, so references into it stay valid until
// the program ends. Building it late also lets the string constants above be initialised first, as
// long as no other file calls this during its own static initialisation.
const std::vector<SectionSpec>& Sections() {
    static const std::vector<SectionSpec> sections = Build();
    return sections;
}

// Throws on an unknown name, so a misspelt section stops a test instead of passing as an empty
// one. The loop has to bind by reference, since a copy would leave the caller with a dangling
// result.
const SectionSpec& SectionOf(const std::string& section) {
    for (const auto& s : Sections()) {
        if (s.section == section) {
            return s;
        }
    }
    throw std::out_of_range("no section " + section);
}

// The order of the arguments makes no difference. The rules are tried in turn and the first match
// decides; keys that no rule covers count as shown together, which is the strict answer for an
// overlap check.
bool Exclusive(const std::string& a, const std::string& b) {
    // Pairs of keys of which a window shows one or the other.
    static const std::vector<std::pair<std::string, std::string>> pairs = {
        {"LOW_TEMP_LOCKED", "LOW_TEXT_BOX"},     {"HIGH_TEMP_LOCKED", "HIGH_TEXT_BOX"},
        {"LOW_TEMP_LOCKED", "LOW_TEMP_STR"},     {"SLOW_TEMP_STR", "OFF_TEMP_STR"},
        {"PCI_GREY_STATUS", "BURNIN_COMBO_PCI"}, {"GREYED_OUT_IMG", "GREYED_OUT_IMG_TCC"}};
    for (const auto& [x, y] : pairs) {
        if ((a == x && b == y) || (a == y && b == x)) {
            return true;
        }
    }
    // A board whose firmware is out of reach shows its note instead of the presets and of
    // the Tune tab's title.
    if (a == "MONITOR_ONLY_STR" || b == "MONITOR_ONLY_STR") {
        // The result for this note is final, so the rules below are not reached. rfind with
        // position 0 is a prefix test: PRESET_COMBO matches, whereas SAVE_TUNE_AS_PRESET_STR1 does
        // not, because PRESET_ is not at its start.
        const std::string& other = a == "MONITOR_ONLY_STR" ? b : a;
        return other.rfind("PRESET_", 0) == 0 || other.rfind("VORNIX_STR", 0) == 0;
    }
    // The processor page shows its note instead of any question row.
    const auto row = [](const std::string& k) {
        // The prefix alone would be too wide. CPU_COMBO_0 and CPU_0_TEXT count as rows, but
        // CPU_FAN_STR does not.
        return k.rfind("CPU_", 0) == 0 &&
               (k.find("_TEXT") != std::string::npos || k.find("COMBO") != std::string::npos);
    };
    if ((a == "NO_ITEMS_STR" && row(b)) || (b == "NO_ITEMS_STR" && row(a))) {
        return true;
    }
    // One load gauge and one form of each temperature gauge are built.
    const auto load = [](const std::string& k) {
        // The memory gauge has a similar name but stands beside the processor load gauge, so it
        // must be left out.
        return k.find("USAGE_GAUGE") != std::string::npos && k != "MEM_USAGE_GAUGE";
    };
    if (load(a) && load(b)) {
        return true;
    }
    // Cuts a form suffix off, so that all forms of one gauge compare equal: CPU_ZONE_TEMP_TCC and
    // CPU_ZONE_TEMP_NAMED both become CPU_ZONE_TEMP. CPU_ZONE_TEMP_NAME keeps its name and so does
    // not exclude the gauge it labels.
    const auto form = [](const std::string& k) {
        for (const std::string suffix : {"_TCC", "_NAMED"}) {
            // The length test keeps the subtraction below from wrapping round for short keys,
            // which would make compare throw.
            if (k.size() > suffix.size() &&
                k.compare(k.size() - suffix.size(), suffix.size(), suffix) == 0) {
                return k.substr(0, k.size() - suffix.size());
            }
        }
        return k;
    };
    // Without a != b a key would exclude itself, since its form always equals its own.
    if (a != b && form(a) == form(b)) {
        return true;
    }
    // A fan control is a slider, a locked gauge or a disabled gauge.
    const auto fan = [](const std::string& k) { return k.substr(0, k.find('_')); };
    if (a.find("_SLIDER") != std::string::npos && b.find("_SLIDER") != std::string::npos &&
        fan(a) == fan(b)) {
        return true;
    }
    return false;
}

// Each set runs from the outer window section to the innermost page. The automatic and manual
// forms of a zone are in separate sets, because one replaces the other and their widgets may use
// the same places. The sets are made once, by a lambda that is called on the spot.
const std::vector<std::vector<std::string>>& ShownTogether() {
    static const std::vector<std::vector<std::string>> sets = [] {
        std::vector<std::vector<std::string>> v = {{"Monitor"}, {"FanTray"}};
        for (const char* zone : {"CpuZoneTab", "ZoneATab", "ZoneBTab", "CpuZoneTabManual",
                                 "ZoneATabManual", "ZoneBTabManual"}) {
            v.push_back({"TerminalTray", "TuneTab", "Automatic", zone});
        }
        for (const screens::TunePage& page : screens::kTunePages) {
            v.push_back({"TerminalTray", "TuneTab", page.tag});
        }
        for (const char* page :
             {"SystemButton", "ProcessorButton", "MemoryButton", "PlenmoorButton",
              "OnboardDevicesButton", "StorageButton", "BiosButton"}) {
            v.push_back({"TerminalTray", "ReportTab", page});
        }
        v.push_back({"TerminalTray", "PreferenceTab"});
        return v;
    }();
    return sets;
}

// The sizes repeat the width and height of the area rectangles at the top, apart from the fan
// tray, whose picture includes its covered columns, and the terminal, whose full height of 348 is
// far more than its strip of 36.
const std::vector<WindowSpec>& Backgrounds() {
    static const std::vector<WindowSpec> windows = {
        {"Monitor", "BKGD_IMG", 640, 330},         {"Monitor", "MONITOR_ONLY_BKGD_IMG", 640, 330},
        {"FanTray", "BKGD_IMG", 300, 260},         {"TerminalTray", "BKGD_IMG", 600, 348},
        {"TerminalTray", "DISPLAY_IMG", 582, 298}, {"TerminalTray", "SCREEN_IMG", 469, 268},
        {"TerminalTray", "SUBTAB_BKGD", 421, 150}};
    return windows;
}

} // namespace qmon::skin::test
