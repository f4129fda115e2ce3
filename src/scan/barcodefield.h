#pragma once
// The barcode field: takes the digits and commas a keyboard-type scanner or
// the cashier types, and hands the code over on Enter (main or keypad).
// Pasted text is filtered the same way, so the field never holds a character
// that typing could not have put there.

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

class BarcodeField final : public QLineEdit {
    Q_OBJECT
public:
    explicit BarcodeField(QWidget* parent = nullptr);

    // The character a key puts into a code (a digit or the comma, the
    // keypad's included whatever NumLock says), or a null character.
    static QChar codeCharacter(const QKeyEvent* event);

    // Empties the field and forgets its edits: the field keeps no undo
    // history, which would grow with every scan of the day.
    void empty() { setText(QString()); }

    // Whether a scanner may still be typing into the field: it holds a code
    // whose last key came no longer ago than a scanner's gap between keys.
    bool scanMayGoOn(qint64 gapMs) const;
    // Milliseconds since the last code key reached the field (-1: none yet).
    qint64 msSinceCodeKey() const;
    // The window system's time of the last Enter (0: none, or no time given).
    quint64 lastEnterTime() const { return m_enterTime; }
    // When the last code key was struck, as strokeTime() tells it (-1: none yet).
    qint64 lastCodeKeyTime() const { return m_codeKeyTime; }
    // When a key was struck: the window system's own time when it gives one
    // (keys that queued up while the counter was busy still show the pace they
    // were typed at), else the wall clock's milliseconds.
    static qint64 strokeTime(const QKeyEvent* event);

    // The window's buttons from the keyboard, the focus staying here: F2
    // YAZDIR, F3 TEMİZLE, F10 KAPAT (no scanner sends function keys).
    enum class Command { Print, Clear, Close };

signals:
    // Enter was pressed; the key itself never reaches the text.
    void enterPressed();
    // A button's key was pressed, without Ctrl, Alt or Meta.
    void commandKey(BarcodeField::Command command);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static bool isPlainCodeKey(const QKeyEvent* event);
    static QChar keypadCharacter(const QKeyEvent* event);
    void pasteFiltered(const QString& text);
    void typeCodeCharacter(QChar c);

    // A scanner types faster than anyone reads: the field is drawn at most
    // 30 times a second while keys stream in.
    QElapsedTimer m_lastPaint;
    QTimer m_nextFrame;
    // When the last code key was handled, on the monotonic clock: a touch
    // handled just after it may have landed in the middle of a scan.
    QElapsedTimer m_lastCodeKey;
    quint64 m_enterTime = 0;
    qint64 m_codeKeyTime = -1;
};
