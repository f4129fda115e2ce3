#include "scankeeper.h"

#include "barcodefield.h"
#include "x11keys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

ScanKeeper::ScanKeeper(QWidget* window, const BarcodeField* field)
    : m_window(window)
    , m_fieldText(field->text())
    , m_fieldKeyTime(field->lastCodeKeyTime()) {
    QCoreApplication::instance()->installEventFilter(this);
    if (QGuiApplication::platformName() == u"xcb" && m_window->windowHandle()) {
        m_native = true;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

ScanKeeper::~ScanKeeper() {
    stop();
}

void ScanKeeper::stop() {
    if (!m_active)
        return;
    m_active = false;
    QCoreApplication::instance()->removeEventFilter(this);
    if (m_native)
        QCoreApplication::instance()->removeNativeEventFilter(this);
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
        m_scans.append(m_current);
        m_current.clear();
        return true; // the scan's Enter is not the box's
    }
    return false;
}

bool ScanKeeper::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Only keys the X server sends to the counter's own window: the box's
    // reach the box, and are kept by the event filter below.
    if (eventType != "xcb_generic_event_t")
        return false;
    const std::optional<X11Key> key = x11KeyFor(message, m_window->winId());
    if (!key)
        return false;
    if (key->press)
        take(key->code, key->enter, key->time);
    return true; // kept, or a key that the blocked window would drop anyway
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
    return take(c, enter, BarcodeField::strokeTime(key));
}
