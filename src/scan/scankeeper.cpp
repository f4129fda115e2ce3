#include "scankeeper.h"

#include "barcodefield.h"
#include "boxgate.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <utility>

ScanKeeper::ScanKeeper(QWidget* window, const BarcodeField* field, Sink sink)
    : m_window(window)
    , m_sink(std::move(sink))
    , m_fieldText(field->text())
    , m_fieldKeyTime(field->lastCodeKeyTime()) {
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

bool ScanKeeper::take(QChar c, bool enter, qint64 time) {
    if (!m_fieldText.isEmpty()) {
        // Only the first key can carry on what the field holds.
        if (m_fieldKeyTime >= 0 && time - m_fieldKeyTime <= scannerGapMs) {
            m_current = m_fieldText;
            m_lastKey = m_fieldKeyTime;
            m_atScannerPace = true;
            m_tookField = true;
        }
        m_fieldText.clear();
    }
    if (!c.isNull()) {
        if (m_current.isEmpty())
            m_atScannerPace = true;
        else if (time - m_lastKey > scannerGapMs)
            m_atScannerPace = false;
        m_lastKey = time;
        m_current += c;
        return true;
    }
    if (enter && m_current.size() >= scanLength && m_atScannerPace &&
        time - m_lastKey <= scannerGapMs) {
        m_sink.scan(std::exchange(m_current, {}));
        return true; // the scan's Enter is not the box's
    }
    return false;
}

bool ScanKeeper::eventFilter(QObject* watched, QEvent* event) {
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != m_window)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        return keyEvent(target, event);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        return mouseEvent(target, event);
    default:
        return false;
    }
}

bool ScanKeeper::keyEvent(QWidget* target, QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    const BoxGate* layer = BoxGate::open();
    const bool before = !layer || layer->cameBefore(key);
    const QChar c = BarcodeField::codeCharacter(key);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (event->type() == QEvent::ShortcutOverride) {
        // A code key is never a shortcut of the box, nor any key before it showed.
        if (c.isNull() && !before)
            return false;
        event->accept();
        return true;
    }
    const qint64 time = BarcodeField::strokeTime(key);
    if (take(c, enter, time))
        return true;
    if (!before && !enter && !key->text().isEmpty() && !m_current.isEmpty() &&
        time - m_lastKey <= scannerGapMs) {
        // Any other character at a scanner's pace (a blank or a letter in a
        // code) belongs to the scan, as the field would drop it; never to the box.
        m_lastKey = time;
        return true;
    }
    if (before) {
        // Meant for the field: it ends what was typed there, in the sale
        // that follows the answer.
        if (enter)
            m_sink.scan(std::exchange(m_current, {}));
        return true;
    }
    // Only the box takes keys while it is open.
    return !layer->holds(target);
}

bool ScanKeeper::mouseEvent(QWidget* target, QEvent* event) {
    const BoxGate* layer = BoxGate::open();
    if (!layer || !layer->holds(target))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (!layer->cameBefore(mouse))
        return false;
    // Aimed at what stood there before the box: kept by its place.
    if (event->type() == QEvent::MouseButtonPress)
        m_sink.touchBefore(m_window->mapFromGlobal(mouse->globalPosition().toPoint()));
    return true;
}
