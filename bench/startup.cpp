// Start-up of the sales screen as the program starts it: Load (grid reset and
// the eighteen pictures), shown maximized, quitting once its first frame is painted.
#include "screen/satis.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>

namespace {
class FirstFrame final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    Satis satis;
    FirstFrame firstFrame;
    satis.installEventFilter(&firstFrame);
    satis.setGeometry(satis.screen()->availableGeometry());
    satis.showMaximized();
    return app.exec();
}
