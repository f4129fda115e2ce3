/*
 * Answers the command line before any window exists: --help and --version print their text and
 * give exit code 0, and anything else gives nothing so the window opens. Once QApplication has
 * removed its own options, any argument still starting with a dash is refused with code 2, and the
 * kiosk flag in either spelling is taken out and reported.
 */
#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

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
    // So -kiosk and -help read as --kiosk and --help, not as runs of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOption(QCommandLineOption(
        QStringLiteral("kiosk"),
        QStringLiteral("Kiosk: nothing on screen starts another program (the logo opens no web "
                       "page). The shipped kiosk units use it.")));
    // Anything the parser does not know is Qt's and is left to QApplication.
    (void)parser.parse(arguments);
    // Checked first, so when both are given only the version line is printed.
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
    // mid(1) skips the program's own name; the first argument starting with a dash, even a lone
    // "-", ends the check.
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

bool takeKiosk(QStringList& arguments) {
    const qsizetype before = arguments.size();
    // Every copy is removed, so a repeated flag still gives one true.
    arguments.removeIf([](const QString& a) { return a == u"--kiosk" || a == u"-kiosk"; });
    return arguments.size() != before;
}

} // namespace commandline
