#pragma once
// While one of the window's message boxes is open, a scanner may go on
// typing: its digits would be lost to the box and its Enter would answer it.
// The keeper takes the code keys away from the box and keeps them; a code
// typed faster than a person types and ended by Enter is a scan, kept whole,
// and its Enter never reaches the box. A person's Enter (after no digits, or
// after digits typed at a person's pace) still answers the box.
//
// A scan may have begun in the barcode field before the box opened: when the
// keeper's first key follows the field's last one at a scanner's pace, what
// the field holds is the start of that scan, and the keeper takes it over.
//
// Between the box's appearing and the window system's giving it the keyboard,
// keys still go to the counter's window, which the box blocks: Qt drops them
// before any event filter. On X11 the keeper takes them from the window
// system's own events first.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QString>
#include <QStringList>

class BarcodeField;
class QKeyEvent;
class QWidget;

class ScanKeeper final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Keys between two strokes of one scan never come further apart than this:
    // wireless and some USB scanners type a key every 100 ms, a person hardly
    // ever types a code faster than a key every 150 ms.
    static constexpr qint64 scannerGapMs = 120;
    // A scan has at least this many characters before its Enter.
    static constexpr int scanLength = 3;

    ScanKeeper(QWidget* window, const BarcodeField* field);
    ~ScanKeeper() override;

    // Stops keeping: keys go where they always go again.
    void stop();
    // The scans completed while the box was open, in order.
    QStringList scans() const { return m_scans; }
    // Code characters typed after the last scan, not ended by Enter.
    QString pending() const { return m_current; }
    // Whether the field's text became the start of a kept scan (and so is no
    // longer the field's).
    bool tookFieldText() const { return m_tookField; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // One key: a code character, or Enter. True when the keeper took it.
    bool take(QChar c, bool enter, qint64 time);

    QWidget* m_window;
    bool m_active = true;
    bool m_native = false;
    QStringList m_scans;
    QString m_current;
    bool m_atScannerPace = true;
    qint64 m_lastKey = -1;
    // The field's text when the box opened, and when its last key was struck.
    QString m_fieldText;
    qint64 m_fieldKeyTime = -1;
    bool m_tookField = false;
};
