/*
 * Checks what gauges paint by reading the items back from a canvas. A test fills in parameters,
 * hands a reading to UpdateCurValue, draws with RenderObject the first time and with
 * RenderForeground afterwards, then inspects positions, widths and pixel colours. The pictures are
 * made so that a colour or a width tells which part or which file was used. Several tests compare
 * the canvas's operation count around a redraw, because an unchanged value must cost no canvas
 * call. Sectional and slider gauges build on the same fixture, and the last test runs a whole page
 * through the page manager.
 */
#include "ui/gauge.h"
#include "ui/page_manager.h"
#include "ui/sectional_gauge.h"
#include "ui/slider_gauge.h"

#include "platform/error.h"
#include "ui_test_support.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace qmon::ui {
namespace {

using testing::Pointer;
using testing::SolidImage;

// A bar whose column c has the red value c, so a cropped part tells its columns.
QImage GradientBar(int width, int height, int green = 0) {
    // QImage leaves new pixels uninitialised, so the loops set each of them. Red has 8 bits, which
    // keeps the columns distinct up to a width of 256; the bars here are 100 wide.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            image.setPixel(x, y, qRgb(x, green, 0));
        }
    }
    return image;
}

// One image item as it stands on the canvas, reduced to the values that the tests compare.
struct Shown {
    double x;
    double y;
    double width;
    int firstColumn; // red value of the item's first column
    int green;
    bool opaque; // every pixel of the item's first row is painted
};

class GaugeTest : public ::testing::Test {
protected:
    // Image items of the gauge's foreground, left to right.
    std::vector<Shown> Bars(const Gauge& gauge) {
        std::vector<Shown> shown;
        for (int id : gauge.ForegroundItems()) {
            // Texts and ids without an item are passed over, so a gauge with a number and a single
            // bar yields one entry.
            const auto info = canvas.Info(id);
            if (info && info->kind == ItemKind::Image) {
                const QRgb first = info->image.pixel(0, 0);
                bool opaque = true;
                for (int x = 0; x < info->image.width(); ++x) {
                    opaque = opaque && qAlpha(info->image.pixel(x, 0)) == 255;
                }
                shown.push_back(
                    {info->x, info->y, info->width, qRed(first), qGreen(first), opaque});
            }
        }
        // The tests address the entries by index, so they are ordered by x and do not depend on
        // the order in which the gauge lists its items.
        std::sort(shown.begin(), shown.end(),
                  [](const Shown& a, const Shown& b) { return a.x < b.x; });
        return shown;
    }
    // Returns the content of the first text item, or an empty string when the gauge shows no text.
    std::string NumberText(const Gauge& gauge) {
        for (int id : gauge.ForegroundItems()) {
            const auto info = canvas.Info(id);
            if (info && info->kind == ItemKind::Text) {
                return info->text;
            }
        }
        return "";
    }
    // The anchor is added to the other positions: a bar at 5, 20 lands on the canvas at 15, 30,
    // and the number is centred on x 30. The bar is 100 wide for a range of 0 to 100, so one unit
    // of value is one pixel.
    GaugeParams Plain(std::string orientation = "LtoR") {
        GaugeParams params;
        params.tag = {"g"};
        params.anchor = {10, 10};
        params.font = FontRecord{"Arial 8", "#FFFFFF", "", ""};
        params.fontPos = Point{20, 5};
        params.image = SolidImage(150, 40, Qt::black);
        params.bar = GradientBar(100, 6);
        params.barPos = Point{5, 20};
        params.orientation = std::move(orientation);
        params.range = Point{0, 100};
        return params;
    }

    // The gauges of a test share this canvas, so the loops remove each gauge before they build the
    // next. Items left behind would mix with those of the new one, which has the same tag.
    Canvas canvas{300, 200};
};

TEST_F(GaugeTest, BarLengthFollowsTheValueWithinTheRange) {
    struct Case {
        Value value;
        std::string orientation;
        double x;
        double width;
        int firstColumn;
    };
    // LtoR shows the end of the picture at the bar's start: 37 pixels are columns 63 to 99. RtoL
    // shows columns 0 to 36, set against the right end at 15 + 63. 150 is held to the full 100,
    // 37.5 rounds up to 38, and of a fan reading the second number, 60, sets the length.
    const Case cases[] = {
        {Number(37), "LtoR", 15, 37, 63},
        {Number(150), "LtoR", 15, 100, 0},
        {Number(37.5), "LtoR", 15, 38, 62},
        {Number(37), "RtoL", 15 + 63, 37, 0},
        {FanReading{Number(5), Number(60)}, "LtoR", 15, 60, 40},
    };
    for (const Case& c : cases) {
        Gauge gauge(Plain(c.orientation));
        gauge.UpdateCurValue(c.value);
        gauge.RenderObject(&canvas);
        const auto bars = Bars(gauge);
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(bars[0].x, c.x);
        EXPECT_EQ(bars[0].y, 30);
        EXPECT_EQ(bars[0].width, c.width);
        EXPECT_EQ(bars[0].firstColumn, c.firstColumn);
        gauge.RemoveObject();
    }
}

// The panel behind a gauge in each look: the alternative picture where the skin has one,
// otherwise the normal picture, never none.
TEST_F(GaugeTest, TheAltLookKeepsTheNormalPanelWhenTheSkinHasNoAlternative) {
    // Collects the widths of the images that sit exactly on the anchor 10, 10. The bar at 15, 30
    // is left out, and the width tells the pictures apart: 150 is the normal one, 140 the
    // alternative.
    const auto panels = [&] {
        std::vector<int> widths;
        for (int id : canvas.FindWithTag("g")) {
            const auto info = canvas.Info(id);
            if (info && info->kind == ItemKind::Image && info->x == 10 && info->y == 10) {
                widths.push_back(static_cast<int>(info->width));
            }
        }
        return widths;
    };
    for (const bool withAlternative : {false, true}) {
        SCOPED_TRACE(withAlternative ? "with an alternative picture" : "without one");
        GaugeParams params = Plain();
        if (withAlternative) {
            params.altImage = SolidImage(140, 40, Qt::darkGray);
        }
        Gauge gauge(std::move(params));
        gauge.ChangeState("alt");
        gauge.RenderObject(&canvas);
        EXPECT_EQ(panels(), std::vector<int>{withAlternative ? 140 : 150});
        gauge.RemoveObject();
    }
}

TEST_F(GaugeTest, NumberFormats) {
    struct Case {
        int numType;
        Number value;
        const char* text;
    };
    // Type 0 gives a whole number and type 1 one decimal. Type 2 gives up to two decimals but
    // keeps at least one, so 2 becomes "2.0" and 1.125 becomes "1.13". Halves round away from zero
    // in each type: 2.5 becomes 3 and -2.5 becomes -3.
    const Case cases[] = {{2, Number(1.5), "1.5"},  {2, Number(2), "2.0"},
                          {0, Number(2.5), "3"},    {0, Number(-2.5), "-3"},
                          {1, Number(2.25), "2.3"}, {2, Number(1.125), "1.13"},
                          {0, Number(42), "42"},    {1, Number(7.04), "7.0"}};
    for (const Case& c : cases) {
        GaugeParams params = Plain();
        params.numType = c.numType;
        Gauge gauge(std::move(params));
        gauge.UpdateCurValue(c.value);
        gauge.RenderObject(&canvas);
        EXPECT_EQ(NumberText(gauge), c.text) << c.value.Real();
        gauge.RemoveObject();
    }
}

TEST_F(GaugeTest, IdleRedrawMakesNoCanvasOperations) {
    Gauge gauge(Plain());
    gauge.UpdateCurValue(Number(40));
    gauge.RenderObject(&canvas);
    // Taken after the first draw, so the count covers redraws alone. Five more readings of 40 must
    // leave it as it is, and 41 must raise it.
    const auto before = canvas.OperationCount();
    for (int i = 0; i < 5; ++i) {
        gauge.UpdateCurValue(Number(40));
        gauge.RenderForeground();
    }
    EXPECT_EQ(canvas.OperationCount(), before);
    gauge.UpdateCurValue(Number(41));
    gauge.RenderForeground();
    EXPECT_GT(canvas.OperationCount(), before);
    EXPECT_EQ(Bars(gauge)[0].width, 41);           // the old bar is gone
    EXPECT_EQ(canvas.FindWithTag("g").size(), 3u); // background, number, bar
}

TEST_F(GaugeTest, ANewValueKeepsTheNumbersItemBetweenPanelAndBar) {
    Gauge gauge(Plain());
    gauge.UpdateCurValue(Number(40));
    gauge.RenderObject(&canvas);
    const std::vector<int> first = canvas.StackingOrder();
    ASSERT_EQ(first.size(), 3u);
    // The stacking order is panel, number, bar. The number's id is kept to show that a new value
    // changes the existing text item; a deleted and recreated item would get a new place in the
    // order.
    const int number = first[1];
    ASSERT_EQ(canvas.Info(number)->kind, ItemKind::Text);
    for (int value : {41, 7, 100}) {
        gauge.UpdateCurValue(Number(value));
        gauge.RenderForeground();
        const std::vector<int> order = canvas.StackingOrder();
        ASSERT_EQ(order.size(), 3u);
        EXPECT_EQ(order[0], first[0]);
        EXPECT_EQ(order[1], number);
        EXPECT_EQ(canvas.Info(number)->text, std::to_string(value));
        EXPECT_EQ(canvas.Info(order[2])->kind, ItemKind::Image);
        // Centred on the font position whatever the text's width.
        const auto text = *canvas.Info(number);
        // 30 is the anchor's x 10 plus the font position's 20.
        EXPECT_DOUBLE_EQ(text.x + text.width / 2, 30);
    }
    // Drawn anew after the page hid it: one number again.
    gauge.RemoveObject();
    EXPECT_TRUE(canvas.FindWithTag("g").empty());
    gauge.rendered = 0;
    gauge.RenderObject(&canvas);
    EXPECT_EQ(canvas.FindWithTag("g").size(), 3u);
    EXPECT_EQ(NumberText(gauge), "100");
}

class TemperatureGaugeTest : public GaugeTest {
protected:
    // Replaces the single bar with a pair: green 0 marks the normal picture and green 200 the hot
    // one, so Shown::green tells which was painted. Both markers are 6 wide and 4 high, which
    // gives the half sizes 3 and 2 in the expected positions.
    GaugeParams Temperature(Number tempPoint, std::optional<Number> offset = std::nullopt) {
        GaugeParams params = Plain();
        params.bar.reset();
        params.tempBar = std::make_pair(GradientBar(100, 6, 0), GradientBar(100, 6, 200));
        params.tempPoint = tempPoint;
        params.minMarker = SolidImage(6, 4, Qt::blue);
        params.maxMarker = SolidImage(6, 4, Qt::red);
        params.tempGaugeOffset = offset;
        return params;
    }
};

TEST_F(TemperatureGaugeTest, BarChangesColourAtTheTemperaturePoint) {
    Gauge gauge(Temperature(Number(60)));
    // The three numbers are the current value, the lower marker and the upper marker.
    gauge.UpdateCurValue(std::vector<Number>{Number(80), Number(30), Number(70)});
    gauge.RenderObject(&canvas);
    auto bars = Bars(gauge);
    // normal part: columns 40..99 at the bar's start; hot part: columns 0..19 at 15 + 60;
    // markers at 15 + 30 - 3 and 15 + 70 - 3, 4 below the bar's bottom.
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(bars[0].x, 15);
    EXPECT_EQ(bars[0].width, 60);
    EXPECT_EQ(bars[0].firstColumn, 40);
    EXPECT_EQ(bars[0].green, 0);
    EXPECT_EQ(bars[1].x, 42);
    // The marker's top is at 34, two above the bar's lower edge at 36, so half of its height of 4
    // overlaps the bar.
    EXPECT_EQ(bars[1].y, 30 + 6 - 2);
    EXPECT_EQ(bars[2].x, 75);
    EXPECT_EQ(bars[2].width, 20);
    EXPECT_EQ(bars[2].firstColumn, 0);
    EXPECT_EQ(bars[2].green, 200);
    EXPECT_EQ(bars[3].x, 82);

    // 50 stays below the point 60, so the hot part has to disappear. The normal part still starts
    // at column 40, which comes from the point (100 - 60) and not from the value; only its width
    // shrinks to 50.
    gauge.UpdateCurValue(std::vector<Number>{Number(50), Number(30), Number(70)});
    gauge.RenderForeground();
    bars = Bars(gauge);
    ASSERT_EQ(bars.size(), 3u); // only the normal part
    EXPECT_EQ(bars[0].width, 50);
    EXPECT_EQ(bars[0].firstColumn, 40);
}

TEST_F(TemperatureGaugeTest, OffsetShiftsBarAndMarkersOfValuesBelowOne) {
    Gauge gauge(Temperature(Number(60), Number(100)));
    // Values below 1 have the offset 100 added for drawing: -20, -40 and -10 become 80, 60 and 90.
    // The number on the gauge keeps the real reading, -20.
    gauge.UpdateCurValue(std::vector<Number>{Number(-20), Number(-40), Number(-10)});
    gauge.RenderObject(&canvas);
    GaugeState state = gauge.State();
    EXPECT_EQ(NumberText(gauge), "-20");
    EXPECT_EQ(state.gaugeValue.Whole(), 80);
    EXPECT_EQ(state.minWarn->Whole(), 60);
    EXPECT_EQ(state.maxWarn->Whole(), 90);

    // 1 is the first value that is not shifted, so the bar value stays 1 and does not become 101.
    gauge.UpdateCurValue(std::vector<Number>{Number(1), Number(20), Number(30)});
    state = gauge.State();
    EXPECT_EQ(state.gaugeValue.Whole(), 1);
    EXPECT_EQ(state.minWarn->Whole(), 20);

    // Without an offset a negative reading goes through unchanged.
    Gauge plain(Temperature(Number(60)));
    plain.UpdateCurValue(std::vector<Number>{Number(-20), Number(-40), Number(-10)});
    EXPECT_EQ(plain.State().gaugeValue.Whole(), -20);
}

TEST_F(TemperatureGaugeTest, UpperMarkerNeverPaintsWhenFirstDrawnWithoutIt) {
    Gauge gauge(Temperature(Number(60)));
    gauge.UpdateCurValue(Number(40));
    gauge.RenderObject(&canvas);
    // The first draw had a bare number and so no upper value, which sets noPaint. The flag
    // outlasts the later reading that does bring an upper value of 70.
    EXPECT_TRUE(gauge.State().noPaint);
    gauge.UpdateCurValue(std::vector<Number>{Number(40), Number(0), Number(70)});
    gauge.RenderForeground();
    // Bar only: no lower marker for 0, no upper marker after noPaint.
    const auto bars = Bars(gauge);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].width, 40);
}

TEST_F(TemperatureGaugeTest, UpperMarkerMovesTheUnlockedTemperaturePoint) {
    Gauge gauge(Temperature(Number(0)));
    // A point given as 0 follows the upper value, here 120 cut to 100. A point of 60 does not
    // move: in the colour test above it stays at 60 with an upper value of 70.
    gauge.UpdateCurValue(std::vector<Number>{Number(50), Number(20), Number(120)});
    const GaugeState state = gauge.State();
    EXPECT_EQ(state.maxWarn->Whole(), 100); // limited to the range's high end
    EXPECT_EQ(state.tempPoint.Whole(), 100);
}

TEST_F(TemperatureGaugeTest, APointOutsideTheRangeColoursTheWholeBarOneWay) {
    struct Case {
        const char* name;
        Number tempPoint;
        int green; // the colour every column of the bar shows
    };
    // 188 is the Celsius point of an offset-reporting processor (tControl 85 + 3 + 100) on
    // the range 0..100: the bar never reaches it. A point below the range is all hot.
    const Case cases[] = {{"above", Number(188), 0}, {"below", Number(-20), 200}};
    for (const Case& c : cases) {
        Gauge gauge(Temperature(c.tempPoint));
        gauge.UpdateCurValue(std::vector<Number>{Number(70), Number(30), Number(90)});
        gauge.RenderObject(&canvas);
        // Sums the widths of the parts from left to right. Each part must start where the previous
        // one ended, so a gap or an overlap fails, and together they must cover the 70 pixels of
        // the value. This relies on Bars sorting by x.
        int columns = 0;
        for (const Shown& bar : Bars(gauge)) {
            if (bar.y == 30) { // the bar's parts; markers lie lower
                EXPECT_EQ(bar.x, 15 + columns) << c.name;
                EXPECT_EQ(bar.green, c.green) << c.name;
                // A part cropped from beyond its picture could have the right place and width and
                // still be transparent, so the pixels are checked too.
                EXPECT_TRUE(bar.opaque) << c.name << ": a part of the bar shows nothing";
                columns += static_cast<int>(bar.width);
            }
        }
        EXPECT_EQ(columns, 70) << c.name;
        gauge.RemoveObject();
    }
}

TEST_F(TemperatureGaugeTest, NoReadingShowsDashesWithoutBarOrMarkersUntilTheNextReading) {
    Gauge gauge(Temperature(Number(60)));
    // The escape takes exactly four hex digits, so the F after them is a letter of its own and the
    // unit reads as degrees Fahrenheit.
    gauge.SetUnit("\u00B0F");
    gauge.UpdateCurValue(std::vector<Number>{Number(45), Number(30), Number(70)});
    gauge.RenderObject(&canvas);
    EXPECT_EQ(NumberText(gauge), "45 \u00B0F");
    ASSERT_EQ(Bars(gauge).size(), 3u);

    // An empty Value stands for a missing reading. It marks the state stale and must take away bar
    // and markers while the unit stays behind the dashes.
    gauge.UpdateCurValue(Value{});
    gauge.RenderForeground();
    EXPECT_TRUE(gauge.State().stale);
    EXPECT_EQ(NumberText(gauge), "-- \u00B0F");
    EXPECT_TRUE(Bars(gauge).empty());

    // The same reading as before the gap is drawn again, markers included.
    gauge.UpdateCurValue(std::vector<Number>{Number(45), Number(30), Number(70)});
    gauge.RenderForeground();
    EXPECT_FALSE(gauge.State().stale);
    EXPECT_FALSE(gauge.State().noPaint);
    EXPECT_EQ(NumberText(gauge), "45 \u00B0F");
    EXPECT_EQ(Bars(gauge).size(), 3u);
}

TEST_F(TemperatureGaugeTest, AGaugeFirstDrawnWithoutAReadingStillGetsItsUpperMarker) {
    Gauge gauge(Temperature(Number(60)));
    // Drawing without a reading must not set noPaint, unlike drawing a bare number. Otherwise a
    // sensor that answers late would never get its upper marker.
    gauge.UpdateCurValue(Value{});
    gauge.RenderObject(&canvas);
    EXPECT_EQ(NumberText(gauge), "--");
    gauge.UpdateCurValue(std::vector<Number>{Number(45), Number(30), Number(70)});
    gauge.RenderForeground();
    EXPECT_FALSE(gauge.State().noPaint);
    EXPECT_EQ(Bars(gauge).size(), 3u); // bar and both markers
}

// Opens the gauge's own drawing lock to a test, so that a redraw in progress can be imitated on
// one thread.
class LockedGauge : public Gauge {
public:
    using Gauge::Gauge;
    // test_and_set returns the previous state: false means that the lock was free and is now held
    // by the caller.
    bool TakeLock() { return locked_.test_and_set(); }
    void DropLock() { locked_.clear(); }
};

TEST_F(GaugeTest, ARedrawInProgressTurnsAwayASecondOne) {
    LockedGauge gauge(Plain());
    gauge.UpdateCurValue(Number(10));
    gauge.RenderObject(&canvas);
    gauge.UpdateCurValue(Number(20));
    ASSERT_FALSE(gauge.TakeLock()); // as if another worker were drawing
    // With the lock held, the redraw returns without waiting and without drawing, and rendered
    // stays 0. The value 20 is not lost: the next call after DropLock draws it.
    gauge.RenderForeground();
    EXPECT_EQ(gauge.rendered, 0);
    gauge.DropLock();
    gauge.RenderForeground();
    EXPECT_EQ(gauge.rendered, 1);
    EXPECT_EQ(Bars(gauge)[0].width, 20);
}

TEST_F(GaugeTest, WrongValueFormIsAnError) {
    Gauge gauge(Plain());
    EXPECT_THROW(gauge.UpdateCurValue(std::string("hot")), Error);
    // Four numbers fit none of the accepted forms; a temperature reading has three.
    EXPECT_THROW(gauge.UpdateCurValue(std::vector<Number>(4, Number(1))), Error);
}

// Writes the pictures a sectional gauge loads into a temporary directory, which is removed
// together with the fixture. A fatal failure in SetUp keeps the test body from running on
// incomplete files.
class SectionalGaugeTest : public GaugeTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Picture n is n pixels wide, so the width of the item on the canvas is the number of the
        // picture shown. The format is named in save because Qt cannot derive it from the .qmon
        // ending.
        for (int n = 1; n <= 10; ++n) {
            ASSERT_TRUE(SolidImage(n, 3, Qt::white)
                            .save(dir.filePath(QString("load_%1.qmon").arg(n)), "PNG"));
        }
        // Ten digit pictures for each of the four letters, 40 files in all, named like n_o_0.qmon.
        for (const char* position : {"o", "t", "h", "k"}) {
            for (int d = 0; d < 10; ++d) {
                ASSERT_TRUE(
                    SolidImage(5, 5, Qt::white)
                        .save(dir.filePath(QString("n_%1_%2.qmon").arg(position).arg(d)), "PNG"));
            }
        }
    }
    // Returns the number of the picture on the canvas, or 0 when the gauge shows no section item;
    // real pictures start at 1.
    int ShownPicture(const SectionalGauge& gauge) {
        const auto items = gauge.SectionItems();
        return items.empty() ? 0 : static_cast<int>(canvas.Info(items.front())->width);
    }

    QTemporaryDir dir;
};

TEST_F(SectionalGaugeTest, MovesOnePicturePerRedraw) {
    SectionalParams params;
    params.tag = {"load"};
    params.anchor = {0, 0};
    // The first two fields stay empty and the last two hold the path prefix and the ending, so the
    // number is drawn from the digit files and not from a text font.
    params.font = FontRecord{"", "", dir.filePath("n").toStdString(), ".qmon"};
    params.fontPos = {50, 0};
    params.series1 = {dir.filePath("load").toStdString(), 10};
    params.range = {0, 100};
    SectionalGauge gauge(params);
    gauge.UpdateCurValue(Number(0));
    gauge.RenderObject(&canvas);
    EXPECT_EQ(ShownPicture(gauge), 1);
    // The target jumps from picture 1 to picture 10, but each redraw moves a single picture on.
    // Nine redraws reach 10, and the remaining three of the twelve must stay there.
    gauge.UpdateCurValue(Number(100));
    std::vector<int> shown;
    for (int i = 0; i < 12; ++i) {
        gauge.RenderForeground();
        shown.push_back(ShownPicture(gauge));
    }
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10, 10}));
    // The old picture has to go when the next one comes, so one item is left after all the moves.
    EXPECT_EQ(gauge.SectionItems().size(), 1u);
    EXPECT_THROW(gauge.UpdateCurValue(std::vector<Number>{Number(1), Number(2)}), Error);
}

TEST_F(SectionalGaugeTest, TextFontIsRefused) {
    SectionalParams params;
    params.font = FontRecord{"Arial 8", "#FFFFFF", "", ""};
    params.series1 = {"x", 3};
    params.range = {0, 100};
    // The constructor itself refuses the font, so no picture files are needed for this test.
    EXPECT_THROW(SectionalGauge{params}, Error);
}

// A knob: a filled 7x10 rectangle in an 8x10 image with a transparent last column, so
// that its outline is the rectangle.
QImage Knob(QColor color) {
    QImage image(8, 10, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so the last column is transparent only because of this
    // fill.
    image.fill(Qt::transparent);
    for (int x = 0; x < 7; ++x) {
        for (int y = 0; y < 10; ++y) {
            image.setPixel(x, y, color.rgba());
        }
    }
    return image;
}

// Puts a knob on the plain gauge: yellow in the normal look, grey in the alternative one. The
// knob's x is the bar's start 15 plus the duty.
class SliderTest : public GaugeTest {
protected:
    SliderParams Params() {
        SliderParams params;
        params.gauge = Plain();
        params.buttonImg = {Knob(Qt::yellow)};
        params.altButtonImg = {Knob(Qt::gray)};
        return params;
    }
};

TEST_F(SliderTest, DraggingTheKnobReportsTheDutyAndStopsAtTheBarEnds) {
    canvas.Widget()->show();
    SliderGauge slider(Params());
    std::vector<int> duties;
    // The callback may run more than once per move, so the checks below look at the last duty
    // alone.
    slider.callback = [&](int duty) { duties.push_back(duty); };
    slider.UpdateCurValue(Number(30));
    slider.RenderObject(&canvas);
    // Bar from x 15 to 115 at y 30 (6 high); the knob's top-left at (15 + 30, 31).
    ASSERT_NE(slider.Knob(), nullptr);
    EXPECT_EQ(slider.Knob()->GetAnchor(), (Point{45, 31}));
    Pointer pointer(canvas);
    pointer.MoveTo(48, 35);
    pointer.Press();
    // One pixel is one unit of duty, so moving from 48 to 58 turns 30 into 40, and knob and bar
    // follow without a separate redraw call.
    pointer.MoveTo(58, 35); // ten to the right
    EXPECT_EQ(duties.back(), 40);
    EXPECT_EQ(slider.Knob()->GetAnchor(), (Point{55, 31}));
    EXPECT_EQ(Bars(slider)[0].width, 40);
    pointer.MoveTo(290, 35); // far beyond the end
    EXPECT_EQ(duties.back(), 100);
    EXPECT_EQ(slider.Knob()->GetAnchor(), (Point{115, 31}));
    // Beyond the end the drag's start point stayed at 58: back to x 2 is 56 to the left.
    pointer.MoveTo(2, 35);
    // 100 - 56 is 44: the way back is counted from the last accepted position, not from where the
    // pointer was at 290.
    EXPECT_EQ(duties.back(), 44);
    // 44 less another 102 would be far below zero, so the duty is held at 0 and the knob at the
    // bar's start.
    pointer.MoveTo(-100, 35); // far before the start
    EXPECT_EQ(duties.back(), 0);
    EXPECT_EQ(slider.Knob()->GetAnchor(), (Point{15, 31}));
    pointer.Release();
    EXPECT_EQ(slider.Knob()->currentstate(), ButtonState::hot_n);
}

TEST_F(SliderTest, ValueFromTheSourceMovesTheKnob) {
    SliderGauge slider(Params());
    slider.UpdateCurValue(Number(30));
    slider.RenderObject(&canvas);
    // Here the new value comes from UpdateCurValue and not from a drag. The knob moves with the
    // next redraw, to 15 + 70, and repeating the value costs no canvas call.
    slider.UpdateCurValue(Number(70));
    slider.RenderForeground();
    EXPECT_EQ(slider.Knob()->GetAnchor(), (Point{85, 31}));
    EXPECT_EQ(Bars(slider)[0].width, 70);
    const auto before = canvas.OperationCount();
    slider.UpdateCurValue(Number(70));
    slider.RenderForeground();
    EXPECT_EQ(canvas.OperationCount(), before);
}

// A fan's reading is (speed, duty): a duty that changes while the speed holds still moves
// the knob, and a reading equal in both parts draws nothing.
TEST_F(SliderTest, ADutyChangeAtTheSameSpeedMovesTheKnob) {
    SliderGauge slider(Params());
    using Pair = FanReading;
    slider.UpdateCurValue(Pair{Number(1200), Number(30)});
    slider.RenderObject(&canvas);
    slider.UpdateCurValue(Pair{Number(1200), Number(70)});
    slider.RenderForeground();
    EXPECT_EQ(slider.Knob()->GetAnchor(), (Point{85, 31}));
    EXPECT_EQ(Bars(slider)[0].width, 70);
    // A stopped fan whose duty drops shows it at once.
    slider.UpdateCurValue(Pair{Number(0), Number(0)});
    slider.UpdateCurValue(Pair{Number(0), Number(20)});
    slider.RenderForeground();
    EXPECT_EQ(slider.Knob()->GetAnchor(), (Point{35, 31}));
    const auto before = canvas.OperationCount();
    slider.UpdateCurValue(Pair{Number(0), Number(20)});
    slider.RenderForeground();
    EXPECT_EQ(canvas.OperationCount(), before);
}

TEST_F(SliderTest, AltStateKnobDoesNotDrag) {
    canvas.Widget()->show();
    SliderGauge slider(Params());
    std::vector<int> duties;
    slider.callback = [&](int duty) { duties.push_back(duty); };
    slider.UpdateCurValue(Number(30));
    slider.RenderObject(&canvas);
    slider.ChangeState("alt");
    Pointer pointer(canvas);
    // 48, 35 lies inside the knob, whose filled columns cover x 45 to 51, so the press does not
    // simply miss it. In the alternative look the move of 22 reports nothing and the knob stays at
    // 45.
    pointer.MoveTo(48, 35);
    pointer.Press();
    pointer.MoveTo(70, 35);
    pointer.Release();
    EXPECT_TRUE(duties.empty());
    EXPECT_EQ(slider.Knob()->GetAnchor(), (Point{45, 31}));
}

} // namespace
} // namespace qmon::ui

namespace qmon::ui {
namespace {

// A page of unchanged widgets costs no canvas call per draw tick.
TEST(IdleDrawTick, UnchangedWidgetsMakeNoCanvasOperations) {
    Canvas canvas(300, 200);
    testing::FakeHost host;
    ThreadManager pool(1);
    GaugeParams params;
    params.tag = {"g"};
    params.anchor = {0, 0};
    params.font = FontRecord{"Arial 8", "#FFFFFF", "", ""};
    params.fontPos = Point{20, 5};
    params.bar = SolidImage(100, 6, Qt::green);
    params.barPos = Point{5, 20};
    params.range = Point{0, 100};
    Gauge gauge(params);
    SliderParams slide;
    // Copies the gauge's parameters, then gives the slider its own tag and anchor so that the two
    // do not share a tag or a place on the canvas.
    slide.gauge = params;
    slide.gauge.tag = {"s"};
    slide.gauge.anchor = {0, 60};
    slide.buttonImg = {Knob(Qt::yellow)};
    SliderGauge slider(slide);
    TextString text({"t"}, {150, 10}, {"Arial 8", "#FFFFFF", "", ""}, "NW", "x");
    Page page(&canvas);
    // The page gets plain pointers, so the widgets must outlive its use of them. Each source
    // returns the same value on every call, which makes later ticks idle.
    page.AddObject(&gauge, [] { return Value(Number(42)); });
    page.AddObject(&slider, [] { return Value(Number(17)); });
    page.AddObject(&text, [] { return Value(std::string("same")); });
    {
        PManager manager(host, pool);
        manager.AddPage(&page, 0, 0, "main", std::nullopt, 25, 25);
        manager.InitPages();
        manager.RenderPage("main");
        // One update and two draws come before the count is taken, so that the work of the first
        // display does not count. The ten ticks that follow must add nothing.
        manager.UpdateObjects();
        manager.DrawObjects();
        manager.DrawObjects();
        const auto before = canvas.OperationCount();
        for (int i = 0; i < 10; ++i) {
            manager.UpdateObjects();
            manager.DrawObjects();
        }
        EXPECT_EQ(canvas.OperationCount(), before);
    }
    pool.StopAndJoin();
}

} // namespace
} // namespace qmon::ui
