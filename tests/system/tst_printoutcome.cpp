// What the cashier is told of a receipt is what became of it: printed on a
// scheduler that keeps no job history; sent and not confirmed when a printer
// took it and does not read; not printed, with no job left, when the
// scheduler's answer to the job was lost; and within bounds when the cancel
// itself never ends.
#include "fakeschedulers.h"
#include "print/cupsjob.h"
#include "print/jobcancel.h"
#include "printfixture.h"
#include "screen/satis.h"

#include <QFile>
#include <QSignalSpy>

#include <thread>

using namespace Qt::StringLiterals;

namespace {
const QString notPrinted = u"FİŞ YAZDIRILAMADI"_s;
const QString unconfirmed = u"FİŞ ONAYSIZ: YAZICIYA BAKIN"_s;

// A receipt printer on a loopback port that takes the connection and reads
// nothing until told to (its buffer is full, its paper being changed), or
// reads all at once on a thread of its own.
class LateReader {
public:
    enum class Reading { Late, AtOnce };
    explicit LateReader(Reading reading = Reading::Late) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ok = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
             ::listen(m_fd, 4) == 0 &&
             ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
        port = ntohs(address.sin_port);
        if (reading == Reading::AtOnce)
            m_reader = std::thread([this] {
                m_read = readAll(20000);
                ::close(m_client); // done, as a printer hangs up once it has it all
                m_client = -1;
            });
    }
    ~LateReader() {
        if (m_reader.joinable())
            m_reader.join();
        if (m_client >= 0)
            ::close(m_client);
        ::close(m_fd);
    }
    // Takes the connection waiting, and reads all it is sent until it is closed.
    QByteArray readAll(int withinMs) {
        pollfd p{m_fd, POLLIN, 0};
        if (m_client < 0 && ::poll(&p, 1, withinMs) > 0)
            m_client = ::accept(m_fd, nullptr, nullptr);
        QByteArray got;
        char buffer[4096];
        pollfd c{m_client, POLLIN, 0};
        while (m_client >= 0 && ::poll(&c, 1, withinMs) > 0) {
            const ssize_t n = ::read(m_client, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, n);
        }
        return got;
    }
    // What the printer reading at once was sent, once the sender closed.
    QByteArray read() {
        if (m_reader.joinable())
            m_reader.join();
        return m_read;
    }
    bool ok = false;
    int port = 0;

private:
    int m_fd = -1;
    int m_client = -1;
    QByteArray m_read;
    std::thread m_reader;
};
} // namespace

class TestPrintOutcome : public PrintTest {
    Q_OBJECT
private slots:
    void printedWithoutJobHistoryIsPrinted();
    void printerReadingLateIsUnconfirmedAndPrintsWhole();
    void receiptBehindAStalledOneKeepsItsOwnBound();
    void lostJobAnswerLeavesNoJob_data();
    void lostJobAnswerLeavesNoJob();
    void endlessCancelHoldsNothing();

private:
    // What the receipts became, and how long after the first press the last
    // was told (-1: not all within the time given); the notice then shown.
    struct Told {
        QList<ReceiptOutcome> outcomes;
        qint64 ms = -1;
        QString notice;
    };
    // The sale rung up on a window printing to the desktop's printer, and
    // YAZDIR pressed `presses` times in a row.
    Told pressYazdirAndWait(int presses, int withinMs = 30000) {
        ShownScreen shown(ShownScreen::Setup{.systemPrinter = true});
        Satis& satis = shown.satis;
        QSignalSpy outcomes(&satis, &Satis::receiptOutcome);
        ringUpTheSale(satis);
        QElapsedTimer pressed;
        pressed.start();
        for (int i = 0; i < presses; ++i)
            pressYazdir(satis);
        Told told;
        if (!QTest::qWaitFor([&] { return outcomes.size() >= presses; }, withinMs))
            return told;
        told.ms = pressed.elapsed();
        for (const QList<QVariant>& outcome : outcomes)
            told.outcomes.append(outcome.first().value<ReceiptOutcome>());
        told.notice = noticeText(satis);
        return told;
    }
    QString jobsLeft() { return run(u"lpstat"_s, {u"-h"_s, m_server, u"-o"_s}).trimmed(); }
    // A raw queue to a receipt printer on a loopback port, made as the README
    // says, with the receipts' bound given (0: the default) and made the default.
    void addReceiptQueue(const QString& name, int port, int boundSeconds = 0) {
        run(u"lpadmin"_s, {u"-x"_s, name});
        QStringList arguments{
            u"-p"_s, name,    u"-E"_s, u"-v"_s, u"socket://127.0.0.1:%1"_s.arg(port),
            u"-m"_s, u"raw"_s};
        if (boundSeconds)
            arguments << u"-o"_s << u"talvirek-receipt-timeout-default=%1"_s.arg(boundSeconds);
        admin(u"lpadmin"_s, arguments);
        admin(u"lpadmin"_s, {u"-d"_s, name});
    }
};

void TestPrintOutcome::printedWithoutJobHistoryIsPrinted() {
    // A scheduler that forgets a job once it is done (PreserveJobHistory No):
    // the receipt printed, and is told so; nothing is printed twice.
    m_cups->stop();
    m_cups->keepHistory = false;
    QVERIFY2(m_cups->start(), qPrintable(m_cups->output()));
    const auto restore = qScopeGuard([this] {
        m_cups->stop();
        m_cups->keepHistory = true;
    });
    LateReader printer(LateReader::Reading::AtOnce);
    QVERIFY(printer.ok);
    addReceiptQueue(u"ham"_s, printer.port);
    const Told told = pressYazdirAndWait(1);
    QCOMPARE(told.outcomes, QList{ReceiptOutcome::Printed});
    QCOMPARE(told.notice, QString());
    QCOMPARE(printer.read().count("TOPLAM TUTAR"), 1);
    QCOMPARE(jobsLeft(), QString());
}

void TestPrintOutcome::printerReadingLateIsUnconfirmedAndPrintsWhole() {
    // The printer took the receipt and reads it only after the queue's bound:
    // never told "not printed", since it comes out whole afterwards.
    LateReader printer;
    QVERIFY(printer.ok);
    addReceiptQueue(u"gec"_s, printer.port, 5);
    const Told told = pressYazdirAndWait(1);
    qInfo("a printer reading late: told after %lld ms", told.ms);
    QCOMPARE(told.outcomes, QList{ReceiptOutcome::Unconfirmed});
    QCOMPARE(told.notice, unconfirmed);
    // The printer reads at last: the whole receipt, cut at its end.
    const QByteArray got = printer.readAll(10000);
    QVERIFY2(got.contains("TOPLAM TUTAR") && got.contains("13,45"), got.constData());
    QVERIFY(got.contains("\x1d\x56"));
    admin(u"lpadmin"_s, {u"-x"_s, u"gec"_s});
}

void TestPrintOutcome::receiptBehindAStalledOneKeepsItsOwnBound() {
    // Two receipts pressed together; the first stalls at a printer that does
    // not read. The second's time runs from its own press, not from its turn:
    // it is given up with the first, never long after.
    LateReader printer;
    QVERIFY(printer.ok);
    addReceiptQueue(u"gec"_s, printer.port, 5);
    const auto restore = qScopeGuard([this] {
        run(u"cancel"_s, {u"-h"_s, m_server, u"-a"_s, u"gec"_s});
        run(u"lpadmin"_s, {u"-x"_s, u"gec"_s});
    });
    const Told told = pressYazdirAndWait(2);
    qInfo("two receipts behind a stalled printer: both told after %lld ms", told.ms);
    // The second's time was up before it could begin: no job of it was ever made.
    QCOMPARE(told.outcomes, (QList{ReceiptOutcome::Unconfirmed, ReceiptOutcome::NotPrinted}));
    QVERIFY2(told.ms < 5000 + 2500, qPrintable(QString::number(told.ms)));
    QCOMPARE(jobsLeft().count(u"gec-"_s), 1);
}

void TestPrintOutcome::lostJobAnswerLeavesNoJob_data() {
    QTest::addColumn<int>("after");
    QTest::newRow("nothing of the answer") << 0;
    QTest::newRow("cut in its first line") << 9;
    QTest::newRow("cut in its headers") << 60;
    QTest::newRow("cut in its IPP") << 400;
}

void TestPrintOutcome::lostJobAnswerLeavesNoJob() {
    // The scheduler made the job, and its answer never came whole: the job
    // (with no document, it prints nothing) is found by its name and cancelled.
    QFETCH(int, after);
    const QString relay = m_root.path() + u"/lost.sock"_s;
    SchedulerFaults faults;
    faults.answer = SchedulerFaults::Answer::Lost;
    faults.question = SchedulerFaults::Question::Create;
    faults.lostAfter = after;
    SchedulerRelay lost(relay, m_socket, faults);
    QVERIFY(lost.ok);
    qputenv("CUPS_SERVER", QFile::encodeName(relay));
    const Told told = pressYazdirAndWait(1);
    QCOMPARE(told.outcomes, QList{ReceiptOutcome::NotPrinted});
    QCOMPARE(told.notice, notPrinted);
    QTRY_COMPARE_WITH_TIMEOUT(jobsLeft(), QString(), 10000);
}

void TestPrintOutcome::endlessCancelHoldsNothing() {
    // The queue is stopped, so the receipt is given up; the cancel's answer
    // trickles for ever. The cashier is told within the cancel's bound (the
    // job may still print once the queue starts: not confirmed), and the
    // next receipt is printed as well, not held behind it.
    admin(u"cupsdisable"_s, {u"fis"_s});
    const auto restore = qScopeGuard([this] {
        run(u"cancel"_s, {u"-h"_s, m_server, u"-a"_s, u"fis"_s});
        run(u"cupsenable"_s, {u"fis"_s});
    });
    const QString relay = m_root.path() + u"/trickle.sock"_s;
    SchedulerFaults faults;
    faults.answer = SchedulerFaults::Answer::Trickling;
    faults.question = SchedulerFaults::Question::Cancel;
    SchedulerRelay trickling(relay, m_socket, faults);
    QVERIFY(trickling.ok);
    qputenv("CUPS_SERVER", QFile::encodeName(relay));
    const Told told = pressYazdirAndWait(2, 60000);
    qInfo("a cancel that never ends: both receipts told after %lld ms", told.ms);
    QCOMPARE(told.outcomes, (QList{ReceiptOutcome::Unconfirmed, ReceiptOutcome::Unconfirmed}));
    // Each: the fault's standing time, then the cancel's bound, and a little more.
    const auto each = std::chrono::milliseconds(cupsjob::standingFault + jobcancel::bound);
    QVERIFY2(told.ms < 2 * each.count() + 6000, qPrintable(QString::number(told.ms)));
}

QTEST_MAIN(TestPrintOutcome)
#include "tst_printoutcome.moc"
