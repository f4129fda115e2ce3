// Prints through a real CUPS scheduler: a private cupsd with its own
// configuration, socket and spool, whose only queue keeps every document.

#include "testsupport.h"

#include "mock/fixedclock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
const QDateTime saleMoment(QDate(2026, 12, 12), QTime(14, 5, 9));

QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The tools' messages are read here, so they speak English whatever the locale.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LANG"_s, u"C"_s);
    env.insert(u"LC_ALL"_s, u"C"_s);
    env.insert(u"LANGUAGE"_s, u"C"_s);
    p.setProcessEnvironment(env);
    // The administration tools live in sbin, which a plain user's PATH may lack.
    QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(program, {u"/usr/sbin"_s, u"/sbin"_s});
    p.start(path.isEmpty() ? program : path, arguments);
    p.waitForFinished(30000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// Text lines of a PDF with runs of blanks folded, empty lines dropped.
QStringList pdfLines(const QString& pdf, int* pages = nullptr) {
    const QString text = run(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    if (pages)
        *pages = int(text.count(u'\f'));
    QStringList lines;
    for (QString line : text.split(u'\n')) {
        line = line.remove(u'\f').simplified();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}
} // namespace

class TestPrintCups : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void printsTheReceiptOfASale();
    void printsEveryLineOfALongSale();
    void faultsAreSilentAndLeaveTheSale_data();
    void faultsAreSilentAndLeaveTheSale();

private:
    bool startScheduler();
    void stopScheduler();
    void admin(const QString& program, const QStringList& arguments);
    QStringList spooledDocuments() const;
    QString waitForNewDocument(int before);

    QTemporaryDir m_root;
    QTemporaryDir m_workDir;
    QProcess m_cupsd;
    QString m_socket;
};

bool TestPrintCups::startScheduler() {
    const QString dir = m_root.path();
    m_socket = dir + u"/cups.sock"_s;
    QFile conf(dir + u"/cupsd.conf"_s);
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    conf.write(QStringLiteral("Listen %1\nLogLevel info\nBrowsing Off\nDefaultAuthType None\n"
                              "WebInterface No\nPreserveJobFiles Yes\nPreserveJobHistory Yes\n"
                              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                              "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                              "  </Limit>\n</Policy>\n")
                   .arg(m_socket)
                   .toUtf8());
    conf.close();
    QFile files(dir + u"/cups-files.conf"_s);
    if (!files.open(QIODevice::WriteOnly))
        return false;
    QString text =
        QStringLiteral("FileDevice Yes\nServerRoot %1\nStateDir %1/state\nCacheDir %1/cache\n"
                       "RequestRoot %1/spool\nTempDir %1/tmp\nDataDir /usr/share/cups\n"
                       "ServerBin /usr/lib/cups\nAccessLog %1/log/access_log\n"
                       "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                       "Printcap %1/printcap\n")
            .arg(dir);
    if (geteuid() == 0) {
        text += u"Group lp\nSystemGroup root\n"_s;
    } else {
        // An ordinary user runs the scheduler as itself, as CUPS's own tests do.
        const QString user = run(u"id"_s, {u"-un"_s}).trimmed();
        const QString group = run(u"id"_s, {u"-gn"_s}).trimmed();
        text += u"User %1\nGroup %2\nSystemGroup %2\n"_s.arg(user, group);
    }
    files.write(text.toUtf8());
    files.close();
    for (const char* sub : {"state", "cache", "spool", "tmp", "log"})
        QDir(dir).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(dir, QFileDevice::Permissions(0x7755));
    QFile::setPermissions(dir + u"/tmp"_s, QFileDevice::Permissions(0x7777));

    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    m_cupsd.start(u"/usr/sbin/cupsd"_s,
                  {u"-f"_s, u"-c"_s, dir + u"/cupsd.conf"_s, u"-s"_s, dir + u"/cups-files.conf"_s});
    if (!m_cupsd.waitForStarted(10000))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000) {
        int code = 0;
        if (run(u"lpstat"_s, {u"-r"_s}, &code).contains(u"is running"_s) && code == 0)
            return true;
        if (m_cupsd.state() == QProcess::NotRunning)
            return false;
        QTest::qWait(100);
    }
    return false;
}

void TestPrintCups::stopScheduler() {
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000))
            m_cupsd.kill();
    }
}

void TestPrintCups::admin(const QString& program, const QStringList& arguments) {
    int code = -1;
    const QString output = run(program, arguments, &code);
    QVERIFY2(code == 0, qPrintable(program + u": "_s + output));
}

void TestPrintCups::initTestCase() {
    QVERIFY2(QFile::exists(u"/usr/sbin/cupsd"_s), "the CUPS scheduler is not installed (cups)");
    QVERIFY2(!QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty(),
             "pdftotext is not installed (poppler-utils)");
    QVERIFY(m_root.isValid() && m_workDir.isValid());
    // Everything that speaks to CUPS here, Qt included, goes to the private
    // scheduler, and no client setting of this machine or its user (a default
    // printer in lpoptions, another server in client.conf) can steer it.
    const QString socket = m_root.path() + u"/cups.sock"_s;
    qputenv("CUPS_SERVER", QFile::encodeName(socket));
    qputenv("CUPS_SERVERROOT", QFile::encodeName(m_root.path()));
    QDir(m_root.path()).mkpath(u"home"_s);
    qputenv("HOME", QFile::encodeName(m_root.path() + u"/home"_s));
    QFile client(m_root.path() + u"/client.conf"_s);
    QVERIFY(client.open(QIODevice::WriteOnly));
    client.write((u"ServerName "_s + socket + u'\n').toUtf8());
    client.close();
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    QVERIFY2(startScheduler(), qPrintable(QString::fromUtf8(m_cupsd.readAll())));
    QDir::setCurrent(m_workDir.path());
}

void TestPrintCups::cleanupTestCase() {
    stopScheduler();
}

void TestPrintCups::init() {
    if (m_cupsd.state() == QProcess::NotRunning)
        QVERIFY(startScheduler());
    // A fresh queue that keeps each document, the desktop's default.
    run(u"lpadmin"_s, {u"-x"_s, u"fis"_s});
    admin(u"lpadmin"_s, {u"-p"_s, u"fis"_s, u"-E"_s, u"-v"_s, u"file:///dev/null"_s});
    admin(u"lpadmin"_s, {u"-d"_s, u"fis"_s});
    QCOMPARE(QPrinterInfo::defaultPrinterName(), u"fis"_s);
}

QStringList TestPrintCups::spooledDocuments() const {
    QDir spool(m_root.path() + u"/spool"_s);
    QStringList documents;
    for (const QString& name : spool.entryList({u"d*"_s}, QDir::Files, QDir::Name))
        documents.append(spool.filePath(name));
    return documents;
}

QString TestPrintCups::waitForNewDocument(int before) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        const QStringList documents = spooledDocuments();
        if (documents.size() > before)
            return documents.last();
        QTest::qWait(100);
    }
    return {};
}

void TestPrintCups::printsTheReceiptOfASale() {
    FixedClock clock(saleMoment);
    Satis satis(testOptions(QStringLiteral(TALVIREK_SOURCE_DIR), nullptr, &clock));
    satis.show();
    satis.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&satis));
    typeText(&satis, u"8690504123456"_s);
    QTest::keyClick(satis.findChild<QLineEdit*>(u"barkod"_s), Qt::Key_Return);
    QTest::mouseClick(satis.findChild<QWidget*>(u"hizlitus2a"_s), Qt::LeftButton);
    QTest::mouseClick(satis.findChild<QWidget*>(u"hizlitus15a"_s), Qt::LeftButton);

    const int before = int(spooledDocuments().size());
    QTest::mouseClick(satis.findChild<QPushButton*>(u"nakit"_s), Qt::LeftButton);
    const QString document = waitForNewDocument(before);
    QVERIFY2(!document.isEmpty(), "no job reached the queue");
    int pages = 0;
    const QStringList expected{
        u"TALVIREK"_s,
        u"Tarih 12.12.2026"_s,
        u"Saat 14:05:09"_s,
        u"Kasiyer : www.talvirek.example"_s,
        u"Müşteri :PEŞİN MÜŞTERİ"_s,
        u"BARKODLU ÜRÜN"_s,
        u"1.000 ADET 1,00 T.L."_s,
        u"YUMURTA"_s,
        u"1.000 ADET ,45 T.L."_s,
        u"BROKOLİ"_s,
        u"1.000 ADET 12,00 T.L."_s,
        u"TOPLAM TUTAR : 13,45"_s,
    };
    QCOMPARE(pdfLines(document, &pages), expected);
    QCOMPARE(pages, 1);
    QCOMPARE(satis.grid().lineCount(), 3);
    QCOMPARE(focusName(&satis), u"barkod"_s);

    // Pressed twice quickly: two whole documents.
    const int again = int(spooledDocuments().size());
    QTest::mouseClick(satis.findChild<QPushButton*>(u"nakit"_s), Qt::LeftButton);
    QTest::mouseClick(satis.findChild<QPushButton*>(u"nakit"_s), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(spooledDocuments().size(), again + 2, 20000);
    for (const QString& copy : spooledDocuments().mid(again))
        QCOMPARE(pdfLines(copy), expected);
    QVERIFY(QDir(m_workDir.path()).isEmpty());
}

void TestPrintCups::printsEveryLineOfALongSale() {
    FixedClock clock(saleMoment);
    Satis satis(testOptions(QStringLiteral(TALVIREK_SOURCE_DIR), nullptr, &clock));
    for (int i = 1; i <= 200; ++i)
        satis.grid().satirekle(QString::number(i), u"ÜRÜN %1"_s.arg(i), u"1,00"_s, u"1,00"_s);
    const int before = int(spooledDocuments().size());
    satis.fisyazdir();
    const QString document = waitForNewDocument(before);
    QVERIFY(!document.isEmpty());
    int pages = 0;
    const QStringList lines = pdfLines(document, &pages);
    QVERIFY(pages > 1);
    for (int i = 1; i <= 200; ++i)
        QVERIFY2(lines.contains(u"ÜRÜN %1"_s.arg(i)), qPrintable(QString::number(i)));
    QCOMPARE(lines.count(u"1.000 ADET 1,00 T.L."_s), 200);
    QCOMPARE(lines.last(), u"TOPLAM TUTAR : 200,00"_s);
}

void TestPrintCups::faultsAreSilentAndLeaveTheSale_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("queue stopped") << u"stopped"_s;
    QTest::newRow("queue rejects jobs") << u"rejecting"_s;
    QTest::newRow("no default printer") << u"no default"_s;
    QTest::newRow("no scheduler") << u"no scheduler"_s;
}

void TestPrintCups::faultsAreSilentAndLeaveTheSale() {
    QFETCH(QString, fault);
    if (fault == u"stopped")
        admin(u"cupsdisable"_s, {u"fis"_s});
    else if (fault == u"rejecting")
        admin(u"cupsreject"_s, {u"fis"_s});
    else if (fault == u"no default")
        admin(u"lpadmin"_s, {u"-x"_s, u"fis"_s});
    else if (fault == u"no scheduler")
        stopScheduler();

    Satis satis(testOptions(QStringLiteral(TALVIREK_SOURCE_DIR), nullptr));
    satis.show();
    satis.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&satis));
    QTest::mouseClick(satis.findChild<QWidget*>(u"hizlitus2a"_s), Qt::LeftButton);
    const int before = int(spooledDocuments().size());
    const int asked = answers().shown;
    QElapsedTimer pressed;
    pressed.start();
    QTest::mouseClick(satis.findChild<QPushButton*>(u"nakit"_s), Qt::LeftButton);
    const qint64 ms = pressed.elapsed();
    qInfo("%s: YAZDIR returned after %lld ms", qPrintable(fault), ms);
    QVERIFY2(ms < 10000, "YAZDIR hangs"); // a guard against hanging, not a speed target
    QCOMPARE(answers().shown, asked);
    QCOMPARE(satis.grid().lineCount(), 1);
    QCOMPARE(satis.grid().total(), u",45"_s);
    QCOMPARE(focusName(&satis), u"barkod"_s);
    // The screen still answers.
    QTest::mouseClick(satis.findChild<QWidget*>(u"hizlitus1a"_s), Qt::LeftButton);
    QCOMPARE(satis.grid().total(), u"1,45"_s);
    // Nothing was written in place of a printer.
    QVERIFY(QDir(m_workDir.path()).isEmpty());
    if (fault != u"stopped") {
        QTest::qWait(500);
        QCOMPARE(spooledDocuments().size(), before);
    }
    if (fault == u"stopped")
        admin(u"cupsenable"_s, {u"fis"_s});
    if (fault == u"rejecting")
        admin(u"cupsaccept"_s, {u"fis"_s});
}

QTEST_MAIN(TestPrintCups)
#include "tst_printcups.moc"
