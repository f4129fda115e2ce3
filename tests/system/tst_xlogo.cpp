// The logo on a real X display: on a desktop a touch opens the maker's page
// with the desktop's handler (xdg-open); on a kiosk (--kiosk, as the shipped
// units start the counter) it starts nothing: no way out of the kiosk.

#include "xcounter.h"

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

class TestXLogo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void logoOpensThePageOnlyOnADesktop_data();
    void logoOpensThePageOnlyOnADesktop();

private:
    QTemporaryDir m_dir;
    QString m_opened; // what the desktop's handler was asked to open
};

void TestXLogo::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The desktop's handler, first on the path: it notes what it is asked.
    m_opened = m_dir.filePath(u"opened"_s);
    QFile handler(m_dir.filePath(u"xdg-open"_s));
    QVERIFY(handler.open(QIODevice::WriteOnly));
    handler.write("#!/bin/sh\necho \"$@\" >>'" + QFile::encodeName(m_opened) + "'\n");
    handler.close();
    handler.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                           QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther);
    qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + qgetenv("PATH"));
}

void TestXLogo::logoOpensThePageOnlyOnADesktop_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("opens");
    QTest::newRow("on a desktop") << QStringList() << true;
    QTest::newRow("on a kiosk") << QStringList{u"--kiosk"_s} << false;
}

void TestXLogo::logoOpensThePageOnlyOnADesktop() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, opens);
    QFile::remove(m_opened);
    XCounter counter(QStringLiteral(COUNTER_PROBE), XCounter::Fixed, {}, arguments);
    QVERIFY2(counter.ok, qPrintable(counter.why));
    counter.touch(u"Image3"_s);
    // The handler is started at once where it is started at all; then the
    // counter still answers, its window still the one on the screen.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_opened) || !opens, 20000);
    if (!opens)
        QTest::qWait(2000);
    QCOMPARE(QFile::exists(m_opened), opens);
    if (opens) {
        QFile file(m_opened);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll().contains("talvirek.example"), "another address was opened");
    }
    QCOMPARE(stateValue(counter.ask("state"), u"active"_s), u"1"_s);
}

QTEST_GUILESS_MAIN(TestXLogo)
#include "tst_xlogo.moc"
