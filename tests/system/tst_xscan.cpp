// Scans and touches through the X server into the real window, with a window
// manager, at the moments a counter meets: the cashier touches TEMİZLE while a
// scanner is still typing, slow scanners type into the open question, a person
// answers it with Enter.

#include "xcounter.h"

#include "scan/scankeeper.h"

#include <QTest>

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

namespace {
const QString code = u"8690504123456"_s;
const QString probe = QStringLiteral(COUNTER_PROBE);

enum class Answer { Evet, Hayir, PersonsEnter };

// No two strokes of one scan further apart than this, as the X server stamped them.
constexpr milliseconds scannerGap{ScanKeeper::scannerGapMs};
// A busy machine may hold the test's keys back past a scanner's pace; the
// case is then played again, this many times at most.
constexpr int paceTries = 8;

// Plays a case whose outcome rests on a scanner's pace until the pace held.
// `once` leaves `paceHeld` false, before checking anything, when the X server
// stamped the scan's strokes further apart than a scanner types.
template <typename Once> void atScannerPace(Once once) {
    for (int attempt = 1; attempt <= paceTries; ++attempt) {
        bool paceHeld = true;
        once(paceHeld);
        if (paceHeld || QTest::currentTestFailed())
            return;
        qInfo("try %d: the machine held the keys back past a scanner's pace", attempt);
    }
    QSKIP("the machine never let the keys through at a scanner's pace");
}

// Waits until the probe's state has the key at the value. The time is a bound
// for what never comes, generous for a busy machine: it costs nothing when
// the value comes.
QString waitFor(XCounter& counter, const QString& key,
                const std::function<bool(const QString&)>& ok, int ms = 20000) {
    return counter.waitForState([&](const QString& state) { return ok(stateValue(state, key)); },
                                ms);
}

bool boxOpen(const QString& box) {
    return box != u"-";
}

// Answers the open box as the cashier does, and waits until it has gone.
QString answer(XCounter& counter, Answer how) {
    counter.refreshPlaces();
    switch (how) {
    case Answer::Evet:
        counter.touch(u"evet"_s);
        break;
    case Answer::Hayir:
        counter.touch(u"hayir"_s);
        break;
    case Answer::PersonsEnter:
        counter.enter();
        break;
    }
    return waitFor(counter, u"box"_s, [](const QString& b) { return !boxOpen(b); });
}

// One EKMEK line on the screen, the field empty.
bool oneLine(XCounter& counter) {
    counter.touch(u"hizlitus1a"_s);
    return stateValue(waitFor(counter, u"lines"_s, [](const QString& l) { return l == u"1"; }),
                      u"lines"_s) == u"1";
}
} // namespace

class TestXScan : public QObject {
    Q_OBJECT
private slots:
    void gridOnScreenMatchesAFullRepaint();
    void touchDuringAScan_data();
    void touchDuringAScan();
    void scannerTypesIntoTheQuestion_data();
    void scannerTypesIntoTheQuestion();
    void personAnswers_data();
    void personAnswers();

private:
    void touchDuringAScanOnce(int before, int gapMs, int afterMs, Answer how, const QString& lines,
                              bool keypad, int busyMs, bool& paceHeld);
    void scannerTypesIntoTheQuestionOnce(int gapMs, bool& paceHeld);
};

void TestXScan::gridOnScreenMatchesAFullRepaint() {
    // Lines arrive at a scanner's pace and in bursts faster than frames; the
    // grid scrolls. What the X server shows must be the grid painted afresh.
    XCounter counter(probe);
    QVERIFY2(counter.ok, qPrintable(counter.why));
    int lines = 0;
    for (const int burst : {1, 1, 3, 1, 8, 2, 1, 12, 1, 5}) {
        for (int scan = 0; scan < burst; ++scan) {
            for (QChar c : code) {
                counter.digit(c);
                if (burst == 1)
                    std::this_thread::sleep_for(milliseconds(8));
            }
            counter.enter();
        }
        lines += burst;
        const QString state = waitFor(counter, u"lines"_s,
                                      [&](const QString& l) { return l.count(u',') + 1 == lines; });
        QCOMPARE(stateValue(state, u"lines"_s).count(u',') + 1, lines);
        // Once the frame with the new lines is drawn: a busy machine draws it late.
        QStringList grid;
        QElapsedTimer drawn;
        drawn.start();
        while ((grid = counter.ask("grid").split(u' ')).value(0) != u"same" &&
               drawn.elapsed() < 10000)
            QTest::qWait(50);
        QCOMPARE(grid.value(0), u"same"_s);
        // The header row in the grid's own font.
        const QStringList fonts = grid.value(2).split(u'/');
        QCOMPARE(fonts.value(0), fonts.value(1));
    }
}

void TestXScan::touchDuringAScan_data() {
    QTest::addColumn<int>("before");  // digits typed before the touch
    QTest::addColumn<int>("gapMs");   // the scanner's pace
    QTest::addColumn<int>("afterMs"); // from the touch to the scanner's next key
    QTest::addColumn<Answer>("how");
    QTest::addColumn<QString>("lines"); // the sale once the question is answered
    QTest::addColumn<bool>("keypad");   // the scanner types on the keypad, NumLock off
    QTest::addColumn<int>("busyMs");    // the counter is busy this long from the touch
    const QString fresh = code, kept = u"1,"_s + code;
    for (int before : {2, 8, 11, 13})
        for (int after : {0, 20, 40})
            QTest::addRow("%d digits, next key %d ms after the touch, Evet", before, after)
                << before << 10 << after << Answer::Evet << fresh << false << 0;
    // The scan begins as the box opens.
    for (int after : {0, 5, 10, 20, 40, 100})
        QTest::addRow("0 digits, first key %d ms after the touch, Evet", after)
            << 0 << 10 << after << Answer::Evet << fresh << false << 0;
    QTest::newRow("0 digits, first key 5 ms after the touch, on the keypad")
        << 0 << 10 << 5 << Answer::Evet << fresh << true << 0;
    QTest::newRow("8 digits, on the keypad") << 8 << 10 << 10 << Answer::Evet << fresh << true << 0;
    QTest::newRow("11 digits, Hayır") << 11 << 10 << 10 << Answer::Hayir << kept << false << 0;
    QTest::newRow("13 digits, Hayır") << 13 << 10 << 30 << Answer::Hayir << kept << false << 0;
    QTest::newRow("slow scanner, 90 ms a key, 8 digits, Evet")
        << 8 << 90 << 40 << Answer::Evet << fresh << false << 0;
    QTest::newRow("slow scanner, 60 ms a key, 13 digits, Hayır")
        << 13 << 60 << 40 << Answer::Hayir << kept << false << 0;
    // The counter is busy when the touch comes: the digits before it have
    // long been handled, those after it wait with the touch.
    QTest::newRow("2 digits, counter busy at the touch, Evet")
        << 2 << 10 << 40 << Answer::Evet << fresh << false << 300;
    QTest::newRow("8 digits, counter busy at the touch, Hayır")
        << 8 << 10 << 40 << Answer::Hayir << kept << false << 300;
    QTest::newRow("13 digits, counter busy at the touch, Evet")
        << 13 << 10 << 40 << Answer::Evet << fresh << false << 300;
}

void TestXScan::touchDuringAScan() {
    QFETCH(int, before);
    QFETCH(int, gapMs);
    QFETCH(int, afterMs);
    QFETCH(Answer, how);
    QFETCH(QString, lines);
    QFETCH(bool, keypad);
    QFETCH(int, busyMs);
    atScannerPace([&](bool& paceHeld) {
        touchDuringAScanOnce(before, gapMs, afterMs, how, lines, keypad, busyMs, paceHeld);
    });
}

void TestXScan::touchDuringAScanOnce(int before, int gapMs, int afterMs, Answer how,
                                     const QString& lines, bool keypad, int busyMs,
                                     bool& paceHeld) {
    XCounter counter(probe);
    QVERIFY2(counter.ok, qPrintable(counter.why));
    QVERIFY(oneLine(counter));

    const std::size_t firstStroke = counter.strokes();
    const milliseconds gap(gapMs);
    auto at = XCounter::Clock::now();
    for (int i = 0; i < before; ++i, at += gap) {
        sleepUntil(at);
        keypad ? counter.keypadDigit(code.at(i)) : counter.digit(code.at(i));
    }
    // The touch lands between two strokes of the scanner.
    if (busyMs > 0) {
        const QString typed = code.left(before);
        QCOMPARE(
            stateValue(waitFor(counter, u"field"_s, [&](const QString& f) { return f == typed; }),
                       u"field"_s),
            typed);
        counter.tell("stall " + QByteArray::number(busyMs));
    } else if (before > 0) {
        sleepUntil(at - gap + milliseconds(std::min(5, gapMs / 2)));
    }
    counter.touch(u"satisiptal"_s);
    at = XCounter::Clock::now() + milliseconds(afterMs);
    for (int i = before; i < code.size(); ++i, at += gap) {
        sleepUntil(at);
        keypad ? counter.keypadDigit(code.at(i)) : counter.digit(code.at(i));
    }
    sleepUntil(at);
    keypad ? counter.key(XK_KP_Enter) : counter.enter();
    paceHeld = counter.longestGap(firstStroke) <= scannerGap;
    if (!paceHeld)
        return;

    // The scanner's Enter left the question open and the sale uncleared. (A
    // window manager may let the touch in after an Enter of the same moment:
    // then the scan shows in the sale until the answer places it.)
    QTest::qSleep(400);
    QString state = waitFor(counter, u"box"_s, boxOpen);
    QVERIFY2(boxOpen(stateValue(state, u"box"_s)), qPrintable(state));
    QVERIFY2(stateValue(state, u"lines"_s) == u"1"_s ||
                 stateValue(state, u"lines"_s) == u"1,"_s + code,
             qPrintable(state));

    state = answer(counter, how);
    QVERIFY2(!boxOpen(stateValue(state, u"box"_s)), qPrintable(state));
    state = waitFor(counter, u"lines"_s, [&](const QString& l) { return l == lines; });
    QCOMPARE(stateValue(state, u"lines"_s), lines);
    QCOMPARE(stateValue(state, u"field"_s), u"-"_s);
}

void TestXScan::scannerTypesIntoTheQuestion_data() {
    QTest::addColumn<int>("gapMs");
    QTest::newRow("fast scanner, 10 ms a key") << 10;
    QTest::newRow("slow scanner, 60 ms a key") << 60;
    QTest::newRow("slow scanner, 90 ms a key") << 90;
}

void TestXScan::scannerTypesIntoTheQuestion() {
    QFETCH(int, gapMs);
    atScannerPace([&](bool& paceHeld) { scannerTypesIntoTheQuestionOnce(gapMs, paceHeld); });
}

void TestXScan::scannerTypesIntoTheQuestionOnce(int gapMs, bool& paceHeld) {
    XCounter counter(probe);
    QVERIFY2(counter.ok, qPrintable(counter.why));
    QVERIFY(oneLine(counter));
    counter.touch(u"satisiptal"_s);
    QVERIFY(boxOpen(stateValue(waitFor(counter, u"box"_s, boxOpen), u"box"_s)));
    QCOMPARE(stateValue(waitFor(counter, u"focus"_s, [](const QString& f) { return f == u"box"; }),
                        u"focus"_s),
             u"box"_s);

    const std::size_t firstStroke = counter.strokes();
    auto at = XCounter::Clock::now();
    for (QChar c : code) {
        sleepUntil(at);
        counter.digit(c);
        at += milliseconds(gapMs);
    }
    sleepUntil(at);
    counter.enter();
    paceHeld = counter.longestGap(firstStroke) <= scannerGap;
    if (!paceHeld)
        return;
    QTest::qSleep(400);
    QString state = counter.ask("state");
    QVERIFY2(boxOpen(stateValue(state, u"box"_s)), qPrintable(state));

    state = answer(counter, Answer::Hayir);
    state = waitFor(counter, u"lines"_s, [](const QString& l) { return l == u"1,"_s + code; });
    QCOMPARE(stateValue(state, u"lines"_s), u"1,"_s + code);
    QCOMPARE(stateValue(state, u"field"_s), u"-"_s);
}

void TestXScan::personAnswers_data() {
    QTest::addColumn<int>("typedBefore"); // digits a person typed into the field first
    QTest::addColumn<int>("typedInto");   // digits a person typed into the open question
    QTest::addColumn<QString>("field");   // what the field holds once answered
    // A person's pace: 150 ms a key, Enter 300 ms after the last.
    QTest::newRow("Enter alone") << 0 << 0 << u"-"_s;
    QTest::newRow("code typed first, then the touch and Enter") << 6 << 0 << u"-"_s;
    QTest::newRow("digits typed into the question, then Enter") << 0 << 4 << u"8690"_s;
}

void TestXScan::personAnswers() {
    QFETCH(int, typedBefore);
    QFETCH(int, typedInto);
    QFETCH(QString, field);
    XCounter counter(probe);
    QVERIFY2(counter.ok, qPrintable(counter.why));
    QVERIFY(oneLine(counter));
    for (int i = 0; i < typedBefore; ++i) {
        counter.digit(code.at(i));
        QTest::qSleep(150);
    }
    QTest::qSleep(300);
    counter.touch(u"satisiptal"_s);
    QVERIFY(boxOpen(stateValue(waitFor(counter, u"box"_s, boxOpen), u"box"_s)));
    QCOMPARE(stateValue(waitFor(counter, u"focus"_s, [](const QString& f) { return f == u"box"; }),
                        u"focus"_s),
             u"box"_s);
    for (int i = 0; i < typedInto; ++i) {
        counter.digit(code.at(i));
        QTest::qSleep(150);
    }
    // The question read (a key sooner answers nothing), Enter is the default
    // answer: Evet, the sale is cleared.
    QTest::qSleep(400);
    QString state = answer(counter, Answer::PersonsEnter);
    QVERIFY2(!boxOpen(stateValue(state, u"box"_s)), qPrintable(state));
    state = waitFor(counter, u"lines"_s, [](const QString& l) { return l == u"-"_s; });
    QCOMPARE(stateValue(state, u"lines"_s), u"-"_s);
    QCOMPARE(stateValue(state, u"field"_s), field);
}

QTEST_GUILESS_MAIN(TestXScan)
#include "tst_xscan.moc"
