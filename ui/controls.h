#pragma once
// Real input controls over the canvas: a combo box (CBox) for choices and a counter (TBox)
// with repeating arrows, a validator and an optional step function. Both are child widgets
// of the canvas's window, placed at their anchor; the GUI thread alone uses them.

#include "ui/widget.h"

#include "ui/picture.h"
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QComboBox;
class QLabel;
class QSpinBox;
class QTimer;
class QToolButton;

namespace qmon::ui {

class CBox : public Widget {
public:
    // `curSelection` is an index or a choice's text; absent or 0 selects the first choice.
    CBox(std::string tag, std::optional<std::string> label, std::vector<std::string> list,
         Point anchor, std::string labelPos, int listHeight, std::pair<Picture, Picture> arrowImg,
         std::optional<Picture> altImg = std::nullopt,
         std::variant<std::monostate, int, std::string> curSelection = {});
    ~CBox() override;

    void RenderObject(Canvas* canvas) override;
    void RemoveObject() override;
    void RegisterCallback(std::function<void(const std::string&)> callback);
    void CallbackHandler(const std::string& text);
    void Enable();
    // Needs a greyed picture, a "Default" choice and a callback.
    void Disable();
    // Greys the control out (only with a greyed picture) and leaves its choice and the model
    // alone: for lists without a "Default" choice, such as the burn-in clocks.
    void Grey();
    // Before the box is first drawn, the text is kept and shown when it is built.
    void SetValue(const std::string& text);
    void SetRollbackValue();
    void RollbackControl();
    // A fixed width in pixels (from the skin), so that a column of boxes lines up; 0 sizes
    // the box by its content.
    void SetWidth(int width) { width_ = width; }
    int FixedWidth() const { return width_; }

    // The window sets this before the first render to start greyed out.
    bool disable = false;

    bool IsBuilt() const { return init_; }
    bool IsGreyed() const { return greyed_; }
    std::string EntryText() const;
    QComboBox* Combo() const { return combo_; }
    QWidget* Control() const { return container_; }

private:
    void Build(Canvas* canvas);
    void Stack();

    std::optional<std::string> label_;
    std::vector<std::string> list_;
    std::string labelPos_;
    int listHeight_;
    std::pair<Picture, Picture> arrowImg_;
    std::optional<Picture> altImg_;
    std::variant<std::monostate, int, std::string> curSelection_;
    // A text set before the box was built.
    std::optional<std::string> pendingText_;
    std::function<void(const std::string&)> callback_;
    std::optional<std::string> rollback_;
    bool init_ = false;
    bool greyed_ = false;
    int width_ = 0;
    Canvas* canvas_ = nullptr;
    std::optional<int> altItem_;
    QPointer<QWidget> container_;
    QComboBox* combo_ = nullptr;
};

class TBox : public Widget {
public:
    // Step function: (current value, direction +1/-1/0, maximum) -> value to show.
    using StepFunction = std::function<int(int value, int direction, int maximum)>;

    TBox(std::optional<std::string> label, Point anchor, std::string labelPos, int defaultValue = 0,
         Point range = {0, 100}, StepFunction specCounter = {});
    ~TBox() override;

    void RenderObject(Canvas* canvas) override;
    void RemoveObject() override;
    void RegisterCallback(std::function<void(int)> callback);
    // Before the counter is first drawn, the value is kept and shown when it is built.
    void SetValue(int value);
    void SetRollbackValue();
    void RollbackControl();
    void UpdateRange(Point range);
    std::optional<int> GetMinRange() const;
    std::optional<int> GetMaxRange() const;
    // A fixed width in pixels of entry and arrows together (from the skin), as for the combo
    // boxes; 0 sizes the entry for four digits.
    void SetWidth(int width) { width_ = width; }
    int FixedWidth() const { return width_; }

    bool IsBuilt() const { return init_; }
    std::string EntryText() const;
    QWidget* Control() const { return container_; }
    QSpinBox* SpinBox() const { return spin_; }
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

    // Repeat timing of a held arrow.
    static constexpr int kRepeatDelayMs = 300;
    static constexpr int kRepeatIntervalMs = 50;
    // Width of the column of arrow buttons beside the entry.
    static constexpr int kArrowWidth = 14;

private:
    void Build(Canvas* canvas);
    // One step; false when the validator rejected the result or the step function threw (the
    // counting then stops; a throw is reported as a user's error and sets failed_).
    bool Step(int direction);
    void StartCounting(int direction);
    // Ends a held arrow; `release` runs the release action with the value shown.
    void StopCounting(bool release = true);

    std::optional<std::string> label_;
    std::string labelPos_;
    Point range_;
    int curText_;
    StepFunction specCounter_;
    std::function<void(int)> callback_;
    std::optional<std::string> rollback_;
    bool init_ = false;
    bool validated_ = true;
    bool failed_ = false;
    int direction_ = 0;
    bool counting_ = false;
    int width_ = 0;
    QPointer<QWidget> container_;
    QSpinBox* spin_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    QTimer* repeat_ = nullptr;
};

} // namespace qmon::ui
