#pragma once
// The splash screen: a borderless window with the product picture and the line
// "Loading Orvane(R) Halvoria..." below it, shown centred while the engine loads.

#include <QFrame>

#include <string>

namespace qmon::app {

class SplashScreen : public QFrame {
public:
    // Hides `master`, shows itself at once and centres itself when the GUI is next idle.
    // Throws qmon::Error when the picture cannot be read.
    SplashScreen(QWidget* master, const std::string& imagefile);

    void CenterOnScreen();
};

} // namespace qmon::app
