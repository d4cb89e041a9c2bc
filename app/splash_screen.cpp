/*
 * Builds and shows the splash window entirely in the constructor, since the caller may go on with
 * long work before an event loop runs. That is why the end of the constructor paints at once and
 * processes pending events. A picture that cannot be read throws before the window is shown, but
 * after master was hidden.
 */
#include "app/splash_screen.h"

#include "platform/error.h"

#include <QApplication>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace qmon::app {

namespace {
constexpr int kBorder = 5;
}

SplashScreen::SplashScreen(QWidget* master, const std::string& imagefile)
    : QFrame(master, Qt::SplashScreen | Qt::FramelessWindowHint) {
    if (master != nullptr) {
        master->hide();
    }
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(kBorder);

    QImageReader reader(QString::fromStdString(imagefile));
    // The file's bytes decide the format, so a picture whose extension does not match its content
    // can still be read.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        throw Error("cannot open the splash picture \"" + imagefile +
                    "\": " + reader.errorString().toStdString());
    }
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    layout->setSpacing(0);
    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap::fromImage(image));
    picture->setFixedSize(image.size());
    layout->addWidget(picture, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    auto* text = new QLabel(QStringLiteral("Loading Orvane(R) Halvoria..."), this);
    layout->addWidget(text, 1, 0, Qt::AlignLeft);

    // Queued, so that centring runs after show; processEvents below can already deliver it. With
    // this as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] { CenterOnScreen(); });
    show();
    repaint();
    QApplication::processEvents();
}

void SplashScreen::CenterOnScreen() {
    adjustSize();
    const QScreen* screen =
        this->screen() != nullptr ? this->screen() : QApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QSize size = sizeHint();
    const QRect area = screen->geometry();
    // A 400 by 300 window on a 1920 by 1080 screen goes to (760, 390).
    move((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
}

} // namespace qmon::app
