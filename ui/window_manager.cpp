/*
 * Keeps a main window and its drawers together as one group. The group's place is `masterloc_`: a
 * drag or the start-up correction changes it, and each window is then drawn from it, the drawers
 * adding their own path offset. Registration comes first, master before drawers, and parks the
 * windows off screen until map events draw them in place. The events bound there keep visibility,
 * stacking and focus in step, and the end of a drag stores the position.
 */
#include "ui/window_manager.h"

#include "platform/error.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <charconv>
#include <string_view>

namespace qmon::ui {

namespace {

constexpr int kPositionLimit = 100000;

std::optional<Point> RememberedPosition(const platform::Registry* registry) {
    if (registry == nullptr) {
        return std::nullopt;
    }
    try {
        return ParseWindowPosition(registry->GetString(platform::kAppKey, kWindowPositionValue));
    } catch (const Error&) {
        return std::nullopt; // never saved, or not a text: the start-up's position
    }
}

std::optional<int> ParseCoordinate(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // `from_chars` takes no leading space or plus sign and stops at the first character that does
    // not fit, so requiring `stop == end` rejects "12px". An empty text or a number too big for an
    // int comes back as an error.
    if (error != std::errc() || stop != end || value < -kPositionLimit || value > kPositionLimit) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<Point> ParseWindowPosition(const std::string& text) {
    // Splits at the first comma: "120,-45" gives {120, -45}, while "1,2,3" fails because "2,3" is
    // not a whole number.
    const auto comma = text.find(',');
    if (comma == std::string::npos) {
        return std::nullopt;
    }
    const std::string_view view(text);
    const auto x = ParseCoordinate(view.substr(0, comma));
    const auto y = ParseCoordinate(view.substr(comma + 1));
    if (!x || !y) {
        return std::nullopt;
    }
    return Point{*x, *y};
}

WManager::WManager(ThreadManager* threadMgr) : threadMgr_(threadMgr) {}

void WManager::RegisterMasterWindow(WindowBase* window, Point loc) {
    if (master_ != nullptr) {
        throw Error(error_kind::kWindowManager, "A master has already been set up.");
    }
    master_ = window;
    masterloc_ = RememberedPosition(positionStore_).value_or(loc);
    master_->SetDrawRequest([this] { return requestDraw(); });
    BindEvents(window);
    window->DrawMe(kOffScreen);
}

void WManager::RegisterSlaveWindow(TrayWindow* window) {
    // The handlers bound below use `master_` without a null test, so a drawer may not come first.
    if (master_ == nullptr) {
        throw Error(error_kind::kWindowManager, "Master window is not registered.");
    }
    slaves_.push_back(window);
    BindEvents(window);
    window->DrawMe(kOffScreen);
}

void WManager::SetupWindowDrag(Canvas* canvas, std::string tag) {
    dragTag_ = std::move(tag);
    dragCanvas_ = canvas;
    // Press and release count anywhere on the canvas and pause redraws; only `Motion` checks the
    // tag.
    canvas->BindCanvas(CanvasEventType::Press, [this](CanvasEvent& e) { MouseDown(e); });
    canvas->BindCanvas(CanvasEventType::Motion, [this](CanvasEvent& e) { Motion(e); });
    canvas->BindCanvas(CanvasEventType::Release, [this](CanvasEvent& e) { MouseUp(e); });
}

void WManager::SetupTrayOpen(TrayWindow* slave) {
    if (master_ == nullptr || !IsSlave(slave)) {
        throw Error(error_kind::kWindowManager,
                    "Master window or specified slave window is not registered.");
    }
    master_->RegisterTray(slave);
}

void WManager::MoveWindows() {
    for (TrayWindow* slave : slaves_) {
        slave->DrawMe(masterloc_);
    }
    master_->DrawMe(masterloc_);
}

bool WManager::IsSlave(const WindowBase* window) const {
    return std::find(slaves_.begin(), slaves_.end(), window) != slaves_.end();
}

void WManager::BindEvents(WindowBase* window) {
    window->onMap = [this, window] { MapEvent(window); };
    window->onUnmap = [this, window] { UnmapEvent(window); };
    window->onFocusIn = [this, window] { FocusInEvent(window); };
    window->onConfigure = [this, window] { ConfigureEvent(window); };
    window->onMinimize = [this, window] { MinimizeEvent(window); };
}

// Drawers lie just below the master: raise each of them, then the master above them.
void WManager::MasterFocusRule() {
    for (TrayWindow* slave : slaves_) {
        if (slave->isVisible()) {
            slave->raise();
        }
    }
    if (master_->isVisible()) {
        master_->raise();
    }
}

void WManager::MapEvent(WindowBase* window) {
    // Only the first map corrects the place; later ones, after a hide or a restore, must leave the
    // group where the user dragged it.
    if (window == master_ && !placed_) {
        placed_ = true;
        KeepOnScreen();
    }
    window->MappedDraw();
    window->DrawMe(masterloc_);
    if (window == master_) {
        // Restored by the window manager: the drawers come back with the master.
        if (master_->IsNormalState()) {
            RestoreSlaves();
        }
        MasterFocusRule();
    } else {
        master_->activateWindow();
        MasterFocusRule();
    }
}

void WManager::UnmapEvent(WindowBase* window) {
    if (window != master_) {
        return;
    }
    for (TrayWindow* slave : slaves_) {
        slave->SetDecorated(true);
        slave->hide();
    }
}

void WManager::FocusInEvent(WindowBase* window) {
    if (window != master_) {
        master_->activateWindow();
    }
    MasterFocusRule();
}

void WManager::ConfigureEvent(WindowBase* window) {
    // Minimising fires this handler too, right after `MinimizeEvent`; without the state check the
    // drawers would be restored as soon as they were minimised.
    if (window != master_ || !master_->IsNormalState()) {
        return;
    }
    RestoreSlaves();
}

// The group is minimised as one: the drawers go with the master (and, with no window manager
// to iconify anything, stay where they are, as the master does).
void WManager::MinimizeEvent(WindowBase* window) {
    if (window != master_) {
        return;
    }
    for (TrayWindow* slave : slaves_) {
        if (slave->isVisible() && !slave->isMinimized()) {
            slave->showMinimized();
        }
    }
}

void WManager::RestoreSlaves() {
    bool restored = false;
    for (TrayWindow* slave : slaves_) {
        if (!slave->IsNormalState()) {
            slave->SetDecorated(false);
            slave->showNormal();
            slave->DrawMe(masterloc_);
            restored = true;
        }
    }
    // Restacking is skipped when nothing came back, since moves of the master, drag steps
    // included, arrive here as well.
    if (restored) {
        MasterFocusRule();
    }
}

void WManager::KeepOnScreen() {
    const QPoint at(masterloc_.x, masterloc_.y);
    QScreen* screen = QGuiApplication::screenAt(at);
    // The remembered corner may lie on a screen that is no longer connected; the primary screen
    // then takes over.
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect main(at, QSize(master_->Width(), master_->Height()));
    QRect group = main;
    for (const TrayWindow* slave : slaves_) {
        // The path's ends are the closed and open positions, so their bounding rectangle also
        // covers a straight slide between them. An empty path counts as the master's corner, as in
        // `TrayWindow::DrawMe`.
        for (const Point& offset : {slave->Path.empty() ? Point{} : slave->Path.front(),
                                    slave->Path.empty() ? Point{} : slave->Path.back()}) {
            group |= QRect(at + QPoint(offset.x, offset.y), QSize(slave->Width(), slave->Height()));
        }
    }
    // Shift the group into the area; where it does not fit, the master's own corner wins.
    auto shift = [](int low, int high, int areaLow, int areaHigh, int mainLow, int mainHigh) {
        // Later tests override earlier ones: the group's far edge, its near edge, then the
        // master's far and near edges. With an area of 0 to 999, a group of 100 to 1299 and a
        // master of 700 to 1299, `d` becomes -300, then -100 because the group would start at
        // -200, then -300 again to bring the master's end to 999. The master then covers 400 to
        // 999 and part of the group stays outside.
        int d = 0;
        if (high > areaHigh) {
            d = areaHigh - high;
        }
        if (low + d < areaLow) {
            d = areaLow - low;
        }
        if (mainHigh + d > areaHigh) {
            d = areaHigh - mainHigh;
        }
        if (mainLow + d < areaLow) {
            d = areaLow - mainLow;
        }
        return d;
    };
    masterloc_.x +=
        shift(group.left(), group.right(), area.left(), area.right(), main.left(), main.right());
    masterloc_.y +=
        shift(group.top(), group.bottom(), area.top(), area.bottom(), main.top(), main.bottom());
}

void WManager::SavePosition() const {
    if (positionStore_ == nullptr) {
        return;
    }
    try {
        positionStore_->SetValue(platform::kAppKey, kWindowPositionValue,
                                 std::to_string(masterloc_.x) + "," + std::to_string(masterloc_.y));
    } catch (const Error&) {
        // A position that cannot be kept only means the next start uses the default one.
    }
}

void WManager::MouseDown(const CanvasEvent& event) {
    dragStatus_ = 1;
    dragMoved_ = false;
    lastPointer_ = {event.xRoot, event.yRoot};
}

void WManager::Motion(const CanvasEvent& event) {
    const auto current = dragCanvas_ != nullptr ? dragCanvas_->Current() : std::nullopt;
    if (!current) {
        return;
    }
    const auto info = dragCanvas_->Info(*current);
    if (!info || std::find(info->tags.begin(), info->tags.end(), dragTag_) == info->tags.end()) {
        return;
    }
    // Root coordinates are used because the window moves under the pointer, which would distort
    // positions measured inside it. A pointer going from 300 to 307 moves `masterloc_.x` by 7. An
    // ignored event leaves `lastPointer_` alone, so the next accepted one covers the whole
    // distance.
    const int dx = event.xRoot - lastPointer_.x;
    const int dy = event.yRoot - lastPointer_.y;
    lastPointer_.x += dx;
    lastPointer_.y += dy;
    masterloc_.x += dx;
    masterloc_.y += dy;
    dragMoved_ = dragMoved_ || dx != 0 || dy != 0;
    MoveWindows();
}

void WManager::MouseUp(const CanvasEvent&) {
    dragStatus_ = 0;
    // A plain click leaves the registry untouched.
    if (dragMoved_) {
        dragMoved_ = false;
        SavePosition();
    }
}

} // namespace qmon::ui
