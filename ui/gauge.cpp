/*
 * Draws a gauge on a canvas: background picture, number, bar, and minimum and maximum markers. The
 * Update methods store values under fieldMutex_ and set `rendered` to 0 when a redraw is needed;
 * RenderObject (everything) or RenderForeground (all but the background) then draws and sets it to
 * 1. drawMutex_ guards the canvas items and, where both are needed, is taken before fieldMutex_. A
 * gauge without a reading is stale and shows neither bar nor markers.
 */
#include "ui/gauge.h"

#include "platform/error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qmon::ui {

namespace {

// Clears the in-progress flag on every way out of a redraw.
struct Unlock {
    std::atomic_flag& flag;
    ~Unlock() { flag.clear(); }
};

QImage Columns(const QImage& image, int from, int count) {
    return image.copy(from, 0, count, image.height());
}

} // namespace

// Type 0 rounds to a whole number, 1 to one decimal, others to two: 12.34 as type 1 becomes 123.4,
// then 123, then "12.3". Decimals are not padded, except that a bare "12" becomes "12.0".
std::string FormatGaugeNumber(const Number& value, int numType) {
    if (numType == 0) {
        return std::to_string(value.IsWhole() ? value.Whole() : RoundHalfAway(value.Real()));
    }
    const double scale = numType == 1 ? 10.0 : 100.0;
    const double rounded = static_cast<double>(RoundHalfAway(value.Real() * scale)) / scale;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.12g", rounded);
    std::string text = buffer;
    if (text.find_first_of(".eEn") == std::string::npos) {
        text += ".0";
    }
    return text;
}

Gauge::Gauge(GaugeParams params) : Widget(std::move(params.tag), params.anchor) {
    font_ = std::move(params.font);
    stdImage_ = std::move(params.image);
    altImage_ = std::move(params.altImage);
    imgSelect_ = std::move(params.imgSelect);
    gaugeBar_ = std::move(params.bar);
    orientation_ = std::move(params.orientation);
    range_ = params.range;
    tempBar_ = std::move(params.tempBar);
    tempPoint_ = params.tempPoint;
    // A nonzero starting point fixes where the bar turns hot, and only UpdateTempPoint moves it
    // then. With zero, the point follows the maximum marker and UpdateTempPoint does nothing.
    tempPointLocked_ = params.tempPoint.Real() != 0;
    minWarnImage_ = std::move(params.minMarker);
    maxWarnImage_ = std::move(params.maxMarker);
    tempGaugeOffset_ = params.tempGaugeOffset;
    numType_ = params.numType;
    if (params.barPos) {
        barPos_ = Point{params.barPos->x + anchor_.x, params.barPos->y + anchor_.y};
    }
    if (params.fontPos) {
        fontPos_ = Point{params.fontPos->x + anchor_.x, params.fontPos->y + anchor_.y};
    }
    // DrawNumberLocked uses bmpText_ without a null check; it relies on this condition matching
    // its own test for a bitmap font with a position.
    if (font_ && font_->IsBitmap() && fontPos_) {
        bmpText_ = std::make_unique<BmpFont>(tag_, 0, font_->bmp, font_->ext, *fontPos_);
    }
    UpdateCurValue(Number(0));
}

Gauge::~Gauge() = default;

void Gauge::OffsetAnchor(int dx, int dy) {
    std::lock_guard lock(fieldMutex_);
    anchor_.x += dx;
    anchor_.y += dy;
    if (barPos_) {
        barPos_->x += dx;
        barPos_->y += dy;
    }
    if (fontPos_) {
        fontPos_->x += dx;
        fontPos_->y += dy;
    }
    if (bmpText_) {
        bmpText_->OffsetAnchor(dx, dy);
    }
}

void Gauge::UpdateCurValue(const Value& value) {
    if (std::holds_alternative<std::monostate>(value)) {
        BmpFont* bmp = nullptr;
        {
            std::lock_guard lock(fieldMutex_);
            if (!stale_) {
                stale_ = true;
                rendered = 0;
            }
            if (font_) {
                valueString_ = kNoReading;
            }
            bmp = bmpText_.get();
        }
        if (bmp != nullptr) {
            bmp->UpdateCurValue(value);
        }
        return;
    }
    Number number;
    Number bar;
    std::optional<Number> low;
    std::optional<Number> high;
    if (const auto* single = std::get_if<Number>(&value)) {
        number = bar = *single;
    } else if (const auto* fan = std::get_if<FanReading>(&value)) {
        number = fan->rpm;
        bar = fan->duty;
    } else if (const auto* list = std::get_if<std::vector<Number>>(&value);
               list != nullptr && (list->size() == 1 || list->size() == 3)) {
        number = bar = (*list)[0];
        if (list->size() == 3) {
            low = (*list)[1];
            high = (*list)[2];
        }
    } else {
        throw Error("Unexpected data type: a number, a fan reading or a triple required");
    }
    // The optional lets the lock end before the marker methods below, which lock the same
    // non-recursive mutex and would deadlock.
    std::optional<std::unique_lock<std::mutex>> lock(std::in_place, fieldMutex_);
    // Bar and markers are shifted, the number shown is not. With an offset of 100, the triple
    // (-20, -40, 0) gives a text for -20, a bar at 80 and markers at 60 and 100.
    if (low && number.Real() < 1 && tempGaugeOffset_) {
        bar = bar + *tempGaugeOffset_;
        *low = *low + *tempGaugeOffset_;
        *high = *high + *tempGaugeOffset_;
    }
    if (font_) {
        valueString_ = FormatGaugeNumber(number, numType_);
    }
    // Leaving the stale state needs a redraw even when the value equals the last one, since the
    // bar was hidden meanwhile.
    if (stale_ || !(number == value_) || !(bar == gaugeValue_)) {
        stale_ = false;
        value_ = number;
        gaugeValue_ = bar;
        rendered = 0;
    }
    BmpFont* bmp = bmpText_.get();
    lock.reset();
    if (bmp != nullptr) {
        bmp->UpdateCurValue(number);
    }
    // A maximum of 0 counts as not reported, so the previous marker stays.
    if (high && high->Real() != 0) {
        UpdateMaxMarker(*high);
    }
    if (low) {
        UpdateMinMarker(*low);
    }
}

void Gauge::UpdateMinMarker(const Number& value) {
    std::lock_guard lock(fieldMutex_);
    if (!minWarn_ || !(*minWarn_ == value)) {
        minWarn_ = value;
        rendered = 0;
    }
}

void Gauge::UpdateMaxMarker(const Number& value) {
    std::lock_guard lock(fieldMutex_);
    // Limiting comes before the comparison, so with an upper bound of 110, a 120 followed by a 130
    // causes no second redraw.
    Number limited = value;
    if (range_ && limited.Real() > range_->y) {
        limited = Number(range_->y);
    }
    if (!maxWarn_ || !(*maxWarn_ == limited)) {
        maxWarn_ = limited;
        if (!tempPointLocked_) {
            tempPoint_ = limited;
        }
        rendered = 0;
    }
}

void Gauge::UpdateTempPoint(const Number& value) {
    std::lock_guard lock(fieldMutex_);
    if (tempPointLocked_) {
        tempPoint_ = value;
        rendered = 0;
    }
}

void Gauge::UpdateTempGaugeOffset(const Number& value) {
    std::lock_guard lock(fieldMutex_);
    tempGaugeOffset_ = value;
    rendered = 0;
}

void Gauge::UpdateRange(Point range) {
    std::lock_guard lock(fieldMutex_);
    range_ = range;
    rendered = 0;
}

void Gauge::SetUnit(const std::string& unit) {
    std::lock_guard lock(fieldMutex_);
    if (unit != unit_) {
        unit_ = unit;
        rendered = 0;
    }
}

std::optional<std::string> Gauge::ShownTextLocked() const {
    if (!valueString_) {
        return std::nullopt;
    }
    return unit_.empty() ? *valueString_ : *valueString_ + " " + unit_;
}

std::optional<std::string> Gauge::ShownText() const {
    std::lock_guard lock(fieldMutex_);
    return ShownTextLocked();
}

void Gauge::ChangeState(const std::string& select) {
    // drawMutex_ is recursive, so RenderObject can take it again below. Before the first render
    // there is no canvas and only the choice is stored.
    std::lock_guard draw(drawMutex_);
    {
        std::lock_guard lock(fieldMutex_);
        imgSelect_ = select;
        rendered = 0;
    }
    if (canvas_ != nullptr) {
        RenderObject(canvas_);
    }
}

GaugeState Gauge::State() const {
    std::lock_guard lock(fieldMutex_);
    return {value_,     gaugeValue_, valueString_, minWarn_,
            maxWarn_,   tempPoint_,  noPaint_,     !tempBar_ && gaugeBar_.has_value(),
            imgSelect_, stale_,      unit_};
}

std::vector<int> Gauge::ForegroundItems() const {
    std::lock_guard draw(const_cast<std::recursive_mutex&>(drawMutex_));
    return foreground_;
}

// Expects drawMutex_ to be held. Forgetting textItem_ too makes the next draw create new text
// instead of setting text on a deleted item.
void Gauge::RemoveItems() {
    if (canvas_ != nullptr) {
        if (backgroundItem_) {
            canvas_->Delete(*backgroundItem_);
        }
        for (int id : foreground_) {
            canvas_->Delete(id);
        }
    }
    backgroundItem_.reset();
    foreground_.clear();
    textItem_.reset();
}

void Gauge::RemoveObject() {
    std::lock_guard draw(drawMutex_);
    RemoveItems();
    canvas_ = nullptr;
}

void Gauge::RenderObject(Canvas* canvas) {
    std::lock_guard draw(drawMutex_);
    if (rendered != 0) {
        return;
    }
    // The old items go while canvas_ still points to the canvas they were created on, as the
    // argument may be another one.
    RemoveItems();
    canvas_ = canvas;
    std::optional<Picture> image;
    Point at;
    {
        std::lock_guard lock(fieldMutex_);
        // A skin without an alternative picture keeps the normal one in either look.
        image = imgSelect_ == "alt" && altImage_ ? altImage_ : stdImage_;
        at = anchor_;
    }
    if (image) {
        backgroundItem_ = canvas_->CreateImage(at.x, at.y, image->Image(), tag_);
    }
    DrawForeground();
}

void Gauge::RenderForeground() {
    // A call that finds another one in progress returns at once instead of waiting; a value that
    // arrives meanwhile has set `rendered` to 0 and is left for a later call.
    if (locked_.test_and_set()) {
        return;
    }
    Unlock unlock{locked_};
    std::lock_guard draw(drawMutex_);
    DrawForeground();
}

// Needs range_ to be set. Whole values round down, others to the nearest pixel: at width 100 and
// range 0 to 110, 20 gives 2000 / 110, so 18, and 20.5 gives 18.6, so 19. The clamp keeps readings
// outside the range from overrunning the picture.
int Gauge::BarLength(const Number& gaugeValue, int width) const {
    const Number low(range_->x);
    const double span = range_->y - range_->x;
    if (span == 0) {
        return 0;
    }
    std::int64_t length;
    if (gaugeValue.IsWhole()) {
        length = FloorDiv(width * (gaugeValue.Whole() - low.Whole()), range_->y - range_->x);
    } else {
        length = RoundHalfAway(width * (gaugeValue.Real() - low.Real()) / span);
    }
    return static_cast<int>(std::clamp<std::int64_t>(length, 0, width));
}

int Gauge::BarWidth() const {
    if (tempBar_) {
        return tempBar_->first.Image().width();
    }
    return gaugeBar_ ? gaugeBar_->Image().width() : 0;
}

int Gauge::BarHeight() const {
    if (tempBar_) {
        return tempBar_->first.Image().height();
    }
    return gaugeBar_ ? gaugeBar_->Image().height() : 0;
}

void Gauge::DrawNumberLocked(std::unique_lock<std::mutex>& lock, const Tags& tags) {
    if (!font_ || !fontPos_ || !valueString_) {
        return;
    }
    if (font_->IsBitmap()) {
        BmpFont* bmp = bmpText_.get();
        // The bitmap text draws itself without fieldMutex_ held, so the bar drawn next may belong
        // to a newer reading; that update has set `rendered` to 0, which leaves another redraw
        // due.
        lock.unlock();
        bmp->RenderObject(canvas_);
        lock.lock();
    } else if (textItem_) {
        // The item is kept and gets its new text in place; listing it in foreground_ again saves
        // it from the clean-up in DrawForeground.
        canvas_->SetText(*textItem_, fontPos_->x, fontPos_->y, *ShownTextLocked());
        foreground_.push_back(*textItem_);
    } else {
        textItem_ = canvas_->CreateText(fontPos_->x, fontPos_->y, *ShownTextLocked(), font_->type,
                                        font_->color, TextAnchor::Center, tags);
        foreground_.push_back(*textItem_);
    }
}

// Needs barPos_ and range_, which DrawBarLocked checks first. With width 100, range 0 to 100,
// point 70 and value 85, columns 30 to 99 of the normal picture go at the bar's start and columns
// 0 to 14 of the hot one 70 pixels further.
std::vector<int> Gauge::DrawTempBarLocked(const Tags& tags) {
    std::vector<int> bars;
    const QImage normal = tempBar_->first.Image();
    const QImage hot = tempBar_->second.Image();
    const int W = normal.width();
    const double span = range_->y - range_->x;
    const int cx =
        static_cast<int>(barPos_->x + (span == 0 ? 0 : W * (tempPoint_.Real() - range_->x) / span));
    // A temperature point outside the range puts the colour change at the bar's end.
    const int cp = std::clamp(cx - barPos_->x, 0, W);
    std::int64_t length;
    if (gaugeValue_.IsWhole()) {
        length =
            span == 0 ? 0 : FloorDiv(W * (gaugeValue_.Whole() - range_->x), range_->y - range_->x);
    } else {
        length =
            span == 0 ? 0 : static_cast<std::int64_t>(W * (gaugeValue_.Real() - range_->x) / span);
    }
    const int L = static_cast<int>(std::clamp<std::int64_t>(length, 0, W));
    if (L > cp) {
        if (cp > 0) {
            bars.push_back(
                canvas_->CreateImage(barPos_->x, barPos_->y, Columns(normal, W - cp, cp), tags));
        }
        bars.push_back(
            canvas_->CreateImage(barPos_->x + cp, barPos_->y, Columns(hot, 0, L - cp), tags));
    } else if (L > 0) {
        // The cut still starts at W - cp, so the picture does not shift under a growing bar: with
        // point 70, a value of 50 shows columns 30 to 79.
        bars.push_back(
            canvas_->CreateImage(barPos_->x, barPos_->y, Columns(normal, W - cp, L), tags));
    }
    return bars;
}

std::vector<int> Gauge::DrawBarLocked(const Tags& tags) {
    const bool hasBar = (gaugeBar_ || tempBar_) && barPos_;
    if (hasBar && !range_) {
        throw Error("gauge has a bar but no range");
    }
    // A stale gauge shows no bar.
    if (stale_) {
        return {};
    }
    // The two-part bar needs a nonzero temperature point. If there is none at a draw with a
    // reading, the normal picture moves to gaugeBar_ and tempBar_ is dropped, so a point that
    // arrives later no longer brings the hot part back.
    if (tempBar_ && barPos_ && tempPoint_.Real() != 0) {
        return DrawTempBarLocked(tags);
    }
    std::vector<int> bars;
    if (hasBar) {
        if (tempBar_) {
            gaugeBar_ = tempBar_->first; // for good a plain gauge
            tempBar_.reset();
        }
        const QImage bar = gaugeBar_->Image();
        const int W = bar.width();
        const int L = BarLength(gaugeValue_, W);
        if (L > 0) {
            // With W = 100 and L = 30, RtoL puts columns 0 to 29 at offset 70, so the bar grows
            // leftwards from its right end; otherwise columns 70 to 99 start at offset 0 and it
            // grows to the right.
            if (orientation_ == "RtoL") {
                bars.push_back(
                    canvas_->CreateImage(barPos_->x + W - L, barPos_->y, Columns(bar, 0, L), tags));
            } else {
                bars.push_back(
                    canvas_->CreateImage(barPos_->x, barPos_->y, Columns(bar, W - L, L), tags));
            }
        }
    }
    return bars;
}

std::vector<int> Gauge::DrawMarkersLocked(const Tags& tags) {
    std::vector<int> markers;
    // Neither bar nor markers without a reading.
    if (stale_ || !barPos_ || !range_ || !(gaugeBar_ || tempBar_)) {
        return markers;
    }
    const int W = BarWidth();
    const int H = BarHeight();
    const double low = range_->x;
    const double span = range_->y - range_->x;
    // Centres the marker on its value: left to right, with W = 100, range 0 to 110 and a marker 8
    // wide, 55 gives 50 - 4 = 46 pixels from the bar's start.
    auto markerX = [&](const Number& m, const QImage& marker) {
        const double f = span == 0 ? 0 : (m.Real() - low) / span;
        const double shift = W * f - marker.width() / 2;
        return static_cast<int>(orientation_ == "RtoL" ? barPos_->x - shift : barPos_->x + shift);
    };
    if (minWarn_ && minWarn_->Real() != 0 && minWarnImage_) {
        const QImage marker = minWarnImage_->Image();
        markers.push_back(
            canvas_->CreateImage(markerX(*minWarn_, marker), barPos_->y + H - 2, marker, tags));
    }
    if (maxWarnImage_) {
        // Without a maximum, noPaint_ suppresses this marker and maxWarn_ becomes 66 % of the
        // upper bound, 72.6 for 110; tempPoint_ is left alone.
        if (!maxWarn_ || maxWarn_->Real() == 0) {
            noPaint_ = true;
            maxWarn_ = Number(0.66 * range_->y);
        }
        if (!noPaint_) {
            const QImage marker = maxWarnImage_->Image();
            markers.push_back(
                canvas_->CreateImage(markerX(*maxWarn_, marker), barPos_->y + H - 2, marker, tags));
        }
    }
    return markers;
}

void Gauge::DrawForeground() {
    // Expects drawMutex_ to be held. Setting `rendered` to 1 before the fields are read loses no
    // update: one that arrives during the drawing sets it back to 0.
    if (canvas_ == nullptr || rendered.exchange(1) == 1) {
        return;
    }
    std::vector<int> previous;
    previous.swap(foreground_);
    struct Restore {
        std::vector<int>& previous;
        std::vector<int>& foreground;
        bool done = false;
        // A failed redraw leaves the old items for the next redraw to delete.
        ~Restore() {
            if (!done) {
                foreground.insert(foreground.end(), previous.begin(), previous.end());
            }
        }
    } restore{previous, foreground_};

    std::unique_lock lock(fieldMutex_);
    const Tags tags = tag_;
    DrawNumberLocked(lock, tags);
    const std::vector<int> bars = DrawBarLocked(tags);
    // Markers, above the bar and its hot part.
    const std::vector<int> markers = DrawMarkersLocked(tags);
    lock.unlock();

    foreground_.insert(foreground_.end(), bars.begin(), bars.end());
    foreground_.insert(foreground_.end(), markers.begin(), markers.end());
    restore.done = true;
    for (int id : previous) {
        // The text item stays when it was given its new text in place.
        if (std::find(foreground_.begin(), foreground_.end(), id) == foreground_.end()) {
            canvas_->Delete(id);
            // Without this, a later DrawNumberLocked would set text on a deleted item.
            if (id == textItem_) {
                textItem_.reset();
            }
        }
    }
}

} // namespace qmon::ui
