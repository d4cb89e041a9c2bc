#include "windows/window_services.h"

#include "platform/launcher.h"
#include "platform/locale.h"
#include "ui/user_errors.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>

namespace qmon::windows {

namespace {

// Message boxes that belong to the program's window: the active window, else the visible
// top-level window that has no parent (the main window). A box with a parent stays above
// it; a box is also raised once it is shown, for desktops without a window manager, where
// nothing else keeps it in front of a window that then waits for it.
class WindowDialogs : public ui::Dialogs {
public:
    void ShowError(const std::string& title, const std::string& text) override {
        Run(QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
    }
    void ShowWarning(const std::string& title, const std::string& text) override {
        Run(QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
    }
    void ShowInformation(const std::string& title, const std::string& text) override {
        Run(QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
    }
    bool AskYesNo(const std::string& title, const std::string& text) override {
        return Run(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No) == QMessageBox::Yes;
    }

private:
    static QWidget* Owner() {
        if (QWidget* active = QApplication::activeWindow()) {
            return active;
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->parentWidget() == nullptr &&
                qobject_cast<QMessageBox*>(widget) == nullptr) {
                return widget;
            }
        }
        return nullptr;
    }

    static int Run(QMessageBox::Icon icon, const std::string& title, const std::string& text,
                   QMessageBox::StandardButtons buttons, QMessageBox::StandardButton preferred) {
        QMessageBox box(icon, QString::fromStdString(title), QString::fromStdString(text), buttons,
                        Owner());
        box.setDefaultButton(preferred);
        QTimer::singleShot(0, &box, [&box] {
            box.raise();
            box.activateWindow();
        });
        return box.exec();
    }
};

} // namespace

WindowServices CompleteServices(WindowServices services) {
    if (services.dialogs == nullptr) {
        static WindowDialogs windowDialogs;
        services.dialogs = &windowDialogs;
    }
    if (!services.exitProcess) {
        services.exitProcess = [](int status) { std::exit(status); };
    }
    if (!services.launch) {
        services.launch = [](const std::vector<std::string>& argv, std::string* error) {
            return platform::LaunchProgram(argv, error);
        };
    }
    if (services.procRoot.empty()) {
        if (const char* sysroot = std::getenv("QMON_SYSROOT")) {
            services.procRoot = sysroot;
        }
    }
    if (!services.localeName) {
        services.localeName = [] { return platform::UserDefaultLocaleName(); };
    }
    return services;
}

void ReportErrors(const std::function<void()>& action) {
    ui::RunUserAction(action);
}

} // namespace qmon::windows
