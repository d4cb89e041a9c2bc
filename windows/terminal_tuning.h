#pragma once
// The terminal's tuning pages: the processor, memory and bus pages (one combo box per
// firmware setup question), the burn-in clock controls and Apply Now on the bus page, the
// tune page's Save and Reboot and Cancel Changes, and the preferences page's Restore
// Defaults. Choices change pending values in the setup and burn-in models; only Save and
// Reboot and Restore Defaults write the firmware, only Apply Now sets the clock at once.

#include "engine/cmos_question.h"
#include "screens/tune_pages.h"
#include "ui/controls.h"
#include "ui/gauge.h"
#include "ui/page.h"
#include "windows/terminal_context.h"
#include "windows/terminal_questions.h"

#include <array>
#include <string>
#include <vector>

namespace qmon::windows {

// A page of the page table (screens/tune_pages.h) by its place. The first three have rules of
// their own; a page after them is its place cast to TuningPage.
enum class TuningPage { Cpu = 0, Memory = 1, Bus = 2 };

class TerminalTuning {
public:
    // One page's rows, in order.
    struct Rows {
        std::vector<engine::CMOSQuestion*> questions;
        std::vector<ui::CBox*> combos;
        std::vector<ui::Widget*> texts;
    };

    explicit TerminalTuning(TerminalContext& context);

    // Save and Reboot and Cancel Changes on the tune page.
    void BuildTuneButtons(ui::Page& tunePage);
    // Restore Defaults and its text on the preferences page.
    void BuildRestoreDefaults(ui::Page& preferencesPage);
    // The question pages of the page table and the burn-in controls. Throws "Unrecognized Burn-In
    // Style encountered" for a clock generator of another style.
    void BuildQuestionPages();

    // Row `row` of `page` chose `text`.
    void QuestionHandler(TuningPage page, std::size_t row, const std::string& text);
    // Burn-in combo box `index` (FSB, PCI Express, PCI) chose `text`.
    void BurnInHandler(int index, const std::string& text);

    // The burn-in model's answer: SUCCESS when the clock took the frequencies (or had
    // nothing to take), FAIL when they wait for a restart.
    int ApplyNow();
    void SaveAndReboot();
    // Sets every changed control back: cooling controls, burn-in and question combo boxes.
    void CancelChanges(bool noMsg, bool noRender);
    void RestoreDefaults();

    // Inspection.
    const Rows& rows(TuningPage page) const { return rows_[static_cast<std::size_t>(page)]; }
    // FSB, PCI Express, PCI; the PCI one is null on "KR77220W".
    ui::CBox* burnInCombo(int index) const {
        return burnInCombos_[static_cast<std::size_t>(index)];
    }
    ui::Gauge* pciStatus() const { return pciStatus_; }
    bool kr2() const;

    // The front-side bus step "Default" in the user's language in its box, and back: the
    // burn-in model and the preset file keep the label as the board gives it.
    static std::string ShownFsb(const std::string& label);
    static std::string ModelFsb(const std::string& shown);

private:
    void BuildPage(TuningPage page, const std::vector<engine::Uqi>& questions);
    void BuildBurnIn(ui::Page& busPage);
    // Whether a FAIL of Apply Now leaves something for the restart: burn-in switched off, or
    // clocks chosen other than those the board started with.
    bool ClocksWaitForRestart() const;
    // Every question combo box shows its question's pending choice, and takes it as its
    // rollback point (after the defaults were restored).
    void ShowQuestionValues();

    TerminalContext& context_;
    std::array<Rows, screens::kTunePageCount> rows_;
    std::array<std::vector<std::string>, 3> burnInOptions_;
    std::array<ui::CBox*, 3> burnInCombos_{};
    ui::Gauge* pciStatus_ = nullptr;
};

} // namespace qmon::windows
