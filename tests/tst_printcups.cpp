// Prints through a real CUPS scheduler: a private cupsd with its own
// configuration, port and spool, whose queues keep every document: an A4
// office printer, 80 mm and 58 mm receipt rolls, and a raw receipt printer.
// Also a scheduler that never answers and one that answers slowly.

#include "cupsfixtures.h"
#include "testsupport.h"

#include "mock/fixedclock.h"
#include "print/cupslibrary.h"
#include "print/cupsqueue.h"
#include "print/printworker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <memory>
#include <optional>

#include <iconv.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
const QDateTime saleMoment(QDate(2026, 12, 12), QTime(14, 5, 9));

// Bytes in code page 857 as text, through the C library's own converter.
QString fromCodePage857(const QByteArray& bytes) {
    iconv_t cd = iconv_open("UTF-8", "IBM857");
    if (cd == iconv_t(-1))
        return {};
    QByteArray in = bytes, out(bytes.size() * 4 + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t left = std::size_t(in.size()), room = std::size_t(out.size());
    iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    out.truncate(out.size() - qsizetype(room));
    return QString::fromUtf8(out);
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
    void cleanup();
    void printsTheReceiptOfASale();
    void fitsTheRollPaper_data();
    void fitsTheRollPaper();
    void printsOnTheQueuesOwnPaper_data();
    void printsOnTheQueuesOwnPaper();
    void rawQueueGetsEscPos_data();
    void rawQueueGetsEscPos();
    void goesToTheDesktopsDefault_data();
    void goesToTheDesktopsDefault();
    void faultsAreToldAndLeaveTheSale_data();
    void faultsAreToldAndLeaveTheSale();
    void printerSwitchedOffIsToldAndGetsNothingLate();
    void schedulerAskingForALogInIsAFault();
    void endlessAnswerIsCutAtItsSize_data();
    void endlessAnswerIsCutAtItsSize();
    void tricklingAnswerEndsAtTheBound();
    void noticeGoesWithTheNextReceiptOrTemizle_data();
    void noticeGoesWithTheNextReceiptOrTemizle();
    void hungSchedulerNeverHoldsTheCounter();
    void slowSchedulerGetsEveryReceiptInOrder();
    void closingStillSendsPressedReceipts_data();
    void closingStillSendsPressedReceipts();
    void schedulerThatStopsAndGoesOnGetsTheReceipts();
    void unresolvableSchedulerCostsTheLimitAtMost();
    void busySchedulerCostsSecondsAtMost_data();
    void busySchedulerCostsSecondsAtMost();
    void waitsAreMeasuredAsSilence_data();
    void waitsAreMeasuredAsSilence();

private:
    qint64 printAlone(const QByteArray& server);
    void admin(const QString& program, const QStringList& arguments);
    void addQueue(const QString& name, const QByteArray& ppd);
    QStringList spooledDocuments() const;
    QString waitForNewDocument(int before);
    QStringList waitForDocuments(int before, int count);
    // Presses YAZDIR and waits for the document it sends; empty if none came.
    QString printAndWait(Satis& satis);
    // Runs the event loop for a while and gives the longest time it did not answer.
    qint64 longestStall(int milliseconds);

    QTemporaryDir m_root;
    QTemporaryDir m_workDir;
    std::unique_ptr<PrivateCups> m_cups;
    QString m_socket;
    QString m_server;
};

namespace {
// The receipt of one sale as the tests ring it up: a scan, keys 2 and 15.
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

void ringUpTheSale(Satis& satis) {
    typeText(&satis, u"8690504123456"_s);
    QTest::keyClick(satis.findChild<QLineEdit*>(u"barkod"_s), Qt::Key_Return);
    QTest::mouseClick(satis.findChild<QWidget*>(u"hizlitus2a"_s), Qt::LeftButton);
    QTest::mouseClick(satis.findChild<QWidget*>(u"hizlitus15a"_s), Qt::LeftButton);
}

void pressYazdir(Satis& satis) {
    QTest::mouseClick(satis.findChild<QPushButton*>(u"nakit"_s), Qt::LeftButton);
}

// The notice that a receipt did not print.
bool noticeShown(Satis& satis) {
    const auto* notice = satis.findChild<QLabel*>(u"fisUyari"_s);
    return notice && notice->isVisible() && notice->text() == u"FİŞ YAZDIRILAMADI"_s;
}

struct Word {
    QRectF box; // points
    QString text;
};

// Every word of a PDF with its box, and the page size, from pdftotext -bbox.
QList<Word> pdfWords(const QString& pdf, QSizeF* page) {
    const QString html = run(u"pdftotext"_s, {u"-bbox"_s, pdf, u"-"_s});
    static const QRegularExpression pageRx(uR"rx(<page width="([\d.]+)" height="([\d.]+)")rx"_s);
    static const QRegularExpression wordRx(
        uR"rx(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)rx"_s);
    if (const auto m = pageRx.match(html); m.hasMatch() && page)
        *page = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    QList<Word> words;
    for (auto it = wordRx.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.append({QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                             QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                      m.captured(5)});
    }
    return words;
}
} // namespace

qint64 TestPrintCups::printAlone(const QByteArray& server) {
    // One receipt through a printer of its own, with the scheduler at server;
    // how long its printing took to end (-1: it never did).
    qputenv("CUPS_SERVER", server);
    QElapsedTimer clock;
    clock.start();
    bool ended = false;
    {
        SystemPrinter printer;
        printer.print(u"EKMEK 1,00\nTOPLAM TUTAR : 1,00"_s);
        ended = printer.finish(std::chrono::minutes(3));
    }
    const qint64 ms = clock.elapsed();
    qputenv("CUPS_SERVER", m_server.toUtf8());
    return ended ? ms : -1;
}

void TestPrintCups::admin(const QString& program, const QStringList& arguments) {
    int code = -1;
    const QString output = run(program, arguments, &code);
    QVERIFY2(code == 0, qPrintable(program + u": "_s + output));
}

void TestPrintCups::addQueue(const QString& name, const QByteArray& ppd) {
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

void TestPrintCups::initTestCase() {
    QVERIFY2(QFile::exists(u"/usr/sbin/cupsd"_s), "the CUPS scheduler is not installed (cups)");
    QVERIFY2(!QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty(),
             "pdftotext is not installed (poppler-utils)");
    QVERIFY(m_root.isValid() && m_workDir.isValid());
    const int port = freeLoopbackPort();
    QVERIFY(port > 0);
    m_server = u"127.0.0.1:%1"_s.arg(port);
    m_socket = m_root.path() + u"/cups.sock"_s;
    // Everything that speaks to CUPS here goes to the private scheduler, and no
    // client setting of this machine or its user (a default printer in
    // lpoptions, another server in client.conf) can steer it.
    qputenv("CUPS_SERVER", m_server.toUtf8());
    qputenv("CUPS_SERVERROOT", QFile::encodeName(m_root.path()));
    QDir(m_root.path()).mkpath(u"home"_s);
    qputenv("HOME", QFile::encodeName(m_root.path() + u"/home"_s));
    QFile client(m_root.path() + u"/client.conf"_s);
    QVERIFY(client.open(QIODevice::WriteOnly));
    client.write((u"ServerName "_s + m_server + u'\n').toUtf8());
    client.close();
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    m_cups = std::make_unique<PrivateCups>(m_root.path(), m_server, m_socket);
    QVERIFY2(m_cups->start(), qPrintable(m_cups->output()));
    QDir::setCurrent(m_workDir.path());
}

void TestPrintCups::cleanupTestCase() {
    m_cups->stop();
}

void TestPrintCups::init() {
    qputenv("CUPS_SERVER", m_server.toUtf8());
    if (!m_cups->running())
        QVERIFY2(m_cups->start(), qPrintable(m_cups->output()));
    // A fresh A4 office printer that keeps each document, the desktop's default.
    addQueue(u"fis"_s, paperPpd(u"TALVIREK A4"_s, u"A4"_s, 210, 297, 6.35, 6.35));
    admin(u"lpadmin"_s, {u"-d"_s, u"fis"_s});
    QCOMPARE(run(u"lpstat"_s, {u"-d"_s}).trimmed(), u"system default destination: fis"_s);
}

void TestPrintCups::cleanup() {
    QVERIFY(answers().settled());
}

QStringList TestPrintCups::spooledDocuments() const {
    QDir spool(m_root.path() + u"/spool"_s);
    QStringList documents;
    for (const QString& name : spool.entryList({u"d*"_s}, QDir::Files, QDir::Name))
        documents.append(spool.filePath(name));
    return documents;
}

QString TestPrintCups::waitForNewDocument(int before) {
    const QStringList documents = waitForDocuments(before, 1);
    return documents.isEmpty() ? QString() : documents.first();
}

QString TestPrintCups::printAndWait(Satis& satis) {
    const int before = int(spooledDocuments().size());
    pressYazdir(satis);
    return waitForNewDocument(before);
}

QStringList TestPrintCups::waitForDocuments(int before, int count) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        const QStringList documents = spooledDocuments();
        if (documents.size() >= before + count) {
            // A document is whole once the scheduler has no job left to finish
            // (asked directly: the program's own way there may be a slow relay).
            QElapsedTimer finishing;
            finishing.start();
            while (!run(u"lpstat"_s, {u"-h"_s, m_server, u"-o"_s}).trimmed().isEmpty() &&
                   finishing.elapsed() < 20000)
                QTest::qWait(50);
            // TALVIREK_PRINT_SAMPLES=DIR keeps a copy of each document to look at.
            const QString samples = qEnvironmentVariable("TALVIREK_PRINT_SAMPLES");
            for (const QString& d : spooledDocuments().mid(before))
                if (!samples.isEmpty())
                    QFile::copy(d, samples + u'/' +
                                       QString::fromLatin1(QTest::currentTestFunction()) + u'-' +
                                       QString::fromUtf8(QTest::currentDataTag()).left(12) + u'-' +
                                       QFileInfo(d).fileName());
            return spooledDocuments().mid(before);
        }
        QTest::qWait(50);
    }
    return spooledDocuments().mid(before);
}

qint64 TestPrintCups::longestStall(int milliseconds) {
    QElapsedTimer clock, gap;
    clock.start();
    gap.start();
    qint64 longest = 0;
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        longest = std::max(longest, gap.restart());
        QThread::msleep(5);
    }
    return longest;
}

namespace {
// The newest job of a queue, as the scheduler holds it: its number and name;
// through the program's own opening of libcups, which this test does not link.
struct Job {
    int id = 0;
    QByteArray title;
};
Job newestJob(const QString& queue) {
    const CupsLibrary* cups = CupsLibrary::get();
    if (!cups)
        return {};
    cups_job_t* jobs = nullptr;
    const int count = cups->cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0,
                                         CUPS_WHICHJOBS_ALL);
    Job newest;
    for (int i = 0; i < count; ++i)
        if (jobs[i].id > newest.id)
            newest = {jobs[i].id, QByteArray(jobs[i].title ? jobs[i].title : "")};
    cups->cupsFreeJobs(count, jobs);
    return newest;
}
} // namespace

void TestPrintCups::printsTheReceiptOfASale() {
    FixedClock clock(saleMoment);
    ShownScreen shown(ShownScreen::Setup{.clock = &clock, .systemPrinter = true});
    Satis& satis = shown.satis;
    ringUpTheSale(satis);
#ifndef TALVIREK_CUPS_AT_START
    // The printing library comes with the first receipt, not with the window.
    QVERIFY(!CupsLibrary::loaded());
#endif

    QSignalSpy outcomes(&satis, &Satis::receiptOutcome);
    const QString document = printAndWait(satis);
    QVERIFY2(!document.isEmpty(), "no job reached the queue");
    QVERIFY(CupsLibrary::loaded());
    // Followed to the end: printed, and nothing told.
    QTRY_VERIFY_WITH_TIMEOUT(!outcomes.isEmpty(), 30000);
    QCOMPARE(outcomes.first().first().toBool(), true);
    QVERIFY(!noticeShown(satis));
    int pages = 0;
    QCOMPARE(pdfLines(document, &pages), saleLines);
    QCOMPARE(pages, 1);
    QSizeF page;
    pdfWords(document, &page);
    QCOMPARE(page.toSize(), QSize(595, 842)); // the queue's A4
    // In plain ASCII: drivers pass the job's name on to the printer's panel,
    // where other letters come out mangled.
    QCOMPARE(newestJob(u"fis"_s).title, QByteArray("TALVIREK fis"));
    QCOMPARE(satis.grid().lineCount(), 3);
    QCOMPARE(focusName(&satis), u"barkod"_s);

    // Pressed twice quickly: two whole documents.
    const int again = int(spooledDocuments().size());
    pressYazdir(satis);
    pressYazdir(satis);
    const QStringList copies = waitForDocuments(again, 2);
    QCOMPARE(copies.size(), 2);
    for (const QString& copy : copies)
        QCOMPARE(pdfLines(copy), saleLines);
    QVERIFY(QDir(m_workDir.path()).isEmpty());
}

void TestPrintCups::fitsTheRollPaper_data() {
    QTest::addColumn<double>("width");  // mm
    QTest::addColumn<double>("margin"); // mm on each side
    QTest::addColumn<int>("saleSize");  // lines
    QTest::newRow("80 mm roll, 72 mm printable") << 80.0 << 4.0 << 0;
    QTest::newRow("58 mm roll, 48 mm printable") << 58.0 << 5.0 << 0;
    QTest::newRow("58 mm roll, 200 lines") << 58.0 << 5.0 << 200;
}

void TestPrintCups::fitsTheRollPaper() {
    QFETCH(double, width);
    QFETCH(double, margin);
    QFETCH(int, saleSize);
    const QString queue = u"rulo%1"_s.arg(int(width));
    addQueue(queue, paperPpd(u"TALVIREK %1 mm"_s.arg(width), u"X%1MMY297MM"_s.arg(int(width)),
                             width, 297, margin, 0));
    admin(u"lpadmin"_s, {u"-d"_s, queue});
    FixedClock clock(saleMoment);
    ShownScreen shown(ShownScreen::Setup{.clock = &clock, .systemPrinter = true});
    Satis& satis = shown.satis;
    ringUpTheSale(satis);
    for (int i = 1; i <= saleSize; ++i)
        satis.grid().satirekle(QString::number(i), u"ÜRÜN %1"_s.arg(i), u"1,00"_s, u"1,00"_s);

    const QString document = printAndWait(satis);
    QVERIFY2(!document.isEmpty(), "no job reached the queue");
    int pages = 0;
    const QStringList lines = pdfLines(document, &pages);
    if (saleSize == 0) {
        // A line too long for the roll even at the smallest readable size goes on below.
        QCOMPARE(lines.join(u' '), saleLines.join(u' '));
    } else {
        for (int i = 1; i <= saleSize; ++i)
            QVERIFY2(lines.contains(u"ÜRÜN %1"_s.arg(i)), qPrintable(QString::number(i)));
        QCOMPARE(lines.count(u"1.000 ADET 1,00 T.L."_s), saleSize + 1);
        QCOMPARE(lines.last(), u"TOPLAM TUTAR : "_s + satis.grid().total());
        QVERIFY(pages > 1);
    }
    // The page is the roll; every word inside the printable width, at a readable size.
    QSizeF page;
    const QList<Word> words = pdfWords(document, &page);
    const double points = 72.0 / 25.4;
    QVERIFY2(std::abs(page.width() - width * points) < 0.5,
             qPrintable(QString::number(page.width())));
    QVERIFY(!words.isEmpty());
    for (const Word& w : words) {
        QVERIFY2(w.box.left() >= margin * points - 0.5 &&
                     w.box.right() <= (width - margin) * points + 0.5,
                 qPrintable(u"%1 at %2..%3 pt"_s.arg(w.text).arg(w.box.left()).arg(w.box.right())));
        QVERIFY2(w.box.height() >= 8.0,
                 qPrintable(u"%1 is %2 pt high"_s.arg(w.text).arg(w.box.height())));
    }
}

namespace {
// The media of the newest job of a queue, as the scheduler holds it.
QString newestJobMedia(const QString& queue) {
    const CupsLibrary* cups = CupsLibrary::get();
    const int newest = newestJob(queue).id;
    if (!cups || newest == 0)
        return {};
    ipp_t* request = cups->ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(newest);
    cups->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                       uri.constData());
    cups->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                       cups->cupsUser());
    ipp_t* response = cups->cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    QString media;
    if (ipp_attribute_t* attr = cups->ippFindAttribute(response, "media", IPP_TAG_ZERO))
        media = QString::fromUtf8(cups->ippGetString(attr, 0, nullptr));
    cups->ippDelete(response);
    return media;
}
} // namespace

enum class Driver {
    GenericPdf,
    RollWithOfficeSizes,
    // Papers no receipt can go on, each the queue's default.
    TinyPaper,   // 1 x 1 mm
    WideMargins, // A4 with 100 mm side margins
    HugePaper    // 100,000 inches square
};

void TestPrintCups::printsOnTheQueuesOwnPaper_data() {
    QTest::addColumn<Driver>("driver");
    QTest::addColumn<QString>("pageSize");    // the queue's default, lpadmin -o PageSize=
    QTest::addColumn<QString>("userDefault"); // the user's own, lpoptions -o media=
    QTest::addColumn<QSizeF>("page");         // points
    QTest::addColumn<QString>("media");       // what the job carries
    // A4 is 210 x 297 mm, 595.28 x 841.89 pt; Letter 8.5 x 11 in, 612 x 792 pt;
    // the roll 80 mm, 226.77 pt wide.
    QTest::newRow("Generic PDF driver, A4") << Driver::GenericPdf << u"A4"_s << QString()
                                            << QSizeF(595.28, 841.89) << u"iso_a4_210x297mm"_s;
    QTest::newRow("Generic PDF driver, Letter") << Driver::GenericPdf << u"Letter"_s << QString()
                                                << QSizeF(612, 792) << u"na_letter_8.5x11in"_s;
    QTest::newRow("Generic PDF driver, A4; the user's own default Letter")
        << Driver::GenericPdf << u"A4"_s << u"na_letter_8.5x11in"_s << QSizeF(612, 792)
        << u"na_letter_8.5x11in"_s;
    QTest::newRow("roll driver that also lists Letter and A4")
        << Driver::RollWithOfficeSizes << QString() << QString() << QSizeF(226.77, 841.89)
        << u"80x297mm"_s;
    QTest::newRow("the same driver set to A4")
        << Driver::RollWithOfficeSizes << u"A4"_s << QString() << QSizeF(595.28, 841.89)
        << u"iso_a4_210x297mm"_s;
    // On A4, in the one page its lines need; the job names no paper of its own.
    QTest::newRow("a 1 x 1 mm default") << Driver::TinyPaper << QString() << QString()
                                        << QSizeF(595.28, 841.89) << QString();
    QTest::newRow("A4 with 100 mm side margins") << Driver::WideMargins << QString() << QString()
                                                 << QSizeF(595.28, 841.89) << QString();
    QTest::newRow("a 100,000 inch square") << Driver::HugePaper << QString() << QString()
                                           << QSizeF(595.28, 841.89) << QString();
}

void TestPrintCups::printsOnTheQueuesOwnPaper() {
    QFETCH(Driver, driver);
    QFETCH(QString, pageSize);
    QFETCH(QString, userDefault);
    QFETCH(QSizeF, page);
    QFETCH(QString, media);
    const QString queue = u"kagit"_s;
    run(u"lpadmin"_s, {u"-x"_s, queue});
    if (driver == Driver::GenericPdf) {
        const QString ppd = u"/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd"_s;
        QVERIFY2(QFile::exists(ppd), "Debian's Generic PDF driver is not installed (cups-filters)");
        admin(u"lpadmin"_s,
              {u"-p"_s, queue, u"-E"_s, u"-v"_s, u"file:///dev/null"_s, u"-P"_s, ppd});
    } else if (driver == Driver::RollWithOfficeSizes) {
        addQueue(queue, papersPpd(u"TALVIREK rulo"_s, {{u"X80MMY297MM"_s, 80, 297, 4, 0},
                                                       {u"Letter"_s, 215.9, 279.4, 6.35, 6.35},
                                                       {u"A4"_s, 210, 297, 6.35, 6.35}}));
    } else {
        // Sizes in points, as a PPD may name its own (w72h72 is an inch square).
        const PpdPaper absurd = driver == Driver::TinyPaper ? PpdPaper{u"w3h3"_s, 1, 1, 0, 0}
                                : driver == Driver::WideMargins
                                    ? PpdPaper{u"A4"_s, 210, 297, 100, 6.35}
                                    : PpdPaper{u"w7200000h7200000"_s, 2540000, 2540000, 6.35, 6.35};
        addQueue(queue, papersPpd(u"TALVIREK garip"_s, {absurd}));
    }
    if (!pageSize.isEmpty())
        admin(u"lpadmin"_s, {u"-p"_s, queue, u"-o"_s, u"PageSize="_s + pageSize});
    admin(u"lpadmin"_s, {u"-d"_s, queue});
    const QString lpoptions = m_root.path() + u"/home/.cups/lpoptions"_s;
    QFile::remove(lpoptions);
    if (!userDefault.isEmpty())
        admin(u"lpoptions"_s, {u"-p"_s, queue, u"-o"_s, u"media="_s + userDefault});
    FixedClock clock(saleMoment);
    ShownScreen screen(ShownScreen::Setup{.clock = &clock, .systemPrinter = true});
    Satis& satis = screen.satis;
    ringUpTheSale(satis);
    const QString document = printAndWait(satis);
    QFile::remove(lpoptions);
    QVERIFY2(!document.isEmpty(), "no job reached the queue");
    QSizeF shown;
    (void)pdfWords(document, &shown);
    QVERIFY2(std::abs(shown.width() - page.width()) < 0.5 &&
                 std::abs(shown.height() - page.height()) < 0.5,
             qPrintable(u"%1 x %2 pt"_s.arg(shown.width()).arg(shown.height())));
    const QString carried = newestJobMedia(queue);
    QVERIFY2(carried.contains(media), qPrintable(carried));
    int pages = 0;
    QCOMPARE(pdfLines(document, &pages), saleLines);
    QCOMPARE(pages, 1);
}

void TestPrintCups::rawQueueGetsEscPos_data() {
    QTest::addColumn<QString>("columnsOption"); // empty: the queue's default
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("drawer"); // the queue set with talvirek-drawer-default=yes
    QTest::newRow("48 columns by default") << QString() << 48 << false;
    QTest::newRow("32 columns for 58 mm") << u"32"_s << 32 << false;
    QTest::newRow("with the cash drawer") << QString() << 48 << true;
}

void TestPrintCups::rawQueueGetsEscPos() {
    QFETCH(QString, columnsOption);
    QFETCH(int, columns);
    QFETCH(bool, drawer);
    addQueue(u"ham"_s, {}); // no driver: a raw queue
    if (!columnsOption.isEmpty())
        admin(u"lpadmin"_s,
              {u"-p"_s, u"ham"_s, u"-o"_s, u"talvirek-columns-default="_s + columnsOption});
    if (drawer)
        admin(u"lpadmin"_s, {u"-p"_s, u"ham"_s, u"-o"_s, u"talvirek-drawer-default=yes"_s});
    admin(u"lpadmin"_s, {u"-d"_s, u"ham"_s});
    const QString options = run(u"lpoptions"_s, {u"-p"_s, u"ham"_s});
    QVERIFY2(options.contains(u"Local Raw Printer"_s), qPrintable(options));
    FixedClock clock(saleMoment);
    ShownScreen shown(ShownScreen::Setup{.clock = &clock, .systemPrinter = true});
    Satis& satis = shown.satis;
    ringUpTheSale(satis);
    QSignalSpy outcomes(&satis, &Satis::receiptOutcome);
    const QString document = printAndWait(satis);
    QVERIFY2(!document.isEmpty(), "no job reached the queue");
    // Followed to the end: printed, and nothing told.
    QTRY_VERIFY_WITH_TIMEOUT(!outcomes.isEmpty(), 30000);
    QCOMPARE(outcomes.first().first().toBool(), true);
    QVERIFY(!noticeShown(satis));
    QFile file(document);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();

    // Initialise, then the Turkish table; the drawer's pulse on pin 2 (ESC p 0,
    // 25 and 250 units of 2 ms) where asked, the feed and the cut at the end.
    QVERIFY(bytes.startsWith("\x1b@\x1bt\x0d"));
    const QByteArray end =
        (drawer ? QByteArray("\x1bp\x00\x19\xfa", 5) : QByteArray()) + QByteArray("\x1b"
                                                                                  "d\x04\x1dV\x01",
                                                                                  6);
    QVERIFY2(bytes.endsWith(end), bytes.right(16).toHex(' ').constData());
    bytes = bytes.mid(5, bytes.size() - 5 - end.size());
    QVERIFY(bytes.endsWith('\n'));
    const QStringList printed = fromCodePage857(bytes.chopped(1)).split(u'\n');
    for (const QString& line : printed)
        QVERIFY2(line.size() <= columns, qPrintable(line));
    QStringList folded;
    for (const QString& line : printed)
        if (!line.simplified().isEmpty())
            folded.append(line.simplified());
    // A line longer than the paper goes on below, at a blank.
    QCOMPARE(folded.join(u' '), saleLines.join(u' '));
    // TABs stand at every sixth of the line: the total's amount starts there.
    const int stop = columns / 6;
    const QString totalLine = printed.last();
    QCOMPARE(totalLine.indexOf(u"TOPLAM"_s), stop);
    QCOMPARE(totalLine.indexOf(u"13,45"_s) % stop, 0);
}

enum class Chosen { Scheduler, Lpdest, Printer, PrinterLp, UserFile, SystemFile, Missing };

void TestPrintCups::goesToTheDesktopsDefault_data() {
    QTest::addColumn<Chosen>("chosen");
    QTest::addColumn<QString>("queue"); // where the receipt goes; empty: nowhere
    QTest::newRow("the scheduler's default") << Chosen::Scheduler << u"fis"_s;
    QTest::newRow("LPDEST") << Chosen::Lpdest << u"diger"_s;
    QTest::newRow("PRINTER") << Chosen::Printer << u"diger"_s;
    QTest::newRow("PRINTER=lp: the scheduler's") << Chosen::PrinterLp << u"fis"_s;
    QTest::newRow("the user's lpoptions") << Chosen::UserFile << u"diger"_s;
    QTest::newRow("the system's lpoptions") << Chosen::SystemFile << u"diger"_s;
    QTest::newRow("the user's default is gone") << Chosen::Missing << QString();
}

void TestPrintCups::goesToTheDesktopsDefault() {
    // As lp chooses: LPDEST, PRINTER, the user's lpoptions, the system's,
    // then the scheduler's default.
    QFETCH(Chosen, chosen);
    QFETCH(QString, queue);
    addQueue(u"diger"_s, paperPpd(u"TALVIREK A4"_s, u"A4"_s, 210, 297, 6.35, 6.35));
    const QString userFile = m_root.path() + u"/home/.cups/lpoptions"_s;
    const QString systemFile = m_root.path() + u"/lpoptions"_s;
    const auto restore = qScopeGuard([&] {
        qunsetenv("LPDEST");
        qunsetenv("PRINTER");
        QFile::remove(userFile);
        QFile::remove(systemFile);
    });
    auto write = [](const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    switch (chosen) {
    case Chosen::Scheduler:
        break;
    case Chosen::Lpdest:
        qputenv("LPDEST", "diger");
        qputenv("PRINTER", "fis");
        break;
    case Chosen::Printer:
        qputenv("PRINTER", "diger");
        break;
    case Chosen::PrinterLp:
        qputenv("PRINTER", "lp");
        break;
    case Chosen::UserFile: // as lpoptions -d writes it, over the system's
        QVERIFY(write(userFile, "Dest fis\nDefault diger\n"));
        QVERIFY(write(systemFile, "Default fis\n"));
        break;
    case Chosen::SystemFile:
        QVERIFY(write(systemFile, "Default diger\n"));
        break;
    case Chosen::Missing:
        QVERIFY(write(userFile, "Default gitti\n"));
        break;
    }
    const int fisBefore = newestJob(u"fis"_s).id, digerBefore = newestJob(u"diger"_s).id;
    ShownScreen shown(ShownScreen::Setup{.systemPrinter = true});
    Satis& satis = shown.satis;
    QSignalSpy outcomes(&satis, &Satis::receiptOutcome);
    QTest::mouseClick(satis.findChild<QWidget*>(u"hizlitus2a"_s), Qt::LeftButton);
    pressYazdir(satis);
    QTRY_VERIFY_WITH_TIMEOUT(!outcomes.isEmpty(), 30000);
    QCOMPARE(outcomes.first().first().toBool(), !queue.isEmpty());
    QCOMPARE(newestJob(u"fis"_s).id > fisBefore, queue == u"fis");
    QCOMPARE(newestJob(u"diger"_s).id > digerBefore, queue == u"diger");
}

void TestPrintCups::faultsAreToldAndLeaveTheSale_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("queue stopped") << u"stopped"_s;
    QTest::newRow("queue rejects jobs") << u"rejecting"_s;
    QTest::newRow("no default printer") << u"no default"_s;
    QTest::newRow("no scheduler") << u"no scheduler"_s;
}

void TestPrintCups::faultsAreToldAndLeaveTheSale() {
    QFETCH(QString, fault);
    if (fault == u"stopped") {
        // A stopped queue holds the job: given up at the queue's own bound.
        admin(u"lpadmin"_s, {u"-p"_s, u"fis"_s, u"-o"_s, u"talvirek-receipt-timeout-default=5"_s});
        admin(u"cupsdisable"_s, {u"fis"_s});
    } else if (fault == u"rejecting") {
        admin(u"cupsreject"_s, {u"fis"_s});
    } else if (fault == u"no default") {
        admin(u"lpadmin"_s, {u"-x"_s, u"fis"_s});
    } else if (fault == u"no scheduler") {
        m_cups->stop();
    } else {
        QFAIL(qPrintable(u"unknown fault "_s + fault));
    }

    ShownScreen shown(ShownScreen::Setup{.systemPrinter = true});
    Satis& satis = shown.satis;
    QSignalSpy outcomes(&satis, &Satis::receiptOutcome);
    QTest::mouseClick(satis.findChild<QWidget*>(u"hizlitus2a"_s), Qt::LeftButton);
    const int before = int(spooledDocuments().size());
    const int asked = answers().shown;
    QElapsedTimer pressed;
    pressed.start();
    pressYazdir(satis);
    const qint64 ms = pressed.elapsed();
    qInfo("%s: YAZDIR returned after %lld ms", qPrintable(fault), ms);
    QVERIFY2(ms < 2000, "YAZDIR waits for the printer"); // a guard against hanging
    QCOMPARE(satis.grid().lineCount(), 1);
    QCOMPARE(satis.grid().total(), u",45"_s);
    QCOMPARE(focusName(&satis), u"barkod"_s);
    // The screen still answers.
    QTest::mouseClick(satis.findChild<QWidget*>(u"hizlitus1a"_s), Qt::LeftButton);
    QCOMPARE(satis.grid().total(), u"1,45"_s);
    // Told in the window, without a box and without taking the focus.
    QTRY_VERIFY_WITH_TIMEOUT(!outcomes.isEmpty(), 30000);
    qInfo("%s: told after %lld ms", qPrintable(fault), pressed.elapsed());
    QCOMPARE(outcomes.first().first().toBool(), false);
    QVERIFY(noticeShown(satis));
    QCOMPARE(answers().shown, asked);
    QCOMPARE(focusName(&satis), u"barkod"_s);
    // Nothing was written in place of a printer, and no job is left to come out late.
    QVERIFY(QDir(m_workDir.path()).isEmpty());
    if (fault != u"stopped")
        QCOMPARE(spooledDocuments().size(), before);
    if (fault == u"stopped") {
        QCOMPARE(run(u"lpstat"_s, {u"-h"_s, m_server, u"-o"_s}).trimmed(), QString());
        admin(u"cupsenable"_s, {u"fis"_s});
    }
    if (fault == u"rejecting")
        admin(u"cupsaccept"_s, {u"fis"_s});
}

void TestPrintCups::printerSwitchedOffIsToldAndGetsNothingLate() {
    // A receipt printer on the network, switched off: nothing listens on its
    // port. The queue gives its receipts 5 s.
    const int port = freeLoopbackPort();
    QVERIFY(port > 0);
    run(u"lpadmin"_s, {u"-x"_s, u"kapali"_s});
    admin(u"lpadmin"_s, {u"-p"_s, u"kapali"_s, u"-E"_s, u"-v"_s,
                         u"socket://127.0.0.1:%1"_s.arg(port), u"-o"_s,
                         u"talvirek-receipt-timeout-default=5"_s});
    admin(u"lpadmin"_s, {u"-d"_s, u"kapali"_s});
    ShownScreen shown(ShownScreen::Setup{.systemPrinter = true});
    Satis& satis = shown.satis;
    QSignalSpy outcomes(&satis, &Satis::receiptOutcome);
    ringUpTheSale(satis);
    QElapsedTimer pressed;
    pressed.start();
    pressYazdir(satis);
    // While it waits nothing is shown, and the counter goes on.
    QVERIFY(!noticeShown(satis));
    typeText(&satis, u"8690"_s);
    QCOMPARE(satis.findChild<QLineEdit*>(u"barkod"_s)->text(), u"8690"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!outcomes.isEmpty(), 30000);
    const qint64 told = pressed.elapsed();
    qInfo("printer switched off: told %lld ms after YAZDIR", told);
    QCOMPARE(outcomes.first().first().toBool(), false);
    QVERIFY(noticeShown(satis));
    QVERIFY2(told >= 5000, qPrintable(QString::number(told))); // given its whole time
    // Its job is gone: switched on now, the printer gets nothing.
    QCOMPARE(run(u"lpstat"_s, {u"-h"_s, m_server, u"-o"_s}).trimmed(), QString());
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    QVERIFY(::listen(listener, 4) == 0);
    pollfd p{listener, POLLIN, 0};
    const int came = ::poll(&p, 1, 3000); // a backend would have tried again by now
    ::close(listener);
    QCOMPARE(came, 0);
    admin(u"lpadmin"_s, {u"-x"_s, u"kapali"_s});
}

void TestPrintCups::schedulerAskingForALogInIsAFault() {
    // Nobody is asked for a password, on a terminal or anywhere: the receipt
    // fails like any other, and the next one is tried as well.
    LoginScheduler login(m_root.path() + u"/login.sock"_s);
    QVERIFY(login.ok);
    qputenv("CUPS_SERVER", QFile::encodeName(m_root.path() + u"/login.sock"_s));
    ShownScreen shown(ShownScreen::Setup{.systemPrinter = true});
    Satis& satis = shown.satis;
    QSignalSpy outcomes(&satis, &Satis::receiptOutcome);
    QTest::mouseClick(satis.findChild<QWidget*>(u"hizlitus2a"_s), Qt::LeftButton);
    QElapsedTimer pressed;
    pressed.start();
    pressYazdir(satis);
    pressYazdir(satis);
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 2, 30000);
    qInfo("a log-in asked: both receipts told after %lld ms", pressed.elapsed());
    QCOMPARE(outcomes.at(0).first().toBool(), false);
    QCOMPARE(outcomes.at(1).first().toBool(), false);
    QVERIFY(noticeShown(satis));
    QVERIFY(login.refused() >= 2);
}

namespace {
// This process's resident memory, in KiB.
qint64 residentKiB() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
} // namespace

void TestPrintCups::endlessAnswerIsCutAtItsSize_data() {
    using Question = SchedulerFaults::Question;
    QTest::addColumn<Question>("question");
    QTest::newRow("the scheduler's default queue") << Question::Default;
    QTest::newRow("the queue the desktop names (LPDEST)") << Question::Queue;
    QTest::newRow("the queue's paper") << Question::Paper;
    QTest::newRow("the answer to the document") << Question::Document;
}

void TestPrintCups::endlessAnswerIsCutAtItsSize() {
    // An answer that never ends: read no further than a few MiB, it is a
    // fault like the others, memory stays flat, and no job is left behind.
    QFETCH(SchedulerFaults::Question, question);
    // The scheduler's default comes with its description; a queue the
    // desktop names is described on its own.
    if (question == SchedulerFaults::Question::Queue)
        qputenv("LPDEST", "fis");
    const auto restore = qScopeGuard([] { qunsetenv("LPDEST"); });
    const QString relay = m_root.path() + u"/endless.sock"_s;
    SchedulerFaults faults;
    faults.answer = SchedulerFaults::Answer::Endless;
    faults.question = question;
    SchedulerRelay endless(relay, m_socket, faults);
    QVERIFY(endless.ok);
    qputenv("CUPS_SERVER", QFile::encodeName(relay));
    ShownScreen shown(ShownScreen::Setup{.systemPrinter = true});
    Satis& satis = shown.satis;
    QSignalSpy outcomes(&satis, &Satis::receiptOutcome);
    QTest::mouseClick(satis.findChild<QWidget*>(u"hizlitus2a"_s), Qt::LeftButton);
    const qint64 before = residentKiB();
    QElapsedTimer pressed;
    pressed.start();
    pressYazdir(satis);
    QTRY_VERIFY_WITH_TIMEOUT(!outcomes.isEmpty(), 90000);
    const qint64 grown = residentKiB() - before;
    qInfo("an endless answer: told after %lld ms, memory grown by %lld KiB", pressed.elapsed(),
          grown);
    QCOMPARE(outcomes.first().first().toBool(), false);
    QVERIFY(noticeShown(satis));
    QVERIFY2(grown < 64 * 1024, qPrintable(QString::number(grown)));
    QTRY_COMPARE_WITH_TIMEOUT(run(u"lpstat"_s, {u"-h"_s, m_server, u"-o"_s}).trimmed(), QString(),
                              10000);
}

void TestPrintCups::tricklingAnswerEndsAtTheBound() {
    // A byte every 5 s never lets the silence limit end it: the receipt's
    // bound from YAZDIR does (the queue's own bound is not known yet).
    if (qEnvironmentVariableIsEmpty("TALVIREK_PRINT_SILENCE"))
        QSKIP("a minute: run as tst_printcups@silence");
    const QString relay = m_root.path() + u"/trickle.sock"_s;
    SchedulerFaults faults;
    faults.answer = SchedulerFaults::Answer::Trickling;
    SchedulerRelay trickling(relay, m_socket, faults);
    QVERIFY(trickling.ok);
    qputenv("CUPS_SERVER", QFile::encodeName(relay));
    ShownScreen shown(ShownScreen::Setup{.systemPrinter = true});
    Satis& satis = shown.satis;
    QSignalSpy outcomes(&satis, &Satis::receiptOutcome);
    QTest::mouseClick(satis.findChild<QWidget*>(u"hizlitus2a"_s), Qt::LeftButton);
    QElapsedTimer pressed;
    pressed.start();
    pressYazdir(satis);
    QTRY_VERIFY_WITH_TIMEOUT(!outcomes.isEmpty(), 120000);
    const qint64 told = pressed.elapsed();
    qInfo("a trickling answer: told after %lld ms", told);
    QCOMPARE(outcomes.first().first().toBool(), false);
    QVERIFY(noticeShown(satis));
    const qint64 bound = std::chrono::milliseconds(PrintWorker::receiptBound).count();
    QVERIFY2(told >= bound && told < bound + 10000, qPrintable(QString::number(told)));
}

enum class Then { NextReceiptPrints, Temizle };

void TestPrintCups::noticeGoesWithTheNextReceiptOrTemizle_data() {
    QTest::addColumn<Then>("then");
    QTest::newRow("the next receipt prints") << Then::NextReceiptPrints;
    QTest::newRow("TEMİZLE clears the sale") << Then::Temizle;
}

void TestPrintCups::noticeGoesWithTheNextReceiptOrTemizle() {
    QFETCH(Then, then);
    admin(u"lpadmin"_s, {u"-x"_s, u"fis"_s}); // no default printer: the receipt fails at once
    ShownScreen shown(ShownScreen::Setup{.systemPrinter = true});
    Satis& satis = shown.satis;
    QSignalSpy outcomes(&satis, &Satis::receiptOutcome);
    QTest::mouseClick(satis.findChild<QWidget*>(u"hizlitus2a"_s), Qt::LeftButton);
    pressYazdir(satis);
    QTRY_VERIFY_WITH_TIMEOUT(noticeShown(satis), 30000);
    // Scans and touches go on under it.
    typeText(&satis, u"8690504123456"_s);
    QTest::keyClick(satis.findChild<QLineEdit*>(u"barkod"_s), Qt::Key_Return);
    QTest::mouseClick(satis.findChild<QWidget*>(u"hizlitus1a"_s), Qt::LeftButton);
    QCOMPARE(satis.grid().lineCount(), 3);
    QVERIFY(noticeShown(satis));
    if (then == Then::NextReceiptPrints) {
        addQueue(u"fis"_s, paperPpd(u"TALVIREK A4"_s, u"A4"_s, 210, 297, 6.35, 6.35));
        admin(u"lpadmin"_s, {u"-d"_s, u"fis"_s});
        pressYazdir(satis);
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 2, 30000);
        QCOMPARE(outcomes.last().first().toBool(), true);
    } else {
        answers().answerNext(true);
        QTest::mouseClick(satis.findChild<QPushButton*>(u"satisiptal"_s), Qt::LeftButton);
        QTRY_COMPARE(satis.grid().lineCount(), 0);
    }
    QVERIFY(!noticeShown(satis));
}

void TestPrintCups::hungSchedulerNeverHoldsTheCounter() {
    HungScheduler hung(m_root.path() + u"/hung.sock"_s);
    QVERIFY(hung.ok);
    qputenv("CUPS_SERVER", QFile::encodeName(m_root.path() + u"/hung.sock"_s));
    auto shown = std::make_unique<ShownScreen>(ShownScreen::Setup{.systemPrinter = true});
    QTest::mouseClick(shown->satis.findChild<QWidget*>(u"hizlitus2a"_s), Qt::LeftButton);
    for (int press = 0; press < 3; ++press)
        pressYazdir(shown->satis);
    // While the receipts wait for a scheduler that never answers, the counter answers.
    typeText(&shown->satis, u"8690"_s);
    QCOMPARE(shown->satis.findChild<QLineEdit*>(u"barkod"_s)->text(), u"8690"_s);
    const qint64 stall = longestStall(3000);
    qInfo("hung scheduler: the window went %lld ms without answering", stall);
    QVERIFY2(stall < 1000, qPrintable(QString::number(stall)));
    QTest::mouseClick(shown->satis.findChild<QWidget*>(u"hizlitus1a"_s), Qt::LeftButton);
    QCOMPARE(shown->satis.grid().total(), u"1,45"_s);
    // Closing does not wait for the printer either.
    QElapsedTimer closing;
    closing.start();
    shown.reset();
    qInfo("hung scheduler: the window closed in %lld ms", closing.elapsed());
    QVERIFY2(closing.elapsed() < 2000, qPrintable(QString::number(closing.elapsed())));
}

void TestPrintCups::slowSchedulerGetsEveryReceiptInOrder() {
    const QString relay = m_root.path() + u"/slow.sock"_s;
    SchedulerRelay slow(relay, m_socket, {std::chrono::milliseconds(300)});
    QVERIFY(slow.ok);
    qputenv("CUPS_SERVER", QFile::encodeName(relay));
    FixedClock clock(saleMoment);
    ShownScreen shown(ShownScreen::Setup{.clock = &clock, .systemPrinter = true});
    Satis& satis = shown.satis;
    const int before = int(spooledDocuments().size());
    // Three receipts of three different sales, pressed one after another.
    const QList<int> keys{2, 15, 6};
    for (int key : keys) {
        QTest::mouseClick(satis.findChild<QWidget*>(u"hizlitus%1a"_s.arg(key)), Qt::LeftButton);
        pressYazdir(satis);
    }
    typeText(&satis, u"42"_s);
    QCOMPARE(satis.findChild<QLineEdit*>(u"barkod"_s)->text(), u"42"_s);
    const qint64 stall = longestStall(2000);
    qInfo("slow scheduler: the window went %lld ms without answering", stall);
    QVERIFY2(stall < 1000, qPrintable(QString::number(stall)));
    QElapsedTimer sending;
    sending.start();
    const QStringList documents = waitForDocuments(before, 3);
    qInfo("slow scheduler: three receipts arrived in %lld ms", sending.elapsed());
    QCOMPARE(documents.size(), 3);
    const QStringList totals{u"TOPLAM TUTAR : ,45"_s, u"TOPLAM TUTAR : 12,45"_s,
                             u"TOPLAM TUTAR : 14,95"_s};
    for (int i = 0; i < 3; ++i)
        QCOMPARE(pdfLines(documents.at(i)).last(), totals.at(i));
}

enum class Scheduler { Healthy, Slow, Hung };

void TestPrintCups::closingStillSendsPressedReceipts_data() {
    QTest::addColumn<Scheduler>("scheduler");
    QTest::addColumn<int>("boundMs");  // how long the receipts may go on after closing
    QTest::addColumn<bool>("arrives"); // whether the receipt reaches the queue
    // A slow scheduler (0.3 s a chunk each way) takes about 6 s for a receipt.
    QTest::newRow("healthy scheduler, 30 s after closing") << Scheduler::Healthy << 30000 << true;
    QTest::newRow("slow scheduler, 30 s after closing") << Scheduler::Slow << 30000 << true;
    QTest::newRow("slow scheduler, 0.5 s after closing: abandoned")
        << Scheduler::Slow << 500 << false;
    QTest::newRow("hung scheduler, 30 s after closing") << Scheduler::Hung << 30000 << false;
}

void TestPrintCups::closingStillSendsPressedReceipts() {
    QFETCH(Scheduler, scheduler);
    QFETCH(int, boundMs);
    QFETCH(bool, arrives);
    const QString socket = m_root.path() + u"/closing.sock"_s;
    std::optional<SchedulerRelay> slow;
    std::optional<HungScheduler> hung;
    if (scheduler == Scheduler::Slow)
        QVERIFY(slow.emplace(socket, m_socket, SchedulerFaults{std::chrono::milliseconds(300)}).ok);
    else if (scheduler == Scheduler::Hung)
        QVERIFY(hung.emplace(socket).ok);
    qputenv("CUPS_SERVER", QFile::encodeName(scheduler == Scheduler::Healthy ? m_socket : socket));
    const int before = int(spooledDocuments().size());
    QElapsedTimer clock;
    qint64 windowGone = 0, allGone = 0;
    {
        // As the program runs: its printer outlives its window.
        SystemPrinter printer;
        FixedClock saleClock(saleMoment);
        auto shown = std::make_unique<ShownScreen>(
            ShownScreen::Setup{.clock = &saleClock, .printer = &printer});
        ringUpTheSale(shown->satis);
        pressYazdir(shown->satis);
        QTest::qWait(1000);
        clock.start(); // KAPAT
        shown.reset();
        windowGone = clock.elapsed();
        QVERIFY(printer.finish(std::chrono::milliseconds(boundMs)));
        allGone = clock.elapsed();
    }
    qInfo("%s: window gone after %lld ms, printing after %lld ms", QTest::currentDataTag(),
          windowGone, allGone);
    QVERIFY2(windowGone < 500, qPrintable(QString::number(windowGone)));
    // Within the bound, and a cancel of an abandoned job that gives up after 2 s of silence.
    QVERIFY2(allGone < boundMs + 5000, qPrintable(QString::number(allGone)));
    qputenv("CUPS_SERVER", m_server.toUtf8());
    if (arrives) {
        QCOMPARE(waitForDocuments(before, 1).size(), 1);
        QVERIFY2(allGone < 15000, qPrintable(QString::number(allGone)));
    }
    // No job is left waiting for the rest of its document.
    QString active;
    for (int i = 0; i < 50; ++i) {
        active = run(u"lpstat"_s, {u"-o"_s}).trimmed();
        if (active.isEmpty())
            break;
        QTest::qWait(100);
    }
    QVERIFY2(active.isEmpty(), qPrintable(active));
}

void TestPrintCups::schedulerThatStopsAndGoesOnGetsTheReceipts() {
    FixedClock clock(saleMoment);
    ShownScreen shown(ShownScreen::Setup{.clock = &clock, .systemPrinter = true});
    Satis& satis = shown.satis;
    const int before = int(spooledDocuments().size());
    QVERIFY(::kill(pid_t(m_cups->pid()), SIGSTOP) == 0);
    QTest::mouseClick(satis.findChild<QWidget*>(u"hizlitus2a"_s), Qt::LeftButton);
    pressYazdir(satis);
    QTest::mouseClick(satis.findChild<QWidget*>(u"hizlitus1a"_s), Qt::LeftButton);
    pressYazdir(satis);
    const qint64 stall = longestStall(3000);
    qInfo("stopped scheduler: the window went %lld ms without answering", stall);
    QVERIFY2(stall < 1000, qPrintable(QString::number(stall)));
    QVERIFY(::kill(pid_t(m_cups->pid()), SIGCONT) == 0);
    const QStringList documents = waitForDocuments(before, 2);
    QCOMPARE(documents.size(), 2);
    QCOMPARE(pdfLines(documents.at(0)).last(), u"TOPLAM TUTAR : ,45"_s);
    QCOMPARE(pdfLines(documents.at(1)).last(), u"TOPLAM TUTAR : 1,45"_s);
}

void TestPrintCups::unresolvableSchedulerCostsTheLimitAtMost() {
    // A name no resolver knows; where no resolver answers at all, the lookup
    // is given up after the silence limit.
    const qint64 ms = printAlone("talvirek-printer.invalid");
    qInfo("unresolvable host: printing ended after %lld ms", ms);
    QVERIFY(ms >= 0);
    const qint64 limit = std::chrono::milliseconds(CupsQueue::silenceLimit).count();
    QVERIFY2(ms < limit + 1000, qPrintable(QString::number(ms)));
}

void TestPrintCups::busySchedulerCostsSecondsAtMost_data() {
    QTest::addColumn<int>("busy"); // times the scheduler says it is busy
    // Asked again a second later, a few times; then the receipt goes on the
    // queue's default paper, laid out for A4.
    QTest::newRow("busy twice, then answers") << 2;
    QTest::newRow("busy every time") << 1000;
}

void TestPrintCups::busySchedulerCostsSecondsAtMost() {
    QFETCH(int, busy);
    const QString relay = m_root.path() + u"/busy.sock"_s;
    SchedulerRelay busyRelay(relay, m_socket, {std::chrono::milliseconds(0), busy});
    QVERIFY(busyRelay.ok);
    const int before = int(spooledDocuments().size());
    const qint64 ms = printAlone(QFile::encodeName(relay));
    qInfo("%s: %d busy answers, printing ended after %lld ms", QTest::currentDataTag(),
          busyRelay.busyAnswers(), ms);
    QVERIFY(ms >= 0);
    QVERIFY(busyRelay.busyAnswers() >= std::min(busy, 2));
    // A second between the questions, a few times: never the minutes of a growing pause.
    QVERIFY2(ms < 10000, qPrintable(QString::number(ms)));
    QCOMPARE(waitForDocuments(before, 1).size(), 1);
}

void TestPrintCups::waitsAreMeasuredAsSilence_data() {
    QTest::addColumn<int>("paceMs"); // the scheduler holds back each of its answers this long
    QTest::addColumn<bool>("arrives");
    // Each answer comes within the silence limit, however long all of them take together.
    QTest::newRow("answers 7 s apart") << 7000 << true;
    QTest::newRow("answers 12 s apart") << 12000 << true;
    QTest::newRow("silent for 20 s") << 20000 << false;
}

void TestPrintCups::waitsAreMeasuredAsSilence() {
    if (qEnvironmentVariableIsEmpty("TALVIREK_PRINT_SILENCE"))
        QSKIP("a minute or more a row: run as tst_printcups@silence");
    QFETCH(int, paceMs);
    QFETCH(bool, arrives);
    const QString relay = m_root.path() + u"/pace.sock"_s;
    SchedulerRelay slow(relay, m_socket, {std::chrono::milliseconds(paceMs)});
    QVERIFY(slow.ok);
    // The silence limit alone: the queue gives its receipts ten minutes in all.
    admin(u"lpadmin"_s, {u"-p"_s, u"fis"_s, u"-o"_s, u"talvirek-receipt-timeout-default=600"_s});
    const int before = int(spooledDocuments().size());
    const qint64 ms = printAlone(QFile::encodeName(relay));
    qInfo("%s: printing ended after %lld ms", QTest::currentDataTag(), ms);
    QVERIFY(ms >= 0);
    if (arrives) {
        QCOMPARE(waitForDocuments(before, 1).size(), 1);
    } else {
        // Given up once the first answer had been awaited for the whole limit.
        const qint64 limit = std::chrono::milliseconds(CupsQueue::silenceLimit).count();
        QVERIFY2(ms >= limit - 500 && ms < limit + 3000, qPrintable(QString::number(ms)));
        QTest::qWait(1000);
        QCOMPARE(spooledDocuments().size(), before);
    }
}

QTEST_MAIN(TestPrintCups)
#include "tst_printcups.moc"
