/*
 * Helpers drive the Satis window through a fixed sale and its print button, read the notice it
 * shows when a receipt fails, turn a spooled PDF into text lines, and ask the private scheduler
 * for a queue's newest job. PrintTest starts one scheduler for the test program in initTestCase,
 * then gives each test a fresh default A4 queue in init. printAndWait counts the spooled
 * documents, presses the button, and lets waitForDocuments poll the spool folder until new files
 * appear and the scheduler has no jobs left. The CUPS_SERVER variable is shared state: printAlone
 * points it elsewhere and then restores it to m_server.
 */
#include "printfixture.h"

#include "sockets.h"
#include "testcups.h"

#include "print/cupslibrary.h"
#include "print/systemprinter.h"
#include "screen/satis.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

using namespace Qt::StringLiterals;

// The three item prices add up to the total line: 1,00 + ,45 + 12,00 = 13,45.
const QStringList saleLines{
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

// One scan of a barcode confirmed with Return, then two quick keys, so the sale has the three
// items of saleLines.
void ringUpTheSale(Satis& satis) {
    typeText(&satis, u"8690504123456"_s);
    QTest::keyClick(satis.findChild<QLineEdit*>(u"barkod"_s), Qt::Key_Return);
    QTest::mouseClick(satis.findChild<QWidget*>(u"hizlitus2a"_s), Qt::LeftButton);
    QTest::mouseClick(satis.findChild<QWidget*>(u"hizlitus15a"_s), Qt::LeftButton);
}

// Printing is started by the button whose object name is nakit.
void pressYazdir(Satis& satis) {
    QTest::mouseClick(satis.findChild<QPushButton*>(u"nakit"_s), Qt::LeftButton);
}

// The notice that a receipt did not print.
bool noticeShown(Satis& satis) {
    const auto* notice = satis.findChild<QLabel*>(u"fisUyari"_s);
    return notice && notice->isVisible() && notice->text() == u"FİŞ YAZDIRILAMADI"_s;
}

QString noticeText(Satis& satis) {
    const auto* notice = satis.findChild<QLabel*>(u"fisUyari"_s);
    return notice && notice->isVisible() ? notice->text() : QString();
}

// Text lines of a PDF with runs of blanks folded, empty lines dropped.
QStringList pdfLines(const QString& pdf, int* pages) {
    // With "-" pdftotext writes to standard output, and each page ends with a form feed, so a
    // two-page PDF counts 2.
    const QString text = run(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    if (pages)
        *pages = int(text.count(u'\f'));
    QStringList lines;
    for (QString line : text.split(u'\n')) {
        // The form feed is removed before simplified() folds the blanks, so a page break never
        // leaves a line of its own.
        line = line.remove(u'\f').simplified();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

Job newestJob(const QString& queue) {
    cups_job_t* jobs = nullptr;
    const TestCups* asking = TestCups::get();
    // Without a loaded libcups the result is an empty Job: id 0 and an empty title.
    if (!asking)
        return {};
    const int count = asking->cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0,
                                           CUPS_WHICHJOBS_ALL);
    Job newest;
    // The highest id counts as the newest, and any real job beats the starting id of 0; with no
    // jobs the result stays empty.
    for (int i = 0; i < count; ++i)
        if (jobs[i].id > newest.id)
            newest = {jobs[i].id, QByteArray(jobs[i].title ? jobs[i].title : "")};
    // The title was already copied into a QByteArray, because the array and its strings are
    // released here.
    asking->cupsFreeJobs(count, jobs);
    return newest;
}

qint64 PrintTest::printAlone(const QByteArray& server) {
    // One receipt through a printer of its own, with the scheduler at server;
    // how long its printing took to end (-1: it never did).
    qputenv("CUPS_SERVER", server);
    // The timer starts before the printer is built, so building it counts toward the time.
    QElapsedTimer clock;
    clock.start();
    bool ended = false;
    {
        SystemPrinter printer;
        printer.print(u"EKMEK 1,00\nTOPLAM TUTAR : 1,00"_s);
        ended = printer.finish(std::chrono::minutes(3));
    }
    const qint64 ms = clock.elapsed();
    // Points later calls in this test back at the fixture's own scheduler.
    qputenv("CUPS_SERVER", m_server.toUtf8());
    return ended ? ms : -1;
}

void PrintTest::admin(const QString& program, const QStringList& arguments) {
    int code = -1;
    const QString output = run(program, arguments, &code);
    // A failing QVERIFY2 returns only from admin, and its caller goes on running.
    QVERIFY2(code == 0, qPrintable(program + u": "_s + output));
}

void PrintTest::addQueue(const QString& name, const QByteArray& ppd) {
    // Removes any queue of the same name first, ignoring the result, so a missing queue is not a
    // failure.
    run(u"lpadmin"_s, {u"-x"_s, name});
    QStringList arguments{u"-p"_s, name, u"-E"_s, u"-v"_s, u"file:///dev/null"_s};
    if (!ppd.isEmpty()) {
        const QString file = m_root.path() + u"/ppd/"_s + name + u".ppd"_s;
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(ppd);
        out.close();
        arguments << u"-P"_s << file;
    }
    admin(u"lpadmin"_s, arguments);
}

void PrintTest::initTestCase() {
    QVERIFY2(QFile::exists(u"/usr/sbin/cupsd"_s), "the CUPS scheduler is not installed (cups)");
    QVERIFY2(!QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty(),
             "pdftotext is not installed (poppler-utils)");
    QVERIFY(m_root.isValid() && m_workDir.isValid());
    const int port = freeLoopbackPort();
    QVERIFY(port > 0);
    m_server = u"127.0.0.1:%1"_s.arg(port);
    m_socket = m_root.path() + u"/cups.sock"_s;
    // The environment is set before the scheduler starts, so the lpstat checks in start ask this
    // scheduler.
    QVERIFY(useOnlyScheduler(m_root.path(), m_server));
    m_cups = std::make_unique<PrivateCups>(m_root.path(), m_server, m_socket);
    QVERIFY2(m_cups->start(), qPrintable(m_cups->output()));
    // Files written with relative paths land in a temporary folder.
    QDir::setCurrent(m_workDir.path());
}

void PrintTest::cleanupTestCase() {
    m_cups->stop();
}

void PrintTest::init() {
    // Set again in case a test left it pointing elsewhere.
    qputenv("CUPS_SERVER", m_server.toUtf8());
    // Restarts the scheduler if a test stopped it.
    if (!m_cups->running())
        QVERIFY2(m_cups->start(), qPrintable(m_cups->output()));
    // A fresh A4 office printer that keeps each document, the desktop's default.
    addQueue(u"fis"_s, paperPpd(u"TALVIREK A4"_s, u"A4"_s, 210, 297, 6.35, 6.35));
    admin(u"lpadmin"_s, {u"-d"_s, u"fis"_s});
    QCOMPARE(run(u"lpstat"_s, {u"-d"_s}).trimmed(), u"system default destination: fis"_s);
}

void PrintTest::cleanup() {
    // settled() also empties the queue, so each test starts with no answers queued.
    QVERIFY(answers().settled());
}

QStringList PrintTest::spooledDocuments() const {
    QDir spool(m_root.path() + u"/spool"_s);
    QStringList documents;
    // waitForDocuments takes the entries past the earlier count as the new ones, which relies on
    // this name order.
    for (const QString& name : spool.entryList({u"d*"_s}, QDir::Files, QDir::Name))
        documents.append(spool.filePath(name));
    return documents;
}

QString PrintTest::waitForNewDocument(int before) {
    const QStringList documents = waitForDocuments(before, 1);
    return documents.isEmpty() ? QString() : documents.first();
}

QString PrintTest::printAndWait(Satis& satis) {
    // The count is taken before pressing, so the new document is the one past this index.
    const int before = int(spooledDocuments().size());
    pressYazdir(satis);
    return waitForNewDocument(before);
}

QStringList PrintTest::waitForDocuments(int before, int count) {
    QElapsedTimer clock;
    clock.start();
    // After 60 s it returns whatever is past before, which may be fewer than count or none.
    while (clock.elapsed() < 60000) {
        const QStringList documents = spooledDocuments();
        if (documents.size() >= before + count) {
            // A document is whole once the scheduler has no job left to finish
            // (asked directly: the program's own way there may be a slow relay).
            QElapsedTimer finishing;
            finishing.start();
            // lpstat -o lists unfinished jobs, so empty output means all are done; the wait is
            // capped at 20 s.
            while (!run(u"lpstat"_s, {u"-h"_s, m_server, u"-o"_s}).trimmed().isEmpty() &&
                   finishing.elapsed() < 20000)
                QTest::qWait(50);
            // TALVIREK_PRINT_SAMPLES=DIR keeps a copy of each document to look at.
            const QString samples = qEnvironmentVariable("TALVIREK_PRINT_SAMPLES");
            // A copy is named like testName-first12OfDataTag-d00001-001.
            for (const QString& d : spooledDocuments().mid(before))
                if (!samples.isEmpty())
                    QFile::copy(d, samples + u'/' +
                                       QString::fromLatin1(QTest::currentTestFunction()) + u'-' +
                                       QString::fromUtf8(QTest::currentDataTag()).left(12) + u'-' +
                                       QFileInfo(d).fileName());
            // The spool is read again because documents may have come during the wait.
            return spooledDocuments().mid(before);
        }
        QTest::qWait(50);
    }
    return spooledDocuments().mid(before);
}

qint64 PrintTest::longestStall(int milliseconds) {
    QElapsedTimer clock, gap;
    clock.start();
    gap.start();
    qint64 longest = 0;
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Each gap covers one turn of the loop: up to 10 ms of events plus a 5 ms sleep. A handler
        // that blocks shows up as a longer gap.
        longest = std::max(longest, gap.restart());
        QThread::msleep(5);
    }
    return longest;
}
