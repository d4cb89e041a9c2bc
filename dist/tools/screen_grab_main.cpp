// qmon-screen-grab OUTPUT.png X Y WIDTH HEIGHT: saves a rectangle of the X display's screen
// (windows of other programs as they are shown) as a PNG picture. The screenshots script uses
// it on the program it runs under Xvfb.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool ParseInt(const char* text, int& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < 0 || parsed > 100000) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    if (argc != 6 || !ParseInt(argv[2], x) || !ParseInt(argv[3], y) || !ParseInt(argv[4], width) ||
        !ParseInt(argv[5], height) || width == 0 || height == 0) {
        std::fprintf(stderr, "usage: %s OUTPUT.png X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        std::fprintf(stderr, "qmon-screen-grab: no screen\n");
        return 1;
    }
    const QPixmap picture = screen->grabWindow(0, x, y, width, height);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "qmon-screen-grab: cannot grab or save %s\n", argv[1]);
        return 1;
    }
    return 0;
}
