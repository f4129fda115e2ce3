// The floor of start-up: what Qt itself costs to show one maximized window.
#include "firstframe.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    // Measured from outside (--stay) it stays open like the program it stands for.
    FirstFrame firstFrame;
    if (!app.arguments().contains(QStringLiteral("--stay")))
        window.installEventFilter(&firstFrame);
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    return app.exec();
}
