// The floor of start-up: what Qt itself costs to show one maximized window.
#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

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
    QWidget window;
    FirstFrame firstFrame;
    window.installEventFilter(&firstFrame);
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    return app.exec();
}
