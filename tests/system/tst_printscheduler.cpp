// Schedulers at their worst pace: hung, slow, stopped and started again,
// busy, unresolvable, trickling their answers, and the counter closing with
// receipts still on their way. Every wait is bounded; none holds the counter.
#include "fakeschedulers.h"
#include "mock/fixedclock.h"
#include "print/cupsconnection.h"
#include "print/receiptjob.h"
#include "printfixture.h"
#include "screen/satis.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <csignal>

using namespace Qt::StringLiterals;

class TestPrintScheduler : public PrintTest {
    Q_OBJECT
private slots:
    void tricklingAnswerEndsAtTheBound();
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
};

void TestPrintScheduler::tricklingAnswerEndsAtTheBound() {
    // A byte every 5 s never lets the silence limit end it: the receipt's
    // bound from YAZDIR does (the queue's own bound is not known yet).
    if (qEnvironmentVariableIsEmpty("TALVIREK_PRINT_SILENCE"))
        QSKIP("a minute: run as tst_printscheduler@silence");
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
    QCOMPARE(outcomes.first().first().value<ReceiptOutcome>(), ReceiptOutcome::NotPrinted);
    QVERIFY(noticeShown(satis));
    const qint64 bound = std::chrono::milliseconds(receiptjob::defaultBound).count();
    QVERIFY2(told >= bound && told < bound + 10000, qPrintable(QString::number(told)));
}

void TestPrintScheduler::hungSchedulerNeverHoldsTheCounter() {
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

void TestPrintScheduler::slowSchedulerGetsEveryReceiptInOrder() {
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

void TestPrintScheduler::closingStillSendsPressedReceipts_data() {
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

void TestPrintScheduler::closingStillSendsPressedReceipts() {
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
    if (scheduler == Scheduler::Hung) {
        // A scheduler that says nothing ends the receipt at the silence limit
        // the README promises (15 s), well before the bound after closing.
        const qint64 limit = 15000;
        QVERIFY2(allGone >= limit - 1000 && allGone < limit + 3000,
                 qPrintable(QString::number(allGone)));
    }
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

void TestPrintScheduler::schedulerThatStopsAndGoesOnGetsTheReceipts() {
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

void TestPrintScheduler::unresolvableSchedulerCostsTheLimitAtMost() {
    // A name no resolver knows; where no resolver answers at all, the lookup
    // is given up after the silence limit.
    const qint64 ms = printAlone("talvirek-printer.invalid");
    qInfo("unresolvable host: printing ended after %lld ms", ms);
    QVERIFY(ms >= 0);
    const qint64 limit = std::chrono::milliseconds(CupsConnection::silenceLimit).count();
    QVERIFY2(ms < limit + 1000, qPrintable(QString::number(ms)));
}

void TestPrintScheduler::busySchedulerCostsSecondsAtMost_data() {
    QTest::addColumn<int>("busy"); // times the scheduler says it is busy
    // Asked again a second later, a few times; then the receipt goes on the
    // queue's default paper, laid out for A4.
    QTest::newRow("busy twice, then answers") << 2;
    QTest::newRow("busy every time") << 1000;
}

void TestPrintScheduler::busySchedulerCostsSecondsAtMost() {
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

void TestPrintScheduler::waitsAreMeasuredAsSilence_data() {
    QTest::addColumn<int>("paceMs"); // the scheduler holds back each of its answers this long
    QTest::addColumn<bool>("arrives");
    // Each answer comes within the silence limit, however long all of them take together.
    QTest::newRow("answers 7 s apart") << 7000 << true;
    QTest::newRow("answers 12 s apart") << 12000 << true;
    QTest::newRow("silent for 20 s") << 20000 << false;
}

void TestPrintScheduler::waitsAreMeasuredAsSilence() {
    if (qEnvironmentVariableIsEmpty("TALVIREK_PRINT_SILENCE"))
        QSKIP("a minute or more a row: run as tst_printscheduler@silence");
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
        const qint64 limit = std::chrono::milliseconds(CupsConnection::silenceLimit).count();
        QVERIFY2(ms >= limit - 500 && ms < limit + 3000, qPrintable(QString::number(ms)));
        QTest::qWait(1000);
        QCOMPARE(spooledDocuments().size(), before);
    }
}

QTEST_MAIN(TestPrintScheduler)
#include "tst_printscheduler.moc"
