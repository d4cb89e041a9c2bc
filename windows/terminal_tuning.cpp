/*
 * Builds the tuning controls and ties them to two models, the CMOS questions and the burn-in
 * clocks. Choosing from a box only changes a model; the buttons then apply, save, cancel or
 * restore. The pages must be built first, since building fills the row and box tables that the
 * later actions walk. Apply, cancel and restore also reach the cooling controls through the
 * context, so those must be in place by then. Rollback points mark the values that Cancel Changes
 * returns to, and they move when settings are applied or question defaults are shown.
 */
#include "windows/terminal_tuning.h"

#include "engine/cmos.h"
#include "engine/engine_constants.h"
#include "engine/qmon_engine.h"
#include "platform/error.h"
#include "platform/message_catalog.h"
#include "tuning/burn_in.h"
#include "windows/terminal_cooling.h"

namespace qmon::windows {

namespace {

constexpr const char* kWarrantyNote =
    "Warning: altering clock frequency and/or voltage may negatively impact the system\nand is "
    "not covered by Orvane(R) processor or board warranties.  See ReadMe.txt";
constexpr const char* kSaveQuestion =
    "QMON is now ready to store your settings in your system BIOS.  Click Yes to automatically "
    "shut down and reboot the system.\n\nWarning:\n\nFor the next three minutes, do not power "
    "off your system.  Your system will perform an automatic shutdown and reboot process.  "
    "Powering down before completion of this reboot process may cause your system to require "
    "service by the system manufacturer.";
constexpr const char* kRestoreQuestion =
    "QMON is now ready to restore your settings in your system BIOS.  Click Yes to "
    "automatically shut down and reboot the system.\n\nWarning:\n\nFor the next three minutes, "
    "do not power off your system.  Your system will perform an automatic shutdown and reboot "
    "process.  Powering down before completion of this reboot process may cause your system to "
    "require service by the system manufacturer.";
// The label of the front-side bus step that runs the bus at its default frequency.
constexpr const char* kFsbDefault = "Default";
constexpr const char* kRestartNeeded =
    "This board cannot change its clock frequencies while it runs: the chosen frequencies "
    "need a restart.\n\nSave and Reboot writes them to the system BIOS, and the system starts "
    "with them after the reboot.";
constexpr const char* kCancelQuestion =
    "If you click on Yes, you will lose any changes you may have made.  Do you want to continue?";

static_assert(engine::kTunePageQuestions.size() == screens::kTunePageCount,
              "every Tune page has a question list");

// The enum's value is the index into the table, so the enum and kTunePages must keep the same
// order.
const screens::TunePage& RowOf(TuningPage page) {
    return screens::kTunePages[static_cast<std::size_t>(page)];
}

} // namespace

// Only a reference is kept, so the context must outlive this object. The button and box callbacks
// capture this object in turn, so it must outlive the controls.
TerminalTuning::TerminalTuning(TerminalContext& context) : context_(context) {}

bool TerminalTuning::kr2() const {
    return context_.engine.traits().product == engine::BoardProduct::kKR77220W;
}

void TerminalTuning::BuildTuneButtons(ui::Page& tunePage) {
    ui::Button* save = context_.terminal.MakeButton("SAVE_REBOOT_BTN", "TuneTab");
    save->RegisterCallback(
        [this](ui::CanvasEvent*, const std::any&) {
            context_.terminal.Guard([this] { SaveAndReboot(); });
        },
        ui::ButtonState::active);
    ui::Button* cancel = context_.terminal.MakeButton("SAVE_CANCEL_CHANGES_BTN", "TuneTab", " ");
    cancel->RegisterCallback(
        [this](ui::CanvasEvent*, const std::any&) {
            // Both flags are false here: the user is asked first, and the page is redrawn
            // afterwards.
            context_.terminal.Guard([this] { CancelChanges(false, false); });
        },
        ui::ButtonState::active);
    tunePage.AddObject(save);
    tunePage.AddObject(cancel);
}

void TerminalTuning::BuildRestoreDefaults(ui::Page& preferencesPage) {
    ui::Button* restore = context_.terminal.MakeButton("RESTORE_DEFAULTS_BTN", "PreferenceTab");
    restore->RegisterCallback(
        [this](ui::CanvasEvent*, const std::any&) {
            context_.terminal.Guard([this] { RestoreDefaults(); });
        },
        ui::ButtonState::active);
    preferencesPage.AddObject(restore);
    preferencesPage.AddObject(context_.widgets.AddText(
        "RESTORE_DEFAULTS_STR", "PreferenceTab",
        ui::TextArgs(_("Restore default settings. May require system reboot."))));
}

void TerminalTuning::BuildQuestionPages() {
    engine::QMONEngine& engine = context_.engine;
    engine::CMOS& cmos = engine.CMOS();
    TuningBoard board;
    board.product = engine.traits().product;
    board.chipset = engine.traits().chipset;
    board.makerBuild772 = engine.traits().makerBuild772;
    board.unconstrained = engine.platform().ProcessorInfoUnconstrained != 0;
    board.unlocked = engine.platform().ProcessorInfoUnlocked != 0;
    // Taken by reference because ChooseTuningRows may rewrite the first three lists, and the model
    // has to see the result.
    std::vector<std::vector<engine::Uqi>>& lists = cmos.TunePageLists;
    const TuningRows chosen = ChooseTuningRows(board, lists.at(0), lists.at(1), lists.at(2));
    // In the order of the first three tune pages, as the loop below picks from it by page index.
    const std::vector<engine::Uqi>* ruled[] = {&chosen.cpu, &chosen.memory, &chosen.bus};

    for (std::size_t i = 0; i < screens::kTunePageCount; ++i) {
        const auto page = static_cast<TuningPage>(i);
        const screens::TunePage& row = RowOf(page);
        // A page after the ruled ones shows its whole list.
        const std::vector<engine::Uqi>& questions = i < std::size(ruled) ? *ruled[i] : lists.at(i);
        ui::Page& target = context_.terminal.PageOf(row.tag);
        // Only the processor page explains an empty list. Any other page with no questions simply
        // gets no rows, and the bus page still receives its clock controls.
        if (page == TuningPage::Cpu && questions.empty()) {
            target.AddObject(context_.widgets.AddText(
                "NO_ITEMS_STR", row.tag,
                ui::TextArgs(_("No items available for this processor."))));
        } else {
            BuildPage(page, questions);
        }
        if (page == TuningPage::Bus) {
            BuildBurnIn(target); // the clock controls carry the warning
        } else if (row.warningKey != nullptr) {
            target.AddObject(
                context_.widgets.AddText(row.warningKey, row.tag, ui::TextArgs(_(kWarrantyNote))));
        }
    }
}

// The row number n ties together the skin keys, the callback and the entries of the three vectors.
// Each call appends, so a page must be built only once or the callbacks' numbers would no longer
// match.
void TerminalTuning::BuildPage(TuningPage page, const std::vector<engine::Uqi>& questions) {
    engine::QMONEngine& engine = context_.engine;
    engine::CMOS& cmos = engine.CMOS();
    const screens::TunePage& names = RowOf(page);
    ui::Page& target = context_.terminal.PageOf(names.tag);
    Rows& rows = rows_[static_cast<std::size_t>(page)];
    for (std::size_t n = 0; n < questions.size(); ++n) {
        engine::CMOSQuestion& question = cmos.Question(questions[n]);
        // This has to come before the current choice is read for the box below, or the box would
        // open on the earlier value.
        if (questions[n] == engine::Set_Processor_Multiplier_UQI &&
            cmos.Question(engine::Do_you_wish_to_continue_CPU_BurnIn_UQI)
                    .GetCurrentChoiceNumber() == 0) {
            // Burn-in of the processor is off: the box opens on the running multiplier.
            question.SetOption(std::to_string(engine.platform().CPU_Multiplier));
        }
        // A pointer to the model's own question is kept, so the questions must not move in memory
        // while the controls exist.
        rows.questions.push_back(&question);
        const std::string number = std::to_string(n);
        ui::Widget* text =
            context_.widgets.AddText(std::string(names.word) + "_" + number + "_TEXT", names.tag,
                                     ui::TextArgs(StripText(question.QuestionText())));
        ui::ObjectArgs comboArgs;
        std::vector<std::string> choices;
        for (const engine::Choice& choice : question.ChoiceList) {
            choices.push_back(choice.text);
        }
        comboArgs.options = std::move(choices);
        // The default is a choice number here, so the options must keep the order of ChoiceList.
        // The clock boxes pass their default as text instead.
        comboArgs.defaultValue = question.GetCurrentChoiceNumber();
        auto* combo = context_.widgets.AddComboBox(std::string(names.word) + "_COMBO_" + number,
                                                   names.tag, comboArgs);
        combo->RegisterCallback([this, page, n](const std::string& choice) {
            context_.terminal.Guard([&] { QuestionHandler(page, n, choice); });
        });
        rows.combos.push_back(combo);
        rows.texts.push_back(text);
        target.AddObject(combo);
        target.AddObject(text);
    }
}

// Only the exact label "Default" is translated; frequencies pass through unchanged. ModelFsb is
// the inverse, and text from the box must go through it before it reaches the model.
std::string TerminalTuning::ShownFsb(const std::string& label) {
    return label == kFsbDefault ? _("Default") : label;
}

std::string TerminalTuning::ModelFsb(const std::string& shown) {
    return shown == _("Default") ? std::string(kFsbDefault) : shown;
}

void TerminalTuning::BuildBurnIn(ui::Page& busPage) {
    tuning::BurnIn& burnIn = *context_.models.burnIn;
    // Checked before anything is added, so an unknown style leaves the bus page without any clock
    // controls.
    if (burnIn.GetBurnInStyle() != tuning::BURNIN_2_STYLE) {
        throw Error(_("Unrecognized Burn-In Style encountered"));
    }
    const bool board2 = kr2();
    // A copy, so the setters that follow cannot change the values still to be read from it.
    const std::array<std::string, 3> stored = burnIn.cmosClockSettings();
    // The model's requested clocks start equal to the stored ones, so ClocksWaitForRestart finds a
    // difference only after a choice was changed.
    burnIn.SetfsbQuestionValue(stored[tuning::FSB_FREQUENCY]);
    burnIn.SetpcieQuestionValue(stored[tuning::PCIE_FREQUENCY]);
    if (!board2) {
        burnIn.SetpciQuestionValue(stored[tuning::PCI_FREQUENCY]);
    }
    // The order must match the FSB, PCIE and PCI frequency constants, which index this table, the
    // stored settings and the boxes alike.
    burnInOptions_ = {burnIn.fsbOptionList(), burnIn.pcieOptionList(), burnIn.pciOptionList()};
    for (std::string& label : burnInOptions_[tuning::FSB_FREQUENCY]) {
        label = ShownFsb(label);
    }

    if (board2) {
        pciStatus_ = context_.widgets.AddStatus("PCI_GREY_STATUS", "BusTab");
        // The status reads the frequency from the model each time the page asks for it, so the
        // model must outlive the page.
        tuning::BurnIn* model = &burnIn;
        busPage.AddObject(pciStatus_, [model] {
            return ui::Value(ui::Number(model->GetBusFrequency(tuning::PCI_FREQUENCY)));
        });
    }
    busPage.AddObject(context_.widgets.AddImage("THIN_GREY_BAR_1", "BusTab"));
    busPage.AddObject(context_.widgets.AddText("FSB_LABEL", "BusTab", ui::TextArgs("FSB")));
    busPage.AddObject(
        context_.widgets.AddText("PCIE_LABEL", "BusTab", ui::TextArgs("PCI Express*")));
    busPage.AddObject(context_.widgets.AddText("PCI_LABEL", "BusTab", ui::TextArgs("PCI")));
    const char* keys[] = {"BURNIN_COMBO_FSB", "BURNIN_COMBO_PCIE", "BURNIN_COMBO_PCI"};
    for (int index = 0; index < 3; ++index) {
        // KR77220W shows PCI as a status only and gets no box for it, which is why the loops over
        // burnInCombos_ test for null.
        if (index == tuning::PCI_FREQUENCY && board2) {
            continue;
        }
        const auto i = static_cast<std::size_t>(index);
        ui::ObjectArgs args;
        args.options = burnInOptions_[i];
        // The default is matched as text, so the FSB entry needs the same translation as the
        // options.
        args.defaultValue = index == tuning::FSB_FREQUENCY ? ShownFsb(stored[i]) : stored[i];
        auto* combo = context_.widgets.AddComboBox(keys[i], "BusTab", args);
        combo->RegisterCallback([this, index](const std::string& choice) {
            context_.terminal.Guard([&] { BurnInHandler(index, choice); });
        });
        burnInCombos_[i] = combo;
        busPage.AddObject(combo);
    }
    busPage.AddObject(context_.widgets.AddImage("THIN_GREY_BAR_2", "BusTab"));
    busPage.AddObject(context_.widgets.AddText("WARRANTY_NOTE_STR_BUS_PAGE", "BusTab",
                                               ui::TextArgs(_(kWarrantyNote))));
    ui::Button* apply = context_.terminal.MakeButton("APPLY_NOW_BTN", "BusTab");
    apply->RegisterCallback(
        [this](ui::CanvasEvent*, const std::any&) {
            context_.terminal.Guard([this] {
                // The restart note needs both a FAIL result and a choice that differs from the
                // stored clocks or turns burn-in off. A thrown error never gets this far and is
                // left to Guard.
                if (ApplyNow() == engine::FAIL && ClocksWaitForRestart()) {
                    context_.services.dialogs->ShowInformation(_("Apply Now"), _(kRestartNeeded));
                }
            });
        },
        ui::ButtonState::active);
    busPage.AddObject(apply);
}

bool TerminalTuning::ClocksWaitForRestart() const {
    tuning::BurnIn& burnIn = *context_.models.burnIn;
    if (burnIn.requestedClockMode() == tuning::MODE_DEFAULT) {
        return true; // burn-in off while the clock runs free: back to the defaults on restart
    }
    const std::array<std::string, 3>& running = burnIn.cmosClockSettings();
    // The clocks are compared as text in the model's own labels, not the translated ones. One
    // difference is enough: a new FSB choice with PCI Express unchanged gives true. PCI is left
    // out on KR77220W, where the user cannot choose it.
    return burnIn.GetfsbQuestionValue() != running[tuning::FSB_FREQUENCY] ||
           burnIn.GetpcieQuestionValue() != running[tuning::PCIE_FREQUENCY] ||
           (!kr2() && burnIn.GetpciQuestionValue() != running[tuning::PCI_FREQUENCY]);
}

void TerminalTuning::QuestionHandler(TuningPage page, std::size_t row, const std::string& text) {
    engine::CMOSQuestion& question = *rows(page).questions.at(row);
    // The value is compared before and after, so picking the entry already chosen does not drop
    // the preset.
    const std::uint32_t before = question.QuestionGUIValue.load();
    question.SetOption(text);
    if (question.QuestionGUIValue.load() != before) {
        // A setting changed by hand: no preset describes the settings any more.
        context_.engine.MessageHandler(engine::DATA_CHANGE, engine::UNPRESET);
    }
}

// Only the model's request changes here; the clocks are not applied until ApplyNow. PCI is handled
// by the default branch.
void TerminalTuning::BurnInHandler(int index, const std::string& text) {
    tuning::BurnIn& burnIn = *context_.models.burnIn;
    switch (index) {
    case tuning::FSB_FREQUENCY:
        burnIn.SetfsbQuestionValue(ModelFsb(text));
        break;
    case tuning::PCIE_FREQUENCY:
        burnIn.SetpcieQuestionValue(text);
        break;
    default:
        burnIn.SetpciQuestionValue(text);
        break;
    }
}

// Moves the rollback points along with the shown values, so a later cancel returns to these and
// not to what was shown before.
void TerminalTuning::ShowQuestionValues() {
    for (const Rows& pageRows : rows_) {
        for (std::size_t row = 0; row < pageRows.combos.size(); ++row) {
            ui::CBox* combo = pageRows.combos[row];
            combo->SetValue(pageRows.questions[row]->GetCurrentOptionString());
            combo->SetRollbackValue();
        }
    }
}

// Returns the model's result for the caller to judge. A returned FAIL still goes through the steps
// below; only a thrown error skips them.
int TerminalTuning::ApplyNow() {
    engine::QMONEngine& engine = context_.engine;
    // A refusal of the clock generator ends here: no rollback point, nothing rendered.
    const int applied = context_.models.burnIn->ApplyNow();
    context_.models.burnIn->GetfsbQuestionValue();
    engine.MessageHandler(engine::DATA_CHANGE, engine::UNPRESET);
    // From here on, Cancel Changes goes back to the values just applied, for the cooling controls
    // as well as the clock boxes.
    context_.cooling->TakeRollbackPoints();
    for (ui::CBox* combo : burnInCombos_) {
        if (combo != nullptr) {
            combo->SetRollbackValue();
        }
    }
    context_.terminal.RenderContent("BurninTab");
    return applied;
}

void TerminalTuning::SaveAndReboot() {
    ui::Dialogs& dialogs = *context_.services.dialogs;
    // The engine's save and reboot, ending the program the way the window services do.
    const engine::SaveOutcome outcome =
        context_.engine.SaveAndReboot(context_.services.exitProcess, [&dialogs] {
            return dialogs.AskYesNo(APPLICATION_NAME_STRING, _(kSaveQuestion));
        });
    if (outcome == engine::SaveOutcome::kNothingToSave) {
        dialogs.ShowInformation(
            _("Save and Reboot"),
            _("No changes have been made.  Your system does not require a reboot."));
    }
}

// noMsg skips the confirmation and noRender leaves the redraw to the caller. Errors are thrown in
// either case.
void TerminalTuning::CancelChanges(bool noMsg, bool noRender) {
    if (!noMsg && !context_.services.dialogs->AskYesNo(_("Cancel Changes"), _(kCancelQuestion))) {
        return;
    }
    // Remembered before the rollback and set again after it, so the user stays on the same page
    // whatever the controls do in between.
    const std::string page = context_.terminal.page();
    // Every control is rolled back, whatever fails on the way; the failures are told once,
    // at the end.
    std::vector<std::string> failed = context_.terminal.CollectErrors([this] {
        context_.cooling->Rollback();
        for (ui::CBox* combo : burnInCombos_) {
            if (combo != nullptr) {
                // Each box has its own Guard, so one that fails does not keep the next from being
                // rolled back.
                context_.terminal.Guard([combo] { combo->RollbackControl(); });
            }
        }
        for (const Rows& pageRows : rows_) {
            for (ui::CBox* combo : pageRows.combos) {
                context_.terminal.Guard([combo] { combo->RollbackControl(); });
            }
        }
    });
    if (!failed.empty()) {
        // A control the controller refused shows the value the board kept.
        const std::vector<std::string> unread =
            context_.terminal.CollectErrors([this] { context_.cooling->TextBoxesSetDefaults(); });
        // Failures from reading the values back are added to the same list, so the user gets one
        // message with a line for each.
        failed.insert(failed.end(), unread.begin(), unread.end());
    }
    context_.terminal.SetPage(page);
    if (!noRender) {
        context_.terminal.RenderContent(page);
    }
    // Thrown last, after the page is set and redrawn, so the screen already shows what the board
    // kept when the message appears.
    if (!failed.empty()) {
        std::string text = _("Not every change could be cancelled. The board keeps these:");
        for (const std::string& line : failed) {
            text += "\n" + line;
        }
        throw Error(text);
    }
}

// The order matters: the models are reset first, then the boxes are filled from them, then the
// clocks are applied, and only then is anything saved.
void TerminalTuning::RestoreDefaults() {
    engine::QMONEngine& engine = context_.engine;
    ui::Dialogs& dialogs = *context_.services.dialogs;
    if (!dialogs.AskYesNo(_("Confirmation"), _(kRestoreQuestion))) {
        return;
    }
    engine.MessageHandler(engine::GENERATE_EVENT, engine::RESTORE_DEFAULTS);
    context_.models.burnIn->RestoreDefaults();
    engine.CMOS().RestoreDefaults();
    // Reads the questions' current options, so it has to follow the CMOS restore.
    ShowQuestionValues();
    engine.MessageHandler(engine::DATA_CHANGE, engine::PRESET);
    // A clock refusal ends the restore here, before anything is saved.
    ApplyNow();
    engine.Save(DEFAULTS_SAVE);
    // Asked only after the save. When a reboot is needed the function ends there, so the closing
    // message appears only if none was.
    if (engine.CMOS().IsRebootNeeded()) {
        engine.Reboot();
        return;
    }
    dialogs.ShowInformation(_("Restore Defaults"),
                            _("Default settings have been restored.  System did not require a "
                              "reboot."));
}

} // namespace qmon::windows
