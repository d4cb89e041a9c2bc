// qmon-skin-preview: composes the windows of the skin with sample readings and writes
// them as PNG files, for looking at the skin.
//
//   qmon-skin-preview <QMON.cfg> <picture root> <output dir> [<locale> <qmon.mo>]

#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/message_catalog.h"
#include "screens/tune_pages.h"
#include "skin/preview/composer.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include <cctype>
#include <cstdio>
#include <exception>
#include <memory>

using qmon::skin::Composer;
using qmon::skin::SkinConfig;

namespace {

// Fills in general samples from the page table first, then overwrites those of the memory and bus
// pages. This order is needed, since setting a text again replaces the earlier one.
void SampleTunePages(Composer& c) {
    // Every Tune page: sample rows and the clock warning; the memory and bus pages' rows get
    // real questions below.
    for (const qmon::screens::TunePage& page : qmon::screens::kTunePages) {
        for (int i = 0; i < page.rows; ++i) {
            // The keys count from 0 and the shown question from 1: for the word "MEMORY", row 0
            // sets MEMORY_0_TEXT and MEMORY_COMBO_0. ComposeTerminalScreen builds the same key
            // names, so the two must change together.
            c.SetText(std::string(page.word) + "_" + std::to_string(i) + "_TEXT",
                      "Setup question " + std::to_string(i + 1));
            c.SetText(std::string(page.word) + "_COMBO_" + std::to_string(i), "Default");
        }
        // A page may have no warning; its null key must not reach the std::string parameter of
        // SetText.
        if (page.warningKey != nullptr) {
            c.SetText(page.warningKey,
                      "Warning: altering clock frequency and/or voltage may negatively impact "
                      "the system\nand is not covered by Orvane(R) processor or board "
                      "warranties.  See ReadMe.txt");
        }
    }
    const char* mem_rows[] = {
        "Memory Frequency",    "tRAS", "CAS Latency (tCL)", "tRCD", "tRP", "DDR2 Voltage",
        "MCH Voltage Override"};
    const char* mem_vals[] = {"667 MHz", "15", "5", "5", "5", "1.850V", "Default"};
    // The count must match both arrays, which pair up by position. It does not decide how many
    // rows appear, as that comes from the page table; a sample for a row that is not drawn is
    // simply not read.
    for (int i = 0; i < 7; ++i) {
        c.SetText("MEMORY_" + std::to_string(i) + "_TEXT", mem_rows[i]);
        c.SetText("MEMORY_COMBO_" + std::to_string(i), mem_vals[i]);
    }
    const char* bus_rows[] = {"PCI Latency Timer", "Host Clock Frequency Override",
                              "FSB Voltage Override"};
    const char* bus_vals[] = {"32", "Auto", "Default"};
    for (int i = 0; i < 3; ++i) {
        c.SetText("BUS_" + std::to_string(i) + "_TEXT", bus_rows[i]);
        c.SetText("BUS_COMBO_" + std::to_string(i), bus_vals[i]);
    }
}

// What the numbers mean depends on how the configuration draws the key. One number serves as the
// reading; further ones go to the bar, the markers or a second number.
void SampleGauges(Composer& c) {
    c.SetValue("FSB_GAUGE", {266});
    c.SetValue("MEM_GAUGE", {667});
    c.SetValue("PCIE_STATUS", {100});
    c.SetValue("PCI_STATUS", {33});
    c.SetValue("TRAS_STATUS", {15});
    c.SetValue("CL_STATUS", {5});
    c.SetValue("TRCD_STATUS", {5});
    c.SetValue("TRP_STATUS", {5});
    c.SetValue("CPU_ZONE_TEMP", {48, 35, 60, 71});
    c.SetValue("ZONE_A_TEMP", {39, 30, 48});
    c.SetValue("ZONE_B_TEMP", {77, 40, 60});
    c.SetValue("MEM_USAGE_GAUGE", {1342, 1342});
    c.SetValue("DUAL_USAGE_GAUGE", {23, 61});
    c.SetValue("CPU_FREQ_DISP", {2933});
    // On a slider the first value is the number shown and the second sets the bar and the knob, so
    // this one reads 2450 with the bar at 62.
    c.SetValue("CPU_FAN_SLIDER", {2450, 62});
    c.SetValue("FAN1_SLIDER", {1380, 40});
    c.SetValue("FAN2_LOCKED_SLIDER", {1990, 100});
    c.SetValue("FAN3_DISABLED_SLIDER", {0, 0});
}

// The texts are translated while they are drawn, as whole strings with their line breaks. Changing
// a wording here therefore also changes what is looked up in the catalogue.
void SampleTexts(Composer& c) {
    // Samples are stored by key alone, without the section, so a key used in two sections shows
    // the same text in both.
    const std::pair<const char*, const char*> texts[] = {
        {"MEM_TEXT", "Memory Usage"},
        {"TF_TEXT", "TF Technology"},
        {"CPU_VOLT_STATUS", "1.32"},
        {"DDR2_VOLT_STATUS", "1.85"},
        {"MCH_VOLT_STATUS", "Def"},
        {"FSB_VOLT_STATUS", "1.20"},
        {"VORNIX_STR1", "Featuring"},
        {"VORNIX_STR2", "Orvane(R) Vornix"},
        {"VORNIX_STR3", "Cooling Technology"},
        {"SAVE_TUNE_AS_PRESET_STR1", "Store Tune"},
        {"SAVE_TUNE_AS_PRESET_STR2", "settings as"},
        {"SAVE_TUNE_AS_PRESET_STR3", "preset:"},
        {"PRESET_COMBO", "1"},
        {"FAN_OFF_STR", "Turn chassis fans off when temperature is below Low Temp"},
        {"THERM_NOTE_STR", "Note:  Thermal measurements are approximate"},
        {"ZONE_A_CONTROL_STR", "Fan controlled by Temp Zone A:"},
        {"ZONE_A_FAN_STR", "1, 2, 3"},
        {"CPU_ZONE_CONTROL_STR", "Fan controlled by CPU Zone:"},
        {"CPU_FAN_STR", "CPU"},
        {"LOW_TEMP_STR", "Low Temp:"},
        {"SLOW_TEMP_STR", "As temperature exceeds Low Temp fans\nwill start accelerating"},
        {"HIGH_TEMP_STR", "High Temp:"},
        {"FULL_TEMP_STR", "Fans will accelerate to 100% as temperature\nreaches High Temp"},
        {"ALL_FANS_STR", "All Fans on Temp:"},
        {"ALL_FANS_TEMP_STR", "Temperature at which ALL system fans\nwill run at 100%"},
        {"LOW_TEXT_BOX", "45"},
        {"HIGH_TEXT_BOX", "65"},
        {"ALL_TEXT_BOX", "80"},
        {"FSB_LABEL", "FSB"},
        {"PCIE_LABEL", "PCI Express*"},
        {"PCI_LABEL", "PCI"},
        {"BURNIN_COMBO_FSB", "266.67 MHz"},
        {"BURNIN_COMBO_PCIE", "100.00 MHz"},
        {"BURNIN_COMBO_PCI", "33.33 MHz"},
        {"SYSTEM_BUTTON", "System"},
        {"PROCESSOR_BUTTON", "Processor"},
        {"MEMORY_BUTTON", "Memory"},
        {"PLENMOOR_BUTTON", "Plenmoor"},
        {"BIOS_BUTTON", "BIOS"},
        {"SAVE_CANCEL_CHANGES_BTN", " "},
        {"APPLICATION_NAME_STR", "Orvane(R) Halvoria"},
        {"NOTICE_STR", "Monitoring, cooling and tuning for Orvane(R) desktop boards"},
        {"VERSION_NUMBER_APP_STR", "Version: 3.0.0011"},
        {"CELSIUS_LABEL", "Celsius"},
        {"FAHRENHEIT_LABEL", "Fahrenheit"},
        {"TOOL_TIPS_LABEL", "Disable tool tips"},
        {"KLOV_LABEL",
         "Disable Enhanced Orvane Pacewell(R) Technology \n(KLOV needs save & reboot)"},
        {"RESTORE_DEFAULTS_STR", "Restore default settings. May require system reboot."},
        {"REDETECT_FANS_STR", "Redetect fans on next reboot."},
    };
    for (const auto& [k, t] : texts) {
        c.SetText(k, t);
    }
    // These run after the table, so they would win if a key were set in both places.
    SampleTunePages(c);
    SampleGauges(c);
}

// The canvas starts in bright green, so any spot that no picture covers stands out in the written
// file, as do the transparent parts of pictures.
QImage Canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor("#00FF00"));
    return image;
}

void Save(const QImage& image, const std::string& path) {
    // Qt picks the file format from the suffix. A failed save comes back as false, which is turned
    // into an exception so that main stops with an error.
    if (!image.save(QString::fromStdString(path))) {
        throw qmon::Error("cannot write " + path);
    }
    // Prints each path after its file is written, so standard output lists the finished files.
    std::printf("%s\n", path.c_str());
}

// One terminal page to compose. The pointers are not owned: they refer to string literals or to
// entries of the page table, and must stay valid while the list is used. The file name is a
// std::string because some names are built at run time; it has no directory, locale suffix or
// extension.
struct Term {
    std::string file;
    const char* tab_section; // TuneTab, ReportTab, PreferenceTab
    const char* tab_key;     // main tab shown active
    const char* screen;      // second-level section or ""
    const char* sub_key;     // sub-tab shown active
    const char* zone;        // zone section or ""
};

// The main window with sample readings.
QImage ComposeMonitor(Composer& c, const SkinConfig& cfg) {
    // The picture is loaded here for its size, so that the canvas fits the window exactly;
    // Background then loads it again to draw it.
    const QImage bg = c.Image("Monitor", cfg.Require("Monitor", "BKGD_IMG"));
    QImage mon = Canvas(bg.width(), bg.height());
    c.Background(mon, "Monitor", "BKGD_IMG", 0, 0);
    // SetActive replaces the whole list, so each window sets its own before its widgets are drawn.
    // Active keys left from an earlier window would otherwise carry over.
    c.SetActive({"PRESET_TWO_BUTTON"});
    // Widgets are drawn in the order listed, and where two overlap the later one covers the
    // earlier.
    c.Widgets(mon, "Monitor",
              {"EXIT_BUTTON",
               "MINIMIZE_BUTTON",
               "HELP_BUTTON",
               "FANTRAY_BUTTON",
               "FSB_GAUGE",
               "PRODUCT_NAME",
               "BUS_SPEED",
               "MEM_GAUGE",
               "PCIE_STATUS",
               "PCI_STATUS",
               "MEMORY_TIMINGS",
               "TRAS_STATUS",
               "CL_STATUS",
               "TRCD_STATUS",
               "TRP_STATUS",
               "CPU_ZONE_TEMP",
               "TEMPERATURE",
               "ZONE_A_TEMP",
               "ZONE_B_TEMP",
               "VOLTAGE",
               "CPU_VOLT_STATUS",
               "DDR2_VOLT_STATUS",
               "MCH_VOLT_STATUS",
               "FSB_VOLT_STATUS",
               "PERF_BUTTON",
               "BURNIN_BUTTON",
               "MEM_USAGE_GAUGE",
               "MEM_TEXT",
               "DUAL_USAGE_GAUGE",
               "CPU_FREQ_DISP",
               "TF_TEXT",
               "CPU_MHZ",
               "PRESET_ONE_BUTTON",
               "PRESET_TWO_BUTTON",
               "PRESET_THREE_BUTTON",
               "PRESET_BURNIN_LOW",
               "PRESET_BURNIN_MEDIUM",
               "PRESET_BURNIN_HIGH"});

    return mon;
}

// The fan tray: every look of a fan control at once.
QImage ComposeFanTray(Composer& c, const SkinConfig& cfg) {
    const QImage tbg = c.Image("FanTray", cfg.Require("FanTray", "BKGD_IMG"));
    QImage tray = Canvas(tbg.width(), tbg.height());
    c.Background(tray, "FanTray", "BKGD_IMG", 0, 0);
    // For a slider, active selects the alternate bar and knob pictures, so FAN1_SLIDER shows that
    // look beside the ordinary one of CPU_FAN_SLIDER.
    c.SetActive({"MANUAL_BUTTON", "AUTO_SYSTEM_BUTTON", "FAN1_SLIDER"});
    c.Widgets(tray, "FanTray",
              {"AUTO_BUTTON", "MANUAL_BUTTON", "AUTO_SYSTEM_BUTTON", "MANUAL_SYSTEM_BUTTON",
               "CPU_FAN_SLIDER", "FAN1_SLIDER", "FAN2_LOCKED_SLIDER", "FAN3_DISABLED_SLIDER"});

    return tray;
}

// The Tune page of the page table whose tag is `screen`; null for another screen.
const qmon::screens::TunePage* TunePageOf(const std::string& screen) {
    // The loop must go by reference, because the result points into the table itself. A copy would
    // leave the caller with a pointer to a dead local.
    for (const qmon::screens::TunePage& page : qmon::screens::kTunePages) {
        if (screen == page.tag) {
            return &page;
        }
    }
    return nullptr;
}

// The screen of a terminal page (below its tab's display), if the page has one.
void ComposeTerminalScreen(Composer& c, QImage& term, const Term& t) {
    // Must run after the display and the tab's widgets, since it paints on top of them. An empty
    // name means that the page has no second level, and the screen background is then left out.
    const std::string screen = t.screen;
    if (!screen.empty()) {
        // The display lies at (9, 41), so this is (105, 22) within it: just right of its side bar
        // and below its top line.
        c.Background(term, "TerminalTray", "SCREEN_IMG", 114, 63);
    }
    if (screen == "Automatic") {
        c.Widgets(term, screen,
                  {"GREY_BAR", "FAN_OFF_STR", "THERM_NOTE_STR", "FAN_OFF_CHECK", "CPU_ZONE_TAB",
                   "ZONE_A_TAB", "ZONE_B_TAB"});
        // The panel is drawn after the zone tabs, so it covers them where they overlap, and before
        // the widgets that belong on it. Those widgets are placed from the window's corner, not
        // from the panel's.
        c.Background(term, "TerminalTray", "SUBTAB_BKGD", 138, 126);
        const std::string zone = t.zone;
        if (zone == "ZoneATab") {
            c.Widgets(term, zone,
                      {"LOW_TEXT_BOX", "HIGH_TEXT_BOX", "ALL_TEXT_BOX", "SLOW_TEMP_STR",
                       "ZONE_A_CONTROL_STR", "ZONE_A_FAN_STR", "LOW_TEMP_STR", "HIGH_TEMP_STR",
                       "FULL_TEMP_STR", "ALL_FANS_STR", "ALL_FANS_TEMP_STR"});
        } else {
            // Any other zone gets just the greyed-out picture, which carries its own rows and
            // note, so no text boxes are drawn over it.
            c.Widgets(term, zone, {"GREYED_OUT_IMG"});
        }
    } else if (screen == "SystemButton") {
        // Values lie 25 pixels right of and 13 below the anchor of SYSTEM_STR. With a step of 28
        // the five lines start at offsets 0, 28, 56, 84 and 112.
        c.Report(term, screen, "SYSTEM_HDR", "SYSTEM_STR",
                 {{"Available Hard Drive Space", "182340 MB"},
                  {"Language ID", "1033"},
                  {"Operating System", "Debian GNU/Linux 12 (bookworm)"},
                  {"Build Number", "6.1.0-27-amd64"},
                  {"System Memory", "2048 MB"}},
                 25, 13, 28);
    } else if (const qmon::screens::TunePage* page = TunePageOf(screen)) {
        // Collects the combo box and the question of each row, under the key names that
        // SampleTunePages filled. The number of rows comes from the table, so a page that grows
        // there also grows here.
        std::vector<std::string> rows;
        for (int i = 0; i < page->rows; ++i) {
            rows.push_back(std::string(page->word) + "_COMBO_" + std::to_string(i));
            rows.push_back(std::string(page->word) + "_" + std::to_string(i) + "_TEXT");
        }
        if (screen == "BusTab") {
            // The clock controls under the questions; the warning sits between them.
            for (const char* k :
                 {"THIN_GREY_BAR_1", "FSB_LABEL", "PCIE_LABEL", "PCI_LABEL", "BURNIN_COMBO_FSB",
                  "BURNIN_COMBO_PCIE", "BURNIN_COMBO_PCI", "THIN_GREY_BAR_2",
                  "WARRANTY_NOTE_STR_BUS_PAGE", "APPLY_NOW_BTN"}) {
                // The warning is part of this fixed list, so the bus page must not reach the
                // branch below, which could add a warning a second time.
                rows.push_back(k);
            }
        } else if (page->warningKey != nullptr) {
            rows.push_back(page->warningKey);
        }
        // The page's tag doubles as the name of the configuration section that holds its keys.
        c.Widgets(term, screen, rows);
    }
}

// A terminal page: the frame, its tab's display and widgets, then its screen.
QImage ComposeTerminal(Composer& c, const SkinConfig& cfg, const Term& t) {
    // Paints from back to front: body, main tabs, display, the tab's widgets and finally the
    // screen. Moving a step forward would let a later background hide it.
    const QImage b = c.Image("TerminalTray", cfg.Require("TerminalTray", "BKGD_IMG"));
    QImage term = Canvas(b.width(), b.height());
    c.Background(term, "TerminalTray", "BKGD_IMG", 0, 0);
    // One list serves all pages, because a key that is not drawn on the page at hand has no
    // effect. The empty sub_key of the preferences page marks nothing.
    c.SetActive({"TERM_OPEN_BTN", t.tab_key, t.sub_key, "CPU_ZONE_TAB", "ZONE_A_TAB",
                 "PREF_CELSIUS_BUTTON", "KLOV_CHECKBOX"});
    c.Widgets(term, "TerminalTray", {"TERM_OPEN_BTN", "TUNE_TAB", "REPORT_TAB", "PREF_TAB"});
    // Row 41 lies below the blue lines on rows 36 and 37 of the body, so the tab strip stays
    // visible.
    c.Background(term, "TerminalTray", "DISPLAY_IMG", 9, 41);
    std::vector<std::string> keys;
    const std::string tab = t.tab_section;
    if (tab == "TuneTab") {
        keys = {"VORNIX_STR1", "VORNIX_STR2", "VORNIX_STR3", "COOLING_TAB"};
        // The side tabs come from the page table, so each Tune page has its tab drawn whichever
        // page is open.
        for (const qmon::screens::TunePage& page : qmon::screens::kTunePages) {
            keys.push_back(page.tabKey);
        }
        keys.insert(keys.end(), {"SAVE_REBOOT_BTN", "SAVE_CANCEL_CHANGES_BTN", "STORE_TUNE_BTN",
                                 "SAVE_TUNE_AS_PRESET_STR1", "SAVE_TUNE_AS_PRESET_STR2",
                                 "SAVE_TUNE_AS_PRESET_STR3", "PRESET_COMBO"});
    } else if (tab == "ReportTab") {
        keys = {"SYSTEM_BUTTON", "PROCESSOR_BUTTON", "MEMORY_BUTTON", "PLENMOOR_BUTTON",
                "BIOS_BUTTON"};
    } else {
        // Any tab other than the two above ends up here. TERM_SCREEN comes first so that it lies
        // beneath the texts and buttons.
        keys = {"TERM_SCREEN",          "RESTORE_DEFAULTS_BTN",   "REDETECT_FANS_BTN",
                "RESTORE_DEFAULTS_STR", "REDETECT_FANS_STR",      "APPLICATION_NAME_STR",
                "NOTICE_STR",           "VERSION_NUMBER_APP_STR", "CELSIUS_LABEL",
                "FAHRENHEIT_LABEL",     "PREF_CELSIUS_BUTTON",    "PREF_FAHRENHEIT_BUTTON",
                "TOOL_TIPS_LABEL",      "TOOL_TIPS_CHECKBOX",     "KLOV_LABEL",
                "KLOV_CHECKBOX"};
    }
    c.Widgets(term, tab, keys);
    ComposeTerminalScreen(c, term, t);
    return term;
}

// The group on a desktop: terminal open above, fan tray open to the right.
QImage ComposeDesktop(const QImage& mon, const QImage& tray, const QImage& term_cooling) {
    // The canvas size depends on all three pictures, and the 40 and 20 extra pixels leave a margin
    // around the group.
    const int W = mon.width();
    QImage desk(W + tray.width() + 40, mon.height() + term_cooling.height() + 20,
                QImage::Format_RGB32);
    desk.fill(QColor("#2B3340"));
    {
        // The inner block ends the painter before the picture is returned.
        QPainter p(&desk);
        const int mx = 10;
        // The terminal starts at y = 10 and shares one row with the main window. With a height of
        // 348, my is 357 and the terminal covers rows 10 to 357.
        const int my = term_cooling.height() + 9;
        // The main window covers columns 10 to W + 9 and the tray starts at W - 30, so 40 columns
        // of the tray lie under it.
        p.drawImage(mx + W - 40, my + 38, tray);
        p.drawImage(mx + (W - term_cooling.width()) / 2, my + 1 - term_cooling.height(),
                    term_cooling);
        // Drawn last, so that the main window covers the edges of the terminal and the tray that
        // reach under it.
        p.drawImage(mx, my, mon);
    }
    return desk;
}

} // namespace

int main(int argc, char** argv) {
    // The locale and its catalogue go together: either both are given or neither, which makes
    // three or five arguments.
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: %s <QMON.cfg> <root> <out> [<locale> <qmon.mo>]\n", argv[0]);
        return 2;
    }
    // Must be set before the application object is created, because Qt chooses its platform then.
    // The offscreen platform needs no display, and a choice already made in the environment is
    // kept.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Fonts and text measuring need this object, so it must exist before anything is drawn.
    QGuiApplication app(argc, argv);
    try {
        // Declared before the composer, which keeps a reference to it, and so destroyed after it.
        const SkinConfig cfg = SkinConfig::Load(argv[1]);
        const std::string out = argv[3];
        // Creates missing parent directories too and accepts one that already exists. The result
        // is not looked at here; if the directory cannot be made, the first Save throws.
        QDir().mkpath(QString::fromStdString(out));
        // Shared because the lambda below is stored in a std::function, which needs a copyable
        // target. It stays null without a locale, and texts are then shown as they are.
        std::shared_ptr<qmon::platform::MessageCatalog> catalog;
        std::string locale;
        if (argc == 6) {
            locale = argv[4];
            catalog = std::make_shared<qmon::platform::MessageCatalog>(
                qmon::platform::MessageCatalog::Parse(qmon::platform::ReadWholeFile(argv[5])));
        }
        Composer c(cfg, argv[2], locale,
                   [catalog](const std::string& s) { return catalog ? catalog->Translate(s) : s; });
        // Samples must be in place before the first window is composed, as drawing reads them.
        SampleTexts(c);
        // With the locale "de_DE" the main window becomes monitor_de_DE.png, so runs in several
        // languages can share one output directory.
        const std::string suffix = locale.empty() ? "" : "_" + locale;

        const QImage mon = ComposeMonitor(c, cfg);
        Save(mon, out + "/monitor" + suffix + ".png");
        const QImage tray = ComposeFanTray(c, cfg);
        Save(tray, out + "/fantray" + suffix + ".png");

        // Terminal pages.
        std::vector<Term> terms = {
            {"terminal_cooling", "TuneTab", "TUNE_TAB", "Automatic", "COOLING_TAB", "ZoneATab"},
            {"terminal_cpu_manual", "TuneTab", "TUNE_TAB", "Automatic", "COOLING_TAB",
             "CpuZoneTabManual"},
        };
        // Each Tune page as terminal_<its key word>.
        for (const qmon::screens::TunePage& page : qmon::screens::kTunePages) {
            std::string file = "terminal_";
            for (const char* w = page.word; *w != '\0'; ++w) {
                // The cast to unsigned char is needed because tolower is undefined for negative
                // values. The word "MEMORY" gives terminal_memory.
                file += static_cast<char>(std::tolower(static_cast<unsigned char>(*w)));
            }
            terms.push_back({file, "TuneTab", "TUNE_TAB", page.tag, page.tabKey, ""});
        }
        terms.push_back(
            {"terminal_reports", "ReportTab", "REPORT_TAB", "SystemButton", "SYSTEM_BUTTON", ""});
        // The empty screen, sub-tab and zone leave just the frame and the widgets of the
        // preferences tab.
        terms.push_back({"terminal_preferences", "PreferenceTab", "PREF_TAB", "", "", ""});
        QImage term_cooling;
        for (const Term& t : terms) {
            const QImage term = ComposeTerminal(c, cfg, t);
            Save(term, out + "/" + t.file + suffix + ".png");
            // The desktop picture reuses this page. The name must match the first entry of the
            // list, or the picture would stay empty and the desktop would lack its terminal.
            if (t.file == "terminal_cooling") {
                term_cooling = term;
            }
        }
        Save(ComposeDesktop(mon, tray, term_cooling), out + "/desktop" + suffix + ".png");
    } catch (const std::exception& e) {
        // Errors thrown while loading, composing or saving end here with exit code 1, while wrong
        // usage gives 2. Pictures written before the error stay on disk.
        std::fprintf(stderr, "qmon-skin-preview: %s\n", e.what());
        return 1;
    }
    return 0;
}
