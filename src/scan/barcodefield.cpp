#include "barcodefield.h"

#include "sale/barcode.h"
#include "scanpace.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QValidator>

namespace {
// Last line of defence for paths that bypass the key filter (input methods,
// drops): an edit that would bring in another character is refused whole.
class BarcodeValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        return barcode::isClean(input) ? Acceptable : Invalid;
    }
};
} // namespace

QChar BarcodeField::keypadCharacter(const QKeyEvent* event) {
    // With NumLock off the keypad sends its navigation keys; a scanner that
    // types on the keypad means the digits printed on them.
    if (!(event->modifiers() & Qt::KeypadModifier))
        return {};
    switch (event->key()) {
    case Qt::Key_Insert:
        return u'0';
    case Qt::Key_End:
        return u'1';
    case Qt::Key_Down:
        return u'2';
    case Qt::Key_PageDown:
        return u'3';
    case Qt::Key_Left:
        return u'4';
    case Qt::Key_Clear:
        return u'5';
    case Qt::Key_Right:
        return u'6';
    case Qt::Key_Home:
        return u'7';
    case Qt::Key_Up:
        return u'8';
    case Qt::Key_PageUp:
        return u'9';
    case Qt::Key_Delete:
        return u','; // the keypad's decimal key
    default:
        return {};
    }
}

QChar BarcodeField::codeCharacter(const QKeyEvent* event) {
    if (isPlainCodeKey(event))
        return event->text().front();
    return keypadCharacter(event);
}

bool BarcodeField::isPlainCodeKey(const QKeyEvent* event) {
    const QString text = event->text();
    return text.size() == 1 && barcode::allowed.contains(text.front()) &&
           !(event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier | Qt::ShiftModifier));
}

bool BarcodeField::event(QEvent* event) {
    // A plain digit is never a shortcut: say so at once instead of letting the
    // field look it up among its editing keys.
    if (event->type() == QEvent::ShortcutOverride &&
        (isPlainCodeKey(static_cast<QKeyEvent*>(event)) ||
         !keypadCharacter(static_cast<QKeyEvent*>(event)).isNull())) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

namespace {
// A scanner types a key every few milliseconds; a person, at most one in
// about 50. Thirty drawings a second show a scan's digits coming as well as
// sixty do, at half the drawing (each a round trip to the display server).
constexpr int drawIntervalMs = 33;
constexpr int border = 2;
} // namespace

BarcodeField::BarcodeField(QWidget* parent)
    : QLineEdit(parent) {
    setValidator(new BarcodeValidator(this));
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    // The field paints all of itself: what lies beneath is never drawn first.
    // Its border is its own flat sunken one: a style's rounded, antialiased
    // frame (or a style sheet) costs more to draw than the rest of a scan.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFrame(false);
    setTextMargins(border, border, border, border);
    m_nextFrame.setSingleShot(true);
    connect(&m_nextFrame, &QTimer::timeout, this, [this] { setUpdatesEnabled(true); });
}

void BarcodeField::typeCodeCharacter(QChar c) {
    // Drawn at once when the last drawing is an interval ago; otherwise once,
    // an interval after it, with every key that came in meanwhile.
    if (m_lastPaint.isValid() && m_lastPaint.elapsed() < drawIntervalMs) {
        if (!m_nextFrame.isActive()) {
            setUpdatesEnabled(false);
            m_nextFrame.start(int(drawIntervalMs - m_lastPaint.elapsed()));
        }
    }
    insert(QString(c));
}

qint64 BarcodeField::strokeTime(const QKeyEvent* event) {
    if (event->timestamp() > 0)
        return qint64(event->timestamp());
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 BarcodeField::msSinceCodeKey() const {
    return m_lastCodeKey.isValid() ? m_lastCodeKey.elapsed() : -1;
}

bool BarcodeField::scanMayGoOn(qint64 gapMs) const {
    const qint64 since = msSinceCodeKey();
    return !text().isEmpty() && since >= 0 && since <= gapMs;
}

void BarcodeField::paintEvent(QPaintEvent* event) {
    m_lastPaint.start();
    QLineEdit::paintEvent(event);
    // A two-pixel inset border: dark above and left, light below and right.
    QPainter painter(this);
    const QRect r = rect();
    const QColor dark(128, 128, 128), light(224, 224, 224);
    painter.fillRect(QRect(r.left(), r.top(), r.width(), border), dark);
    painter.fillRect(QRect(r.left(), r.top(), border, r.height()), dark);
    painter.fillRect(QRect(r.left(), r.bottom() - border + 1, r.width(), border), light);
    painter.fillRect(QRect(r.right() - border + 1, r.top(), border, r.height()), light);
}

void BarcodeField::keyReleaseEvent(QKeyEvent* event) {
    // Letting go of a code key changes nothing; the field's own handling would
    // redraw its cursor for it.
    if (!codeCharacter(event).isNull()) {
        event->accept();
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}

void BarcodeField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        m_enterTime = event->timestamp();
        // The emptied field is drawn with the new line, in the same frame.
        if (m_nextFrame.isActive()) {
            m_nextFrame.stop();
            setUpdatesEnabled(true);
        }
        emit enterPressed();
        return;
    }
    const bool plain =
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain &&
        (event->key() == Qt::Key_F2 || event->key() == Qt::Key_F3 || event->key() == Qt::Key_F10)) {
        event->accept();
        emit commandKey(event->key() == Qt::Key_F2   ? Command::Print
                        : event->key() == Qt::Key_F3 ? Command::Clear
                                                     : Command::Close);
        return;
    }
    if (const QChar c = codeCharacter(event); !c.isNull()) {
        // The scanner's digits: straight into the text, without the field's
        // general key handling, which is most of the cost of a scan.
        event->accept();
        m_lastCodeKey.start();
        m_codeKeyTime = strokeTime(event);
        typeCodeCharacter(c);
        return;
    }
    // Only a key with Ctrl, or Shift+Insert, can be Paste; asking the platform's
    // key bindings for every digit of every scan costs more than the digit.
    const bool mayPaste =
        (event->modifiers() & Qt::ControlModifier) || event->key() == Qt::Key_Insert;
    if (mayPaste && event->matches(QKeySequence::Paste)) {
        event->accept();
        pasteFiltered(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
        return;
    }
    // Shortcuts (Ctrl+A, Ctrl+Z) are editing keys whatever text the platform
    // reports with them; the validator still refuses any letter they could insert.
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    const QString text = event->text();
    if (!text.isEmpty() && !shortcut) {
        for (char32_t code : text.toUcs4()) {
            if (!barcode::passesKeyFilter(code)) {
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void BarcodeField::focusOutEvent(QFocusEvent* event) {
    // Another window took the keyboard in the middle of a scan: the rest of
    // the code went there. The part typed here is dropped, so that it is
    // never joined to the next scan; a code typed by hand stays.
    if (event->reason() == Qt::ActiveWindowFocusReason && scanMayGoOn(scanpace::gapMs))
        empty();
    QLineEdit::focusOutEvent(event);
}

void BarcodeField::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        if (QGuiApplication::clipboard()->supportsSelection())
            pasteFiltered(QGuiApplication::clipboard()->text(QClipboard::Selection));
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void BarcodeField::pasteFiltered(const QString& text) {
    const QString clean = barcode::filtered(text);
    if (!clean.isEmpty())
        insert(clean);
}
