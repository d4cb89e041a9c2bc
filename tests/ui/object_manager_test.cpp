/*
 * Checks that the object manager turns entries of an ini section into widgets of the requested
 * type. The fixture first saves small pictures to a temporary directory, then parses an ini text
 * that refers to them, and builds the manager on that reader. Tests add objects by entry name,
 * type and section, with optional arguments, and inspect the returned widget, the section's list
 * or the items drawn on a canvas. Entries that are deliberately incomplete or invalid must end in
 * an error and leave the section empty.
 */
#include "ui/object_manager.h"

#include "platform/error.h"
#include "ui_test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace qmon::ui {
namespace {

using testing::SolidImage;

// Leaves the last column transparent: with a width of 8, columns 0 to 6 are red and column 7 stays
// clear.
QImage Framed(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int x = 0; x < width - 1; ++x) {
        for (int y = 0; y < height; ++y) {
            image.setPixel(x, y, qRgb(200, 10, 10));
        }
    }
    return image;
}

class OManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // directory.
        ASSERT_TRUE(dir.isValid());
        Save("panel", SolidImage(120, 40, Qt::black));
        Save("bar", SolidImage(100, 6, Qt::green));
        Save("hot", SolidImage(100, 6, Qt::red));
        Save("marker", SolidImage(6, 4, Qt::white));
        Save("knob", Framed(8, 10));
        Save("btn", Framed(20, 20));
        Save("up", SolidImage(8, 6, Qt::white));
        Save("down", SolidImage(8, 6, Qt::white));
        const std::string base = dir.path().toStdString() + "/";
        // Neighbouring literals join without a break, so an entry ends only at its \n; FSB_GAUGE
        // and DUTY each span two literals but form one line. BAD_TYPE, with its numType of FP3,
        // and NO_BAR_POS, with no barPos, are there to be refused.
        const std::string text =
            "[Monitor]\n"
            "BASE_DIR: " +
            base +
            "\n"
            "STATUS_GAUGE_BAR: bar\n"
            "TEMP_GAUGE_BAR: bar, hot\n"
            "MIN_TEMP_MARKER: marker\n"
            "MAX_TEMP_MARKER: marker\n"
            "SLIDER_BAR: bar\n"
            "ARROW_IMG: (up, down)\n"
            "F8: Helvetica 8 bold - #FFFFFF\n"
            "FSB_GAUGE: anchor:10x20;fontPos:30x5;barPos:5x20;font:F8;img:panel;range:0-400;"
            "numType:FP1\n"
            "BAD_TYPE: anchor:10x20;fontPos:30x5;barPos:5x20;font:F8;numType:FP3\n"
            "NO_BAR_POS: anchor:10x20;fontPos:30x5;font:F8\n"
            "STATUS: anchor:1x1;font:F8;fontPos:5x5;img:panel\n"
            "TEMP: anchor:0x50;font:F8;fontPos:5x5;img:panel;barPos:5x20;range:0-110;orient:LtoR\n"
            "DUTY: anchor:0x100;font:F8;fontPos:5x5;img:panel;altImg:panel;barPos:5x20;"
            "orient:LtoR;range:0-100;btnImg:knob;altBtnImg:knob\n"
            "OK_BUTTON: img:(btn, btn, None, "
            "btn);anchor:150x10;fontPos:10x10;font:F8;type:TWOSTATE;"
            "altImg:panel\n"
            "TCL: anchor:10x150;listHeight:5;labelPos:n\n"
            "LOW: anchor:10x170;labelPos:w\n"
            "CAPTION: anchor:200x100;font:F8;corner:SE\n"
            "LOGO: img:panel;anchor:0x0\n";
        reader = std::make_unique<IniFile>(IniFile::FromText(1, text, "en_US"));
        objects = std::make_unique<OManager>(*reader);
    }
    void Save(const char* name, const QImage& image) {
        // The format is named because Qt cannot derive one from the .qmon suffix. A failed
        // assertion returns from this helper alone, so SetUp carries on, but the test body is
        // still skipped.
        ASSERT_TRUE(image.save(dir.filePath(QString(name) + ".qmon"), "PNG"));
    }

    // Members are destroyed in reverse order: the manager goes first, then the reader it was built
    // on, and the directory with the pictures last.
    QTemporaryDir dir;
    std::unique_ptr<IniFile> reader;
    std::unique_ptr<OManager> objects;
};

TEST_F(OManagerTest, BuildsEveryTypeAndKeepsThemPerSection) {
    ObjectArgs temp;
    temp.options = Number(60);
    temp.tempGaugeOffset = Number(100);
    ObjectArgs slider;
    slider.options = std::string("alt");
    ObjectArgs button;
    button.str = "OK";
    button.helpStr = "Apply";
    ObjectArgs combo;
    combo.str = "tCL";
    combo.options = std::vector<std::string>{"3", "4", "Default"};
    ObjectArgs counter;
    counter.str = "Low";
    counter.range = Point{-10, 90};
    ObjectArgs caption;
    caption.str = "Hello";

    // The cast yields null for any other widget class, so each of these checks covers the concrete
    // type as well as the creation.
    EXPECT_NE(dynamic_cast<Gauge*>(objects->AddObject("FSB_GAUGE", "GAUGE", "Monitor")), nullptr);
    EXPECT_NE(dynamic_cast<Gauge*>(objects->AddObject("STATUS", "STATUS", "Monitor")), nullptr);
    auto* tempGauge =
        dynamic_cast<Gauge*>(objects->AddObject("TEMP", "TEMPERATURE", "Monitor", temp));
    ASSERT_NE(tempGauge, nullptr);
    // The point is the 60 passed in options; the gauge offset of 100 is not added to it.
    EXPECT_EQ(tempGauge->State().tempPoint.Whole(), 60);
    EXPECT_NE(dynamic_cast<SliderGauge*>(objects->AddObject("DUTY", "SLIDER", "Monitor", slider)),
              nullptr);
    auto* ok = dynamic_cast<Button*>(objects->AddObject("OK_BUTTON", "BUTTON", "Monitor", button));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->tag(), "OK_BUTTON");
    EXPECT_NE(dynamic_cast<CBox*>(objects->AddObject("TCL", "COMBOBOX", "Monitor", combo)),
              nullptr);
    EXPECT_NE(dynamic_cast<TBox*>(objects->AddObject("LOW", "TEXTBOX", "Monitor", counter)),
              nullptr);
    EXPECT_NE(
        dynamic_cast<TextString*>(objects->AddObject("CAPTION", "STRING", "Monitor", caption)),
        nullptr);
    EXPECT_NE(dynamic_cast<StaticImage*>(objects->AddObject("LOGO", "IMG", "Monitor")), nullptr);
    EXPECT_EQ(objects->Objects("Monitor").size(), 9u);
    // Asking for the objects of a section that has none gives an empty list, while adding to an
    // unknown section throws.
    EXPECT_TRUE(objects->Objects("FanTray").empty());

    // Everything draws.
    QWidget window;
    Canvas canvas(300, 250, &window);
    for (const auto& widget : objects->Objects("Monitor")) {
        widget->RenderObject(&canvas);
    }
    EXPECT_FALSE(canvas.FindWithTag("FSB_GAUGE").empty());
    EXPECT_FALSE(canvas.FindWithTag("OK_BUTTON").empty());
    for (int id : canvas.FindWithTag("CAPTION")) {
        const auto info = canvas.Info(id);
        EXPECT_EQ(info->text, "Hello");
        EXPECT_EQ(info->font, "Arial 9"); // double-byte substitution of Helvetica 8 bold
    }
}

TEST_F(OManagerTest, OffsetMovesTheWidgetBeforeItsFirstDraw) {
    ObjectArgs args;
    args.offset = Point{100, 7};
    Widget* gauge = objects->AddObject("FSB_GAUGE", "GAUGE", "Monitor", args);
    // The entry's anchor 10x20 plus the offset (100, 7).
    EXPECT_EQ(gauge->GetAnchor(), (Point{110, 27}));
    Canvas canvas(300, 100);
    // The value is set before the first draw, so the items examined below must already reflect it.
    gauge->UpdateCurValue(Number(200));
    gauge->RenderObject(&canvas);
    bool barSeen = false;
    for (int id : static_cast<Gauge*>(gauge)->ForegroundItems()) {
        const auto info = canvas.Info(id);
        if (info->kind == ItemKind::Image) {
            barSeen = true;
            // Anchor x 110 plus 5 from barPos; the y below is 27 plus 20.
            EXPECT_EQ(info->x, 115); // the bar moved with the anchor
            EXPECT_EQ(info->y, 47);
            // 200 is half of the range 0-400, so half of the 100 pixel wide bar shows.
            EXPECT_EQ(info->width, 50);
        } else {
            // The entry's numType FP1 gives the one decimal.
            EXPECT_EQ(info->text, "200.0");
        }
    }
    // Without this flag the loop would also pass if the gauge had drawn no bar at all.
    EXPECT_TRUE(barSeen);

    ObjectArgs moved;
    moved.offset = Point{5, 5};
    moved.str = "OK";
    auto* button =
        static_cast<Button*>(objects->AddObject("OK_BUTTON", "BUTTON", "Monitor", moved));
    // The polygon starts with an x coordinate: anchor 150 plus offset 5.
    EXPECT_EQ(button->Polygon().front(), 155);
}

TEST_F(OManagerTest, ErrorsReachTheCaller) {
    try {
        // The entry itself is valid, as other tests build it; the unknown type DIAL alone causes
        // the error.
        objects->AddObject("FSB_GAUGE", "DIAL", "Monitor");
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.Kind(), "ObjectError");
    }
    EXPECT_THROW(objects->AddObject("BAD_TYPE", "GAUGE", "Monitor"), Error);
    EXPECT_THROW(objects->AddObject("NO_BAR_POS", "GAUGE", "Monitor"), Error);
    EXPECT_THROW(objects->AddObject("MISSING", "GAUGE", "Monitor"), Error);
    EXPECT_THROW(objects->AddObject("FSB_GAUGE", "GAUGE", "Nowhere"), Error);
    ObjectArgs label;
    label.str = "With label";
    // LOGO has just an image and an anchor, so there is neither a font nor a fontPos for the
    // label.
    EXPECT_THROW(objects->AddObject("LOGO", "BUTTON", "Monitor", label), Error);
    // A failed call must not leave a half-built widget in the list, since callers draw whatever
    // the list holds.
    EXPECT_TRUE(objects->Objects("Monitor").empty());
}

} // namespace
} // namespace qmon::ui
