/*
 * Keeps a set of numbered, tagged items on a Qt graphics scene and delivers pointer events to
 * handlers bound by tag, by item id or to the whole canvas. Changes to items become operations in
 * a queue: on the GUI thread they run at once, while other threads post a flush that runs them
 * later, so the scene is touched from one thread. Readers flush first and therefore see the
 * changes queued before them. The view hands pointer moves, presses and releases to the canvas,
 * which flushes, picks the topmost item, and sends enter, leave, press, motion and release through
 * Dispatch. Bindings bypass the queue and have their own mutex.
 */
#include "ui/canvas.h"

#include "platform/error.h"
#include "ui/font_description.h"
#include "ui/user_errors.h"

#include <QBrush>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPen>
#include <QPixmap>
#include <QPolygonF>

#include <algorithm>

namespace qmon::ui {

namespace {

// The data slot in which every graphics item carries its canvas id, so that ItemAt can get from a
// scene hit back to the id.
constexpr int kItemIdKey = 0;

// Turns an anchor point into the top-left corner Qt positions by, shifting by whole or half the
// box size. Text with a 40 by 20 box anchored Center at (100, 50) starts at (80, 40); anchored SE
// it starts at (60, 30).
QPointF TextOrigin(TextAnchor anchor, double x, double y, const QRectF& box) {
    const double w = box.width();
    const double h = box.height();
    switch (anchor) {
    case TextAnchor::NW:
        return {x, y};
    case TextAnchor::N:
        return {x - w / 2, y};
    case TextAnchor::NE:
        return {x - w, y};
    case TextAnchor::W:
        return {x, y - h / 2};
    case TextAnchor::Center:
        return {x - w / 2, y - h / 2};
    case TextAnchor::E:
        return {x - w, y - h / 2};
    case TextAnchor::SW:
        return {x, y - h};
    case TextAnchor::S:
        return {x - w / 2, y - h};
    case TextAnchor::SE:
        return {x - w, y - h};
    }
    // Reached only by a value outside the enumerators; it is then placed as NW.
    return {x, y};
}

} // namespace

// Ignores case, so "nw" and "NW" give the same anchor. An unknown name, the empty one included,
// throws instead of falling back to a default.
TextAnchor ParseTextAnchor(const std::string& text) {
    std::string upper;
    for (char c : text) {
        // The cast to unsigned char matters because toupper is undefined for negative values,
        // which a plain char can hold for non-ASCII bytes.
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    static const std::map<std::string, TextAnchor> names = {
        {"NW", TextAnchor::NW}, {"N", TextAnchor::N},           {"NE", TextAnchor::NE},
        {"W", TextAnchor::W},   {"CENTER", TextAnchor::Center}, {"E", TextAnchor::E},
        {"SW", TextAnchor::SW}, {"S", TextAnchor::S},           {"SE", TextAnchor::SE}};
    auto found = names.find(upper);
    if (found == names.end()) {
        throw Error("bad text anchor \"" + text + "\"");
    }
    return found->second;
}

// The view: fixed size, no frame or scroll bars, scene origin at the top-left corner. It
// turns Qt's pointer events into the canvas's own picking and binding rules.
class CanvasView : public QGraphicsView {
public:
    CanvasView(QGraphicsScene* scene, Canvas* canvas, QWidget* parent)
        : QGraphicsView(scene, parent), canvas_(canvas) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setBackgroundBrush(QColor(0x00, 0xFF, 0x00));
        // Tracking makes Qt report moves with no button held; without it, items would not be
        // entered or left while the pointer merely hovers.
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
        setCacheMode(QGraphicsView::CacheNone);
    }

protected:
    // The move is not passed on to QGraphicsView, so the canvas alone decides which item is
    // entered. Scene coordinates serve the picking, global ones are kept for the event's root
    // position.
    void mouseMoveEvent(QMouseEvent* event) override {
        canvas_->PointerMoved(mapToScene(event->position().toPoint()),
                              event->globalPosition().toPoint(),
                              (event->buttons() & Qt::LeftButton) != 0);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            canvas_->PointerPressed(mapToScene(event->position().toPoint()),
                                    event->globalPosition().toPoint());
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            canvas_->PointerReleased(mapToScene(event->position().toPoint()),
                                     event->globalPosition().toPoint());
        }
    }
    // Qt sends a double click in place of the second press. Treating it as a press keeps every
    // release paired with one when the user clicks quickly.
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
    void leaveEvent(QEvent* event) override {
        canvas_->PointerLeftView();
        QGraphicsView::leaveEvent(event);
    }

private:
    Canvas* canvas_;
};

// The constructing thread is remembered as the GUI thread, and Enqueue later chooses between
// running and posting by it, so a canvas must be created on the GUI thread. The scene is owned by
// this object, the view is created under the given parent.
Canvas::Canvas(int width, int height, QWidget* parent) : guiThread_(std::this_thread::get_id()) {
    scene_ = new QGraphicsScene(0, 0, width, height, this);
    view_ = new CanvasView(scene_, this, parent);
    view_->setFixedSize(width, height);
    view_->setSceneRect(0, 0, width, height);
}

Canvas::~Canvas() {
    delete view_.data(); // the scene is a child of this object
}

QWidget* Canvas::Widget() const {
    return view_;
}
QWidget* Canvas::Viewport() const {
    return view_ ? view_->viewport() : nullptr;
}

// Adds the operation at the end of the queue, so operations run in the order they were issued,
// across threads too. A create followed by a move of the same id therefore finds its item.
void Canvas::Enqueue(Op op, bool counts) {
    if (counts) {
        ++operations_;
    }
    bool post = false;
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(std::move(op));
        // At most one flush is pending at a time: if a worker issues three changes before the
        // flush starts, the first posts it and the other two only join the queue. While a batch is
        // open nothing is posted; EndBatch does that.
        if (!OnGuiThread() && !flushPosted_ && batches_ == 0) {
            flushPosted_ = true;
            post = true;
        }
    }
    // On the GUI thread the whole queue is drained, including what workers put there earlier, and
    // an open batch does not hold it back. The lock has been released by now, which Flush needs in
    // order to take it again.
    if (OnGuiThread()) {
        Flush();
    } else if (post) {
        mailbox_.Post([this] { Flush(); });
    }
}

// Batches nest by counting, so each call needs one matching EndBatch; until the count is back at
// zero, changes made by workers do not post a flush.
void Canvas::BeginBatch() {
    std::lock_guard lock(queueMutex_);
    ++batches_;
}

void Canvas::EndBatch() {
    bool post = false;
    {
        std::lock_guard lock(queueMutex_);
        --batches_;
        // Only the end of the outermost batch posts, and only if something is queued and no flush
        // is already on its way.
        if (batches_ == 0 && !queue_.empty() && !flushPosted_ && !OnGuiThread()) {
            flushPosted_ = true;
            post = true;
        }
    }
    if (post) {
        mailbox_.Post([this] { Flush(); });
    } else if (OnGuiThread()) {
        Flush();
    }
}

// Takes one operation at a time and runs it without the lock, so other threads can go on queueing
// and an operation may itself enqueue. It must run on the GUI thread, as the operations change the
// scene and the item table.
void Canvas::Flush() {
    bool changed = false;
    for (;;) {
        Op op;
        {
            std::lock_guard lock(queueMutex_);
            if (queue_.empty()) {
                // Cleared under the same lock that found the queue empty. A worker adding an
                // operation just afterwards sees the flag down and posts a new flush, so its
                // operation is not left waiting.
                flushPosted_ = false;
                break;
            }
            op = std::move(queue_.front());
            queue_.pop_front();
        }
        op();
        changed = true;
    }
    if (changed) {
        ScheduleRepick();
    }
}

// The id is drawn at once and returned, while the item itself appears when the operation runs.
// Callers can use the id straight away, because later operations are queued behind the creation.
int Canvas::CreateImage(double x, double y, const QImage& image, Tags tags) {
    int id;
    {
        std::lock_guard lock(queueMutex_);
        id = nextId_++;
    }
    Enqueue([this, id, x, y, image, tags = std::move(tags)]() mutable {
        auto* graphics = new QGraphicsPixmapItem(QPixmap::fromImage(image));
        // Hits count anywhere in the image's rectangle, transparent pixels included. A finer
        // outline takes a separate polygon item.
        graphics->setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
        graphics->setPos(x, y);
        // Each new item gets the next higher z value and so lies above all existing ones.
        graphics->setZValue(nextZ_++);
        graphics->setData(kItemIdKey, id);
        scene_->addItem(graphics);
        Item item;
        item.kind = ItemKind::Image;
        item.graphics = graphics;
        item.tags = std::move(tags);
        item.image = std::move(image);
        items_[id] = std::move(item);
    });
    return id;
}

// As with images, the id is valid on return and the item follows. The given point is where the
// anchor lies on the text's box, not necessarily its top-left corner.
int Canvas::CreateText(double x, double y, std::string text, std::string font, std::string color,
                       TextAnchor anchor, Tags tags) {
    int id;
    {
        std::lock_guard lock(queueMutex_);
        id = nextId_++;
    }
    Enqueue([this, id, x, y, text = std::move(text), font = std::move(font),
             color = std::move(color), anchor, tags = std::move(tags)]() mutable {
        auto* graphics = new QGraphicsSimpleTextItem(QString::fromStdString(text));
        graphics->setFont(FontOf(font));
        QColor qcolor = QColor::fromString(QString::fromStdString(color));
        // A colour name Qt cannot parse is drawn in black rather than failing.
        graphics->setBrush(qcolor.isValid() ? qcolor : QColor(Qt::black));
        graphics->setPos(TextOrigin(anchor, x, y, graphics->boundingRect()));
        graphics->setZValue(nextZ_++);
        graphics->setData(kItemIdKey, id);
        scene_->addItem(graphics);
        Item item;
        item.kind = ItemKind::Text;
        item.graphics = graphics;
        item.tags = std::move(tags);
        item.text = std::move(text);
        item.font = std::move(font);
        item.color = std::move(color);
        item.anchor = anchor;
        items_[id] = std::move(item);
    });
    return id;
}

// An id that no longer exists, or that is not a text, is ignored. The call also brings the text to
// the top of the stacking order, even if the wording stays the same.
void Canvas::SetText(int id, double x, double y, std::string text) {
    Enqueue([this, id, x, y, text = std::move(text)]() mutable {
        const auto found = items_.find(id);
        if (found == items_.end() || found->second.kind != ItemKind::Text) {
            return;
        }
        Item& item = found->second;
        auto* graphics = static_cast<QGraphicsSimpleTextItem*>(item.graphics);
        if (item.text != text) {
            graphics->setText(QString::fromStdString(text));
            item.text = std::move(text);
        }
        // Placed after the text is set, since the box may have a new size: a centred label growing
        // from 40 to 60 wide has its left edge moved 10 to the left.
        graphics->setPos(TextOrigin(item.anchor, x, y, graphics->boundingRect()));
        graphics->setZValue(nextZ_++);
    });
}

// Parses each distinct description once and keeps the font, so many texts can share it without
// repeating the work.
const QFont& Canvas::FontOf(const std::string& description) {
    auto found = fonts_.find(description);
    if (found == fonts_.end()) {
        found = fonts_.emplace(description, FontFromDescription(description)).first;
    }
    return found->second;
}

// Coordinates are a flat list x0, y0, x1, y1 and so on; a last value without a partner is left out
// of the shape.
int Canvas::CreatePolygon(std::vector<double> coords, Tags tags) {
    int id;
    {
        std::lock_guard lock(queueMutex_);
        id = nextId_++;
    }
    Enqueue([this, id, coords = std::move(coords), tags = std::move(tags)]() mutable {
        QPolygonF polygon;
        for (std::size_t i = 0; i + 1 < coords.size(); i += 2) {
            polygon << QPointF(coords[i], coords[i + 1]);
        }
        auto* graphics = new QGraphicsPolygonItem(polygon);
        // With neither pen nor brush the polygon draws nothing, yet its shape still takes part in
        // hit testing. That makes it an invisible zone for pointer events.
        graphics->setPen(Qt::NoPen);
        graphics->setBrush(Qt::NoBrush);
        graphics->setZValue(nextZ_++);
        graphics->setData(kItemIdKey, id);
        scene_->addItem(graphics);
        Item item;
        item.kind = ItemKind::Polygon;
        item.graphics = graphics;
        item.tags = std::move(tags);
        item.coords = std::move(coords);
        items_[id] = std::move(item);
    });
    return id;
}

// A non-zero id decides alone; otherwise the tag does. "all" and "current" are reserved words
// here: they match by meaning, whatever tags an item carries.
bool Canvas::Matches(int id, const Item& item, const Target& target) const {
    if (target.Id() != 0) {
        return id == target.Id();
    }
    const std::string& tag = target.Tag();
    if (tag == "all") {
        return true;
    }
    if (tag == "current") {
        return current_ && *current_ == id;
    }
    return std::find(item.tags.begin(), item.tags.end(), tag) != item.tags.end();
}

// Returns copies of the ids, so callers can delete items while walking the result. An unknown id
// or tag gives an empty list, which makes the operations built on it do nothing.
std::vector<int> Canvas::Resolve(const Target& target) {
    std::vector<int> ids;
    if (target.Id() != 0) {
        if (items_.count(target.Id()) != 0) {
            ids.push_back(target.Id());
        }
        return ids;
    }
    for (const auto& [id, item] : items_) {
        if (Matches(id, item, target)) {
            ids.push_back(id);
        }
    }
    // Stacking order, lowest first, as the canvas's display list.
    std::sort(ids.begin(), ids.end(), [this](int a, int b) {
        return items_[a].graphics->zValue() < items_[b].graphics->zValue();
    });
    return ids;
}

// removeItem hands ownership back from the scene, hence the delete. If the item was current, that
// state is dropped without a leave event, since there is no item left to receive it. Bindings are
// keyed by target and stay until they are unbound.
void Canvas::DoDelete(int id) {
    auto found = items_.find(id);
    if (found == items_.end()) {
        return;
    }
    scene_->removeItem(found->second.graphics);
    delete found->second.graphics;
    items_.erase(found);
    if (current_ && *current_ == id) {
        current_.reset();
        leftGrabbed_ = false;
    }
}

void Canvas::Delete(const Target& target) {
    Enqueue([this, target] {
        for (int id : Resolve(target)) {
            DoDelete(id);
        }
    });
}

// Numbers the items 1, 2, 3 and so on from the bottom up, and sets nextZ_ past the last: after
// three items it is 4, so the next one created lands on top. The order passed in must hold every
// item, or an omitted one would keep a z value from the old numbering.
void Canvas::Restack(const std::vector<int>& order) {
    double z = 1;
    for (int id : order) {
        items_[id].graphics->setZValue(z++);
    }
    nextZ_ = z;
}

// Takes the targets out of the stacking order and puts them back as one block, keeping their order
// among themselves. Without a reference they go to the top; a reference that matches nothing
// leaves the order as it was.
void Canvas::Raise(const Target& target, std::optional<Target> above) {
    Enqueue([this, target, above] {
        std::vector<int> moving = Resolve(target);
        if (moving.empty()) {
            return;
        }
        std::vector<int> order = StackingOrder();
        std::vector<int> rest;
        for (int id : order) {
            if (std::find(moving.begin(), moving.end(), id) == moving.end()) {
                rest.push_back(id);
            }
        }
        std::size_t insertAt = rest.size();
        if (above) {
            std::vector<int> refs = Resolve(*above);
            if (refs.empty()) {
                return;
            }
            // The topmost match of the reference counts. With order 1, 2, 3, 4, 5, raising 2 above
            // 4 leaves 1, 3, 4, 5; item 4 is at index 2, so the block goes in at 3 and gives 1, 3,
            // 4, 2, 5.
            auto position = std::find(rest.begin(), rest.end(), refs.back());
            if (position == rest.end()) {
                return; // the reference is among the raised items: nothing to do
            }
            insertAt = static_cast<std::size_t>(position - rest.begin()) + 1;
        }
        rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(insertAt), moving.begin(),
                    moving.end());
        Restack(rest);
    });
}

// The counterpart of Raise: without a reference the block goes to the very bottom.
void Canvas::Lower(const Target& target, std::optional<Target> below) {
    Enqueue([this, target, below] {
        std::vector<int> moving = Resolve(target);
        if (moving.empty()) {
            return;
        }
        std::vector<int> order = StackingOrder();
        std::vector<int> rest;
        for (int id : order) {
            if (std::find(moving.begin(), moving.end(), id) == moving.end()) {
                rest.push_back(id);
            }
        }
        std::size_t insertAt = 0;
        if (below) {
            std::vector<int> refs = Resolve(*below);
            if (refs.empty()) {
                return;
            }
            // Here the lowest match counts, and the block goes in at its index. With order 1, 2,
            // 3, 4, 5, lowering 5 below 3 gives 1, 2, 5, 3, 4.
            auto position = std::find(rest.begin(), rest.end(), refs.front());
            if (position == rest.end()) {
                return;
            }
            insertAt = static_cast<std::size_t>(position - rest.begin());
        }
        rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(insertAt), moving.begin(),
                    moving.end());
        Restack(rest);
    });
}

void Canvas::Move(const Target& target, double dx, double dy) {
    Enqueue([this, target, dx, dy] {
        for (int id : Resolve(target)) {
            Item& item = items_[id];
            item.graphics->moveBy(dx, dy);
            // The stored outline is shifted along with the graphics item, so that Info reports
            // where the polygon now is. Images and texts have no coordinates and skip the loop.
            for (std::size_t i = 0; i + 1 < item.coords.size(); i += 2) {
                item.coords[i] += dx;
                item.coords[i + 1] += dy;
            }
        }
    });
}

// Applies to the items that match when the operation runs; one created later with the same tag
// does not inherit the tip.
void Canvas::SetToolTip(const Target& target, std::string text) {
    Enqueue([this, target, text = std::move(text)] {
        for (int id : Resolve(target)) {
            items_[id].toolTip = text;
            items_[id].graphics->setToolTip(QString::fromStdString(text));
        }
    });
}

// Takes effect at once instead of through the queue, and may come before any item with that tag
// exists. There is one handler per target and event type, so a second call replaces the first.
void Canvas::Bind(const Target& target, CanvasEventType type, CanvasHandler handler) {
    std::lock_guard lock(bindMutex_);
    bindings_[{target.Key(), type}] = std::move(handler);
}

void Canvas::Unbind(const Target& target, CanvasEventType type) {
    std::lock_guard lock(bindMutex_);
    bindings_.erase({target.Key(), type});
}

bool Canvas::IsBound(const Target& target, CanvasEventType type) const {
    std::lock_guard lock(bindMutex_);
    return bindings_.count({target.Key(), type}) != 0;
}

// One handler per event type for the whole canvas, run after the item's own. Dispatch does not
// consult it for enter and leave.
void Canvas::BindCanvas(CanvasEventType type, CanvasHandler handler) {
    std::lock_guard lock(bindMutex_);
    canvasBindings_[type] = std::move(handler);
}

// Queued even when called on the GUI thread, so the enter arrives after the caller, possibly a
// handler itself, has returned to the event loop.
void Canvas::GenerateEnter() {
    QMetaObject::invokeMethod(
        this, [this] { DeliverGeneratedEnter(); }, Qt::QueuedConnection);
}

// This and the other queries below flush first, so pending changes are included. As that runs
// scene operations on the calling thread, they belong on the GUI thread.
std::optional<int> Canvas::Current() {
    Flush();
    return current_;
}

std::vector<int> Canvas::FindWithTag(const std::string& tag) {
    Flush();
    return Resolve(Target(tag));
}

std::optional<ItemInfo> Canvas::Info(int id) {
    Flush();
    auto found = items_.find(id);
    if (found == items_.end()) {
        return std::nullopt;
    }
    const Item& item = found->second;
    ItemInfo info;
    info.id = id;
    info.kind = item.kind;
    info.tags = item.tags;
    // For texts and polygons this is the box in the scene, so a text reports its top-left corner
    // and not its anchor point: centred at (100, 50) with a 40 by 20 box it gives (80, 40). Images
    // are overridden below with their own position and the size of their picture.
    const QRectF box = item.graphics->sceneBoundingRect();
    info.x = box.x();
    info.y = box.y();
    info.width = box.width();
    info.height = box.height();
    if (item.kind == ItemKind::Image) {
        info.x = item.graphics->pos().x();
        info.y = item.graphics->pos().y();
        info.width = item.image.width();
        info.height = item.image.height();
    }
    info.text = item.text;
    info.font = item.font;
    info.color = item.color;
    info.image = item.image;
    info.coords = item.coords;
    info.toolTip = item.toolTip;
    return info;
}

std::vector<int> Canvas::StackingOrder() {
    std::vector<int> ids;
    ids.reserve(items_.size());
    for (const auto& entry : items_) {
        ids.push_back(entry.first);
    }
    std::sort(ids.begin(), ids.end(), [this](int a, int b) {
        return items_[a].graphics->zValue() < items_[b].graphics->zValue();
    });
    return ids;
}

void Canvas::RaiseWidget() {
    if (view_) {
        view_->raise();
    }
}
void Canvas::LowerWidget() {
    if (view_) {
        view_->lower();
    }
}

// Scene hits come topmost first, and the first one carrying an id wins. With the pointer outside
// the view nothing is hit, whatever the last position was.
std::optional<int> Canvas::ItemAt(QPointF pos) {
    if (!pointerInside_) {
        return std::nullopt;
    }
    const auto hits = scene_->items(pos, Qt::IntersectsItemShape, Qt::DescendingOrder);
    for (QGraphicsItem* hit : hits) {
        const QVariant id = hit->data(kItemIdKey);
        if (id.isValid()) {
            return id.toInt();
        }
    }
    return std::nullopt;
}

// Picks the item under the pointer. While the left button is held the item that was
// current at the press stays current (an implicit grab): leaving it reports a leave,
// coming back an enter, and other items are not entered until the release.
void Canvas::Repick() {
    const std::optional<int> under = ItemAt(pointer_);
    if (buttonDown_) {
        // The press landed on empty canvas, so nothing is entered until the release.
        if (!current_) {
            return;
        }
        if (under != current_ && !leftGrabbed_) {
            leftGrabbed_ = true;
            Dispatch(CanvasEventType::Leave, current_);
        } else if (under == current_ && leftGrabbed_) {
            leftGrabbed_ = false;
            Dispatch(CanvasEventType::Enter, current_);
        }
        return;
    }
    if (under == current_) {
        // The pointer was dragged off the item and is back over it at the release, without a move
        // in between. The item has had its leave and now gets the matching enter.
        if (leftGrabbed_ && current_) {
            leftGrabbed_ = false;
            Dispatch(CanvasEventType::Enter, current_);
        }
        return;
    }
    // An item left during a drag has already been told. Press on A, drag to B and release gives A
    // a press, leave, motion and release, then B an enter, with no second leave for A.
    if (current_ && !leftGrabbed_) {
        Dispatch(CanvasEventType::Leave, current_);
    }
    leftGrabbed_ = false;
    current_ = under;
    if (current_) {
        Dispatch(CanvasEventType::Enter, current_);
    }
}

// After items changed, the item under a resting pointer may be another one: pick again
// from the event loop, as the pointer would when it next moves.
void Canvas::ScheduleRepick() {
    // Many changes in a row lead to a single pick, and none is needed while the pointer is
    // elsewhere.
    if (repickPosted_ || !pointerInside_) {
        return;
    }
    repickPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Lowered before the flush, so that changes applied by that flush can schedule a
            // further pick.
            repickPosted_ = false;
            Flush();
            Repick();
        },
        Qt::QueuedConnection);
}

namespace {

// Runs a handler; what it throws is reported, never passed on to the event loop.
void RunHandler(const CanvasHandler& handler, CanvasEvent& event) {
    RunUserAction([&] { handler(event); });
}

} // namespace

// Collects copies of the handlers under the lock and runs them after releasing it, so a handler
// may bind, unbind or delete the item. An item tagged a and b runs the handler for a, then b, then
// the one bound to its id, and last the canvas-wide one. The item is passed by value because a
// handler may change current_ meanwhile.
void Canvas::Dispatch(CanvasEventType type, std::optional<int> item, bool generated) {
    std::vector<CanvasHandler> handlers;
    CanvasHandler canvasHandler;
    {
        std::lock_guard lock(bindMutex_);
        if (item) {
            auto found = items_.find(*item);
            if (found != items_.end()) {
                for (const std::string& tag : found->second.tags) {
                    auto binding = bindings_.find({tag, type});
                    if (binding != bindings_.end()) {
                        handlers.push_back(binding->second);
                    }
                }
                auto binding = bindings_.find({Target(*item).Key(), type});
                if (binding != bindings_.end()) {
                    handlers.push_back(binding->second);
                }
            }
        }
        if (type != CanvasEventType::Enter && type != CanvasEventType::Leave) {
            auto found = canvasBindings_.find(type);
            if (found != canvasBindings_.end()) {
                canvasHandler = found->second;
            }
        }
    }
    CanvasEvent event;
    event.type = type;
    event.x = pointer_.x();
    event.y = pointer_.y();
    event.xRoot = pointerGlobal_.x();
    event.yRoot = pointerGlobal_.y();
    event.item = item.value_or(0);
    event.generated = generated;
    for (auto& handler : handlers) {
        RunHandler(handler, event);
    }
    if (canvasHandler) {
        CanvasEvent canvasEvent = event;
        // The canvas-wide handler gets its own copy with item 0, so it does not appear to come
        // from an item.
        canvasEvent.item = 0;
        RunHandler(canvasHandler, canvasEvent);
    }
}

// Gives the item under a resting pointer another enter, marked as generated and without a leave
// before it. If the pick has changed, the ordinary leave and enter are sent instead; while the
// button is held the request is dropped so as not to disturb the grab.
void Canvas::DeliverGeneratedEnter() {
    Flush();
    if (buttonDown_) {
        return;
    }
    const std::optional<int> under = ItemAt(pointer_);
    if (under != current_) {
        Repick();
        return;
    }
    if (current_) {
        leftGrabbed_ = false;
        Dispatch(CanvasEventType::Enter, current_, true);
    }
}

void Canvas::PointerMoved(QPointF pos, QPoint global, bool leftDown) {
    Flush();
    pointerInside_ = true;
    pointer_ = pos;
    pointerGlobal_ = global;
    Repick();
    // Motion is reported only for a drag whose press reached this canvas. It goes to the item
    // pressed, even when the pointer has left it, which lets a dragged item keep following.
    if (buttonDown_ && leftDown) {
        Dispatch(CanvasEventType::Motion, current_);
    }
}

void Canvas::PointerPressed(QPointF pos, QPoint global) {
    Flush();
    pointerInside_ = true;
    pointer_ = pos;
    pointerGlobal_ = global;
    // Must precede setting buttonDown_: once that is set, Repick no longer changes the current
    // item, and the press would go to whatever was under the previous position.
    Repick();
    buttonDown_ = true;
    Dispatch(CanvasEventType::Press, current_);
}

void Canvas::PointerReleased(QPointF pos, QPoint global) {
    Flush();
    pointer_ = pos;
    pointerGlobal_ = global;
    // Sent while the grab still holds, so the release reaches the item that got the press,
    // wherever the pointer is. Only then is the button cleared and the item under the pointer
    // picked anew.
    Dispatch(CanvasEventType::Release, current_);
    buttonDown_ = false;
    Repick();
}

void Canvas::PointerLeftView() {
    Flush();
    // During a drag the grab outlasts leaving the view; the pick after the release settles what is
    // current.
    if (buttonDown_) {
        return;
    }
    if (current_ && !leftGrabbed_) {
        Dispatch(CanvasEventType::Leave, current_);
    }
    // Reset after the leave, so its handlers still find the item as current. From here ItemAt
    // finds nothing and no pick is scheduled until the pointer moves or presses in the view again.
    pointerInside_ = false;
    current_.reset();
    leftGrabbed_ = false;
}

} // namespace qmon::ui
