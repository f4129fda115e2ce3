// The counter on a real X server ended by a signal (systemctl stop on the
// kiosk's unit, a log-out) just after YAZDIR: the window goes at once and
// the receipt pressed still prints, through a private CUPS scheduler; and so
// it does when the X server itself ends.

#include "fakeschedulers.h"
#include "privatecups.h"
#include "sockets.h"
#include "xcounter.h"

#include <QDir>
#include <QTemporaryDir>

#include <csignal>

using namespace Qt::StringLiterals;

class TestXClosing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void signalJustAfterYazdirStillPrints_data();
    void signalJustAfterYazdirStillPrints();

private:
    QStringList spooled() const {
        return QDir(m_root.path() + u"/spool"_s).entryList({u"d*"_s}, QDir::Files, QDir::Name);
    }

    QTemporaryDir m_root;
    QString m_server;
    std::unique_ptr<PrivateCups> m_cups;
    std::unique_ptr<SchedulerRelay> m_slow;
};

void TestXClosing::initTestCase() {
    QVERIFY2(QFile::exists(u"/usr/sbin/cupsd"_s), "the CUPS scheduler is not installed (cups)");
    const int port = freeLoopbackPort();
    QVERIFY(port > 0);
    m_server = u"127.0.0.1:%1"_s.arg(port);
    QVERIFY(useOnlyScheduler(m_root.path(), m_server));
    // Here alone the counter ends by itself on X, where Qt's accessibility
    // bridge has used libdbus, which keeps its own allocations to the end
    // (until a dbus_shutdown nothing calls): under the leak checker they are
    // libdbus's, not the counter's.
    QFile suppressions(m_root.path() + u"/lsan.supp"_s);
    QVERIFY(suppressions.open(QIODevice::WriteOnly));
    suppressions.write("leak:libdbus-1.so\n");
    suppressions.close();
    const QByteArray lsan = qgetenv("LSAN_OPTIONS");
    qputenv("LSAN_OPTIONS", (lsan.isEmpty() ? QByteArray() : lsan + ':') +
                                "suppressions=" + QFile::encodeName(suppressions.fileName()));
    m_cups =
        std::make_unique<PrivateCups>(m_root.path(), m_server, m_root.path() + u"/cups.sock"_s);
    QVERIFY2(m_cups->start(), qPrintable(m_cups->output()));
    // A raw receipt printer, the desktop's default.
    int code = -1;
    const QString added = run(u"lpadmin"_s,
                              {u"-p"_s, u"ham"_s, u"-E"_s, u"-v"_s, u"file:///dev/null"_s, u"-o"_s,
                               u"talvirek-receipt-timeout-default=20"_s},
                              &code);
    QVERIFY2(code == 0, qPrintable(added));
    QCOMPARE(run(u"lpadmin"_s, {u"-d"_s, u"ham"_s}, &code), QString());
    // The counter reaches it through a relay that holds each answer back, so
    // that the receipt is still on its way when the counter is told to end.
    SchedulerFaults slow;
    slow.delay = std::chrono::milliseconds(400);
    const QString relay = m_root.path() + u"/slow.sock"_s;
    m_slow = std::make_unique<SchedulerRelay>(relay, m_root.path() + u"/cups.sock"_s, slow);
    QVERIFY(m_slow->ok);
    qputenv("CUPS_SERVER", QFile::encodeName(relay));
}

void TestXClosing::signalJustAfterYazdirStillPrints_data() {
    QTest::addColumn<int>("signal"); // 0: the X server ends instead
    QTest::addColumn<int>("status");
    QTest::newRow("SIGTERM (systemctl stop)") << int(SIGTERM) << 0;
    QTest::newRow("SIGHUP (the session ends)") << int(SIGHUP) << 0;
    QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT) << 0;
    // Qt ends the program with status 1 when its display goes.
    QTest::newRow("the X server ends (the kiosk's unit stops)") << 0 << 1;
}

void TestXClosing::signalJustAfterYazdirStillPrints() {
    QFETCH(int, signal);
    QFETCH(int, status);
    XCounter counter(QStringLiteral(COUNTER_PROBE));
    QVERIFY2(counter.ok, qPrintable(counter.why));
    const qsizetype before = spooled().size();
    for (QChar c : u"8690504123456"_s)
        counter.digit(c);
    counter.enter();
    QCOMPARE(stateValue(counter.waitForState(
                            [](const QString& s) { return stateValue(s, u"lines"_s) != u"-"_s; }),
                        u"lines"_s),
             u"8690504123456"_s);
    counter.touch(u"nakit"_s);
    // The signal comes the moment the counter has taken the press.
    QCOMPARE(stateValue(counter.waitForState(
                            [](const QString& s) { return stateValue(s, u"yazdir"_s) == u"1"_s; }),
                        u"yazdir"_s),
             u"1"_s);
    QElapsedTimer clock;
    clock.start();
    qint64 windowGone = 0;
    if (signal) {
        QVERIFY(::kill(pid_t(counter.pid()), signal) == 0);
        // The window goes at once: the window manager no longer has it.
        while (!counter.managedWindows().isEmpty() && clock.elapsed() < 20000)
            QTest::qWait(10);
        windowGone = clock.elapsed();
        QVERIFY(counter.managedWindows().isEmpty());
    } else {
        counter.endDisplay();
    }
    QCOMPARE(counter.waitForEnd(60000), status);
    const qint64 ended = clock.elapsed();
    qInfo("window gone after %lld ms, the counter ended after %lld ms", windowGone, ended);
    QVERIFY2(ended > 1000, "the receipt was out before the end: nothing was tested");

    // The receipt printed whole: ESC/POS from its start to its cut.
    const QStringList documents = spooled().mid(before);
    QCOMPARE(documents.size(), 1);
    QFile document(m_root.path() + u"/spool/"_s + documents.first());
    QVERIFY(document.open(QIODevice::ReadOnly));
    const QByteArray bytes = document.readAll();
    QVERIFY(bytes.startsWith("\x1b@"));
    QVERIFY(bytes.contains("TOPLAM TUTAR"));
    QVERIFY(bytes.endsWith("\x1dV\x01"));
    // Done, and nothing left on the queue to come out later.
    QCOMPARE(run(u"lpstat"_s, {u"-o"_s}).trimmed(), QString());
}

QTEST_GUILESS_MAIN(TestXClosing)
#include "tst_xclosing.moc"
