/*
 * Draws picture buttons on a canvas and runs them as table-driven state machines; a set class
 * keeps one of several buttons active. A canvas event reaches EventHandler, which looks up the
 * current state in the button's transition table, redraws, rebinds events, stores the new state
 * and may run the callback registered for it. A button needs a canvas from RenderObject before it
 * can draw. Drawing data, locks and state are guarded by mutex_, which is released before
 * callbacks run so that they can use the button again.
 */
#include "ui/button.h"

#include "platform/error.h"
#include "ui/outline.h"

#include <algorithm>

namespace qmon::ui {

namespace {

using S = ButtonState;
// Column numbers of a TransitionTable. MakeTable's argument order, kColumnEvents and ColumnOf must
// all agree with them.
constexpr int kEnter = 0;
constexpr int kLeave = 1;
constexpr int kPress = 2;
constexpr int kRelease = 3;
constexpr int kMotion = 4;

constexpr CanvasEventType kColumnEvents[5] = {CanvasEventType::Enter, CanvasEventType::Leave,
                                              CanvasEventType::Press, CanvasEventType::Release,
                                              CanvasEventType::Motion};

int ColumnOf(CanvasEventType type) {
    switch (type) {
    case CanvasEventType::Enter:
        return kEnter;
    case CanvasEventType::Leave:
        return kLeave;
    case CanvasEventType::Press:
        return kPress;
    case CanvasEventType::Release:
        return kRelease;
    case CanvasEventType::Motion:
        return kMotion;
    }
    return kEnter;
}

TransitionTable MakeTable(std::vector<TransitionEntry> enter, std::vector<TransitionEntry> leave,
                          std::vector<TransitionEntry> press, std::vector<TransitionEntry> release,
                          std::vector<TransitionEntry> motion) {
    return {std::move(enter), std::move(leave), std::move(press), std::move(release),
            std::move(motion)};
}

// True when a release over the button ends in a state without hover although the pointer is still
// on it. EventHandler then asks the canvas for an enter event; in ONESTATE, for instance, the
// Enter column leads from active to hot_n.
bool GeneratesEnter(Transition transition, ButtonState from, ButtonState to) {
    if (transition == Transition::CHECKBOX || transition == Transition::RADIO) {
        return false;
    }
    return (from == S::down_n && to == S::active) || (from == S::down_a && to == S::normal);
}

} // namespace

// A row reads {from, to, callback}: in state `from` the column's event leads to `to`, and the flag
// tells whether the callback of the new state runs. A state without a row in a column ignores that
// event. The tables are built on first use and shared by all buttons.
const TransitionTable& TableOf(Transition transition) {
    // Momentary button: a click goes hot_n, down_n, active and calls back on the release. The next
    // Enter takes active to hot_n, so it can be clicked again. A release outside calls back too,
    // with the callback of normal.
    static const TransitionTable onestate =
        MakeTable({{S::normal, S::hot_n, false},
                   {S::down_out_n, S::down_n, false},
                   {S::active, S::hot_n, false}},
                  {{S::hot_n, S::normal, false}, {S::down_n, S::down_out_n, false}},
                  {{S::hot_n, S::down_n, false}},
                  {{S::down_out_n, S::normal, true}, {S::down_n, S::active, true}}, {});
    // Toggle: a click from hot_n ends in active, one from hot_a ends in normal, and each runs the
    // callback of the state reached. Dragging out before the release returns to the state before
    // the press without a callback.
    static const TransitionTable twostate =
        MakeTable({{S::normal, S::hot_n, false},
                   {S::down_out_n, S::down_n, false},
                   {S::active, S::hot_a, false},
                   {S::down_out_a, S::down_a, false}},
                  {{S::hot_n, S::normal, false},
                   {S::down_n, S::down_out_n, false},
                   {S::hot_a, S::active, false},
                   {S::down_a, S::down_out_a, false}},
                  {{S::hot_n, S::down_n, false}, {S::hot_a, S::down_a, false}},
                  {{S::down_out_n, S::normal, false},
                   {S::down_n, S::active, true},
                   {S::down_out_a, S::active, false},
                   {S::down_a, S::normal, true}},
                  {});
    // Toggles like twostate but has no hot states, so Press starts directly from normal or active.
    static const TransitionTable checkbox =
        MakeTable({{S::down_out_n, S::down_n, false}, {S::down_out_a, S::down_a, false}},
                  {{S::down_n, S::down_out_n, false}, {S::down_a, S::down_out_a, false}},
                  {{S::normal, S::down_n, false}, {S::active, S::down_a, false}},
                  {{S::down_out_n, S::normal, false},
                   {S::down_n, S::active, true},
                   {S::down_out_a, S::active, false},
                   {S::down_a, S::normal, true}},
                  {});
    // Press has no row for hot_a, so a click cannot switch an active radio button off; code such
    // as ButtonSet has to return it to normal.
    static const TransitionTable radio =
        MakeTable({{S::normal, S::hot_n, false},
                   {S::down_out_n, S::down_n, false},
                   {S::active, S::hot_a, false}},
                  {{S::hot_n, S::normal, false},
                   {S::down_n, S::down_out_n, false},
                   {S::hot_a, S::active, false}},
                  {{S::hot_n, S::down_n, false}},
                  {{S::down_out_n, S::normal, false}, {S::down_n, S::active, true}}, {});
    // The only table with a Motion row: the first motion after a press turns down_n into moving_n,
    // and further motions find no row. Every row calls back except the two hover ones between
    // normal and hot_n.
    static const TransitionTable slide =
        MakeTable({{S::normal, S::hot_n, false}, {S::down_out_n, S::moving_n, true}},
                  {{S::hot_n, S::normal, false}, {S::moving_n, S::down_out_n, true}},
                  {{S::hot_n, S::down_n, true}},
                  {{S::down_n, S::hot_n, true},
                   {S::down_out_n, S::normal, true},
                   {S::moving_n, S::hot_n, true}},
                  {{S::down_n, S::moving_n, true}});
    switch (transition) {
    case Transition::ONESTATE:
        return onestate;
    case Transition::TWOSTATE:
        return twostate;
    case Transition::CHECKBOX:
        return checkbox;
    case Transition::RADIO:
        return radio;
    case Transition::SLIDE:
        return slide;
    }
    return onestate;
}

Transition TransitionFromText(const std::string& type) {
    if (type == "TWOSTATE") {
        return Transition::TWOSTATE;
    }
    if (type == "RADIO") {
        return Transition::RADIO;
    }
    if (type == "CHECKBOX") {
        return Transition::CHECKBOX;
    }
    // Any other text, "SLIDE" included, gives ONESTATE.
    return Transition::ONESTATE;
}

const char* StateName(ButtonState state) {
    // Indexed by the enumerator's value, so the order must follow ButtonState.
    static const char* names[] = {"normal", "hot_n",  "down_n",     "down_out_n", "active",
                                  "hot_a",  "down_a", "down_out_a", "moving_n"};
    return names[static_cast<int>(state)];
}

bool ArgumentPresent(const std::any& arg) {
    if (!arg.has_value()) {
        return false;
    }
    // Only an empty std::string counts as absent; a held value of another type counts as present,
    // even a zero.
    if (const auto* text = std::any_cast<std::string>(&arg)) {
        return !text->empty();
    }
    return true;
}

// ---- Button -----------------------------------------------------------------------

Button::Button(ButtonParams params)
    : Widget({params.tag}, params.anchor), buttonTag_(params.tag),
      fullTag_(params.fullTag.value_or(Tags{params.tag})), font_(std::move(params.font)),
      fontPos_(params.fontPos), fontVal_(std::move(params.fontVal)),
      lockedImg_(std::move(params.lockedImg)), transition_(params.transition),
      helpText_(std::move(params.helpText)) {
    // A single picture serves every state. A longer list is assigned by the state's numeric value:
    // surplus pictures are dropped, and states left without one fall back to the first in
    // ImageFor.
    if (params.images.size() == 1) {
        images_.fill(params.images.front());
    } else {
        for (std::size_t i = 0; i < params.images.size() && i < images_.size(); ++i) {
            images_[i] = params.images[i];
        }
    }
}

// Searches the first picture for its outline once and keeps the result; the caller holds mutex_.
// The outline is computed at the current anchor, so MoveButton and OffsetAnchor must shift the
// kept points themselves.
const std::vector<double>& Button::OutlineLocked() const {
    if (!outlineFound_ && images_[0]) {
        const QImage normal = images_[0]->Image();
        try {
            polygon_ = FindImageBorderOffset(normal, normal.pixel(normal.width() - 1, 0), anchor_.x,
                                             anchor_.y);
        } catch (const Error&) {
            polygon_.clear(); // drawing the button fails
        }
    }
    // Set after a failed search as well, so a picture without an outline is not searched again on
    // each draw.
    outlineFound_ = true;
    return polygon_;
}

Button::~Button() {
    // The canvas may be gone already; bindings are dropped only when it is not.
    if (!canvasGuard_.isNull()) {
        for (CanvasEventType type : kColumnEvents) {
            canvasGuard_->Unbind(eventTag(), type);
        }
    }
}

// The fallback picture may itself be missing, so callers still have to test the result.
const std::optional<Picture>& Button::ImageFor(ButtonState st) const {
    const auto& image = images_[static_cast<std::size_t>(st)];
    return image ? image : images_[0];
}

// Registering again for a state replaces its earlier callback. With `moving` set, `st` and `arg`
// are not used: the callback is kept for motion, and down_n gets AnchorMovement, which binds it
// when the button is pressed.
void Button::RegisterCallback(ButtonCallback callback, ButtonState st, std::any arg, bool moving) {
    if (!moving) {
        callbacks_[st] = {std::move(callback), std::move(arg)};
        return;
    }
    callbacks_[ButtonState::down_n] = {[this](CanvasEvent* event, const std::any&) {
                                           if (event != nullptr) {
                                               AnchorMovement(*event);
                                           }
                                       },
                                       std::any()};
    movementCallback_ = std::move(callback);
}

void Button::RenderObject(Canvas* canvas) {
    {
        std::lock_guard lock(mutex_);
        // The old items must be deleted through the canvas that made them, before canvas_ is
        // replaced. A null argument redraws on the canvas already known.
        if (canvas_ != nullptr) {
            for (int id : imageItems_) {
                canvas_->Delete(id);
            }
            if (textItem_) {
                canvas_->Delete(*textItem_);
            }
        }
        imageItems_.clear();
        textItem_.reset();
        if (canvas != nullptr) {
            canvas_ = canvas;
            canvasGuard_ = canvas;
        }
    }
    const ButtonState state = currentstate();
    DrawGraphics(state);
    BindEvents(state);
}

// Replaces the state's picture and text, and creates the click zone on the first unlocked draw.
// While locked it adds only the locked picture and returns.
void Button::DrawGraphics(ButtonState st) {
    std::lock_guard lock(mutex_);
    if (canvas_ == nullptr) {
        throw Error("button \"" + buttonTag_ + "\" is drawn before it has a canvas");
    }
    if (locked_) {
        if (lockedImg_) {
            imageItems_.push_back(
                canvas_->CreateImage(anchor_.x, anchor_.y, lockedImg_->Image(), fullTag_));
        }
        return;
    }
    // Checked before the deletions below, so a throw here leaves the present picture in place.
    if (OutlineLocked().empty()) {
        throw Error("button \"" + buttonTag_ + "\" has no outline to click");
    }
    const std::optional<Picture>& image = ImageFor(st);
    for (int id : imageItems_) {
        canvas_->Delete(id);
    }
    imageItems_.clear();
    if (textItem_) {
        canvas_->Delete(*textItem_);
        textItem_.reset();
    }
    if (image) {
        imageItems_.push_back(canvas_->CreateImage(anchor_.x, anchor_.y, image->Image(), fullTag_));
    }
    if (fontVal_ && fontPos_ && !font_.empty()) {
        const std::size_t index = static_cast<std::size_t>(st);
        // Several fonts are indexed by state, and a state past the end uses the first. With three
        // fonts, down_n (2) takes the third and down_out_n (3) takes font_[0].
        const FontRecord& font = font_.size() > 1 && index < font_.size() ? font_[index] : font_[0];
        textItem_ = canvas_->CreateText(anchor_.x + fontPos_->x, anchor_.y + fontPos_->y, *fontVal_,
                                        font.type, font.color, TextAnchor::Center, fullTag_);
    }
    // The zone is created once and carries the event tag. Each redraw makes new items, so the zone
    // has to be raised above them again.
    if (zone_) {
        if (!imageItems_.empty()) {
            canvas_->Raise(*zone_, Target(imageItems_.back()));
        }
        if (textItem_) {
            canvas_->Raise(*zone_, Target(*textItem_));
        }
    } else {
        zone_ = canvas_->CreatePolygon(OutlineLocked(), {eventTag()});
        if (helpText_ && tooltips_) {
            canvas_->SetToolTip(*zone_, *helpText_);
        }
    }
}

void Button::Unbind(CanvasEventType type) {
    canvas_->Unbind(eventTag(), type);
}

// Binds the events that lead out of `st` and unbinds those that lead into it. For ONESTATE in
// hot_n, Leave and Press are bound and Enter is unbound. Release names hot_n in no row and keeps
// its binding; EventHandler ignores such an event because it finds no row.
void Button::BindEvents(ButtonState st) {
    const TransitionTable& table = TableOf(transition_);
    bool locked;
    {
        std::lock_guard lock(mutex_);
        locked = locked_;
    }
    for (int column = 0; column < 5; ++column) {
        const CanvasEventType type = kColumnEvents[column];
        for (const TransitionEntry& entry : table[static_cast<std::size_t>(column)]) {
            // A locked button loses the binding of every event its table uses, and gets bindings
            // back only when BindEvents runs again after the unlocking.
            if (locked) {
                Unbind(type);
            } else if (entry.from == st) {
                canvas_->Bind(eventTag(), type,
                              [this](CanvasEvent& event) { EventHandler(event); });
            } else if (entry.to == st) {
                Unbind(type);
            }
        }
    }
}

void Button::EventHandler(CanvasEvent& event) {
    const auto& column = TableOf(transition_)[static_cast<std::size_t>(ColumnOf(event.type))];
    const ButtonState from = currentstate();
    const auto entry = std::find_if(column.begin(), column.end(),
                                    [from](const TransitionEntry& e) { return e.from == from; });
    // No row for the current state: the event changes nothing.
    if (entry == column.end()) {
        return;
    }
    DrawGraphics(entry->to);
    BindEvents(entry->to);
    if (GeneratesEnter(transition_, from, entry->to)) {
        canvas_->GenerateEnter();
    }
    // ButtonSet::Activated compares this tag with its members' to find the one clicked, so it must
    // be set before the callback.
    event.tag = eventTag();
    {
        std::lock_guard lock(mutex_);
        currentstate_ = entry->to;
    }
    // The state is stored before the callback runs, so the callback sees the new state and a
    // change it makes itself is not overwritten here.
    if (entry->callback) {
        DoCallback(entry->to, &event);
    }
}

// Callers let go of mutex_ first, so a callback may query or change this button. A state without a
// callback is silently skipped.
void Button::DoCallback(ButtonState st, CanvasEvent* event) {
    auto found = callbacks_.find(st);
    if (found == callbacks_.end() || !found->second.first) {
        return;
    }
    const auto callback = found->second; // the callback may register others meanwhile
    callback.first(event, callback.second);
}

// Stores the state only: nothing is drawn, bound or called. A caller that wants the change shown
// has to redraw, or use ChangeState.
void Button::SetState(ButtonState state) {
    std::lock_guard lock(mutex_);
    currentstate_ = state;
}

// Changes the state from code. The callback gets a null event, by which ButtonSet::Activated tells
// this from a click. A locked button still takes the state, but its callback is skipped. The
// button needs a canvas, or DrawGraphics throws after the state was stored.
void Button::ChangeState(ButtonState state) {
    SetState(state);
    if (!IsLocked()) {
        DoCallback(state, nullptr);
    }
    DrawGraphics(state);
    BindEvents(state);
}

void Button::EnableDisableToolTips(int data) {
    std::lock_guard lock(mutex_);
    // 0 means tooltips on, any other value off. The flag is kept even without a zone, because
    // DrawGraphics reads it when it creates one.
    tooltips_ = data == 0;
    if (zone_ && canvas_ != nullptr && helpText_) {
        canvas_->SetToolTip(*zone_, tooltips_ ? *helpText_ : std::string());
    }
}

// Locks are held by name, so several users can lock the button independently, and the same name
// counts once. Without a locked picture the call has no effect. Only the bookkeeping changes here;
// picture and bindings follow at the next render. lockedCount_ stays equal to the length of
// lockedList_.
void Button::LockButton(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (!lockedImg_) {
        return;
    }
    if (!locked_) {
        locked_ = true;
        lockedCount_ = 1;
        lockedList_ = {name};
    } else if (std::find(lockedList_.begin(), lockedList_.end(), name) == lockedList_.end()) {
        lockedList_.push_back(name);
        ++lockedCount_;
    }
}

// The button opens only when the last name is released: held by "a" and "b", releasing "a" leaves
// the count at 1 and the button locked, then releasing "b" unlocks it. A name that holds no lock
// is ignored.
void Button::UnlockButton(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (!locked_ || !lockedImg_) {
        return;
    }
    auto found = std::find(lockedList_.begin(), lockedList_.end(), name);
    if (found == lockedList_.end()) {
        return;
    }
    lockedList_.erase(found);
    if (lockedCount_ == 1) {
        locked_ = false;
        lockedCount_ = 0;
    } else {
        --lockedCount_;
    }
}

// Drops all names at once, whoever set them; a later UnlockButton for one of them then does
// nothing.
void Button::ClearLock() {
    std::lock_guard lock(mutex_);
    locked_ = false;
    lockedCount_ = 0;
    lockedList_.clear();
}

// Runs as the down_n callback of a button registered with `moving`. It remembers where the press
// happened, with fractions cut off, and then hands motion events to the movement callback.
void Button::AnchorMovement(CanvasEvent& event) {
    {
        std::lock_guard lock(mutex_);
        mouseAnchor_ = {static_cast<int>(event.x), static_cast<int>(event.y)};
    }
    if (movementCallback_) {
        // The bound lambda owns a copy, so it does not depend on movementCallback_ staying
        // unchanged.
        auto callback = movementCallback_;
        canvas_->Bind(eventTag(), CanvasEventType::Motion,
                      [callback](CanvasEvent& motion) { callback(&motion, std::any()); });
    }
}

// Takes an absolute position and shifts by the difference: from (10, 20) to (15, 18), everything
// moves by dx 5 and dy -2.
void Button::MoveButton(Point pos) {
    std::lock_guard lock(mutex_);
    const int dx = pos.x - anchor_.x;
    const int dy = pos.y - anchor_.y;
    if (canvas_ != nullptr && (dx != 0 || dy != 0)) {
        canvas_->Move(buttonTag_, dx, dy);
        if (zone_) {
            canvas_->Move(*zone_, dx, dy);
        }
    }
    // polygon_ is a flat list of x, y pairs. It must follow the anchor because OutlineLocked does
    // not search again; while it is still empty, the later search uses the new anchor.
    for (std::size_t i = 0; i + 1 < polygon_.size(); i += 2) {
        polygon_[i] += dx;
        polygon_[i + 1] += dy;
    }
    // Lock order is mutex_ first, then fieldMutex_; taking them the other way round elsewhere
    // could deadlock.
    std::lock_guard fields(fieldMutex_);
    anchor_ = pos;
}

// Unlike MoveButton, shifts only the stored anchor and outline and moves nothing on the canvas.
void Button::OffsetAnchor(int dx, int dy) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i + 1 < polygon_.size(); i += 2) {
        polygon_[i] += dx;
        polygon_[i + 1] += dy;
    }
    Widget::OffsetAnchor(dx, dy);
}

// Takes away picture and text but keeps the click zone and its bindings; Destroy removes those
// too.
void Button::RemoveObject() {
    std::lock_guard lock(mutex_);
    if (canvas_ != nullptr) {
        for (int id : imageItems_) {
            canvas_->Delete(id);
        }
        if (textItem_) {
            canvas_->Delete(*textItem_);
        }
    }
    imageItems_.clear();
    textItem_.reset();
}

void Button::Destroy() {
    // Called before the lock is taken, since RemoveObject locks mutex_ itself.
    RemoveObject();
    std::lock_guard lock(mutex_);
    if (canvas_ != nullptr) {
        for (CanvasEventType type : kColumnEvents) {
            canvas_->Unbind(eventTag(), type);
        }
        if (zone_) {
            canvas_->Delete(*zone_);
        }
    }
    zone_.reset();
}

void Button::SetRollbackValue() {
    rollback_ = currentstate();
}

void Button::RollbackControl() {
    // Without a remembered state, or when it is still the current one, nothing happens, so its
    // callback is not repeated.
    if (rollback_ && *rollback_ != currentstate()) {
        ChangeState(*rollback_);
    }
}

ButtonState Button::currentstate() const {
    std::lock_guard lock(mutex_);
    return currentstate_;
}

bool Button::IsLocked() const {
    std::lock_guard lock(mutex_);
    return locked_;
}

// Returns a copy, so the caller can use it after the lock is gone. The first call may run the
// outline search; the result is empty when no outline was found.
std::vector<double> Button::Polygon() const {
    std::lock_guard lock(mutex_);
    return OutlineLocked();
}

std::optional<int> Button::ZoneItem() const {
    std::lock_guard lock(mutex_);
    return zone_;
}

Point Button::MouseAnchor() const {
    std::lock_guard lock(mutex_);
    return mouseAnchor_;
}

void Button::SetMouseAnchor(Point point) {
    std::lock_guard lock(mutex_);
    mouseAnchor_ = point;
}

// ---- ButtonSet --------------------------------------------------------------------

ButtonSet::ButtonSet(std::vector<ButtonSetMember> members, Button* activeButton)
    : Widget({}, {}), members_(std::move(members)), activeButton_(activeButton) {
    // The set takes over the active callback of each member, replacing one registered earlier;
    // registering another for that state later would cut the member off from the set. The lambda
    // keeps a pointer to the set, which must therefore outlive its use by the buttons.
    for (const ButtonSetMember& member : members_) {
        member.button->RegisterCallback(
            [this](CanvasEvent* event, const std::any& arg) { Activated(event, arg); },
            ButtonState::active, member.arg);
    }
}

// Sets states without drawing or calling back. Null selects the member already in activeButton_
// again. For a button outside the set, the members become normal and the previous choice is then
// made active once more.
void ButtonSet::SetActive(Button* b) {
    for (const ButtonSetMember& member : members_) {
        if (member.button == b || (b == nullptr && member.button == activeButton_)) {
            activeButton_ = member.button;
            active_ = member.button->tag();
        } else {
            member.button->SetState(ButtonState::normal);
        }
    }
    if (activeButton_ != nullptr) {
        activeButton_->SetState(ButtonState::active);
    }
}

void ButtonSet::ClearActive() {
    for (const ButtonSetMember& member : members_) {
        member.button->SetState(ButtonState::normal);
    }
    // activeButton_ is kept, so SetActive(nullptr) can bring the last choice back.
    active_.reset();
}

void ButtonSet::Activated(CanvasEvent* event, const std::any&) {
    if (event == nullptr) {
        return; // a member made active by ChangeState: nothing chosen, nothing called
    }
    const ButtonSetMember* chosen = nullptr;
    for (const ButtonSetMember& member : members_) {
        if (member.button->eventTag() == event->tag) {
            // A member already chosen is not reported again. An unset active_ differs from every
            // tag, so the first click counts.
            if (event->tag != active_) {
                active_ = event->tag;
                activeButton_ = member.button;
                chosen = &member;
            }
        } else if (member.button->currentstate() != ButtonState::normal) {
            // ChangeState rather than SetState, because the member losing the choice has to be
            // redrawn and rebound.
            member.button->ChangeState(ButtonState::normal);
        }
    }
    // Called after the loop, when the other members are already back to normal, so the callback
    // sees a settled set.
    if (chosen != nullptr && chosen->callback) {
        if (ArgumentPresent(chosen->arg)) {
            chosen->callback(nullptr, chosen->arg);
        } else {
            chosen->callback(event, std::any());
        }
    }
}

void ButtonSet::RenderObject(Canvas* canvas) {
    if (canvas != nullptr) {
        canvas_ = canvas;
    }
    // Passes the kept canvas, so a null argument redraws the members on the one given earlier.
    for (const ButtonSetMember& member : members_) {
        member.button->RenderObject(canvas_);
    }
}

void ButtonSet::RemoveObject() {
    for (const ButtonSetMember& member : members_) {
        member.button->RemoveObject();
    }
}

void ButtonSet::SetRollbackValue() {
    rollback_ = activeButton_;
}

int ButtonSet::RollbackChange() const {
    // 1 when the choice differs from the remembered one, and also when nothing is active: after
    // ClearActive the two pointers may still be equal.
    return (rollback_ != activeButton_ || !active_) ? 1 : 0;
}

// Returns to the member remembered by SetRollbackValue, or clears the set when there was none. If
// that member is active already, its callback is not run again.
void ButtonSet::RollbackControl() {
    if (rollback_ == nullptr) {
        ClearActive();
        return;
    }
    if (rollback_->tag() == active_) {
        return;
    }
    SetActive(rollback_);
    // SetActive calls nobody, so the restored member's callback is run here. The event is null
    // even without an argument, as no click took place.
    for (const ButtonSetMember& member : members_) {
        if (member.button == rollback_ && member.callback) {
            if (ArgumentPresent(member.arg)) {
                member.callback(nullptr, member.arg);
            } else {
                member.callback(nullptr, std::any());
            }
        }
    }
}

} // namespace qmon::ui
