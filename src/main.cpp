#include "screen/satis.h"

#include <QApplication>
#include <QScreen>
#include <QTextStream>

int main(int argc, char* argv[]) {
    // Without any display Qt would abort; say so in one line instead.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        QTextStream(stderr) << QStringLiteral(
            "talvirek: no display found; start it on a desktop, or under a virtual one: "
            "xvfb-run -a -s '-screen 0 1366x768x24' talvirek\n");
        return 2;
    }
    QApplication app(argc, argv);
    Satis satis;
    // Maximized; where no window manager maximizes it, it still covers the screen.
    satis.setGeometry(satis.screen()->availableGeometry());
    satis.showMaximized();
    return app.exec();
}
