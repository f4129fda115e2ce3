// The program's command line, started as a shell starts it: our options and
// Qt's are taken, anything else is refused in one line before any window.

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void answersOrRefuses_data();
    void answersOrRefuses();
};

// Each row gives an argument list, the exit code it must end with and text that must appear in the
// output: 0 where the program answers, 2 where it refuses. The last row checks that Qt's
// -qwindowtitle with its value T is taken and that only --zz is named in the refusal.
void TestCommandLine::answersOrRefuses_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says"); // on standard output (exit 0) or error (otherwise)
    QTest::newRow("--version") << QStringList{u"--version"_s} << 0 << u"talvirek 0.1.0"_s;
    QTest::newRow("--help") << QStringList{u"--help"_s} << 0 << u"Usage: talvirek"_s;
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
    // The offscreen platform needs no display. A program that opened its window instead of exiting
    // would keep running, and the 20 s wait would then fail with the message below.
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TALVIREK_PROGRAM), arguments);
    QVERIFY2(program.waitForFinished(20000), "the window opened");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    // The text is read from standard output on exit 0 and from standard error otherwise, so a
    // refusal printed to the wrong stream fails the check.
    const QString out = QString::fromUtf8(exitCode == 0 ? program.readAllStandardOutput()
                                                        : program.readAllStandardError());
    QVERIFY2(out.contains(says), qPrintable(out));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
