// Printing that fails, told on the window without holding the counter: no
// scheduler, no default printer, a queue that rejects jobs, a printer
// switched off, a scheduler that wants a log-in or whose answer never ends.
#include "fakeschedulers.h"
#include "mock/fixedclock.h"
#include "printfixture.h"
#include "residentmemory.h"
#include "screen/satis.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

class TestPrintFaults : public PrintTest {
    Q_OBJECT
private slots:
    void faultsAreToldAndLeaveTheSale_data();
    void faultsAreToldAndLeaveTheSale();
    void printerSwitchedOffIsToldAndGetsNothingLate();
    void schedulerAskingForALogInIsAFault();
    void endlessAnswerIsCutAtItsSize_data();
    void endlessAnswerIsCutAtItsSize();
    void noticeGoesWithTheNextReceiptOrTemizle_data();
    void noticeGoesWithTheNextReceiptOrTemizle();
};

void TestPrintFaults::faultsAreToldAndLeaveTheSale_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("queue stopped") << u"stopped"_s;
    QTest::newRow("queue rejects jobs") << u"rejecting"_s;
    QTest::newRow("the queue's filter fails") << u"filter fails"_s;
    QTest::newRow("no default printer") << u"no default"_s;
    QTest::newRow("no scheduler") << u"no scheduler"_s;
}

void TestPrintFaults::faultsAreToldAndLeaveTheSale() {
    QFETCH(QString, fault);
    if (fault == u"stopped") {
        // A stopped queue holds the job: given up at the queue's own bound.
        admin(u"lpadmin"_s, {u"-p"_s, u"fis"_s, u"-o"_s, u"talvirek-receipt-timeout-default=5"_s});
        admin(u"cupsdisable"_s, {u"fis"_s});
    } else if (fault == u"rejecting") {
        admin(u"cupsreject"_s, {u"fis"_s});
    } else if (fault == u"filter fails") {
        // The driver's filter ends in an error: the scheduler stops the job.
        addQueue(u"fis"_s, paperPpd(u"TALVIREK A4"_s, u"A4"_s, 210, 297, 6.35, 6.35) +
                               "*cupsFilter: \"application/pdf 0 /bin/false\"\n");
        admin(u"lpadmin"_s, {u"-d"_s, u"fis"_s});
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
    // The scheduler says so at once: told within seconds, not at the bound.
    QVERIFY2(pressed.elapsed() < 10000, qPrintable(QString::number(pressed.elapsed())));
    QCOMPARE(outcomes.first().first().value<ReceiptOutcome>(), ReceiptOutcome::NotPrinted);
    QVERIFY(noticeShown(satis));
    QCOMPARE(answers().shown, asked);
    QCOMPARE(focusName(&satis), u"barkod"_s);
    // Nothing was written in place of a printer, and no job is left to come out late.
    QVERIFY(QDir(m_workDir.path()).isEmpty());
    if (fault != u"stopped" && fault != u"filter fails")
        QCOMPARE(spooledDocuments().size(), before);
    if (fault == u"stopped" || fault == u"filter fails") {
        QCOMPARE(run(u"lpstat"_s, {u"-h"_s, m_server, u"-o"_s}).trimmed(), QString());
        admin(u"cupsenable"_s, {u"fis"_s});
    }
    if (fault == u"rejecting")
        admin(u"cupsaccept"_s, {u"fis"_s});
}

void TestPrintFaults::printerSwitchedOffIsToldAndGetsNothingLate() {
    // A receipt printer on the network, switched off: nothing listens on its
    // port. The scheduler knows in about a second; the cashier is told within
    // seconds, well before the queue's bound.
    const int port = freeLoopbackPort();
    QVERIFY(port > 0);
    run(u"lpadmin"_s, {u"-x"_s, u"kapali"_s});
    admin(u"lpadmin"_s,
          {u"-p"_s, u"kapali"_s, u"-E"_s, u"-v"_s, u"socket://127.0.0.1:%1"_s.arg(port), u"-o"_s,
           u"talvirek-receipt-timeout-default=60"_s});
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
    QCOMPARE(outcomes.first().first().value<ReceiptOutcome>(), ReceiptOutcome::NotPrinted);
    QVERIFY(noticeShown(satis));
    QVERIFY2(told < 10000, qPrintable(QString::number(told))); // not at the bound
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

void TestPrintFaults::schedulerAskingForALogInIsAFault() {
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
    QCOMPARE(outcomes.at(0).first().value<ReceiptOutcome>(), ReceiptOutcome::NotPrinted);
    QCOMPARE(outcomes.at(1).first().value<ReceiptOutcome>(), ReceiptOutcome::NotPrinted);
    QVERIFY(noticeShown(satis));
    QVERIFY(login.refused() >= 2);
}

void TestPrintFaults::endlessAnswerIsCutAtItsSize_data() {
    using Question = SchedulerFaults::Question;
    QTest::addColumn<Question>("question");
    QTest::newRow("the scheduler's default queue") << Question::Default;
    QTest::newRow("the queue the desktop names (LPDEST)") << Question::Queue;
    QTest::newRow("the queue's paper") << Question::Paper;
    QTest::newRow("the answer to the document") << Question::Document;
}

void TestPrintFaults::endlessAnswerIsCutAtItsSize() {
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
    QCOMPARE(outcomes.first().first().value<ReceiptOutcome>(), ReceiptOutcome::NotPrinted);
    QVERIFY(noticeShown(satis));
    QVERIFY2(grown < 64 * 1024, qPrintable(QString::number(grown)));
    QTRY_COMPARE_WITH_TIMEOUT(run(u"lpstat"_s, {u"-h"_s, m_server, u"-o"_s}).trimmed(), QString(),
                              10000);
}

enum class Then { NextReceiptPrints, Temizle };

void TestPrintFaults::noticeGoesWithTheNextReceiptOrTemizle_data() {
    QTest::addColumn<Then>("then");
    QTest::newRow("the next receipt prints") << Then::NextReceiptPrints;
    QTest::newRow("TEMİZLE clears the sale") << Then::Temizle;
}

void TestPrintFaults::noticeGoesWithTheNextReceiptOrTemizle() {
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
        QCOMPARE(outcomes.last().first().value<ReceiptOutcome>(), ReceiptOutcome::Printed);
    } else {
        answers().answerNext(true);
        QTest::mouseClick(satis.findChild<QPushButton*>(u"satisiptal"_s), Qt::LeftButton);
        QTRY_COMPARE(satis.grid().lineCount(), 0);
    }
    QVERIFY(!noticeShown(satis));
}

QTEST_MAIN(TestPrintFaults)
#include "tst_printfaults.moc"
