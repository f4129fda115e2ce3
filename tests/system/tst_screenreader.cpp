// A real screen reader on the counter's display: Orca, through AT-SPI on a
// session bus of the test's own, started before the counter as a desktop
// starts it at log-in. What it speaks is read from its own debug log: the
// total after each key and scan, and the notice of a receipt that did not
// print, while the focus stays in the barcode field.

#include "xcounter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {
const QString probe = QStringLiteral(COUNTER_PROBE);

// A D-Bus session bus and Orca on it, ended with the test.
class ScreenReader {
public:
    ScreenReader() {
        // The accessibility bus it starts keeps its socket under this home.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, m_home.path());
        env.insert(u"XDG_RUNTIME_DIR"_s, m_home.path());
        m_bus.setProcessEnvironment(env);
        m_bus.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        if (!m_bus.waitForReadyRead(10000))
            return;
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.readLine().trimmed());
        busUp = true;
    }
    ~ScreenReader() {
        m_orca.terminate();
        if (!m_orca.waitForFinished(5000))
            m_orca.kill();
        m_orca.waitForFinished();
        m_bus.terminate();
        m_bus.waitForFinished();
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // Starts Orca on the display, and waits until it says it is on.
    bool start(const QString& display) {
        // What the bus starts (the accessibility bus) belongs to this display.
        QProcess::execute(u"dbus-update-activation-environment"_s, {u"DISPLAY="_s + display});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, display);
        env.insert(u"HOME"_s, m_home.path());
        env.insert(u"XDG_RUNTIME_DIR"_s, m_home.path());
        env.insert(u"GSETTINGS_BACKEND"_s, u"memory"_s);
        // No speech server: what Orca speaks is read from its log. (Started
        // on a machine without sound, the server may keep Orca waiting.)
        env.insert(u"SPEECHD_CMD"_s, u"/bin/false"_s);
        // Orca writes its log in blocks; the user's own settings module, which
        // it runs at start, has it write each line as it comes.
        QDir(m_home.path()).mkpath(u".local/share/orca"_s);
        QFile custom(m_home.filePath(u".local/share/orca/orca-customizations.py"_s));
        if (!custom.open(QIODevice::WriteOnly))
            return false;
        custom.write("from orca import debug\n"
                     "if debug.debugFile:\n"
                     "    debug.debugFile.reconfigure(line_buffering=True)\n");
        custom.close();
        m_orca.setProcessEnvironment(env);
        m_orca.setProcessChannelMode(QProcess::MergedChannels);
        m_orca.start(u"orca"_s, {u"--debug-file"_s, log()});
        return speaks(u"Screen reader on."_s, 0, 60000);
    }

    // Everything Orca has spoken so far, an utterance a line.
    QStringList spoken() const {
        QFile file(log());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        static const QRegularExpression said(u"SPEECH OUTPUT: '(.*)'"_s);
        QStringList out;
        for (auto it = said.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext();)
            out.append(it.next().captured(1).trimmed());
        return out;
    }

    // Waits until Orca speaks an utterance with the text, after the first `after` ones.
    bool speaks(const QString& text, qsizetype after, int ms = 20000) const {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms && m_orca.state() != QProcess::NotRunning) {
            const QStringList all = spoken();
            for (qsizetype i = after; i < all.size(); ++i)
                if (all.at(i).contains(text))
                    return true;
            QTest::qWait(50);
        }
        return false;
    }

    // What Orca printed, and how it ended if it did.
    QString output() {
        QString out = QString::fromUtf8(m_orca.readAll().right(3000));
        if (m_orca.state() == QProcess::NotRunning)
            out += u"\n(ended with %1)"_s.arg(m_orca.exitCode());
        return out;
    }

    bool busUp = false;

private:
    QString log() const { return m_home.filePath(u"orca-debug.out"_s); }

    QTemporaryDir m_home;
    QProcess m_bus;
    QProcess m_orca;
};
} // namespace

class TestScreenReader : public QObject {
    Q_OBJECT
private slots:
    void speaksTheTotalAndTheNotice();
};

void TestScreenReader::speaksTheTotalAndTheNotice() {
    QVERIFY2(!QStandardPaths::findExecutable(u"orca"_s).isEmpty(),
             "the screen reader is not installed (orca)");
    ScreenReader reader;
    QVERIFY2(reader.busUp, "no session bus (dbus-daemon)");
    // No printing system answers: the first receipt fails at once.
    qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
    XCounter counter(probe, XCounter::Fixed,
                     [&](const QString& display) { return reader.start(display); });
    qunsetenv("CUPS_SERVER");
    QVERIFY2(counter.ok, qPrintable(counter.why + u'\n' + reader.output()));

    qsizetype before = reader.spoken().size();
    counter.touch(u"hizlitus1a"_s);
    const QString state = counter.waitForState(
        [](const QString& state) { return stateValue(state, u"lines"_s) == u"1"_s; });
    QCOMPARE(stateValue(state, u"lines"_s), u"1"_s);
    QVERIFY2(reader.speaks(u"Toplam 1,00"_s, before), qPrintable(reader.spoken().join(u'|')));

    before = reader.spoken().size();
    for (QChar c : u"8690504123456"_s)
        counter.digit(c);
    counter.enter();
    QVERIFY2(reader.speaks(u"Toplam 2,00"_s, before), qPrintable(reader.spoken().join(u'|')));

    before = reader.spoken().size();
    counter.touch(u"nakit"_s);
    QVERIFY2(reader.speaks(u"FİŞ YAZDIRILAMADI"_s, before),
             qPrintable(reader.spoken().join(u'|')));
    // The focus stayed in the field: the next scan is rung up, and spoken.
    QCOMPARE(stateValue(counter.ask("state"), u"focus"_s), u"window"_s);
    before = reader.spoken().size();
    for (QChar c : u"8690504123456"_s)
        counter.digit(c);
    counter.enter();
    QVERIFY2(reader.speaks(u"Toplam 3,00"_s, before), qPrintable(reader.spoken().join(u'|')));
}

QTEST_GUILESS_MAIN(TestScreenReader)
#include "tst_screenreader.moc"
