#include "counter.h"

#include "print/receiptprinter.h"
#include "sale/clock.h"
#include "screen/logolink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString installedFolder() {
    const QString program = QCoreApplication::applicationDirPath();
    if (QFileInfo(program + u"/resim").isDir())
        return program;
    return QDir::cleanPath(program + u"/../share/talvirek");
}

Counter::Counter(ReceiptPrinter* printer) {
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
