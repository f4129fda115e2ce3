#include "counter.h"

#include "logolink.h"
#include "print/systemprinter.h"
#include "sale/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QTimer>
#include <QUrl>
#include <QWidget>

QString installedFolder() {
    const QString program = QCoreApplication::applicationDirPath();
    if (QFileInfo(program + u"/resim").isDir())
        return program;
    return QDir::cleanPath(program + u"/../share/talvirek");
}

namespace {
// The window's icon comes once its first frame is on screen: reading it and
// handing it to the window system are not what the cashier waits for. It is
// the icon built in, the one the package installs for the desktop's entry:
// looking it up in the icon theme would read the theme's whole index first.
class IconAfterFirstFrame final : public QObject {
public:
    explicit IconAfterFirstFrame(QWidget* window)
        : QObject(window) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                QGuiApplication::setWindowIcon(
                    QIcon(QStringLiteral(":/talvirek/talvirek-256.png")));
                deleteLater();
            });
        }
        return false;
    }
};
} // namespace

Counter::Counter(ReceiptPrinter* printer, Place place) {
    // The desktop's entry, which names the icon too; the boxes take the window's.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.talvirek.Talvirek"));
    if (!printer) {
        m_ownPrinter = std::make_unique<SystemPrinter>();
        printer = m_ownPrinter.get();
    }
    SatisOptions options;
    options.programFolder = installedFolder();
    options.clock = &Clock::machine();
    options.printer = printer;
    options.dialogs = &m_dialogs;
    if (place == Place::Desktop)
        options.openUrl = logolink::openOnDesktop;
    else
        options.openUrl = [](const QUrl&) {}; // a way out of the kiosk otherwise
    m_window = std::make_unique<Satis>(std::move(options));
    new IconAfterFirstFrame(m_window.get());
}

Counter::~Counter() = default;
