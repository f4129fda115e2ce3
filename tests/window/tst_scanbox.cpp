// The window's real message boxes while a scanner goes on typing: keys go
// through the window system into whatever has the focus, as a scanner's do.

#include "windowfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <utility>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {
const QString scan = u"8690504123456"_s;

QMessageBox* openBox() {
    return WindowBoxes::shownBox();
}

// A key stroke as the window system delivers it, to the focused window.
void stroke(Qt::Key key, const QString& text = {}, Qt::KeyboardModifiers modifiers = {}) {
    QWindow* window = QGuiApplication::focusWindow();
    QVERIFY(window);
    QTest::sendKeyEvent(QTest::Press, window, key, text, modifiers);
    QTest::sendKeyEvent(QTest::Release, window, key, text, modifiers);
}

// A scanner: the digits and Enter as fast as the keys can come.
void scannerTypes(const QString& code) {
    for (QChar c : code)
        stroke(Qt::Key(Qt::Key_0 + c.digitValue()), QString(c));
    stroke(Qt::Key_Return);
}

// A person: a pause between strokes.
void personTypes(const QString& code) {
    for (QChar c : code) {
        QTest::qWait(150);
        stroke(Qt::Key(Qt::Key_0 + c.digitValue()), QString(c));
    }
}

enum class Answer { PersonsEnter, Evet, Hayir, Tamam };
// When a key or touch comes: right after the touch on TEMİZLE, before the
// question has been asked, or while the question is coming up on screen.
enum class Moment { AfterTheTouch, WhileItComesUp };
enum class Stray { Enter, Escape, PictureKey };

// Hands `stray` to the window as the window system would, to be taken in
// at the next turn of the event loop.
void postStray(ShownScreen& s, Stray stray, Moment moment) {
    QWidget* key = s.find<QWidget>(u"hizlitus5a"_s);
    if (stray == Stray::PictureKey) {
        // Once the box's layer is up, the touch lands on the layer over the key.
        QWidget* target = moment == Moment::WhileItComesUp ? BoxLayer::current() : key;
        const QPoint at = key->mapTo(&s.satis, key->rect().center());
        const QPoint local = target->mapFrom(&s.satis, at);
        const QPoint global = s.satis.mapToGlobal(at);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                target,
                new QMouseEvent(type, local, local, global, Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::NoModifier));
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    const Qt::Key k = stray == Stray::Enter ? Qt::Key_Return : Qt::Key_Escape;
    QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier));
    QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyRelease, k, Qt::NoModifier));
}

// Calls `then` once the box's layer is shown, before the box is answerable.
class LayerShown final : public QObject {
public:
    explicit LayerShown(std::function<void()> then)
        : m_then(std::move(then)) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_then && event->type() == QEvent::Show && watched == BoxLayer::current())
            std::exchange(m_then, nullptr)();
        return false;
    }

private:
    std::function<void()> m_then;
};

// Runs steps while the box opened by the press is up; the last one answers it.
void whileBoxIsOpen(QWidget* button, const std::function<void(QMessageBox*)>& steps) {
    bool ran = false;
    whenBoxOpens([&](QMessageBox* box) {
        // Keys reach the box once the window system has given its window the focus.
        QTRY_VERIFY(QGuiApplication::focusWindow() == box->window()->windowHandle());
        QVERIFY(box->isAncestorOf(QApplication::focusWidget()));
        steps(box);
        ran = true;
        if (openBox() == box) // the steps left it open: close it so the test goes on
            box->done(QMessageBox::No);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(ran);
}

void answer(QMessageBox* box, Answer how) {
    switch (how) {
    case Answer::PersonsEnter:
        QTest::qWait(300);
        stroke(Qt::Key_Return);
        break;
    case Answer::Evet:
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        break;
    case Answer::Hayir:
        QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        break;
    case Answer::Tamam:
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        break;
    }
}
} // namespace

class TestScanBox : public QObject {
    Q_OBJECT
private slots:
    void scanWhileTheClearQuestionIsOpen_data();
    void scanWhileTheClearQuestionIsOpen();
    void scanWhileNothingToPrintIsOpen();
    void scanBegunInTheField_data();
    void scanBegunInTheField();
    void strayBeforeTheQuestion_data();
    void strayBeforeTheQuestion();
    void onlyADeliberateKeyAnswers_data();
    void onlyADeliberateKeyAnswers();
};

// What reaches the open clear question before the touch that answers it.
enum class Keys {
    CtrlEnter,       // a modified Enter
    CtrlKeypadEnter, // the same on the keypad
    ShiftEnter,
    EnterAtOnce, // a person's Enter before the question can have been read
    EscapeAtOnce,
    ScanWithABlank,  // a code with a blank in it, at a scanner's pace
    ScanWithLetters, // and with letters
};

void TestScanBox::onlyADeliberateKeyAnswers_data() {
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("scanned"); // the scan rung up after Hayır, if any
    QTest::newRow("Ctrl+Enter") << Keys::CtrlEnter << QString();
    QTest::newRow("Ctrl+keypad Enter") << Keys::CtrlKeypadEnter << QString();
    QTest::newRow("Shift+Enter") << Keys::ShiftEnter << QString();
    QTest::newRow("Enter at once") << Keys::EnterAtOnce << QString();
    QTest::newRow("Escape at once") << Keys::EscapeAtOnce << QString();
    QTest::newRow("a scan with a blank") << Keys::ScanWithABlank << u"8690504123456"_s;
    QTest::newRow("a scan with letters") << Keys::ScanWithLetters << u"8690504123456"_s;
}

void TestScanBox::onlyADeliberateKeyAnswers() {
    // None of these answers the question (the sale is not wiped): a touch on
    // Hayır does, and a scan among them is kept for the sale.
    QFETCH(Keys, keys);
    QFETCH(QString, scanned);
    ShownScreen s(QStringLiteral(TALVIREK_SOURCE_DIR), ShownScreen::RealBoxes);
    for (int key : {1, 2})
        QTest::mouseClick(s.find<QWidget>(u"hizlitus%1a"_s.arg(key)), Qt::LeftButton);
    bool stillOpen = false;
    whileBoxIsOpen(s.find<QPushButton>(u"satisiptal"_s), [&](QMessageBox* box) {
        switch (keys) {
        case Keys::CtrlEnter:
            QTest::qWait(300);
            stroke(Qt::Key_Return, u"\r"_s, Qt::ControlModifier);
            break;
        case Keys::CtrlKeypadEnter:
            QTest::qWait(300);
            stroke(Qt::Key_Enter, u"\r"_s, Qt::ControlModifier | Qt::KeypadModifier);
            break;
        case Keys::ShiftEnter:
            QTest::qWait(300);
            stroke(Qt::Key_Return, u"\r"_s, Qt::ShiftModifier);
            break;
        case Keys::EnterAtOnce:
            stroke(Qt::Key_Return, u"\r"_s);
            break;
        case Keys::EscapeAtOnce:
            stroke(Qt::Key_Escape);
            break;
        case Keys::ScanWithABlank:
        case Keys::ScanWithLetters:
            QTest::qWait(300); // whenever it comes, not only at first
            for (QChar c : u"8690504"_s)
                stroke(Qt::Key(Qt::Key_0 + c.digitValue()), QString(c));
            if (keys == Keys::ScanWithABlank)
                stroke(Qt::Key_Space, u" "_s);
            else
                for (QChar c : u"AB"_s)
                    stroke(Qt::Key(Qt::Key_A + (c.unicode() - u'A')), QString(c));
            for (QChar c : u"123456"_s)
                stroke(Qt::Key(Qt::Key_0 + c.digitValue()), QString(c));
            stroke(Qt::Key_Return);
            break;
        }
        QCoreApplication::processEvents();
        stillOpen = openBox() == box;
        answer(box, Answer::Hayir);
    });
    QVERIFY2(stillOpen, "the question was answered");
    const int lines = scanned.isEmpty() ? 2 : 3;
    QCOMPARE(s.satis.grid().lineCount(), lines);
    if (!scanned.isEmpty())
        QCOMPARE(s.satis.grid().cell(3, 1), scanned);
    QTRY_COMPARE(focusName(&s.satis), u"barkod"_s);
}

void TestScanBox::scanWhileTheClearQuestionIsOpen_data() {
    QTest::addColumn<Answer>("how");
    QTest::addColumn<bool>("scanning");
    QTest::addColumn<int>("lines"); // afterwards
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("field");
    QTest::newRow("a person's Enter answers Evet")
        << Answer::PersonsEnter << false << 0 << u"0,00"_s << QString();
    QTest::newRow("a scan, then Evet: the scan starts the new sale")
        << Answer::Evet << true << 1 << u"1,00"_s << QString();
    QTest::newRow("a scan, then Hayır: the scan joins the sale")
        << Answer::Hayir << true << 4 << u"4,00"_s << QString();
    QTest::newRow("a scan, then a person's Enter: Evet")
        << Answer::PersonsEnter << true << 1 << u"1,00"_s << QString();
}

void TestScanBox::scanWhileTheClearQuestionIsOpen() {
    QFETCH(Answer, how);
    QFETCH(bool, scanning);
    QFETCH(int, lines);
    QFETCH(QString, total);
    QFETCH(QString, field);
    ShownScreen s(QStringLiteral(TALVIREK_SOURCE_DIR), ShownScreen::RealBoxes);
    for (int key : {1, 1, 1})
        QTest::mouseClick(s.find<QWidget>(u"hizlitus%1a"_s.arg(key)), Qt::LeftButton);
    bool stillOpen = false;
    whileBoxIsOpen(s.find<QPushButton>(u"satisiptal"_s), [&](QMessageBox* box) {
        if (scanning)
            scannerTypes(scan);
        stillOpen = openBox() == box;
        answer(box, how);
    });
    QVERIFY2(stillOpen, "the scan answered the question");
    QCOMPARE(s.satis.grid().lineCount(), lines);
    QCOMPARE(s.satis.grid().total(), total);
    if (scanning) {
        QCOMPARE(s.satis.grid().cell(lines, 1), scan);
        QCOMPARE(s.satis.grid().cell(lines, 2), u"BARKODLU ÜRÜN"_s);
    }
    QCOMPARE(s.find<QLineEdit>(u"barkod"_s)->text(), field);
    QTRY_COMPARE(focusName(&s.satis), u"barkod"_s);
}

void TestScanBox::scanWhileNothingToPrintIsOpen() {
    ShownScreen s(QStringLiteral(TALVIREK_SOURCE_DIR), ShownScreen::RealBoxes);
    bool stillOpen = false;
    whileBoxIsOpen(s.find<QPushButton>(u"nakit"_s), [&](QMessageBox* box) {
        QCOMPARE(box->text(), u"Önce satış yapın"_s);
        scannerTypes(scan);
        scannerTypes(u"4006381333931"_s);
        personTypes(u"12"_s); // a person starts typing a code by hand
        stillOpen = openBox() == box;
        answer(box, Answer::Tamam);
    });
    QVERIFY2(stillOpen, "a scan closed the box");
    // Both scans rang up once the box had gone; the hand-typed digits wait in the field.
    QCOMPARE(s.satis.grid().lineCount(), 2);
    QCOMPARE(s.satis.grid().cell(1, 1), scan);
    QCOMPARE(s.satis.grid().cell(2, 1), u"4006381333931"_s);
    QCOMPARE(s.find<QLineEdit>(u"barkod"_s)->text(), u"12"_s);
    QCOMPARE(s.printer.documents.size(), 0);
}

void TestScanBox::scanBegunInTheField_data() {
    QTest::addColumn<int>("inField"); // digits the field holds when the box opens
    QTest::addColumn<int>("pauseMs"); // from the field's last key to the box's first
    QTest::addColumn<Answer>("how");
    QTest::addColumn<int>("lines"); // afterwards
    QTest::addColumn<QString>("field");
    // The counter was busy: the box opened in the middle of a scan.
    QTest::newRow("4 digits, Evet: the whole scan starts the new sale")
        << 4 << 0 << Answer::Evet << 1 << QString();
    QTest::newRow("4 digits, Hayır: the whole scan joins the sale")
        << 4 << 0 << Answer::Hayir << 4 << QString();
    QTest::newRow("all digits, only the Enter left: Hayır")
        << 13 << 0 << Answer::Hayir << 4 << QString();
    // Digits a person typed before touching are the field's still.
    QTest::newRow("typed by hand, then a scan: Hayır")
        << 4 << 400 << Answer::Hayir << 4 << scan.left(4);
}

void TestScanBox::scanBegunInTheField() {
    QFETCH(int, inField);
    QFETCH(int, pauseMs);
    QFETCH(Answer, how);
    QFETCH(int, lines);
    QFETCH(QString, field);
    // A gap of 0: the box opens at once, whatever the field holds.
    ShownScreen s(QStringLiteral(TALVIREK_SOURCE_DIR), ShownScreen::RealBoxes, 0);
    for (int key : {1, 1, 1})
        QTest::mouseClick(s.find<QWidget>(u"hizlitus%1a"_s.arg(key)), Qt::LeftButton);
    for (QChar c : scan.left(inField))
        stroke(Qt::Key(Qt::Key_0 + c.digitValue()), QString(c));
    QTest::qWait(std::max(pauseMs, 5)); // then a gap of 0 is over
    bool stillOpen = false;
    whileBoxIsOpen(s.find<QPushButton>(u"satisiptal"_s), [&](QMessageBox* box) {
        const QString rest = pauseMs > 0 ? scan : scan.mid(inField);
        for (QChar c : rest)
            stroke(Qt::Key(Qt::Key_0 + c.digitValue()), QString(c));
        stroke(Qt::Key_Return);
        stillOpen = openBox() == box;
        answer(box, how);
    });
    QVERIFY2(stillOpen, "the scan answered the question");
    QCOMPARE(s.satis.grid().lineCount(), lines);
    QCOMPARE(s.satis.grid().cell(lines, 1), scan);
    QCOMPARE(s.find<QLineEdit>(u"barkod"_s)->text(), field);
}

void TestScanBox::strayBeforeTheQuestion_data() {
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<Stray>("stray");
    QTest::addColumn<Answer>("how");
    QTest::addColumn<int>("lines"); // afterwards, of the 3 before
    QTest::addColumn<QString>("total");
    // Never the question's answer; a part of the sale that follows it. The
    // picture key is an ARMUT (4,85); an Enter in the empty field adds a
    // line without a code, as it does at any time.
    for (Moment moment : {Moment::AfterTheTouch, Moment::WhileItComesUp}) {
        const char* when =
            moment == Moment::AfterTheTouch ? "after the touch" : "while it comes up";
        QTest::addRow("Enter %s, then Evet", when)
            << moment << Stray::Enter << Answer::Evet << 1 << u"1,00"_s;
        QTest::addRow("Enter %s, then Hayır", when)
            << moment << Stray::Enter << Answer::Hayir << 4 << u"4,00"_s;
        QTest::addRow("Escape %s, then Evet", when)
            << moment << Stray::Escape << Answer::Evet << 0 << u"0,00"_s;
        QTest::addRow("Escape %s, then Hayır", when)
            << moment << Stray::Escape << Answer::Hayir << 3 << u"3,00"_s;
        QTest::addRow("picture key %s, then Evet", when)
            << moment << Stray::PictureKey << Answer::Evet << 1 << u"4,85"_s;
        QTest::addRow("picture key %s, then Hayır", when)
            << moment << Stray::PictureKey << Answer::Hayir << 4 << u"7,85"_s;
    }
}

void TestScanBox::strayBeforeTheQuestion() {
    QFETCH(Moment, moment);
    QFETCH(Stray, stray);
    QFETCH(Answer, how);
    QFETCH(int, lines);
    QFETCH(QString, total);
    ShownScreen s(QStringLiteral(TALVIREK_SOURCE_DIR), ShownScreen::RealBoxes);
    for (int key : {1, 1, 1})
        QTest::mouseClick(s.find<QWidget>(u"hizlitus%1a"_s.arg(key)), Qt::LeftButton);
    QCOMPARE(s.satis.grid().lineCount(), 3);
    LayerShown comingUp([&] {
        if (moment == Moment::WhileItComesUp)
            postStray(s, stray, moment);
    });
    if (moment == Moment::AfterTheTouch)
        postStray(s, stray, moment);
    bool stillOpen = false;
    whileBoxIsOpen(s.find<QPushButton>(u"satisiptal"_s), [&](QMessageBox* box) {
        stillOpen = openBox() == box;
        answer(box, how);
    });
    QVERIFY2(stillOpen, "answered by a key or touch made before it showed");
    QCOMPARE(s.satis.grid().lineCount(), lines);
    QCOMPARE(s.satis.grid().total(), total);
}

QTEST_MAIN(TestScanBox)
#include "tst_scanbox.moc"
