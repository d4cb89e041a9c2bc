/*
 * Shows a reading as one or two numbers and up to four section pictures. UpdateCurValue checks and
 * stores the reading under fieldMutex_ and clears `rendered`; the next RenderForeground then moves
 * each series one picture towards its target. A draw that moved a series clears `rendered` again,
 * so a distant target takes repeated redraws. Nothing is drawn until RenderObject has supplied a
 * canvas.
 */
#include "ui/sectional_gauge.h"

#include "platform/error.h"

#include <algorithm>

namespace qmon::ui {

namespace {

struct Unlock {
    std::atomic_flag& flag;
    ~Unlock() { flag.clear(); }
};

std::unique_ptr<BmpFont> MakeNumber(const Tags& tag, const FontRecord& font, Point at) {
    if (!font.IsBitmap()) {
        throw Error("a sectional gauge needs a bitmap-number font");
    }
    return std::make_unique<BmpFont>(tag, 0, font.bmp, font.ext, at);
}

// The alternatives must match before contents are compared. Two empty values are equal; an
// alternative not handled here counts as changed.
bool SameValue(const Value& a, const Value& b) {
    if (a.index() != b.index()) {
        return false;
    }
    if (const auto* number = std::get_if<Number>(&a)) {
        return *number == std::get<Number>(b);
    }
    if (const auto* list = std::get_if<std::vector<Number>>(&a)) {
        return *list == std::get<std::vector<Number>>(b);
    }
    return std::holds_alternative<std::monostate>(a);
}

} // namespace

SectionalGauge::SectionalGauge(SectionalParams params)
    : Widget(std::move(params.tag), params.anchor), image_(std::move(params.image)),
      range_(params.range) {
    series_[0] = params.series1;
    const Point at{anchor_.x + params.fontPos.x, anchor_.y + params.fontPos.y};
    number1_ = MakeNumber(tag_, params.font, at);
    if (params.font2) {
        const Point pos2 = params.fontPos2.value_or(Point{});
        number2_ = MakeNumber(tag_, *params.font2, {anchor_.x + pos2.x, anchor_.y + pos2.y});
        // Kept only along with the second number, because number2_ is what makes UpdateCurValue
        // demand a list, whose second element feeds this series.
        series_[1] = params.series2;
    }
    if (params.series3 && params.series4) {
        series_[2] = params.series3;
        series_[3] = params.series4;
    }
}

void SectionalGauge::OffsetAnchor(int dx, int dy) {
    Widget::OffsetAnchor(dx, dy);
    // The numbers hold positions worked out in the constructor, so they must shift along with the
    // anchor.
    number1_->OffsetAnchor(dx, dy);
    if (number2_) {
        number2_->OffsetAnchor(dx, dy);
    }
}

void SectionalGauge::UpdateCurValue(const Value& value) {
    if (std::holds_alternative<std::monostate>(value)) {
        // No reading: the numbers show dashes and no section picture is drawn.
        bool changed = false;
        {
            std::lock_guard lock(fieldMutex_);
            changed = !std::holds_alternative<std::monostate>(value_);
            value_ = value;
        }
        number1_->UpdateCurValue(value);
        if (number2_) {
            number2_->UpdateCurValue(value);
        }
        // number1_ is drawn only through this gauge, so a redraw it still waits for must clear the
        // gauge's flag too.
        if (changed || number1_->rendered == 0) {
            rendered = 0;
        }
        return;
    }
    const auto* list = std::get_if<std::vector<Number>>(&value);
    const auto* single = std::get_if<Number>(&value);
    // All shape checks come before the store, so a rejected reading leaves the last value and the
    // numbers as they were.
    if (number2_) {
        if (list == nullptr || list->size() < 2) {
            throw Error("Unexpected data type: a list of two or four numbers required");
        }
    } else if (single == nullptr) {
        throw Error("Unexpected data type: a number required");
    }
    if (list != nullptr && series_[2] && list->size() < 4) {
        throw Error("Unexpected data type: a list of four numbers required");
    }
    {
        std::lock_guard lock(fieldMutex_);
        if (SameValue(value, value_)) {
            return;
        }
        value_ = value;
    }
    if (number2_) {
        number1_->UpdateCurValue((*list)[0]);
        number2_->UpdateCurValue((*list)[1]);
    } else {
        number1_->UpdateCurValue(value);
    }
    rendered = 0;
}

void SectionalGauge::RenderObject(Canvas* canvas) {
    std::lock_guard draw(drawMutex_);
    if (canvas_ != nullptr) {
        if (backgroundItem_) {
            canvas_->Delete(*backgroundItem_);
        }
        for (int id : sectionItems_) {
            canvas_->Delete(id);
        }
    }
    backgroundItem_.reset();
    sectionItems_.clear();
    canvas_ = canvas;
    if (image_) {
        const Point at = GetAnchor();
        backgroundItem_ = canvas_->CreateImage(at.x, at.y, image_->Image(), GetTag());
    }
    // Draws nothing unless `rendered` was cleared beforehand; a caller that renders again must
    // clear it first, or the section pictures deleted above stay gone.
    DrawForeground();
}

void SectionalGauge::RenderForeground() {
    // A second caller returns at once instead of waiting for the draw in progress. Unlock is built
    // only after the flag is won, and it clears the flag even when drawing throws.
    if (locked_.test_and_set()) {
        return;
    }
    Unlock unlock{locked_};
    std::lock_guard draw(drawMutex_);
    DrawForeground();
}

void SectionalGauge::DrawForeground() {
    // The flag is set before the value is read, so a reading that arrives during the draw clears
    // it again and gets another redraw.
    if (canvas_ == nullptr || rendered.exchange(1) == 1) {
        return;
    }
    std::vector<int> previous;
    previous.swap(sectionItems_);
    number1_->RenderObject(canvas_);
    if (number2_) {
        number2_->RenderObject(canvas_);
    }
    Value value;
    {
        std::lock_guard lock(fieldMutex_);
        value = value_;
    }
    const Point at = GetAnchor();
    const Tags tags = GetTag();
    const double span = range_.y - range_.x;
    const bool stale = std::holds_alternative<std::monostate>(value);
    for (std::size_t s = 0; s < series_.size(); ++s) {
        // A stale gauge keeps section_, so the next reading moves on from there.
        if (!series_[s] || stale) {
            continue;
        }
        double v = 0;
        if (const auto* list = std::get_if<std::vector<Number>>(&value)) {
            v = s < list->size() ? (*list)[s].Real() : 0;
        } else if (const auto* number = std::get_if<Number>(&value)) {
            v = number->Real();
        }
        const int count = series_[s]->count;
        // With range 0 to 100 and count 10, a value of 35 gives 3.5, cut to 3, plus 1: picture 4.
        // From section 0 that takes four redraws, and a fifth finds nothing to move. At 100 the
        // sum is 11, capped to 10.
        const int target = std::min(static_cast<int>(span == 0 ? 0 : v / span * count) + 1, count);
        if (target > section_[s]) {
            ++section_[s];
            rendered = 0;
        } else if (target < section_[s]) {
            --section_[s];
            rendered = 0;
        }
        if (section_[s] != 0) {
            // The pictures of a series are the gauge's size with only their lit sections
            // visible: each is kept without its transparent margins and drawn where that
            // part stands.
            const TrimmedImage picture = IniFile::LoadTrimmedByContent(
                NormalizePath(series_[s]->prefix + "_" + std::to_string(section_[s]) + ".qmon"));
            sectionItems_.push_back(canvas_->CreateImage(
                at.x + picture.offset.x(), at.y + picture.offset.y(), picture.image, tags));
        }
    }
    for (int id : previous) {
        canvas_->Delete(id);
    }
}

void SectionalGauge::RemoveObject() {
    std::lock_guard draw(drawMutex_);
    if (canvas_ != nullptr) {
        if (backgroundItem_) {
            canvas_->Delete(*backgroundItem_);
        }
        for (int id : sectionItems_) {
            canvas_->Delete(id);
        }
    }
    backgroundItem_.reset();
    sectionItems_.clear();
    // Later redraws return early until RenderObject supplies a canvas again.
    canvas_ = nullptr;
}

std::vector<int> SectionalGauge::Sections() const {
    std::lock_guard draw(const_cast<std::recursive_mutex&>(drawMutex_));
    std::vector<int> sections;
    for (std::size_t s = 0; s < series_.size(); ++s) {
        // Absent series are skipped, so positions shift: with series 1, 3 and 4 present, the
        // second entry belongs to series 3.
        if (series_[s]) {
            sections.push_back(section_[s]);
        }
    }
    return sections;
}

std::vector<int> SectionalGauge::SectionItems() const {
    std::lock_guard draw(const_cast<std::recursive_mutex&>(drawMutex_));
    return sectionItems_;
}

} // namespace qmon::ui
