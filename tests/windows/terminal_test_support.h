#pragma once
// Helpers of the terminal tests: driving a combo box with the pointer, reading the board's
// firmware setup values and starting boards of a changed profile.

#include "tests/app/app_harness.h"

#include "board/core/board.h"
#include "board/core/firmware_ids.h"
#include "board/core/questions.h"
#include "ui_test_support.h"
#include "windows/terminal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>

#include <fstream>
#include <sstream>
#include <string>

namespace qmon::app::testing {

inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                      ? Qt::NoButton
                                      : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
    ui::testing::ProcessEvents();
}

// Opens the box's list with a click on its arrow and clicks the entry `text`. False when the
// list did not open or has no such entry.
inline bool ChooseInCombo(ui::CBox& box, const std::string& text) {
    QComboBox* combo = box.Combo();
    if (combo == nullptr) {
        return false;
    }
    const QPoint arrow(combo->width() - 6, combo->height() / 2);
    SendMouse(combo, QEvent::MouseButtonPress, arrow);
    SendMouse(combo, QEvent::MouseButtonRelease, arrow);
    QAbstractItemView* view = combo->view();
    if (!WaitFor([view] { return view->isVisible(); }, 2000)) {
        return false;
    }
    // The list ignores a release that follows its opening too closely.
    WaitFor([] { return false; }, QApplication::doubleClickInterval() + 100);
    const int row = combo->findText(QString::fromStdString(text));
    if (row < 0) {
        combo->hidePopup();
        return false;
    }
    const QModelIndex index = combo->model()->index(row, 0);
    view->scrollTo(index);
    ui::testing::ProcessEvents();
    const QPoint at = view->visualRect(index).center();
    SendMouse(view->viewport(), QEvent::MouseMove, at);
    SendMouse(view->viewport(), QEvent::MouseButtonPress, at);
    SendMouse(view->viewport(), QEvent::MouseButtonRelease, at);
    return WaitFor([view] { return !view->isVisible(); }, 2000);
}

// Another choice of the box than the one it shows.
inline std::string OtherChoice(ui::CBox& box) {
    QComboBox* combo = box.Combo();
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).toStdString() != box.EntryText()) {
            return combo->itemText(i).toStdString();
        }
    }
    ADD_FAILURE() << "the box has a single choice";
    return {};
}

// The value of question `uqi` in the board's "Setup" variable.
inline std::uint32_t BoardSetupValue(const std::string& boardDir, std::uint16_t uqi) {
    board::Session session(boardDir, false);
    const auto variable = session.variables().Read(board::kSetupName, board::kSetupGuid);
    const board::QuestionDef* question = board::FindQuestion(session.questions(), uqi);
    if (!variable || question == nullptr) {
        ADD_FAILURE() << "the board has no Setup variable or no question " << uqi;
        return 0;
    }
    return board::ReadQuestionValue(variable->data, *question);
}

inline bool BoardRebootPending(const std::string& boardDir) {
    board::Session session(boardDir, false);
    return session.state().pendingReboot;
}

// A profile file that is the built-in `name` with `from` replaced by `to` (once).
inline std::string EditedProfile(const std::string& dir, const std::string& name,
                                 const std::string& from, const std::string& to) {
    std::ifstream in(std::string(QMON_SOURCE_DIR) + "/board/profiles/" + name + ".profile");
    std::stringstream text;
    text << in.rdbuf();
    std::string profile = text.str();
    const std::size_t at = profile.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        profile.replace(at, from.size(), to);
    }
    const std::string path = dir + "/" + name + "-edited.profile";
    std::ofstream(path) << profile;
    return path;
}

// Waits until the terminal's slide has ended.
inline bool SlideEnded(windows::Terminal& terminal) {
    return WaitFor([&] {
        return terminal.loc ==
               (terminal.DrawerState > 0 ? static_cast<int>(terminal.Path.size()) - 1 : 0);
    });
}

// Opens the drawer with the terminal button, as a user does before looking at its pages
// (they are drawn when it first opens); true once the slide has ended.
inline bool OpenTheTerminal(windows::Terminal& terminal) {
    if (!terminal.drawerOpen()) {
        ClickTag(*terminal.canvas(), "TERM_OPEN_BTN_event");
    }
    return SlideEnded(terminal) && terminal.drawerOpen();
}

} // namespace qmon::app::testing
