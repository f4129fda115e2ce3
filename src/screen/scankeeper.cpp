#include "scankeeper.h"

#include "barcodefield.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QWidget>

ScanKeeper::ScanKeeper(QWidget* window)
    : m_window(window) {
    QCoreApplication::instance()->installEventFilter(this);
}

ScanKeeper::~ScanKeeper() {
    stop();
}

void ScanKeeper::stop() {
    if (!m_active)
        return;
    m_active = false;
    QCoreApplication::instance()->removeEventFilter(this);
}

qint64 ScanKeeper::keyTime(const QKeyEvent* event) {
    // The window system's own time of the stroke when it gives one: keys that
    // queued up while the counter was busy still show the pace they were typed at.
    if (event->timestamp() > 0)
        return qint64(event->timestamp());
    return QDateTime::currentMSecsSinceEpoch();
}

bool ScanKeeper::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    // Only keys meant for another window of ours (the box); the counter's own
    // window takes its keys as always.
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() == m_window || !target->window()->isModal())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QChar c = BarcodeField::codeCharacter(key);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (type == QEvent::ShortcutOverride) { // a code key is never a shortcut of the box
        if (c.isNull())
            return false;
        event->accept();
        return true;
    }
    if (!c.isNull()) {
        const qint64 now = keyTime(key);
        if (m_current.isEmpty())
            m_atScannerPace = true;
        else if (now - m_lastKey > scannerGapMs)
            m_atScannerPace = false;
        m_lastKey = now;
        m_current += c;
        return true;
    }
    if (enter && m_current.size() >= scanLength && m_atScannerPace &&
        keyTime(key) - m_lastKey <= scannerGapMs) {
        m_scans.append(m_current);
        m_current.clear();
        return true; // the scan's Enter is not the box's
    }
    return false;
}
