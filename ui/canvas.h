#pragma once
// A drawing canvas with Tk-like semantics over QGraphicsScene: items with ids and tags,
// images, texts and invisible polygons, deletion, stacking, moves, per-item and per-tag
// pointer bindings with an implicit grab while the left button is held, the item under the
// pointer and generated enter events.
//
// Mutating calls may come from any thread. Every call takes its place in one queue at the
// moment it is made (item ids are handed out then), and the GUI thread carries the queue
// out in order: at once when the caller is the GUI thread, otherwise through a posted
// event. Nobody ever waits for another thread. Queries run on the GUI thread only; they
// first carry out everything queued before them. Pixmaps are made on the GUI thread only;
// callers pass QImage.

#include "ui/gui_mailbox.h"

#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class QGraphicsItem;
class QGraphicsScene;
class QWidget;

namespace qmon::ui {

using Tags = std::vector<std::string>;

// Which point of a text lies on its position.
enum class TextAnchor { NW, N, NE, W, Center, E, SW, S, SE };

// Parses "NW", "NE", "SW", "SE", "CENTER" (and "N", "S", "W", "E"), any case. Throws
// qmon::Error for anything else.
TextAnchor ParseTextAnchor(const std::string& text);

enum class CanvasEventType { Enter, Leave, Press, Release, Motion };

struct CanvasEvent {
    CanvasEventType type = CanvasEventType::Enter;
    double x = 0; // canvas coordinates
    double y = 0;
    int xRoot = 0; // screen coordinates
    int yRoot = 0;
    int item = 0;    // the item the event was delivered to, 0 for canvas-level events
    std::string tag; // free for handlers to mark the event (buttons put their event tag)
    bool generated = false;
};

using CanvasHandler = std::function<void(CanvasEvent&)>;

// An item id or a tag (the tag "all" names every item, "current" the item under the pointer).
class Target {
public:
    Target(int id) : id_(id) {}
    Target(const char* tag) : tag_(tag) {}
    Target(std::string tag) : tag_(std::move(tag)) {}

    int Id() const { return id_; }
    const std::string& Tag() const { return tag_; }
    // Key used in the binding tables.
    std::string Key() const { return id_ != 0 ? "#" + std::to_string(id_) : tag_; }

private:
    int id_ = 0;
    std::string tag_;
};

enum class ItemKind { Image, Text, Polygon };

// What a query reports about one item.
struct ItemInfo {
    int id = 0;
    ItemKind kind = ItemKind::Image;
    Tags tags;
    double x = 0; // top-left corner of the item's bounding box
    double y = 0;
    double width = 0;
    double height = 0;
    std::string text; // texts
    std::string font;
    std::string color;
    QImage image;               // images
    std::vector<double> coords; // polygons
    std::string toolTip;
};

class CanvasView;

class Canvas : public QObject {
public:
    // Made on the GUI thread. The view has exactly this size, background "#00FF00", no frame.
    Canvas(int width, int height, QWidget* parent = nullptr);
    ~Canvas() override;

    QWidget* Widget() const;
    // The widget that receives the pointer events.
    QWidget* Viewport() const;

    // ---- any thread -------------------------------------------------------------
    int CreateImage(double x, double y, const QImage& image, Tags tags);
    int CreateText(double x, double y, std::string text, std::string font, std::string color,
                   TextAnchor anchor, Tags tags);
    // Gives text item `id` a new text placed by its anchor at (x, y) and puts it on top, as
    // a new item in its place would be; it keeps its id, tags, font and colour. Nothing
    // happens when `id` is no text item.
    void SetText(int id, double x, double y, std::string text);
    // An invisible polygon (no fill, no outline) that still receives pointer events inside.
    int CreatePolygon(std::vector<double> coords, Tags tags);
    void Delete(const Target& target);
    // Raise to the top, or just above the topmost item of `above`.
    void Raise(const Target& target, std::optional<Target> above = std::nullopt);
    // Lower to the bottom, or just below the lowest item of `below`.
    void Lower(const Target& target, std::optional<Target> below = std::nullopt);
    void Move(const Target& target, double dx, double dy);
    // Balloon help shown while the pointer rests on the items; empty text removes it.
    void SetToolTip(const Target& target, std::string text);
    // One handler per (target, event); binding again replaces it.
    void Bind(const Target& target, CanvasEventType type, CanvasHandler handler);
    // Nothing a handler throws leaves the event loop: it goes to ReportUserError
    // (ui/user_errors.h).
    void Unbind(const Target& target, CanvasEventType type);
    bool IsBound(const Target& target, CanvasEventType type) const;
    // Canvas-wide handler, run after the item handlers for every event of that type.
    void BindCanvas(CanvasEventType type, CanvasHandler handler);
    // Asks for an enter event on the item under the pointer, delivered from the event loop
    // after the current handler has returned.
    void GenerateEnter();
    // Runs `fn` on the GUI thread from the event loop; callable from any thread.
    void PostToGui(std::function<void()> fn) { mailbox_.Post(std::move(fn)); }
    // While a batch is open on a worker, its calls are held back and reach the GUI thread
    // together when the last batch closes, so a redraw of many widgets is painted once.
    void BeginBatch();
    void EndBatch();
    class Batch {
    public:
        explicit Batch(Canvas* canvas) : canvas_(canvas) {
            if (canvas_ != nullptr) {
                canvas_->BeginBatch();
            }
        }
        ~Batch() {
            if (canvas_ != nullptr) {
                canvas_->EndBatch();
            }
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        Canvas* canvas_;
    };
    // Number of mutating calls made so far (creates, deletes, moves, stacking, help).
    std::uint64_t OperationCount() const { return operations_.load(); }

    // ---- GUI thread only ---------------------------------------------------------
    // Carries out every queued call.
    void Flush();
    std::optional<int> Current();
    std::vector<int> FindWithTag(const std::string& tag);
    std::optional<ItemInfo> Info(int id);
    // Items in stacking order, lowest first.
    std::vector<int> StackingOrder();
    void RaiseWidget();
    void LowerWidget();

    // Pointer input from the view (GUI thread).
    void PointerMoved(QPointF pos, QPoint global, bool leftDown);
    void PointerPressed(QPointF pos, QPoint global);
    void PointerReleased(QPointF pos, QPoint global);
    void PointerLeftView();

private:
    struct Item {
        ItemKind kind = ItemKind::Image;
        QGraphicsItem* graphics = nullptr;
        Tags tags;
        std::string text;
        std::string font;
        std::string color;
        TextAnchor anchor = TextAnchor::NW;
        QImage image;
        std::vector<double> coords;
        std::string toolTip;
    };

    using Op = std::function<void()>;
    void Enqueue(Op op, bool counts = true);
    bool OnGuiThread() const { return std::this_thread::get_id() == guiThread_; }

    // GUI-thread helpers.
    std::vector<int> Resolve(const Target& target);
    bool Matches(int id, const Item& item, const Target& target) const;
    void Restack(const std::vector<int>& order);
    void DoDelete(int id);
    // The font of a description, parsed once per canvas.
    const QFont& FontOf(const std::string& description);
    std::optional<int> ItemAt(QPointF pos);
    void Repick();
    void ScheduleRepick();
    void Dispatch(CanvasEventType type, std::optional<int> item, bool generated = false);
    void DeliverGeneratedEnter();

    std::thread::id guiThread_;
    GuiMailbox mailbox_;
    QGraphicsScene* scene_ = nullptr;
    QPointer<CanvasView> view_; // the view may go with its parent window first

    std::mutex queueMutex_;
    std::deque<Op> queue_;
    bool flushPosted_ = false;
    int batches_ = 0;
    int nextId_ = 1;
    std::atomic<std::uint64_t> operations_{0};

    mutable std::mutex bindMutex_;
    std::map<std::pair<std::string, CanvasEventType>, CanvasHandler> bindings_;
    std::map<CanvasEventType, CanvasHandler> canvasBindings_;

    // GUI-thread state.
    std::map<int, Item> items_;
    std::unordered_map<std::string, QFont> fonts_;
    double nextZ_ = 1;
    std::optional<int> current_;
    bool buttonDown_ = false;
    bool leftGrabbed_ = false;
    bool pointerInside_ = false;
    bool repickPosted_ = false;
    QPointF pointer_;
    QPoint pointerGlobal_;
};

} // namespace qmon::ui
