#include "counter.h"

#include "print/systemprinter.h"
#include "sale/clock.h"
#include "logolink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>

QString installedFolder() {
    const QString program = QCoreApplication::applicationDirPath();
    if (QFileInfo(program + u"/resim").isDir())
        return program;
    return QDir::cleanPath(program + u"/../share/talvirek");
}

Counter::Counter(ReceiptPrinter* printer) {
    // The desktop's entry and icon for the program; the icon built in where
    // none is installed. The boxes take the same icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.talvirek.Talvirek"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(
        QStringLiteral("io.github.talvirek.Talvirek"),
        QIcon(QStringLiteral(":/talvirek/talvirek-256.png"))));
    if (!printer) {
        m_ownPrinter = std::make_unique<SystemPrinter>();
        printer = m_ownPrinter.get();
    }
    SatisOptions options;
    options.programFolder = installedFolder();
    options.clock = &Clock::machine();
    options.printer = printer;
    options.dialogs = &m_dialogs;
    options.openUrl = logolink::openOnDesktop;
    m_window = std::make_unique<Satis>(std::move(options));
}

Counter::~Counter() = default;
