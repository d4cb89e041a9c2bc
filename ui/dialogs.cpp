/*
 * Shows messages as modal Qt boxes or, in the scripted variant, opens nothing and appends each
 * call to a history. Scripted questions take their answers from a queue filled beforehand with
 * PushAnswer. One mutex guards queue and history, so one thread may raise dialogs while another
 * reads them; History returns a copy for that reason.
 */
#include "ui/dialogs.h"

#include "platform/error.h"

#include <QMessageBox>

namespace qmon::ui {

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

void QtDialogs::ShowError(const std::string& title, const std::string& text) {
    QMessageBox::critical(parent_, Q(title), Q(text));
}

void QtDialogs::ShowWarning(const std::string& title, const std::string& text) {
    QMessageBox::warning(parent_, Q(title), Q(text));
}

void QtDialogs::ShowInformation(const std::string& title, const std::string& text) {
    QMessageBox::information(parent_, Q(title), Q(text));
}

bool QtDialogs::AskYesNo(const std::string& title, const std::string& text) {
    // No is the default button and any result but Yes counts as a refusal, so a hasty Enter
    // confirms nothing.
    return QMessageBox::question(parent_, Q(title), Q(text), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void ScriptedDialogs::PushAnswer(bool yes) {
    std::lock_guard lock(mutex_);
    answers_.push_back(yes);
}

std::vector<ScriptedDialogs::Shown> ScriptedDialogs::History() const {
    std::lock_guard lock(mutex_);
    return history_;
}

std::size_t ScriptedDialogs::PendingAnswers() const {
    std::lock_guard lock(mutex_);
    return answers_.size();
}

void ScriptedDialogs::Record(const char* kind, const std::string& title, const std::string& text) {
    std::lock_guard lock(mutex_);
    history_.push_back({kind, title, text});
}

void ScriptedDialogs::ShowError(const std::string& title, const std::string& text) {
    Record("error", title, text);
}

void ScriptedDialogs::ShowWarning(const std::string& title, const std::string& text) {
    Record("warning", title, text);
}

void ScriptedDialogs::ShowInformation(const std::string& title, const std::string& text) {
    Record("information", title, text);
}

bool ScriptedDialogs::AskYesNo(const std::string& title, const std::string& text) {
    // Record locks the non-recursive mutex itself, so it must finish before the lock below. The
    // question is thus in the history even when the call throws.
    Record("yesno", title, text);
    std::lock_guard lock(mutex_);
    if (answers_.empty()) {
        throw Error("no scripted answer for the question \"" + text + "\"");
    }
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
}

} // namespace qmon::ui
