#include "ui/window_manager.h"

#include "platform/error.h"

#include <algorithm>

namespace qmon::ui {

namespace {
constexpr const char* kWindowManagerError = "WindowManagerError";
}

WManager::WManager(ThreadManager* threadMgr) : threadMgr_(threadMgr) {}

void WManager::RegisterMasterWindow(WindowBase* window, Point loc) {
    if (master_ != nullptr) {
        throw Error(kWindowManagerError, "A master has already been set up.");
    }
    master_ = window;
    masterloc_ = loc;
    master_->SetDrawRequest([this] { return requestDraw(); });
    BindEvents(window);
    window->DrawMe(kOffScreen);
}

void WManager::RegisterSlaveWindow(TrayWindow* window) {
    if (master_ == nullptr) {
        throw Error(kWindowManagerError, "Master window is not registered.");
    }
    slaves_.push_back(window);
    BindEvents(window);
    window->DrawMe(kOffScreen);
}

void WManager::SetupWindowDrag(Canvas* canvas, std::string tag) {
    dragTag_ = std::move(tag);
    dragCanvas_ = canvas;
    canvas->BindCanvas(CanvasEventType::Press, [this](CanvasEvent& e) { MouseDown(e); });
    canvas->BindCanvas(CanvasEventType::Motion, [this](CanvasEvent& e) { Motion(e); });
    canvas->BindCanvas(CanvasEventType::Release, [this](CanvasEvent& e) { MouseUp(e); });
}

void WManager::SetupTrayOpen(TrayWindow* slave) {
    if (master_ == nullptr || !IsSlave(slave)) {
        throw Error(kWindowManagerError,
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
    window->MappedDraw();
    window->DrawMe(masterloc_);
    if (window == master_) {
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
    if (window != master_ || !master_->IsNormalState()) {
        return;
    }
    bool restored = false;
    for (TrayWindow* slave : slaves_) {
        if (!slave->IsNormalState()) {
            slave->SetDecorated(false);
            slave->showNormal();
            slave->DrawMe(masterloc_);
            restored = true;
        }
    }
    if (restored) {
        MasterFocusRule();
    }
}

void WManager::MouseDown(const CanvasEvent& event) {
    dragStatus_ = 1;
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
    const int dx = event.xRoot - lastPointer_.x;
    const int dy = event.yRoot - lastPointer_.y;
    lastPointer_.x += dx;
    lastPointer_.y += dy;
    masterloc_.x += dx;
    masterloc_.y += dy;
    MoveWindows();
}

void WManager::MouseUp(const CanvasEvent&) {
    dragStatus_ = 0;
}

} // namespace qmon::ui
