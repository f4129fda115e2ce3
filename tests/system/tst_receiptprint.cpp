// What a receipt is on the printers a counter has, through a private CUPS
// scheduler whose queues keep every document: an A4 office printer, 80 mm
// and 58 mm receipt rolls, drivers with many papers, a raw receipt printer;
// and which queue the desktop's default is.
#include "mock/fixedclock.h"
#include "print/cupslibrary.h"
#include "printfixture.h"
#include "screen/satis.h"
#include "testcups.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>

#include <iconv.h>

using namespace Qt::StringLiterals;

class TestReceiptPrint : public PrintTest {
    Q_OBJECT
private slots:
    void printsTheReceiptOfASale();
    void fitsTheRollPaper_data();
    void fitsTheRollPaper();
    void printsOnTheQueuesOwnPaper_data();
    void printsOnTheQueuesOwnPaper();
    void rawQueueGetsEscPos_data();
    void rawQueueGetsEscPos();
    void goesToTheDesktopsDefault_data();
    void goesToTheDesktopsDefault();
};

namespace {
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

struct Word {
    QRectF box; // points
    QString text;
};

// Every word of a PDF with its box, and the page size, from pdftotext -bbox.
QList<Word> pdfWords(const QString& pdf, QSizeF* page) {
    const QString html = run(u"pdftotext"_s, {u"-bbox"_s, pdf, u"-"_s});
    static const QRegularExpression pageRx(uR"rx(<page width="([\d.]+)" height="([\d.]+)")rx"_s);
    static const QRegularExpression wordRx(
        uR"rx(<word xMin="(-?[\d.]+)" yMin="(-?[\d.]+)" xMax="(-?[\d.]+)" yMax="(-?[\d.]+)">([^<]*)</word>)rx"_s);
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

void TestReceiptPrint::printsTheReceiptOfASale() {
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
    QCOMPARE(outcomes.first().first().value<ReceiptOutcome>(), ReceiptOutcome::Printed);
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

void TestReceiptPrint::fitsTheRollPaper_data() {
    QTest::addColumn<double>("width");  // mm
    QTest::addColumn<double>("margin"); // mm on each side
    QTest::addColumn<int>("saleSize");  // lines
    QTest::newRow("80 mm roll, 72 mm printable") << 80.0 << 4.0 << 0;
    QTest::newRow("58 mm roll, 48 mm printable") << 58.0 << 5.0 << 0;
    QTest::newRow("58 mm roll, 200 lines") << 58.0 << 5.0 << 200;
}

void TestReceiptPrint::fitsTheRollPaper() {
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
        // Down the page too: a long receipt goes on to the next page before
        // a line would cross the paper's end.
        QVERIFY2(w.box.top() >= -0.05 && w.box.bottom() <= page.height() + 0.05,
                 qPrintable(u"%1 at %2..%3 pt of %4"_s.arg(w.text)
                                .arg(w.box.top())
                                .arg(w.box.bottom())
                                .arg(page.height())));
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
    const TestCups* asking = TestCups::get();
    ipp_t* response = asking ? asking->cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/") : nullptr;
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
    HugePaper,   // 100,000 inches square
    EndlessRoll  // an 80 mm roll 100 m long
};

void TestReceiptPrint::printsOnTheQueuesOwnPaper_data() {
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
    QTest::newRow("a 1 x 1 mm default")
        << Driver::TinyPaper << QString() << QString() << QSizeF(595.28, 841.89) << QString();
    QTest::newRow("A4 with 100 mm side margins")
        << Driver::WideMargins << QString() << QString() << QSizeF(595.28, 841.89) << QString();
    QTest::newRow("a 100,000 inch square")
        << Driver::HugePaper << QString() << QString() << QSizeF(595.28, 841.89) << QString();
    QTest::newRow("an 80 mm roll 100 m long")
        << Driver::EndlessRoll << QString() << QString() << QSizeF(595.28, 841.89) << QString();
}

void TestReceiptPrint::printsOnTheQueuesOwnPaper() {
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
                                : driver == Driver::EndlessRoll
                                    ? PpdPaper{u"w227h283465"_s, 80.08, 100000, 4, 0}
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

void TestReceiptPrint::rawQueueGetsEscPos_data() {
    QTest::addColumn<QString>("columnsOption"); // empty: the queue's default
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("drawer");          // the queue set with talvirek-drawer-default=yes
    QTest::addColumn<QStringList>("settings"); // other queue defaults, as lpadmin sets them
    QTest::addColumn<int>("codePage");         // the table ESC t selects
    QTest::addColumn<bool>("cut");
    QTest::newRow("48 columns by default")
        << QString() << 48 << false << QStringList() << 13 << true;
    QTest::newRow("32 columns for 58 mm") << u"32"_s << 32 << false << QStringList() << 13 << true;
    QTest::newRow("with the cash drawer") << QString() << 48 << true << QStringList() << 13 << true;
    QTest::newRow("no cutter, another table")
        << QString() << 48 << false
        << QStringList{u"talvirek-cut-default=no"_s, u"talvirek-codepage-default=61"_s} << 61
        << false;
}

void TestReceiptPrint::rawQueueGetsEscPos() {
    QFETCH(QString, columnsOption);
    QFETCH(int, columns);
    QFETCH(bool, drawer);
    QFETCH(QStringList, settings);
    QFETCH(int, codePage);
    QFETCH(bool, cut);
    addQueue(u"ham"_s, {}); // no driver: a raw queue
    if (!columnsOption.isEmpty())
        admin(u"lpadmin"_s,
              {u"-p"_s, u"ham"_s, u"-o"_s, u"talvirek-columns-default="_s + columnsOption});
    if (drawer)
        admin(u"lpadmin"_s, {u"-p"_s, u"ham"_s, u"-o"_s, u"talvirek-drawer-default=yes"_s});
    for (const QString& setting : settings)
        admin(u"lpadmin"_s, {u"-p"_s, u"ham"_s, u"-o"_s, setting});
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
    QCOMPARE(outcomes.first().first().value<ReceiptOutcome>(), ReceiptOutcome::Printed);
    QVERIFY(!noticeShown(satis));
    QFile file(document);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();

    // Initialise, then the Turkish table; the drawer's pulse on pin 2 (ESC p 0,
    // 25 and 250 units of 2 ms) where asked, the feed and the cut at the end.
    QVERIFY2(bytes.startsWith(QByteArray("\x1b@\x1bt", 4).append(char(codePage))),
             bytes.left(8).toHex(' ').constData());
    const QByteArray end = (drawer ? QByteArray("\x1bp\x00\x19\xfa", 5) : QByteArray()) +
                           QByteArray("\x1b"
                                      "d\x04") +
                           (cut ? QByteArray("\x1dV\x01") : QByteArray());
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

void TestReceiptPrint::goesToTheDesktopsDefault_data() {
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

void TestReceiptPrint::goesToTheDesktopsDefault() {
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
    QCOMPARE(outcomes.first().first().value<ReceiptOutcome>(),
             queue.isEmpty() ? ReceiptOutcome::NotPrinted : ReceiptOutcome::Printed);
    QCOMPARE(newestJob(u"fis"_s).id > fisBefore, queue == u"fis");
    QCOMPARE(newestJob(u"diger"_s).id > digerBefore, queue == u"diger");
}

QTEST_MAIN(TestReceiptPrint)
#include "tst_receiptprint.moc"
