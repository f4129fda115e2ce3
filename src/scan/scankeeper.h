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
// Keys and touches made before the box was on screen are not the box's: the
// keeper takes them all, an Enter among them ending what was typed as if in
// the field, and a touch kept by where it landed on the window.

#include "scanpace.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

class BarcodeField;

class QWidget;

class ScanKeeper final : public QObject {
    Q_OBJECT
public:
    // Keys between two strokes of one scan never come further apart than this.
    static constexpr qint64 scannerGapMs = scanpace::gapMs;
    // A scan has at least this many characters before its Enter.
    static constexpr int scanLength = 3;

    // Where what is kept goes, in the order it came.
    struct Sink {
        std::function<void(const QString& code)> scan;    // ended by Enter
        std::function<void(QPoint inWindow)> touchBefore; // a touch before the box showed
    };

    ScanKeeper(QWidget* window, const BarcodeField* field, Sink sink);
    ~ScanKeeper() override;

    // Stops keeping: keys go where they always go again.
    void stop();
    // Code characters typed after the last scan, not ended by Enter.
    QString pending() const { return m_current; }
    // Whether the field's text became the start of a kept scan (and so is no
    // longer the field's).
    bool tookFieldText() const { return m_tookField; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyEvent(QWidget* target, QEvent* event);
    bool mouseEvent(QWidget* target, QEvent* event);
    // One key: a code character, or Enter. True when the keeper took it.
    bool take(QChar c, bool enter, qint64 time);

    QWidget* m_window;
    Sink m_sink;
    bool m_active = true;
    QString m_current;
    bool m_atScannerPace = true;
    qint64 m_lastKey = -1;
    // The field's text when the box opened, and when its last key was struck.
    QString m_fieldText;
    qint64 m_fieldKeyTime = -1;
    bool m_tookField = false;
};
