#include "messagebox.h"

#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {
// Keeps an open box centred on its window and whole on the window's screen
// while the window follows its screen (a new size, another screen).
class FollowWindow final : public QObject {
public:
    FollowWindow(QMessageBox& box, QWidget* window)
        : m_box(box)
        , m_window(window) {
        if (!m_window)
            return;
        m_window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == m_window && (type == QEvent::Resize || type == QEvent::Move))
            QTimer::singleShot(0, this, &FollowWindow::place); // once the new geometry is known
        return false;
    }

private:
    void place() {
        if (!m_box.isVisible() || !m_window->screen())
            return;
        const QRect area = m_window->screen()->availableGeometry();
        const QRect frame = m_box.frameGeometry();
        const QPoint centre = m_window->frameGeometry().center();
        const int x = std::clamp(centre.x() - frame.width() / 2, area.left(),
                                 std::max(area.left(), area.right() + 1 - frame.width()));
        const int y = std::clamp(centre.y() - frame.height() / 2, area.top(),
                                 std::max(area.top(), area.bottom() + 1 - frame.height()));
        if (frame.topLeft() != QPoint(x, y))
            m_box.move(x, y);
    }

    QMessageBox& m_box;
    QWidget* m_window;
};

void applyLook(QMessageBox& box, const BoxLook& look) {
    if (look.button.isEmpty())
        return;
    box.setFont(look.font);
    for (QAbstractButton* button : box.buttons()) {
        button->setFont(look.font);
        button->setMinimumSize(look.button);
    }
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setMinimumWidth(look.contentWidth);
}
} // namespace

bool MesajKutusu::sor(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, applicationTitle.toString(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("soru"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Evet"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Hayır"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    applyLook(box, look());
    FollowWindow follow(box, parent ? parent->window() : nullptr);
    return box.exec() != QMessageBox::No;
}

void MesajKutusu::bildir(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, applicationTitle.toString(), text, QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("bildiri"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("Tamam"));
    applyLook(box, look());
    FollowWindow follow(box, parent ? parent->window() : nullptr);
    box.exec();
}
