#pragma once
// Shared fixtures of the widget tests.

#include "mock/queuedanswers.h"
#include "print/systemprinter.h"
#include "sale/receiptprinter.h"
#include "sale/clock.h"
#include "screen/boxlayer.h"
#include "screen/messagebox.h"
#include "screen/satis.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Keeps every document instead of printing it.
class RecordingPrinter final : public ReceiptPrinter {
public:
    void print(const QString& text) override { documents.append(text); }
    // Tells the window a receipt's outcome, as a real printer does later.
    void told(ReceiptOutcome outcome) const { tell(outcome); }
    QStringList documents;
};

// Runs the steps once a message box of the window is open; call it before
// the press that opens it. The box opens only after the counter has taken in
// what the window system had already handed it, so the steps wait for it.
inline void whenBoxOpens(const std::function<void(QMessageBox*)>& steps) {
    auto* poll = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, waited, steps] {
        auto* box = WindowBoxes::shownBox();
        if (!box && waited->elapsed() < 10000)
            return;
        poll->stop();
        poll->deleteLater();
        delete waited;
        if (box)
            steps(box);
    });
    poll->start(1);
}

// Where the open box stands on the screen: the panel that carries it.
inline QRect boxOnScreen() {
    const BoxLayer* layer = BoxLayer::current();
    if (!layer)
        return {};
    const QWidget* window = layer->window();
    return {window->geometry().topLeft() + layer->panel()->mapTo(window, QPoint(0, 0)),
            layer->panel()->size()};
}

// Sends one character as a key press and release to the window's focus control,
// with the key code a keyboard would give it and the character as its text.
inline void typeChar(QWidget* window, QChar c) {
    Qt::Key key = Qt::Key_unknown;
    const ushort u = c.toUpper().unicode();
    if (u >= 0x20 && u <= 0x7e)
        key = Qt::Key(u);
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::sendKeyEvent(QTest::Press, target, key, QString(c), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, target, key, QString(c), Qt::NoModifier);
}

inline void typeText(QWidget* window, const QString& text) {
    for (QChar c : text)
        typeChar(window, c);
}

// The control that has, or on activation gets, the keyboard focus of the window.
inline QString focusName(QWidget* window) {
    QWidget* w = window->focusWidget();
    return w ? w->objectName() : QString();
}

// The message boxes of every screen the tests open.
inline QueuedAnswers& answers() {
    static QueuedAnswers queued;
    return queued;
}

// The addresses the logo asked the desktop to open.
inline QList<QUrl>& openedAddresses() {
    static QList<QUrl> opened;
    return opened;
}

inline SatisOptions testOptions(const QString& programFolder, ReceiptPrinter* printer,
                                const Clock* clock = nullptr) {
    SatisOptions options;
    options.programFolder = programFolder;
    options.clock = clock ? clock : &Clock::machine();
    options.printer = printer;
    options.dialogs = &answers();
    options.openUrl = [](const QUrl& url) { openedAddresses().append(url); };
    return options;
}

// The sales screen, shown: the one fixture that opens the window.
struct ShownScreen {
    enum Boxes { QueuedAnswers, RealBoxes };
    enum Placement {
        TestSize,   // 1366x740 wherever, and active
        OnItsScreen // as the counter opens it: over the whole of its screen
    };
    struct Setup {
        QString programFolder = QStringLiteral(TALVIREK_SOURCE_DIR);
        Boxes boxes = QueuedAnswers;
        qint64 scanGapMs = -1;
        const Clock* clock = nullptr;      // the machine's when none
        ReceiptPrinter* printer = nullptr; // the recording printer below when none
        bool systemPrinter = false;        // the window's own printer, through CUPS
        Placement placement = TestSize;
    };

    explicit ShownScreen(const QString& programFolder = QStringLiteral(TALVIREK_SOURCE_DIR),
                         Boxes boxes = QueuedAnswers, qint64 scanGapMs = -1)
        : ShownScreen(Setup{programFolder, boxes, scanGapMs}) {}
    explicit ShownScreen(const Setup& setup)
        : satis(options(setup)) {
        if (setup.placement == OnItsScreen) {
            satis.showOnItsScreen();
            (void)QTest::qWaitForWindowExposed(&satis);
            return;
        }
        satis.resize(1366, 740);
        satis.show();
        satis.activateWindow();
        (void)QTest::qWaitForWindowActive(&satis);
    }
    SatisOptions options(const Setup& setup) {
        ReceiptPrinter* used = setup.printer ? setup.printer : &printer;
        if (setup.systemPrinter) {
            systemPrinter = std::make_unique<SystemPrinter>();
            used = systemPrinter.get();
        }
        SatisOptions o = testOptions(setup.programFolder, used, setup.clock);
        o.scanGapMs = setup.scanGapMs;
        if (setup.boxes == RealBoxes)
            o.dialogs = &realBoxes;
        return o;
    }
    template <typename T> T* find(const QString& name) { return satis.findChild<T*>(name); }

    RecordingPrinter printer;
    std::unique_ptr<SystemPrinter> systemPrinter;
    WindowBoxes realBoxes;
    Satis satis;
};
