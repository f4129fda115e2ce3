#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

namespace {
const char noDisplay[] = "talvirek: ekran bulunamadı; TALVIREK'i masaüstünden başlatın "
                         "(no display found; start TALVIREK from the desktop)\n";

QtMessageHandler previousHandler = nullptr;

void startupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        // Qt gives up only when no platform could be started: no display.
        std::fputs(noDisplay, stderr);
        std::fflush(stderr);
        _exit(2);
    }
    // The platform plugin's complaints on the way to that end are Qt's detail.
    if (QByteArrayView(context.category ? context.category : "").startsWith("qt.qpa"))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}
} // namespace

namespace commandline {

std::optional<int> answerWithoutWindow(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("talvirek"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TALVIREK_VERSION));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("TALVIREK: bakkal tezgâhı satış ekranı (grocery counter sales screen).\n"
                       "Qt's standard options such as -platform and -display also apply."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // Anything the parser does not know is Qt's and is left to QApplication.
    (void)parser.parse(arguments);
    if (parser.isSet(version)) {
        std::fputs(QByteArrayLiteral("talvirek " TALVIREK_VERSION "\n").constData(), stdout);
        return 0;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // No application object exists yet to name the program in the usage line.
        QString text = parser.helpText();
        text.replace(QStringLiteral("<executable_name>"), QStringLiteral("talvirek"));
        std::fputs(text.toUtf8().constData(), stdout);
        return 0;
    }
    return std::nullopt;
}

std::optional<int> refuseUnknownOptions(const QStringList& arguments) {
    for (const QString& argument : arguments.mid(1)) {
        if (argument.startsWith(u'-')) {
            const QString line = QStringLiteral("talvirek: bilinmeyen seçenek %1 (unknown option; "
                                                "see talvirek --help)\n")
                                     .arg(argument);
            std::fputs(line.toUtf8().constData(), stderr);
            return 2;
        }
    }
    return std::nullopt;
}

DisplayGuard::DisplayGuard()
    : m_active(true) {
    previousHandler = qInstallMessageHandler(startupMessages);
    m_previous = previousHandler;
}

DisplayGuard::~DisplayGuard() {
    release();
}

void DisplayGuard::release() {
    if (!m_active)
        return;
    qInstallMessageHandler(m_previous);
    previousHandler = nullptr;
    m_active = false;
}

} // namespace commandline
