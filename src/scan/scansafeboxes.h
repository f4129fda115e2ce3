#pragma once
// The window's boxes open without losing a scan or ringing one up into the
// wrong sale:
// - a box asked for while a scan is coming in opens once the scan has ended
//   (its Enter) or stopped (no key for a scanner's gap), at most two seconds
//   later, whatever a stuck key may do;
// - a scan that ends while the box waits is held and rung up after the answer;
// - keys that come while the box is open are kept and rung up after it;
// - picture keys touched while a box is waited for or open, and keys and
//   touches made before the box was on screen, are kept and go into the sale
//   that follows the answer, in the order they came;
// - scans whose Enter the window system stamped at the touch on TEMİZLE or
//   after it belong to the next sale, even where they were delivered first.

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

class BarcodeField;
class QTimer;
class QWidget;

class ScanSafeBoxes final : public QObject {
    Q_OBJECT
public:
    // `ringUp` puts a code into the sale as a scan ended in the field does.
    // A negative gap is a scanner's.
    ScanSafeBoxes(QWidget* window, BarcodeField* field, qint64 scanGapMs,
                  std::function<void(const QString&)> ringUp);

    // Runs `box` once no scan is coming in. One box: while one is waited for,
    // another ask is dropped.
    void askOnceScanEnds(std::function<void()> box);
    // For a scan about to be rung up. True when a box waits: the code is
    // then held for the sale that follows the answer, and the box opened.
    bool holdScan(const QString& code);
    // Whether a box is waited for or open.
    bool busy() const { return bool(m_pending) || m_open; }
    // Runs `action` now, or after the answer when a box is waited for or open.
    void whenFree(std::function<void()> action);
    // Where a touch made before a box was on screen goes after the answer:
    // the control that stood at that place of the window.
    void setTouchBefore(std::function<void(QPoint inWindow)> touched) {
        m_touchBefore = std::move(touched);
    }
    // A scan rung up into the sale, with the window system's time of its Enter.
    void rung(const QString& code, quint64 enterTime);
    // The button whose touch ends the sale: the time of its press is noted.
    void watchClearTouch(QWidget* button);
    // That button was clicked: the scans whose Enter came at the touch or
    // after it are set aside for the next sale.
    void clearTouched();
    // Runs a box while keeping the keys that come meanwhile. Then `answered`
    // gets the scans set aside for the next sale, and the scans held and kept
    // are rung up.
    void open(const std::function<void()>& box,
              const std::function<void(const QStringList& late)>& answered = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void askNow();
    void waitForScanEnd();

    QWidget* m_window;
    BarcodeField* m_field;
    qint64 m_scanGapMs;
    std::function<void(const QString&)> m_ringUp;

    std::function<void()> m_pending;
    QTimer* m_scanEnds;
    QElapsedTimer m_askedAt;
    bool m_open = false;
    std::function<void(QPoint)> m_touchBefore;
    // Held for the sale that follows the answer, in the order they came.
    std::vector<std::function<void()>> m_afterwards;

    struct RungScan {
        QString code;
        quint64 enterTime = 0;
    };
    std::deque<RungScan> m_recentScans;
    QWidget* m_clearButton = nullptr;
    quint64 m_clearPressTime = 0;
    QElapsedTimer m_clearPressedAt; // a press that never became a click goes stale
    QStringList m_lateScans;
};
