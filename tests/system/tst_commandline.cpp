// The program's command line, started as a shell starts it: our options and
// Qt's are taken, anything else is refused in one line before any window.
// And the signals a service manager or a log-out sends: the counter ends as
// KAPAT ends it, not killed.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void answersOrRefuses_data();
    void answersOrRefuses();
    void endsAsKapatOnASignal_data();
    void endsAsKapatOnASignal();
};

namespace {
// Whether a process catches a signal now, as the kernel tells (SigCgt).
bool catches(qint64 pid, int signal) {
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}
} // namespace

void TestCommandLine::endsAsKapatOnASignal_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("SIGTERM (systemctl stop)") << int(SIGTERM) << QStringList();
    QTest::newRow("SIGHUP (the session ends)") << int(SIGHUP) << QStringList();
    QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT) << QStringList();
    QTest::newRow("SIGTERM, as a kiosk") << int(SIGTERM) << QStringList{u"--kiosk"_s};
}

void TestCommandLine::endsAsKapatOnASignal() {
    QFETCH(int, signal);
    QFETCH(QStringList, arguments);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TALVIREK_PROGRAM), arguments);
    QVERIFY(program.waitForStarted());
    // Sent once the counter listens for it, as a service manager would find it.
    QTRY_VERIFY_WITH_TIMEOUT(catches(program.processId(), signal), 20000);
    ::kill(pid_t(program.processId()), signal);
    QVERIFY2(program.waitForFinished(20000), "the counter did not end");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void TestCommandLine::answersOrRefuses_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says"); // on standard output (exit 0) or error (otherwise)
    QTest::newRow("--version") << QStringList{u"--version"_s} << 0 << u"talvirek 0.1.0"_s;
    QTest::newRow("--help") << QStringList{u"--help"_s} << 0 << u"Usage: talvirek"_s;
    QTest::newRow("--help names --kiosk") << QStringList{u"--help"_s} << 0 << u"--kiosk"_s;
    QTest::newRow("an unknown long option")
        << QStringList{u"--bogus"_s} << 2 << u"bilinmeyen seçenek --bogus"_s;
    QTest::newRow("an unknown short option")
        << QStringList{u"-x"_s} << 2 << u"bilinmeyen seçenek -x"_s;
    QTest::newRow("Qt's option taken, the unknown one refused")
        << QStringList{u"-qwindowtitle"_s, u"T"_s, u"--zz"_s} << 2 << u"bilinmeyen seçenek --zz"_s;
}

void TestCommandLine::answersOrRefuses() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TALVIREK_PROGRAM), arguments);
    QVERIFY2(program.waitForFinished(20000), "the window opened");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    const QString out = QString::fromUtf8(exitCode == 0 ? program.readAllStandardOutput()
                                                        : program.readAllStandardError());
    QVERIFY2(out.contains(says), qPrintable(out));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
