/*
 * Checks what the bitmap number, text and static image widgets leave on a Canvas. Each test builds
 * a widget with a tag, draws it with RenderObject and reads the result back through FindWithTag
 * and Info, so the tag given to the constructor and the one looked up must match. The update tests
 * follow a new value through the widget: UpdateCurValue takes it and clears the rendered flag, and
 * RenderForeground draws again only while that flag is 0. Widgets that cannot be drawn are
 * expected to throw Error.
 */
#include "ui/simple_widgets.h"

#include "platform/error.h"
#include "ui_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace qmon::ui {
namespace {

using testing::SolidImage;

// Digit images whose width tells which file was drawn: ones 10+d, tens 20+d, hundreds
// 30+d, thousands 40+d pixels wide.
class BmpFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const std::pair<const char*, int> positions[] = {
            {"o", 10}, {"t", 20}, {"h", 30}, {"k", 40}};
        for (auto [position, width] : positions) {
            for (int d = 0; d < 10; ++d) {
                const QString name = QString("num_%1_%2.qmon").arg(position).arg(d);
                // The format is named because Qt would otherwise derive it from the suffix, and
                // .qmon is not one it knows. A failed save here keeps the test body from running
                // on a partial digit set.
                ASSERT_TRUE(SolidImage(width + d, 8, Qt::white).save(dir.filePath(name), "PNG"));
            }
        }
    }
    // (x, width) of the digits on the canvas, left to right.
    std::vector<std::pair<double, double>> Digits() {
        std::vector<std::pair<double, double>> digits;
        for (int id : canvas.FindWithTag("num")) {
            const auto info = canvas.Info(id);
            digits.emplace_back(info->x, info->width);
        }
        // Pairs compare by x first, so the result does not depend on the order in which the canvas
        // returns the ids.
        std::sort(digits.begin(), digits.end());
        return digits;
    }
    // The widget completes this to names such as num_o_7.qmon, the ones digit 7.
    std::string Prefix() const { return dir.filePath("num").toStdString(); }

    QTemporaryDir dir;
    Canvas canvas{400, 50};
};

TEST_F(BmpFontTest, DigitsAreRightAlignedFromPerPositionImages) {
    struct Case {
        int value;
        std::vector<std::pair<double, double>> digits;
    };
    // The anchor x of 300 is the right edge of the number. For 105 the ones digit is 15 wide and
    // starts at 285, the tens digit is 20 wide and starts at 265, and the hundreds digit is 31
    // wide and starts at 234.
    const Case cases[] = {
        {7, {{300 - 17, 17}}},
        {105, {{300 - 15 - 20 - 31, 31}, {300 - 15 - 20, 20}, {300 - 15, 15}}},
        {1000, {{300 - 10 - 20 - 30 - 41, 41}, {300 - 60, 30}, {300 - 30, 20}, {300 - 10, 10}}},
    };
    for (const Case& c : cases) {
        BmpFont number({"num"}, c.value, Prefix(), ".qmon", {300, 5});
        number.RenderObject(&canvas);
        EXPECT_EQ(Digits(), c.digits) << c.value;
        // The next value is drawn on the same canvas, where leftover digits would be counted by
        // Digits().
        canvas.Delete("num");
    }
}

TEST_F(BmpFontTest, ShorterValueLeavesOnlyItsDigits) {
    BmpFont number({"num"}, 123, Prefix(), ".qmon", {300, 5});
    number.RenderObject(&canvas);
    EXPECT_EQ(Digits().size(), 3u);
    number.UpdateCurValue(Number(7));
    EXPECT_EQ(number.rendered, 0);
    number.RenderForeground();
    EXPECT_EQ(Digits(), (std::vector<std::pair<double, double>>{{300 - 17, 17}}));
    // An equal count at the end shows that neither a second render nor an update with the same
    // value touched the canvas.
    const auto operations = canvas.OperationCount();
    number.RenderForeground(); // unchanged: nothing to do
    number.UpdateCurValue(Number(7));
    number.RenderForeground();
    EXPECT_EQ(canvas.OperationCount(), operations);
}

TEST_F(BmpFontTest, MissingDigitFileIsAnError) {
    BmpFont number({"num"}, 5, dir.filePath("nothing").toStdString(), ".qmon", {300, 5});
    EXPECT_THROW(number.RenderObject(&canvas), Error);
}

TEST(TextString, KeepsTextForEmptyOrZeroAndEndsAtItsCorner) {
    Canvas canvas(300, 100);
    TextString text({"label"}, {200, 80}, {"Arial 10", "#FFFFFF", "", ""}, "SE", "Hello");
    text.RenderObject(&canvas);
    const auto ids = canvas.FindWithTag("label");
    ASSERT_EQ(ids.size(), 1u);
    const auto info = canvas.Info(ids[0]);
    EXPECT_EQ(info->text, "Hello");
    EXPECT_DOUBLE_EQ(info->x + info->width, 200);
    EXPECT_DOUBLE_EQ(info->y + info->height, 80);
    // An empty string, a zero and a Value holding nothing must all leave both the text and the
    // rendered flag alone, so no redraw follows.
    for (const Value& ignored : {Value(std::string()), Value(Number(0)), Value()}) {
        text.UpdateCurValue(ignored);
        EXPECT_EQ(text.Text(), "Hello");
        EXPECT_EQ(text.rendered, 1);
    }
    text.UpdateCurValue(Number(2.5));
    EXPECT_EQ(text.Text(), "2.5");
    text.RenderForeground();
    const auto now = canvas.FindWithTag("label");
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(canvas.Info(now[0])->text, "2.5");
    text.RemoveObject();
    EXPECT_TRUE(canvas.FindWithTag("label").empty());
}

TEST(TextString, UnknownCornerFailsToDraw) {
    Canvas canvas(100, 100);
    TextString text({"t"}, {0, 0}, {"Arial 8", "#000000", "", ""}, "MIDDLE", "x");
    EXPECT_THROW(text.RenderObject(&canvas), Error);
}

TEST(StaticImage, DrawsOnceAtItsAnchor) {
    Canvas canvas(100, 100);
    StaticImage image({"pic"}, SolidImage(12, 7, Qt::red), {5, 6});
    image.RenderObject(&canvas);
    image.RenderForeground(); // already drawn
    const auto ids = canvas.FindWithTag("pic");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(canvas.Info(ids[0])->x, 5);
    EXPECT_EQ(canvas.Info(ids[0])->width, 12);
    // With the flag cleared the image is drawn again, and the single id shows that the old item
    // was removed and not covered by a second one.
    image.rendered = 0;
    image.RenderObject(&canvas); // a page render replaces it
    EXPECT_EQ(canvas.FindWithTag("pic").size(), 1u);
}

} // namespace
} // namespace qmon::ui
