/*
 * Two entry controls are built here from Qt widgets and laid over or beside the canvas view: a
 * drop-down list and a number box with repeating arrow buttons. RenderObject() builds the Qt
 * widgets on first use and RemoveObject() destroys them, so init_ tells whether values go to the
 * live widget or wait in a member for the next Build(). User input runs through RunUserAction() to
 * the step function or the registered callback. SetRollbackValue() remembers the shown text, and
 * RollbackControl() puts it back and tells the model. The widgets belong to one container, whose
 * deletion takes them all.
 */
#include "ui/controls.h"

#include "platform/error.h"
#include "ui/user_errors.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <climits>

namespace qmon::ui {

namespace {

// Prefers the view's parent, which makes the control a sibling of the view. CBox::Stack() depends
// on that, because stackUnder() orders sibling widgets.
QWidget* ControlParent(Canvas* canvas) {
    QWidget* view = canvas->Widget();
    return view->parentWidget() != nullptr ? view->parentWidget() : view;
}

// A label beside a control on the side named by the first letter of `labelPos`.
QWidget* WithLabel(QWidget* parent, QWidget* control, const std::optional<std::string>& label,
                   const std::string& labelPos) {
    // The container owns both the label and the control, so deleting it is all the cleanup a
    // caller needs.
    auto* container = new QWidget(parent);
    QBoxLayout::Direction direction = QBoxLayout::LeftToRight;
    bool labelFirst = true;
    // Only a lower-case first letter counts: "sw" puts the label below, "e" to the right. An empty
    // string or any other letter leaves it on the left.
    switch (labelPos.empty() ? 'w' : labelPos[0]) {
    case 'n':
        direction = QBoxLayout::TopToBottom;
        break;
    case 's':
        direction = QBoxLayout::TopToBottom;
        labelFirst = false;
        break;
    case 'e':
        labelFirst = false;
        break;
    default:
        break;
    }
    auto* layout = new QBoxLayout(direction, container);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* text = nullptr;
    if (label) {
        text = new QLabel(QString::fromStdString(*label), container);
        text->setStyleSheet("QLabel { background: #FFFFFF; border: none; }");
        QFont font("Arial", 10);
        font.setBold(true);
        text->setFont(font);
        text->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    }
    if (text != nullptr && labelFirst) {
        layout->addWidget(text);
    }
    // Reparenting hides a widget that was made without a parent; it appears when the caller shows
    // the container.
    control->setParent(container);
    layout->addWidget(control);
    if (text != nullptr && !labelFirst) {
        layout->addWidget(text);
    }
    return container;
}

// A combo box whose arrow button shows the skin's arrow pictures: the up arrow while the
// list is open, otherwise the down arrow.
class SkinComboBox : public QComboBox {
public:
    SkinComboBox(QImage up, QImage down) : up_(std::move(up)), down_(std::move(down)) {}

    void showPopup() override {
        // Set before the base call so that a repaint during opening already picks the up arrow;
        // update() then repaints the box in its new state.
        open_ = true;
        QComboBox::showPopup();
        update();
    }
    void hidePopup() override {
        open_ = false;
        QComboBox::hidePopup();
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The base class paints first, since the button drawn below has to cover its arrow area.
        QComboBox::paintEvent(event);
        const QImage& arrow = open_ ? up_ : down_;
        if (arrow.isNull()) {
            return;
        }
        QPainter painter(this);
        // With a box of 100 by 24 and an arrow of 12 by 9, the button starts at (82, 6), measures
        // 16 by 12 and leaves 2 pixels free at the right; the arrow is drawn at (84, 7).
        const QRect button(width() - arrow.width() - 6, (height() - arrow.height() - 3) / 2,
                           arrow.width() + 4, arrow.height() + 3);
        painter.fillRect(button, QColor("#3366FF"));
        painter.setPen(QColor("#99BBFF"));
        painter.drawLine(button.topLeft(), button.topRight());
        painter.drawLine(button.topLeft(), button.bottomLeft());
        painter.setPen(QColor("#1A3380"));
        painter.drawLine(button.bottomLeft(), button.bottomRight());
        painter.drawLine(button.topRight(), button.bottomRight());
        painter.drawImage(button.topLeft() + QPoint(2, 1), arrow);
    }

private:
    QImage up_;
    QImage down_;
    bool open_ = false;
};

// The counter's entry; Up and Down keys step through the counter's own rule.
class CounterSpinBox : public QSpinBox {
public:
    std::function<void(int)> onStep;

    // Does not call the base class, so a step changes the value only through onStep. Larger steps
    // shrink to one: Page Up asks for 10 and gives 1.
    void stepBy(int steps) override {
        if (onStep) {
            onStep(steps > 0 ? 1 : -1);
        }
    }
};

} // namespace

// ---- CBox ---------------------------------------------------------------------------

CBox::CBox(std::string tag, std::optional<std::string> label, std::vector<std::string> list,
           Point anchor, std::string labelPos, int listHeight, std::pair<Picture, Picture> arrowImg,
           std::optional<Picture> altImg,
           std::variant<std::monostate, int, std::string> curSelection)
    : Widget({std::move(tag)}, anchor), label_(std::move(label)), list_(std::move(list)),
      labelPos_(std::move(labelPos)), listHeight_(listHeight), arrowImg_(std::move(arrowImg)),
      altImg_(std::move(altImg)), curSelection_(std::move(curSelection)) {}

CBox::~CBox() {
    delete container_.data();
}

// Expects canvas_ to be set already, because Disable() at the end restacks the container against
// the canvas view.
void CBox::Build(Canvas* canvas) {
    const QImage up = arrowImg_.first.Image();
    const QImage down = arrowImg_.second.Image();
    auto* combo = new SkinComboBox(up, down);
    combo_ = combo;
    // An editable box has a line edit, which can show text that is not among the choices;
    // read-only keeps the user from typing into it.
    combo->setEditable(true);
    combo->lineEdit()->setReadOnly(true);
    // The arrow has a drop-down area of its own, so the text never runs under it.
    const int arrowArea = std::max(up.width(), down.width()) + 8;
    combo->setStyleSheet(QString("QComboBox { background: #3366FF; color: #F5F5F5; border: 2px "
                                 "outset #3366FF; }"
                                 "QComboBox::drop-down { subcontrol-origin: padding; "
                                 "subcontrol-position: top right; width: %1px; border: none; }")
                             .arg(arrowArea));
    auto* view = new QListView(combo);
    QFont listFont("Arial", 8);
    view->setFont(listFont);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setStyleSheet("QListView { background: #FFFFFF; border: 2px solid #000000; "
                        "selection-background-color: #3366FF; }");
    combo->setView(view);
    combo->setMaxVisibleItems(listHeight_);
    for (const std::string& choice : list_) {
        combo->addItem(QString::fromStdString(choice));
    }
    // No selection means the first choice, and a text that is not found (-1) also becomes 0. A
    // number outside the list skips setCurrentIndex() and leaves the selection as filling the list
    // left it.
    int index = 0;
    if (const auto* position = std::get_if<int>(&curSelection_)) {
        index = *position;
    } else if (const auto* text = std::get_if<std::string>(&curSelection_)) {
        index = std::max(0, combo->findText(QString::fromStdString(*text)));
    }
    if (index >= 0 && index < combo->count()) {
        combo->setCurrentIndex(index);
    }
    // Comes after the selection, which would otherwise overwrite the text. It is used once; a
    // later rebuild starts from curSelection_ again unless SetValue() was called in between.
    if (pendingText_) {
        combo->lineEdit()->setText(QString::fromStdString(*pendingText_));
        pendingText_.reset();
    }
    // activated is emitted for a choice by the user, not for setCurrentIndex(), so the selection
    // made above does not reach the callback.
    QObject::connect(combo, &QComboBox::activated, combo, [this](int chosen) {
        const std::string text = combo_->itemText(chosen).toStdString();
        RunUserAction([&] { CallbackHandler(text); });
    });
    if (width_ > 0) {
        combo->setFixedWidth(width_);
    }
    container_ = WithLabel(ControlParent(canvas), combo, label_, labelPos_);
    const Point at = GetAnchor();
    container_->move(at.x, at.y);
    container_->adjustSize();
    container_->show();
    // Must precede SetRollbackValue(), which records nothing while init_ is false. Disable() runs
    // in between so that the rollback text is the one finally shown.
    init_ = true;
    if (disable) {
        Disable();
    }
    SetRollbackValue();
}

void CBox::RenderObject(Canvas* canvas) {
    // Stored before Build(), which can reach Stack() through Disable().
    canvas_ = canvas;
    if (!init_) {
        Build(canvas);
    }
    // The picture is made anew on each call. The canvas carries out its calls in order, so the old
    // item goes before the new one appears.
    if (altImg_) {
        if (altItem_) {
            canvas_->Delete(*altItem_);
        }
        const Point at = GetAnchor();
        altItem_ = canvas_->CreateImage(at.x, at.y, altImg_->Image(), GetTag());
    }
    Stack();
}

// Greying is done by stacking alone: under the view the box is covered and the alternative picture
// on the canvas shows in its place. Without a container or canvas nothing happens, but greyed_ is
// kept and takes effect at the next RenderObject().
void CBox::Stack() {
    if (container_.isNull() || canvas_ == nullptr) {
        return;
    }
    if (greyed_) {
        container_->stackUnder(canvas_->Widget());
    } else {
        container_->raise();
    }
}

void CBox::RemoveObject() {
    delete container_.data();
    combo_ = nullptr;
    // Makes the next RenderObject() build the box again, and until then SetValue() keeps its text
    // in pendingText_.
    init_ = false;
    if (canvas_ != nullptr && altItem_) {
        canvas_->Delete(*altItem_);
    }
    altItem_.reset();
}

void CBox::RegisterCallback(std::function<void(const std::string&)> callback) {
    callback_ = std::move(callback);
}

void CBox::CallbackHandler(const std::string& text) {
    if (callback_) {
        callback_(text);
    }
}

// Only brings the box back to the front; a "Default" chosen by Disable() stays selected.
void CBox::Enable() {
    greyed_ = false;
    Stack();
}

// Switches to "Default", reports it and greys the box; without an alternative picture it does
// nothing. Both requirements are checked before anything changes, so the errors thrown here leave
// the box as it was.
void CBox::Disable() {
    if (!altImg_) {
        return;
    }
    const int index = combo_ != nullptr ? combo_->findText("Default") : -1;
    if (index < 0) {
        throw Error("the combo box has no choice \"Default\"");
    }
    if (!callback_) {
        throw Error("the combo box has no callback");
    }
    // Setting the index does not emit activated, hence the direct call of the callback. greyed_ is
    // set only once that call has returned.
    combo_->setCurrentIndex(index);
    callback_("Default");
    greyed_ = true;
    Stack();
}

// Unlike Disable(), keeps the selection and does not run the callback.
void CBox::Grey() {
    if (!altImg_) {
        return;
    }
    greyed_ = true;
    Stack();
}

std::string CBox::EntryText() const {
    return combo_ != nullptr ? combo_->lineEdit()->text().toStdString() : std::string();
}

// Changes the shown text only: the list's current index stays and the callback is not run.
void CBox::SetValue(const std::string& text) {
    if (init_) {
        combo_->lineEdit()->setText(QString::fromStdString(text));
    } else {
        pendingText_ = text; // shown when the box is built
    }
}

void CBox::SetRollbackValue() {
    if (init_) {
        rollback_ = EntryText();
    }
}

// Runs the callback only if the text differs from the remembered one, so an unchanged box causes
// no model update. Errors from the callback go to the caller here.
void CBox::RollbackControl() {
    if (rollback_ && *rollback_ != EntryText()) {
        combo_->lineEdit()->setText(QString::fromStdString(*rollback_));
        CallbackHandler(*rollback_);
    }
}

// ---- TBox ---------------------------------------------------------------------------

TBox::TBox(std::optional<std::string> label, Point anchor, std::string labelPos, int defaultValue,
           Point range, StepFunction specCounter)
    : Widget({}, anchor), label_(std::move(label)), labelPos_(std::move(labelPos)), range_(range),
      curText_(defaultValue), specCounter_(std::move(specCounter)) {}

TBox::~TBox() {
    delete container_.data();
}

void TBox::Build(Canvas* canvas) {
    auto* spin = new CounterSpinBox;
    spin_ = spin;
    spin->onStep = [this](int direction) { Step(direction); };
    spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    QFont font("Arial", 7);
    spin->setFont(font);
    // A label or a non-negative lower bound turns range checks on. A range of (-1, 0) without a
    // label gives an unchecked box with a white background.
    validated_ = label_.has_value() || range_.x >= 0;
    const char* background = label_ || range_.x >= 0 ? "#3366FF" : "#FFFFFF";
    // The arrows stand in a column of their own; the padding keeps the digits off its edge.
    spin->setStyleSheet(
        QString("QSpinBox { background: %1; color: #000000; padding-left: 2px; padding-right: "
                "3px; }")
            .arg(background));
    if (validated_) {
        spin->setRange(range_.x, range_.y);
    } else {
        // Without this the spin box would keep Qt's default range of 0 to 99 and clamp other
        // values.
        spin->setRange(INT_MIN, INT_MAX);
    }
    // width_ covers the entry and the arrow column together; without it the entry gets room for
    // four digits.
    spin->setFixedWidth(width_ > 0 ? width_ - kArrowWidth
                                   : spin->fontMetrics().horizontalAdvance("0000") + 12);
    // Has to follow setRange(), because the spin box clamps to the range in force: with 1 to 10, a
    // default of 0 shows as 1.
    spin->setValue(curText_);

    auto* counter = new QWidget;
    auto* layout = new QHBoxLayout(counter);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(spin);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    up_ = new QToolButton(counter);
    down_ = new QToolButton(counter);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {up_, down_}) {
        button->setStyleSheet("QToolButton { background: #6699FF; border: 1px outset #6699FF; }");
        button->setFixedSize(kArrowWidth, 10);
        arrows->addWidget(button);
    }
    layout->addLayout(arrows);
    repeat_ = new QTimer(counter);
    // Each successful step starts the timer again, so a slow step function delays the next step
    // instead of letting timeouts pile up.
    repeat_->setSingleShot(true);
    QObject::connect(repeat_, &QTimer::timeout, counter, [this] {
        // If a release is handled while Step() is still running, the timer is started after
        // counting has ended; this check stops the chain there.
        if (!counting_) {
            return;
        }
        if (Step(direction_)) {
            repeat_->start(kRepeatIntervalMs);
        } else {
            StopCounting(!failed_);
        }
    });
    QObject::connect(up_, &QToolButton::pressed, counter, [this] { StartCounting(1); });
    QObject::connect(down_, &QToolButton::pressed, counter, [this] { StartCounting(-1); });
    for (QToolButton* button : {up_, down_}) {
        // Counting may already have ended at a limit or a refusal. Checking counting_ keeps the
        // release from running the callback a second time.
        QObject::connect(button, &QToolButton::released, counter, [this] {
            if (counting_) {
                StopCounting();
            }
        });
    }
    container_ = WithLabel(ControlParent(canvas), counter, label_, labelPos_);
    container_->adjustSize();
    container_->show();
    init_ = true;
    SetRollbackValue();
}

// Makes one step and returns whether counting may go on. False means a limit or a refusal, and
// failed_ tells the two apart. Arrow keys come straight here, without the timer or callback_.
bool TBox::Step(int direction) {
    bool ok = false;
    const int current = spin_->cleanText().toInt(&ok);
    // Starts from the text as it stands in the entry, falling back to the last valid value when
    // that is not a number.
    const int base = ok ? current : spin_->value();
    int next = base + direction;
    // A step the model refuses is reported here, inside the arrow's slot; the step function
    // has already put the box back to what the model holds.
    failed_ = specCounter_ &&
              !RunUserAction([&] { next = specCounter_(base, direction, spin_->maximum()); });
    if (failed_) {
        return false;
    }
    // The value stays put at a limit: in a range of 1 to 10, a step up from 10 gives 11 and is
    // dropped.
    if (validated_ && (next < spin_->minimum() || next > spin_->maximum())) {
        return false;
    }
    spin_->setValue(next);
    return true;
}

// Steps once at the press, then after kRepeatDelayMs, then every kRepeatIntervalMs until release,
// limit or refusal. A press that meets a limit at once still runs the callback with the unchanged
// value.
void TBox::StartCounting(int direction) {
    direction_ = direction;
    counting_ = true;
    if (Step(direction)) {
        repeat_->start(kRepeatDelayMs);
    } else {
        StopCounting(!failed_);
    }
}

// Ends the repetition before the callback runs, so the model gets one final value for a whole run
// of steps.
void TBox::StopCounting(bool release) {
    repeat_->stop();
    counting_ = false;
    // After a refused step the release action would only repeat the refusal.
    if (release && callback_) {
        const int value = spin_->value();
        RunUserAction([&] { callback_(value); });
    }
}

// Moves the container on every call, so a changed anchor takes effect without a rebuild.
void TBox::RenderObject(Canvas* canvas) {
    if (!init_) {
        Build(canvas);
    }
    const Point at = GetAnchor();
    container_->move(at.x, at.y);
    container_->raise();
}

void TBox::RemoveObject() {
    // The arrow buttons and the timer are children inside the container and go with it; Build()
    // makes new ones.
    delete container_.data();
    spin_ = nullptr;
    init_ = false;
}

void TBox::RegisterCallback(std::function<void(int)> callback) {
    callback_ = std::move(callback);
}

void TBox::SetValue(int value) {
    if (init_) {
        spin_->setValue(value);
    } else {
        curText_ = value; // shown when the box is built
    }
}

std::string TBox::EntryText() const {
    return spin_ != nullptr ? spin_->cleanText().toStdString() : std::string();
}

void TBox::SetRollbackValue() {
    if (init_) {
        rollback_ = EntryText();
    }
}

void TBox::RollbackControl() {
    if (!rollback_ || *rollback_ == EntryText()) {
        return;
    }
    // A remembered text that is not a number becomes 0.
    const int value = QString::fromStdString(*rollback_).toInt();
    spin_->setValue(value);
    if (callback_) {
        callback_(value);
    } else if (specCounter_) {
        // Direction 0 asks the step function about the value itself, without a step, and the box
        // shows what it returns. This path is taken only when there is no callback_.
        spin_->setValue(specCounter_(value, 0, spin_->maximum()));
    }
}

// The new range is kept for the next Build() in any case. A live box takes it only if checks were
// on when it was built, and setRange() then clamps the shown value.
void TBox::UpdateRange(Point range) {
    range_ = range;
    if (init_ && validated_) {
        spin_->setRange(range.x, range.y);
    }
}

// Reports the live widget's bound, so there is none before Build(), and an unchecked box gives
// INT_MIN rather than range_.x.
std::optional<int> TBox::GetMinRange() const {
    return init_ ? std::optional<int>(spin_->minimum()) : std::nullopt;
}

std::optional<int> TBox::GetMaxRange() const {
    return init_ ? std::optional<int>(spin_->maximum()) : std::nullopt;
}

} // namespace qmon::ui
