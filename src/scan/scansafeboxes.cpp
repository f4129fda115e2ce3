#include "scansafeboxes.h"

#include "barcodefield.h"
#include "scankeeper.h"

#include <QCoreApplication>
#include <QInputEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

ScanSafeBoxes::ScanSafeBoxes(QWidget* window, BarcodeField* field, qint64 scanGapMs,
                             std::function<void(const QString&)> ringUp)
    : QObject(window)
    , m_window(window)
    , m_field(field)
    , m_scanGapMs(scanGapMs < 0 ? ScanKeeper::scannerGapMs : scanGapMs)
    , m_ringUp(std::move(ringUp))
    , m_scanEnds(new QTimer(this)) {
    m_scanEnds->setObjectName(QStringLiteral("scanEnds"));
    m_scanEnds->setSingleShot(true);
    connect(m_scanEnds, &QTimer::timeout, this, &ScanSafeBoxes::askNow);
}

void ScanSafeBoxes::askOnceScanEnds(std::function<void()> box) {
    // Opened in the middle of a scan, the box would take its last keys and its Enter.
    if (m_pending)
        return;
    m_pending = std::move(box);
    m_askedAt.start();
    if (!m_field->scanMayGoOn(m_scanGapMs)) {
        askNow();
        return;
    }
    waitForScanEnd();
}

void ScanSafeBoxes::waitForScanEnd() {
    // The clock has moved on since the caller looked: on a busy machine the
    // gap may be over already, and a negative wait would never end (QTimer
    // refuses it), leaving the box unasked and every later box dropped.
    m_scanEnds->start(int(std::max<qint64>(0, m_scanGapMs + 1 - m_field->msSinceCodeKey())));
}

void ScanSafeBoxes::askNow() {
    constexpr qint64 longestWaitMs = 2000;
    if (!m_pending)
        return;
    // Keys and touches the window system has handed over already reach the
    // counter first: once the box is open, its window would drop them.
    QCoreApplication::processEvents();
    if (!m_pending)
        return; // a scan's Enter among them opened the box
    if (m_field->scanMayGoOn(m_scanGapMs) && m_askedAt.elapsed() < longestWaitMs) {
        waitForScanEnd();
        return;
    }
    m_scanEnds->stop();
    std::exchange(m_pending, nullptr)();
}

bool ScanSafeBoxes::holdScan(const QString& code) {
    if (!m_pending)
        return false;
    whenFree([this, code] { m_ringUp(code); });
    askNow();
    return true;
}

void ScanSafeBoxes::whenFree(std::function<void()> action) {
    if (busy())
        m_afterwards.push_back(std::move(action));
    else
        action();
}

void ScanSafeBoxes::rung(const QString& code, quint64 enterTime) {
    m_recentScans.push_back({code, enterTime});
    if (m_recentScans.size() > 4)
        m_recentScans.pop_front();
}

void ScanSafeBoxes::watchClearTouch(QWidget* button) {
    m_clearButton = button;
    button->installEventFilter(this);
}

bool ScanSafeBoxes::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_clearButton && event->type() == QEvent::MouseButtonPress) {
        m_clearPressTime = static_cast<QInputEvent*>(event)->timestamp();
        m_clearPressedAt.start();
    }
    return QObject::eventFilter(watched, event);
}

void ScanSafeBoxes::clearTouched() {
    constexpr qint64 touchLongestMs = 2000;
    if (!m_pending && m_clearPressTime > 0 && m_clearPressedAt.isValid() &&
        m_clearPressedAt.elapsed() < touchLongestMs) {
        for (const RungScan& scan : m_recentScans)
            if (scan.enterTime >= m_clearPressTime)
                m_lateScans.append(scan.code);
    }
    m_clearPressTime = 0;
    m_recentScans.clear();
}

void ScanSafeBoxes::open(const std::function<void()>& box,
                         const std::function<void(const QStringList&)>& answered) {
    m_open = true;
    ScanKeeper::Sink sink;
    sink.scan = [this](const QString& code) {
        m_afterwards.push_back([this, code] { m_ringUp(code); });
    };
    sink.touchBefore = [this](QPoint at) {
        if (m_touchBefore)
            m_afterwards.push_back([this, at] { m_touchBefore(at); });
    };
    ScanKeeper keeper(m_window, m_field, sink);
    box();
    keeper.stop();
    m_open = false;
    const QStringList late = std::exchange(m_lateScans, {});
    if (answered)
        answered(late);
    if (keeper.tookFieldText())
        m_field->empty();
    for (const std::function<void()>& action : std::exchange(m_afterwards, {}))
        action();
    m_field->insert(keeper.pending());
}
