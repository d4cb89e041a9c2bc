/*
 * Tests two ways of asking the user: ScriptedDialogs takes its answers from a queue and logs what
 * it was asked, while QtDialogs opens real message boxes whose buttons the test clicks.
 */
#include "ui/dialogs.h"

#include "platform/error.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace qmon::ui {
namespace {

TEST(ScriptedDialogs, RecordsDialogsAndAnswersInOrder) {
    ScriptedDialogs dialogs;
    dialogs.PushAnswer(true);
    dialogs.PushAnswer(false);
    dialogs.ShowWarning("W", "careful");
    EXPECT_TRUE(dialogs.AskYesNo("Q", "save?"));
    EXPECT_FALSE(dialogs.AskYesNo("Q", "reboot?"));
    // Two answers were queued, so the third question finds none and throws. It is logged all the
    // same and appears in the history below.
    EXPECT_THROW(dialogs.AskYesNo("Q", "again?"), Error);
    dialogs.ShowError("E", "bad");
    dialogs.ShowInformation("I", "done");
    const std::vector<ScriptedDialogs::Shown> expected = {
        {"warning", "W", "careful"}, {"yesno", "Q", "save?"}, {"yesno", "Q", "reboot?"},
        {"yesno", "Q", "again?"},    {"error", "E", "bad"},   {"information", "I", "done"}};
    EXPECT_EQ(dialogs.History(), expected);
}

// Presses a button of the message box once it is shown.
void Answer(QMessageBox::StandardButton which, QString* seenText) {
    // A message box blocks its caller in an event loop of its own, so Answer has to be called
    // before the dialog opens. The zero timer then fires inside that loop, and seenText must live
    // until it does.
    QTimer::singleShot(0, [which, seenText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        *seenText = box->text();
        box->button(which)->click();
    });
}

TEST(QtDialogs, QuestionsAreAnsweredThroughTheirButtons) {
    QtDialogs dialogs;
    QString seen;
    Answer(QMessageBox::Yes, &seen);
    EXPECT_TRUE(dialogs.AskYesNo("Question", "Save and reboot?"));
    EXPECT_EQ(seen, "Save and reboot?");
    Answer(QMessageBox::No, &seen);
    EXPECT_FALSE(dialogs.AskYesNo("Question", "Really?"));
    Answer(QMessageBox::Ok, &seen);
    dialogs.ShowError("Error", "Something failed");
    EXPECT_EQ(seen, "Something failed");
}

} // namespace
} // namespace qmon::ui
