#include "ui/window_base.h"

#include "platform/error.h"
#include "platform/registry.h"
#include "ui/gui_timer.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <cstdlib>

namespace qmon::ui {

WindowBase::WindowBase(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

WindowBase::~WindowBase() = default;

void WindowBase::Initialize(const Picture& image, ThreadManager* thread) {
    thread_ = thread;
    SetupBackground(image);
}

void WindowBase::SetupBackground(const Picture& picture) {
    background_ = picture;
    const QImage image = picture.Image();
    width_ = image.width();
    height_ = image.height();
    setFixedSize(width_, height_); // not resizable
    canvas_ = std::make_unique<Canvas>(width_, height_, this);
    canvas_->Widget()->move(0, 0);
    canvas_->CreateImage(0, 0, image, {"bckgrnd", "drag"});
}

void WindowBase::DrawMe(std::optional<Point> coord) {
    if (coord && (pos().x() != coord->x || pos().y() != coord->y)) {
        setGeometry(coord->x, coord->y, width_, height_);
        move(coord->x, coord->y);
    } else {
        resize(width_, height_);
    }
    update();
}

void WindowBase::MappedDraw() {
    update();
}

std::string WindowBase::GetRegValue(const std::string& regpath, const std::string& subkey) {
    const platform::RegValue value = platform::SystemRegistry().GetValue(regpath, subkey);
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    if (const auto* number = std::get_if<std::uint32_t>(&value)) {
        return std::to_string(*number);
    }
    std::string joined;
    for (const std::string& part : std::get<std::vector<std::string>>(value)) {
        joined += (joined.empty() ? "" : "\n") + part;
    }
    return joined;
}

void WindowBase::RegisterTray(TrayWindow*) {}

void WindowBase::SetDecorated(bool decorated) {
    const bool frameless = windowFlags().testFlag(Qt::FramelessWindowHint);
    if (frameless == !decorated) {
        return;
    }
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, !decorated);
    if (wasVisible) {
        show(); // changing the flags hides a top-level window
    }
}

bool WindowBase::IsNormalState() const {
    return isVisible() && !isMinimized();
}

void WindowBase::after(int ms, std::function<void()> fn) {
    if (!canvas_) {
        CallAfter(this, ms, std::move(fn));
        return;
    }
    // Through the canvas's mailbox, which dies with the window and its pending calls.
    canvas_->PostToGui([this, ms, fn = std::move(fn)] { QTimer::singleShot(ms, this, fn); });
}

void WindowBase::scheduleTick(int ms, std::function<void()> tick) {
    if (thread_ == nullptr) {
        throw Error("a page tick was scheduled before the window has its worker pool");
    }
    // Kept by the worker pool: a tick that finds nothing to do never wakes the GUI. Ticks
    // of one period fall on one grid, so that the chains of every window and page due
    // together share a wake-up of the pool.
    thread_->DoOnGrid(ms, std::move(tick));
}

int WindowBase::drawRequest() {
    return drawAnswer_ ? drawAnswer_() : 1;
}

void WindowBase::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (onMap) {
        onMap();
    }
}

void WindowBase::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising unmaps the window too; that is the window group's minimise, not a hide.
    if (onUnmap && !isMinimized()) {
        onUnmap();
    }
}

void WindowBase::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (onConfigure) {
        onConfigure();
    }
}

void WindowBase::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        if (isMinimized() && onMinimize) {
            onMinimize();
        }
        if (onConfigure) {
            onConfigure();
        }
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow() && onFocusIn) {
        onFocusIn();
    }
}

// The drawer is its own top-level window rather than a transient of the main window:
// window managers keep transient windows above their parent, and the drawers must lie
// below it. It never takes the focus.
TrayWindow::TrayWindow(WindowBase* master, const Picture& image, ThreadManager* thread)
    : WindowBase(nullptr, Qt::Window | Qt::WindowDoesNotAcceptFocus), master_(master) {
    Initialize(image, thread);
    maxwidth = Width();
    maxheight = Height();
}

void TrayWindow::OpenDrawer() {
    DrawerState = 1;
    Animate();
}

void TrayWindow::CloseDrawer() {
    DrawerState = -1;
    Animate();
}

void TrayWindow::Animate() {
    const int next = loc + DrawerState;
    if (next < 0 || next > static_cast<int>(Path.size()) - 1) {
        return;
    }
    loc = next;
    after(25, [this] { Animate(); });
    DrawMe(masterloc);
}

void TrayWindow::DrawMe(std::optional<Point> where) {
    if (where) {
        masterloc = *where;
    }
    Point offset;
    if (loc >= 0 && loc < static_cast<int>(Path.size())) {
        offset = Path[static_cast<std::size_t>(loc)];
    }
    WindowBase::DrawMe(Point{offset.x + masterloc.x, offset.y + masterloc.y});
}

void TrayWindow::MappedDraw() {
    SetDecorated(false);
    WindowBase::MappedDraw();
}

void PreferXcbOnWayland() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    if ((platform == nullptr || *platform == '\0') && wayland != nullptr && *wayland != '\0' &&
        x11 != nullptr && *x11 != '\0') {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
}

} // namespace qmon::ui
