#pragma once
// The window group: the main window (master) and its drawers (slaves). The drawers follow
// the master, lie below it, are minimised and hidden with it and come back with it; a drag
// on the master's canvas moves the whole group and pauses redraws while the button is held.
// Where the user left the group is remembered in the registry and used at the next start,
// and the group starts wholly on one screen.

#include "platform/registry.h"
#include "platform/threads/thread_manager.h"
#include "ui/canvas.h"
#include "ui/value.h"
#include "ui/window_base.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace qmon::ui {

class WManager {
public:
    static constexpr Point kOffScreen{10000, 10000};

    explicit WManager(ThreadManager* threadMgr);

    // Remembers where the user leaves the group in `registry`, and starts the master there
    // rather than at the position given to RegisterMasterWindow. Call before registering.
    void RememberPositionIn(platform::Registry& registry) { positionStore_ = &registry; }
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
    void MinimizeEvent(WindowBase* window);
    void MouseDown(const CanvasEvent& event);
    void Motion(const CanvasEvent& event);
    void MouseUp(const CanvasEvent& event);

private:
    void BindEvents(WindowBase* window);
    void MasterFocusRule();
    // Shows every drawer that is minimised or hidden again, at its place by the master.
    void RestoreSlaves();
    // Moves `masterloc_` so that the master and every drawer, closed or open, lie on the
    // screen the master starts on (the master first, should the group not fit).
    void KeepOnScreen();
    void SavePosition() const;
    bool IsSlave(const WindowBase* window) const;

    ThreadManager* threadMgr_;
    WindowBase* master_ = nullptr;
    Point masterloc_;
    std::vector<TrayWindow*> slaves_;
    std::atomic<int> dragStatus_{0};
    std::string dragTag_;
    Canvas* dragCanvas_ = nullptr;
    Point lastPointer_;
    platform::Registry* positionStore_ = nullptr;
    bool dragMoved_ = false;
    bool placed_ = false;
};

// The registry value under the program's key that holds where the main window was left, as
// the text "x,y".
inline constexpr const char* kWindowPositionValue = "WindowPosition";

// The position held in `text`, or nothing when it is not two whole numbers "x,y" within
// +-100000.
std::optional<Point> ParseWindowPosition(const std::string& text);

} // namespace qmon::ui
