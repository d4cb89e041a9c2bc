#pragma once
// Skinned windows: a fixed-size window exactly as large as its background image, whose
// content is one canvas with the background as its first item (tags "bckgrnd", "drag").

#include "platform/threads/thread_manager.h"
#include "ui/canvas.h"
#include "ui/page_manager.h"
#include "ui/value.h"

#include "ui/picture.h"
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qmon::ui {

class TrayWindow;

class WindowBase : public QWidget, public PageHost {
public:
    explicit WindowBase(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~WindowBase() override;

    // The window takes the size of `image` and keeps it, so that the pages that show the
    // same picture share its pixels.
    void Initialize(const Picture& image, ThreadManager* thread);
    void SetupBackground(const Picture& image);
    // Places the window at `coord` (when given and different) with its fixed size.
    virtual void DrawMe(std::optional<Point> coord = std::nullopt);
    virtual void MappedDraw();
    // The data of value `subkey` under HKEY_LOCAL_MACHINE\`regpath`, as text.
    static std::string GetRegValue(const std::string& regpath, const std::string& subkey);
    // The main window opens and closes this drawer from its fan-tray button.
    virtual void RegisterTray(TrayWindow* tray);

    Canvas* canvas() const { return canvas_.get(); }
    ThreadManager* thread() const { return thread_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Window decorations (title bar and frame) on or off.
    void SetDecorated(bool decorated);
    bool IsNormalState() const;

    // Runs `fn` on the GUI thread from the event loop after `ms` milliseconds; callable from
    // any thread.
    void after(int ms, std::function<void()> fn);
    // PageHost: the worker pool's timer; callable from any thread once Initialize gave the
    // window its pool.
    void scheduleTick(int ms, std::function<void()> tick) override;
    int drawRequest() override;
    // Who answers drawRequest (the window group for the main window).
    void SetDrawRequest(std::function<int()> answer) { drawAnswer_ = std::move(answer); }

    // Window events, for the window group.
    std::function<void()> onMap;
    std::function<void()> onUnmap;
    std::function<void()> onFocusIn;
    std::function<void()> onConfigure;
    std::function<void()> onMinimize;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Canvas> canvas_;
    std::optional<Picture> background_;
    ThreadManager* thread_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::function<int()> drawAnswer_;
};

// A drawer: a separate top-level window that slides out from behind the main window along
// its path, one position every 25 ms.
class TrayWindow : public WindowBase {
public:
    TrayWindow(WindowBase* master, const Picture& image, ThreadManager* thread);

    void OpenDrawer();
    void CloseDrawer();
    void Animate();
    void DrawMe(std::optional<Point> masterloc = std::nullopt) override;
    void MappedDraw() override;

    void SetPath(std::vector<Point> path) { Path = std::move(path); }

    std::vector<Point> Path;
    int loc = 0;
    Point masterloc;
    int DrawerState = 1;
    int maxheight = 0;
    int maxwidth = 0;

protected:
    WindowBase* master_;
};

// Chooses the X11 platform (XWayland) on a Wayland session unless the platform was chosen
// already, so that window positions work. Call before the QApplication is made.
void PreferXcbOnWayland();

} // namespace qmon::ui
