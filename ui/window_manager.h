#pragma once
// The window group: the main window (master) and its drawers (slaves). The drawers follow
// the master, lie below it, hide with it and come back with it; a drag on the master's
// canvas moves the whole group and pauses redraws while the button is held.

#include "app/thread_manager.h"
#include "ui/canvas.h"
#include "ui/value.h"
#include "ui/window_base.h"

#include <atomic>
#include <string>
#include <vector>

namespace qmon::ui {

class WManager {
public:
    static constexpr Point kOffScreen{10000, 10000};

    explicit WManager(ThreadManager* threadMgr);

    void RegisterMasterWindow(WindowBase* window, Point loc);
    void RegisterSlaveWindow(TrayWindow* window);
    void SetupWindowDrag(Canvas* canvas, std::string tag);
    void SetupTrayOpen(TrayWindow* slave);
    // 1 unless a button is held on the master's canvas; called from worker threads.
    int requestDraw() const { return dragStatus_.load() == 0 ? 1 : 0; }
    void MoveWindows();

    Point masterloc() const { return masterloc_; }
    WindowBase* master() const { return master_; }
    const std::vector<TrayWindow*>& slaves() const { return slaves_; }

    // Event handlers (bound by the registration; public for the window classes).
    void MapEvent(WindowBase* window);
    void UnmapEvent(WindowBase* window);
    void FocusInEvent(WindowBase* window);
    void ConfigureEvent(WindowBase* window);
    void MouseDown(const CanvasEvent& event);
    void Motion(const CanvasEvent& event);
    void MouseUp(const CanvasEvent& event);

private:
    void BindEvents(WindowBase* window);
    void MasterFocusRule();
    bool IsSlave(const WindowBase* window) const;

    ThreadManager* threadMgr_;
    WindowBase* master_ = nullptr;
    Point masterloc_;
    std::vector<TrayWindow*> slaves_;
    std::atomic<int> dragStatus_{0};
    std::string dragTag_;
    Canvas* dragCanvas_ = nullptr;
    Point lastPointer_;
};

} // namespace qmon::ui
