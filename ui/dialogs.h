#pragma once
// Message boxes: error, warning, information and a yes/no question. The program uses the
// Qt implementation; tests script the answers and read what was shown.

#include <deque>
#include <mutex>
#include <string>
#include <vector>

class QWidget;

namespace qmon::ui {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void ShowError(const std::string& title, const std::string& text) = 0;
    virtual void ShowWarning(const std::string& title, const std::string& text) = 0;
    virtual void ShowInformation(const std::string& title, const std::string& text) = 0;
    // True for "Yes".
    virtual bool AskYesNo(const std::string& title, const std::string& text) = 0;
};

class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void ShowError(const std::string& title, const std::string& text) override;
    void ShowWarning(const std::string& title, const std::string& text) override;
    void ShowInformation(const std::string& title, const std::string& text) override;
    bool AskYesNo(const std::string& title, const std::string& text) override;

private:
    QWidget* parent_;
};

// Records every dialog and answers questions from a script, in order.
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        std::string kind; // "error", "warning", "information", "yesno"
        std::string title;
        std::string text;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    void PushAnswer(bool yes);
    std::vector<Shown> History() const;
    std::size_t PendingAnswers() const;

    void ShowError(const std::string& title, const std::string& text) override;
    void ShowWarning(const std::string& title, const std::string& text) override;
    void ShowInformation(const std::string& title, const std::string& text) override;
    // Throws qmon::Error when the script has no answer left.
    bool AskYesNo(const std::string& title, const std::string& text) override;

private:
    void Record(const char* kind, const std::string& title, const std::string& text);

    mutable std::mutex mutex_;
    std::deque<bool> answers_;
    std::vector<Shown> history_;
};

} // namespace qmon::ui
