#pragma once
// A message box drawn inside the counter's own window: a panel over the
// window's middle, on a dimmed layer that covers every control behind it.
// No window manager or compositor sees a window of its own, so none can
// minimize, move, place or lose it; it stays centred and whole on the window
// whatever the window does.
//
// A box is answered only by a touch on it or a key pressed while it is on
// screen: until the panel has been drawn and the window system has handed over
// everything that came before that (armed), no touch or key reaches it. The
// scan keeper takes those and keeps them for the sale that follows.

#include "scan/boxgate.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QEventLoop;
class QInputEvent;
class QKeyEvent;
class QLabel;
class QMessageBox;

class BoxLayer final : public QWidget, public BoxGate {
    Q_OBJECT
public:
    // Shows `box` over `window`, captioned `caption`, and waits for its
    // answer: the box's result.
    static int run(QWidget* window, QMessageBox& box, const QString& caption);
    // The box on screen and answerable, if any.
    static QMessageBox* shownBox();
    // The layer of the open box, armed or not.
    static BoxLayer* current();
    // While a box is open, the keyboard stays with it: true then, and the
    // box has it.
    static bool keepKeyboard();

    // Whether a key or touch was made before the box was on screen: then it
    // is not the box's.
    bool cameBefore(const QInputEvent* event) const override;
    // Whether `widget` is the layer or inside it.
    bool holds(const QWidget* widget) const override;
    // The panel: caption and box.
    QWidget* panel() const { return m_panel; }
    // The control that takes the keyboard while the box is open.
    QWidget* focusTarget() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;

    // Nobody reads a question faster than this: a key before it answers nothing.
    static constexpr qint64 readMs = 250;

private:
    BoxLayer(QWidget* window, QMessageBox& box, const QString& caption);
    ~BoxLayer() override;
    void place();
    void waitForScreen();
    bool answerKey(QKeyEvent* key);
    // Whether a key came once the box had been on screen long enough to be read.
    bool readable(const QKeyEvent* key) const;

    QWidget* m_window;
    QMessageBox& m_box;
    QWidget* m_panel = nullptr;
    QLabel* m_caption = nullptr;
    bool m_armed = false;
    bool m_answered = false;
    bool m_shownAtKnown = false;
    quint32 m_shownAt = 0;      // the X server's time, in ms
    QElapsedTimer m_armedClock; // where the X server's time is not known

    static QPointer<BoxLayer> s_current;
};
