#pragma once
// Canvas buttons: one image per interaction state, reacting only inside the traced outline
// of the normal image, driven by one of five transition tables; and button sets, of which
// at most one member is active.
//
// Buttons live on the GUI thread, except MoveButton, which a slider's redraw calls from a
// worker; the anchor, outline and item ids are guarded for it. No lock is held while a
// callback runs.

#include "ui/skin_file.h"
#include "ui/widget.h"

#include "ui/picture.h"
#include <QPointer>

#include <any>
#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qmon::ui {

enum class ButtonState {
    normal,
    hot_n,
    down_n,
    down_out_n,
    active,
    hot_a,
    down_a,
    down_out_a,
    moving_n
};
inline constexpr int kButtonStates = 9;

enum class Transition { ONESTATE, TWOSTATE, CHECKBOX, RADIO, SLIDE };

struct TransitionEntry {
    ButtonState from;
    ButtonState to;
    bool callback;
};

// Entries per event column (enter, leave, press, release, drag motion), in table order.
using TransitionTable = std::array<std::vector<TransitionEntry>, 5>;
const TransitionTable& TableOf(Transition transition);
// "TWOSTATE", "RADIO", "CHECKBOX" select their table; anything else ONESTATE.
Transition TransitionFromText(const std::string& type);
const char* StateName(ButtonState state);

// A callback gets the event (null when a state was changed without one) and the argument
// registered with it (empty when none).
using ButtonCallback = std::function<void(CanvasEvent* event, const std::any& arg)>;
// True when `arg` holds something other than an empty string.
bool ArgumentPresent(const std::any& arg);

struct ButtonParams {
    std::string tag;
    std::vector<std::optional<Picture>> images; // one for every state, or by state number
    Point anchor;
    std::vector<FontRecord> font;       // one, or one per state
    std::optional<Point> fontPos;       // centre of the label relative to the anchor
    std::optional<std::string> fontVal; // label text
    std::optional<Tags> fullTag;        // defaults to the tag
    std::optional<Picture> lockedImg;
    Transition transition = Transition::ONESTATE;
    std::optional<std::string> helpText;
};

class Button : public Widget {
public:
    explicit Button(ButtonParams params);
    ~Button() override;

    std::string tag() const { return buttonTag_; }
    std::string eventTag() const { return buttonTag_ + "_event"; }

    // Without `moving`: the callback for arriving in `st`. With `moving`: the knob's drag
    // reports go to `callback` (the press runs AnchorMovement).
    void RegisterCallback(ButtonCallback callback, ButtonState st = ButtonState::active,
                          std::any arg = {}, bool moving = false);
    void RenderObject(Canvas* canvas) override;
    void RenderObject() { RenderObject(nullptr); }
    void DrawGraphics(ButtonState st);
    void BindEvents(ButtonState st);
    void EventHandler(CanvasEvent& event);
    void DoCallback(ButtonState st, CanvasEvent* event);
    void SetState(ButtonState state);
    void ChangeState(ButtonState state);
    void EnableDisableToolTips(int data);
    void LockButton(const std::string& name);
    void UnlockButton(const std::string& name);
    void ClearLock();
    void AnchorMovement(CanvasEvent& event);
    void MoveButton(Point pos);
    // The object manager's offset: moves the anchor and the outline (before the first draw).
    void OffsetAnchor(int dx, int dy) override;
    // Deletes the image and text items; the active zone stays with its bindings and help.
    void RemoveObject() override;
    // Deletes every item including the active zone and drops the bindings.
    void Destroy();
    void SetRollbackValue();
    void RollbackControl();

    ButtonState currentstate() const;
    bool IsLocked() const;
    std::vector<double> Polygon() const;
    std::optional<int> ZoneItem() const;
    Point MouseAnchor() const;
    void SetMouseAnchor(Point point);
    Canvas* canvas() const { return canvas_; }

private:
    const std::optional<Picture>& ImageFor(ButtonState st) const;
    // The outline of the normal picture, found from its pixels on first use. Called with
    // mutex_ held.
    const std::vector<double>& OutlineLocked() const;
    void Unbind(CanvasEventType type);

    const std::string buttonTag_;
    Tags fullTag_;
    std::array<std::optional<Picture>, kButtonStates> images_;
    std::vector<FontRecord> font_;
    std::optional<Point> fontPos_;
    std::optional<std::string> fontVal_;
    std::optional<Picture> lockedImg_;
    Transition transition_;
    std::optional<std::string> helpText_;
    bool tooltips_ = true;

    Canvas* canvas_ = nullptr;
    QPointer<Canvas> canvasGuard_; // tells the destructor whether the canvas still exists
    mutable std::mutex mutex_;     // anchor (base), polygon, items, state
    mutable std::vector<double> polygon_;
    mutable bool outlineFound_ = false; // polygon_ holds the outline
    std::optional<int> zone_;
    std::vector<int> imageItems_;
    std::optional<int> textItem_;
    ButtonState currentstate_ = ButtonState::normal;
    Point mouseAnchor_;

    std::map<ButtonState, std::pair<ButtonCallback, std::any>> callbacks_;
    ButtonCallback movementCallback_;
    bool locked_ = false;
    int lockedCount_ = 0;
    std::vector<std::string> lockedList_;
    std::optional<ButtonState> rollback_;
};

struct ButtonSetMember {
    Button* button = nullptr;
    ButtonCallback callback;
    std::any arg;
};

class ButtonSet : public Widget {
public:
    explicit ButtonSet(std::vector<ButtonSetMember> members, Button* activeButton = nullptr);

    void SetActive(Button* b = nullptr);
    void ClearActive();
    void Activated(CanvasEvent* event, const std::any& arg);
    void RenderObject(Canvas* canvas) override;
    void RenderObject() { RenderObject(nullptr); }
    void RemoveObject() override;
    void SetRollbackValue();
    int RollbackChange() const;
    void RollbackControl();

    std::optional<std::string> active() const { return active_; }
    Button* activeButton() const { return activeButton_; }

private:
    std::vector<ButtonSetMember> members_;
    std::optional<std::string> active_;
    Button* activeButton_ = nullptr;
    Button* rollback_ = nullptr;
    Canvas* canvas_ = nullptr;
};

} // namespace qmon::ui
