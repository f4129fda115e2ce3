/*
 * Drives the barkod field of the sale screen with typed and posted keys, pastes, direct inserts
 * and focus events, and checks what reaches the field and the grid. On every path tried here, only
 * ASCII digits and commas get in. Return or keypad Enter in the code column turns the text into a
 * 1,00 BARKODLU ÜRÜN line and empties the field. F2, F3 and F10 press YAZDIR, TEMİZLE and KAPAT
 * without moving the focus, and a fast run of keys is drawn at most about once in 33 ms. Each test
 * builds its own ShownScreen and reads results through the field and s.satis.grid().
 */
#include "windowfixture.h"

#include "mock/gridcontract.h"

#include "screen/messagebox.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

class TestBarcode : public QObject {
    Q_OBJECT
private slots:
    void letsOnlyDigitsAndCommasIn_data();
    void letsOnlyDigitsAndCommasIn();
    void editingKeysStillWork();
    void enterAddsABarcodeLine_data();
    void enterAddsABarcodeLine();
    void enterAwayFromTheCodeColumnOnlyEmpties();
    void pasteKeepsOnlyWhatTypingCould();
    void burstOfScansLosesNothing();
    void tenScans();
    void scannerKeysAreDrawnThirtyTimesASecond();
    void keypadDigitsWhateverNumLock_data();
    void keypadDigitsWhateverNumLock();
    void halfAScanIsNotJoinedToTheNext_data();
    void halfAScanIsNotJoinedToTheNext();
    void functionKeysPressTheButtons_data();
    void functionKeysPressTheButtons();
};

void TestBarcode::halfAScanIsNotJoinedToTheNext_data() {
    QTest::addColumn<int>("pauseMs");  // from the last key to the focus going
    QTest::addColumn<int>("reason");   // why the field lost the keyboard
    QTest::addColumn<QString>("kept"); // what the field still holds
    QTest::newRow("another window takes the keyboard mid-scan")
        << 0 << int(Qt::ActiveWindowFocusReason) << QString();
    QTest::newRow("another window, a code typed by hand a while ago")
        << 400 << int(Qt::ActiveWindowFocusReason) << u"86905"_s;
    QTest::newRow("the window's own box takes it mid-scan: the keeper carries on")
        << 0 << int(Qt::OtherFocusReason) << u"86905"_s;
}

void TestBarcode::halfAScanIsNotJoinedToTheNext() {
    QFETCH(int, pauseMs);
    QFETCH(int, reason);
    QFETCH(QString, kept);
    ShownScreen s;
    auto* field = s.find<QLineEdit>(u"barkod"_s);
    typeText(&s.satis, u"86905"_s);
    QTest::qWait(pauseMs);
    // A focus-out with the row's reason, sent straight to the field after pauseMs.
    QFocusEvent away(QEvent::FocusOut, Qt::FocusReason(reason));
    QApplication::sendEvent(field, &away);
    // Only a loss to another window right after the last key drops the part. The same loss 400 ms
    // later, or a loss to a box in the same window, keeps "86905".
    QCOMPARE(field->text(), kept);
    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(field, &back);
    // The next scan, rung up alone where the part was dropped.
    typeText(&s.satis, u"4006381333931"_s);
    QTest::keyClick(field, Qt::Key_Return);
    // Whatever the field kept is joined in front of the next code, and in the first row the scan
    // stands alone.
    QCOMPARE(s.satis.grid().cell(1, 1), kept + u"4006381333931"_s);
}

void TestBarcode::functionKeysPressTheButtons_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("pressed"); // the button, or none
    QTest::newRow("F2: YAZDIR") << int(Qt::Key_F2) << 0 << u"nakit"_s;
    QTest::newRow("F3: TEMİZLE") << int(Qt::Key_F3) << 0 << u"satisiptal"_s;
    QTest::newRow("F10: KAPAT") << int(Qt::Key_F10) << 0 << u"kaapt"_s;
    QTest::newRow("Shift+F2: still YAZDIR")
        << int(Qt::Key_F2) << int(Qt::ShiftModifier) << u"nakit"_s;
    QTest::newRow("Ctrl+F2: nothing") << int(Qt::Key_F2) << int(Qt::ControlModifier) << QString();
    QTest::newRow("Alt+F3: nothing") << int(Qt::Key_F3) << int(Qt::AltModifier) << QString();
    QTest::newRow("F5: nothing") << int(Qt::Key_F5) << 0 << QString();
}

void TestBarcode::functionKeysPressTheButtons() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, pressed);
    ShownScreen s;
    // Quick key 1 makes one line, so YAZDIR has something to print. The 869 typed afterwards
    // checks that the field is left alone.
    QTest::mouseClick(s.find<QWidget>(u"hizlitus1a"_s), Qt::LeftButton);
    typeText(&s.satis, u"869"_s);
    QHash<QString, int> clicks;
    for (const QString& name : {u"nakit"_s, u"satisiptal"_s, u"kaapt"_s})
        connect(s.find<QPushButton>(name), &QPushButton::clicked, this,
                [&clicks, name] { ++clicks[name]; });
    if (pressed == u"satisiptal")
        answers().answerNext(false); // TEMİZLE asks: Hayır
    QTest::keyClick(s.find<QLineEdit>(u"barkod"_s), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    for (const QString& name : {u"nakit"_s, u"satisiptal"_s, u"kaapt"_s})
        QCOMPARE(clicks.value(name), name == pressed ? 1 : 0);
    if (pressed == u"nakit")
        QCOMPARE(s.printer.documents.size(), 1);
    if (pressed == u"satisiptal")
        QTRY_VERIFY(answers().settled());
    // The focus and what was typed stay where they were.
    QCOMPARE(focusName(&s.satis), u"barkod"_s);
    QCOMPARE(s.find<QLineEdit>(u"barkod"_s)->text(), u"869"_s);
    // Even after YAZDIR printed, the one line is still there.
    QCOMPARE(s.satis.grid().lineCount(), 1);
}

void TestBarcode::keypadDigitsWhateverNumLock_data() {
    QTest::addColumn<bool>("numLock");
    QTest::newRow("NumLock on") << true;
    QTest::newRow("NumLock off: the keypad's navigation keys") << false;
}

void TestBarcode::keypadDigitsWhateverNumLock() {
    QFETCH(bool, numLock);
    // The keys of the keypad from 0 to 9 and its decimal key, as sent either way.
    const QList<Qt::Key> off{Qt::Key_Insert, Qt::Key_End,    Qt::Key_Down,  Qt::Key_PageDown,
                             Qt::Key_Left,   Qt::Key_Clear,  Qt::Key_Right, Qt::Key_Home,
                             Qt::Key_Up,     Qt::Key_PageUp, Qt::Key_Delete};
    const QString printed = u"0123456789,"_s;
    ShownScreen s;
    auto* barkod = s.find<QLineEdit>(u"barkod"_s);
    // Digits 8, 6, 9, 0 and 5, the decimal key (index 10) and 1 make "86905,1".
    for (const int digit : {8, 6, 9, 0, 5, 10, 1}) {
        const QString text = printed.mid(digit, 1);
        const Qt::Key key =
            numLock ? (digit == 10 ? Qt::Key_Comma : Qt::Key(Qt::Key_0 + digit)) : off.at(digit);
        // With NumLock off the events carry no text, yet the field is expected to hold the same
        // digits.
        QTest::sendKeyEvent(QTest::Press, barkod, key, numLock ? text : QString(),
                            Qt::KeypadModifier);
        QTest::sendKeyEvent(QTest::Release, barkod, key, numLock ? text : QString(),
                            Qt::KeypadModifier);
    }
    QCOMPARE(barkod->text(), u"86905,1"_s);
    QTest::keyClick(barkod, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(s.satis.grid().cell(1, 1), u"86905,1"_s);
    QVERIFY(barkod->text().isEmpty());
}

void TestBarcode::letsOnlyDigitsAndCommasIn_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::newRow("a scanned code") << u"8690504123456"_s << u"8690504123456"_s;
    QTest::newRow("digits and commas") << u"12,50,"_s << u"12,50,"_s;
    QTest::newRow("letters") << u"abcXYZ"_s << QString();
    // Blank, dot, minus and plus are dropped; the digits between them stay.
    QTest::newRow("blank, dot, minus, plus") << u"1 2.3-4+5"_s << u"12345"_s;
    QTest::newRow("Turkish letters") << u"ş1ğ2ı3İ4ö5ü6çŞĞÖÜÇ"_s << u"123456"_s;
    QTest::newRow("signs") << u"!\"#$%&'()*/:;<=>?@[\\]^_`{|}~"_s << QString();
    // Digits outside ASCII 0 to 9 are refused.
    QTest::newRow("other digits") << u"\u0661\u0662\uff13"_s << QString();
    // A control character is dropped.
    QTest::newRow("escape") << u"1\u001b2"_s << u"12"_s;
}

void TestBarcode::letsOnlyDigitsAndCommasIn() {
    QFETCH(QString, typed);
    QFETCH(QString, field);
    ShownScreen s;
    typeText(&s.satis, typed);
    QCOMPARE(s.find<QLineEdit>(u"barkod"_s)->text(), field);
    // Typing alone never adds a line.
    QCOMPARE(s.satis.grid().rows(), 2);
}

void TestBarcode::editingKeysStillWork() {
    ShownScreen s;
    auto* barkod = s.find<QLineEdit>(u"barkod"_s);
    typeText(&s.satis, u"12345"_s);
    QTest::keyClick(barkod, Qt::Key_Backspace);
    QCOMPARE(barkod->text(), u"1234"_s);
    QTest::keyClick(barkod, Qt::Key_Left);
    QTest::keyClick(barkod, Qt::Key_Left);
    // Two Left presses put the cursor between 2 and 3, so Delete takes the 3: "1234" becomes
    // "124".
    QTest::keyClick(barkod, Qt::Key_Delete);
    QCOMPARE(barkod->text(), u"124"_s);
    QTest::keyClick(barkod, Qt::Key_Escape);
    // Escape leaves the text as it was.
    QCOMPARE(barkod->text(), u"124"_s);
    QTest::keyClick(barkod, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(barkod, Qt::Key_Backspace);
    QVERIFY(barkod->text().isEmpty());
}

void TestBarcode::enterAddsABarcodeLine_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("code, Enter") << u"8690504123456"_s << int(Qt::Key_Return) << 0;
    QTest::newRow("code, keypad Enter")
        << u"8690504123456"_s << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    // An empty field still gives a BARKODLU ÜRÜN line, with an empty code.
    QTest::newRow("empty, Enter") << QString() << int(Qt::Key_Return) << 0;
    QTest::newRow("empty, keypad Enter")
        << QString() << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

void TestBarcode::enterAddsABarcodeLine() {
    QFETCH(QString, code);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    ShownScreen s;
    auto* barkod = s.find<QLineEdit>(u"barkod"_s);
    typeText(&s.satis, code);
    QTest::keyClick(barkod, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    const SaleGrid& grid = s.satis.grid();
    QCOMPARE(grid.rows(), 3);
    QCOMPARE(grid.cell(1, 1), code);
    QCOMPARE(grid.cell(1, 2), u"BARKODLU ÜRÜN"_s);
    QCOMPARE(grid.cell(1, 3), u"1,00"_s);
    QCOMPARE(grid.total(), u"1,00"_s);
    QCOMPARE(grid.row(), 2);
    QVERIFY(barkod->text().isEmpty());
    QCOMPARE(focusName(&s.satis), u"barkod"_s);
}

void TestBarcode::enterAwayFromTheCodeColumnOnlyEmpties() {
    ShownScreen s;
    // Column 2 is not the code column, so Return empties the field and adds nothing.
    GridContract::setCol(s.satis.grid(), 2);
    typeText(&s.satis, u"8690"_s);
    QTest::keyClick(s.find<QLineEdit>(u"barkod"_s), Qt::Key_Return);
    QCOMPARE(s.satis.grid().rows(), 2);
    QCOMPARE(s.satis.grid().total(), u"0,00"_s);
    QVERIFY(s.find<QLineEdit>(u"barkod"_s)->text().isEmpty());
}

void TestBarcode::pasteKeepsOnlyWhatTypingCould() {
    ShownScreen s;
    auto* barkod = s.find<QLineEdit>(u"barkod"_s);
    typeText(&s.satis, u"1"_s);
    QGuiApplication::clipboard()->setText(u"86a9 0-5ş1,2\n7"_s);
    QTest::keyClick(barkod, Qt::Key_V, Qt::ControlModifier);
    // The clipboard text is filtered: letters, the blank, the minus, ş and the newline go, leaving
    // "869051,27" after the typed 1.
    QCOMPARE(barkod->text(), u"1869051,27"_s);
    QTest::keyClick(barkod, Qt::Key_Insert, Qt::ShiftModifier);
    // Shift+Insert pastes the same filtered text again.
    QCOMPARE(barkod->text(), u"1869051,27869051,27"_s);
    QGuiApplication::clipboard()->setText(u"abc"_s);
    QTest::keyClick(barkod, Qt::Key_V, Qt::ControlModifier);
    // A paste with nothing allowed in it changes nothing.
    QCOMPARE(barkod->text(), u"1869051,27869051,27"_s);
    // Paths around the keys (input methods, programs) cannot bring letters in either.
    barkod->insert(u"x9"_s);
    // Unlike a paste, the insert is refused whole, so its 9 does not get in either.
    QCOMPARE(barkod->text(), u"1869051,27869051,27"_s);
}

void TestBarcode::burstOfScansLosesNothing() {
    // A thousand codes arrive as queued key events before the window gets to
    // any of them, as when a scanner types while the screen is busy.
    ShownScreen s;
    auto* barkod = s.find<QLineEdit>(u"barkod"_s);
    QStringList codes;
    for (int i = 0; i < 1000; ++i)
        codes.append(u"869"_s + QString::number(qint64(1000000000) + i * 7919));
    for (const QString& code : std::as_const(codes)) {
        for (QChar c : code) {
            // A digit's character code equals its Qt::Key value, so key and text agree.
            const auto key = Qt::Key(c.unicode());
            QCoreApplication::postEvent(barkod,
                                        new QKeyEvent(QEvent::KeyPress, key, {}, QString(c)));
            QCoreApplication::postEvent(barkod,
                                        new QKeyEvent(QEvent::KeyRelease, key, {}, QString(c)));
        }
        QCoreApplication::postEvent(barkod,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, {}, u"\r"_s));
        QCoreApplication::postEvent(barkod,
                                    new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, {}, u"\r"_s));
    }
    // Posted events wait in the queue, so nothing is handled until the event loop runs.
    QCOMPARE(s.satis.grid().rows(), 2);
    QCoreApplication::processEvents();
    const SaleGrid& grid = s.satis.grid();
    QCOMPARE(grid.lineCount(), 1000);
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(grid.cell(i + 1, 1), codes.at(i));
    // 1000 lines at 1,00 each.
    QCOMPARE(grid.total(), u"1.000,00"_s);
    QVERIFY(barkod->text().isEmpty());
    // Nothing of the scans is kept to be undone: a field that kept its edits
    // would grow with every scan of the day.
    QVERIFY(!barkod->isUndoAvailable());
}

void TestBarcode::tenScans() {
    ShownScreen s;
    for (int i = 0; i < 10; ++i) {
        typeText(&s.satis, QString::number(8690000 + i));
        QTest::keyClick(s.find<QLineEdit>(u"barkod"_s), Qt::Key_Return);
    }
    QCOMPARE(s.satis.grid().total(), u"10,00"_s);
    // A title row, ten lines and the empty row.
    QCOMPARE(s.satis.grid().rows(), 12);
}

namespace {
// Counts the paint events a widget gets.
class PaintCounter final : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes each event on, so the widget still paints.
        return false;
    }
};
} // namespace

void TestBarcode::scannerKeysAreDrawnThirtyTimesASecond() {
    ShownScreen s;
    auto* field = s.find<QLineEdit>(u"barkod"_s);
    PaintCounter counter;
    field->installEventFilter(&counter);
    QTest::qWait(100); // the field last drawn long ago
    QElapsedTimer clock;
    clock.start();
    // Three codes' worth of digits without an Enter: long enough to tell
    // 30 drawings a second from 60.
    const QString digits = u"869050412345686905041234568690504123456"_s;
    // 39 digits with a 5 ms wait after each, so the typing takes at least about 195 ms.
    for (QChar digit : digits) {
        QTest::keyClick(field, digit.toLatin1());
        QTest::qWait(5);
    }
    const qint64 typing = clock.elapsed();
    // The first key at once; then at most one drawing in 33 ms, the last
    // with every digit.
    QTRY_VERIFY(field->updatesEnabled());
    QTest::qWait(50);
    // With typing at 234 ms, the bound is 234 / 33 + 2 = 9 drawings. At least 2 are needed: the
    // first key and the last one with every digit.
    QVERIFY2(counter.paints >= 2 && counter.paints <= typing / 33 + 2,
             qPrintable(u"%1 drawings in %2 ms"_s.arg(counter.paints).arg(typing)));
    QCOMPARE(field->text(), digits);

    // Enter: the emptied field is drawn at once, with the new line.
    const int before = counter.paints;
    QTest::keyClick(field, '7');
    // The first key after a quiet spell is drawn at once.
    QTRY_VERIFY(counter.paints > before);
    QTest::keyClick(field, '7');
    // The second key, straight after the first, is held back with updates off.
    QVERIFY(!field->updatesEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    // Return ends the hold at once, even though a key was held just before.
    QVERIFY(field->updatesEnabled());
    QCOMPARE(field->text(), QString());
}

QTEST_MAIN(TestBarcode)
#include "tst_barcode.moc"
