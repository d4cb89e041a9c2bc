#pragma once
// Text strings, static images and bitmap numbers.

#include "ui/skin_file.h"
#include "ui/widget.h"

#include "ui/picture.h"

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qmon::ui {

// Decimal text of a number: whole numbers plainly, fractions with up to 12 significant
// digits and at least one digit after the point.
std::string FormatNumber(const Number& number);

class TextString : public Widget {
public:
    TextString(Tags tag, Point anchor, FontRecord font, std::string corner, std::string text);

    void RenderObject(Canvas* canvas) override;
    bool HasUpdateCurValue() const override { return true; }
    // A present, non-empty, non-zero text that differs replaces the shown one.
    void UpdateCurValue(const Value& value) override;
    bool HasRenderForeground() const override { return true; }
    void RenderForeground() override;
    void RemoveObject() override;

    std::string Text() const;

private:
    std::mutex drawMutex_;
    FontRecord font_;
    std::string corner_;
    std::string text_;
    Canvas* canvas_ = nullptr;
    std::optional<int> item_;
};

class StaticImage : public Widget {
public:
    StaticImage(Tags tag, Picture image, Point anchor);

    void RenderObject(Canvas* canvas) override;
    bool HasRenderForeground() const override { return true; }
    void RenderForeground() override;
    void RemoveObject() override;

private:
    std::mutex drawMutex_;
    Picture image_;
    Canvas* canvas_ = nullptr;
    std::optional<int> item_;
};

// A whole number drawn right-aligned at x (top at y) from one image per digit value and
// position: designator + "_o_" / "_t_" / "_h_" / "_k_" + digit + extension. The digit files
// are read at every redraw.
class BmpFont : public Widget {
public:
    BmpFont(Tags tag, std::int64_t value, std::string designator, std::string ext, Point pos);

    bool HasUpdateCurValue() const override { return true; }
    void UpdateCurValue(const Value& value) override;
    bool HasRenderForeground() const override { return true; }
    void RenderForeground() override;
    void RenderObject(Canvas* canvas) override;

    std::int64_t GetValue() const;
    // True after an empty value (no reading): the number shows dashes until the next one.
    bool Stale() const;

private:
    std::mutex drawMutex_;
    std::int64_t value_;
    bool stale_ = false;
    std::string designator_;
    std::string ext_;
    Canvas* canvas_ = nullptr;
    std::vector<int> items_;
};

} // namespace qmon::ui
