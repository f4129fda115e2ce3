/*
 * Builds the two message boxes and gives them the window's present look. A box with a parent is
 * shown through BoxLayer inside that parent's window; without one, it runs as an ordinary modal
 * dialog. Each box lives on the caller's stack for the whole wait.
 */
#include "messagebox.h"

#include "boxlayer.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace {
void applyLook(QMessageBox& box, const BoxLook& look) {
    // A look with no button size has never been set, so the box keeps Qt's own sizes.
    if (look.button.isEmpty())
        return;
    box.setFont(look.font);
    for (QAbstractButton* button : box.buttons()) {
        button->setFont(look.font);
        button->setMinimumSize(look.button);
    }
    // This is the box's text label, found by its Qt object name; if it is absent, only the width
    // rule is lost.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setMinimumWidth(look.contentWidth);
}

int show(QWidget* parent, QMessageBox& box) {
    // Inside the counter's window, where no window manager can hide it.
    if (parent)
        return BoxLayer::run(parent->window(), box, applicationTitle.toString());
    return box.exec();
}
} // namespace

BoxLook BoxLook::scaled(const QFont& font, QSize button, int windowWidth) {
    BoxLook look;
    look.font = font;
    // For a 200 by 81 button in a font 20 pixels high, the height is max(41, 32) = 41 and the
    // width is max(100, 82) = 100.
    const int height = std::max((button.height() + 1) / 2, QFontMetrics(font).height() + 12);
    look.button = QSize(std::max(button.width() / 2, 2 * height), height);
    look.contentWidth = windowWidth / 3;
    return look;
}

bool WindowBoxes::ask(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, applicationTitle.toString(), text,
                    QMessageBox::Yes | QMessageBox::No);
    box.setObjectName(QStringLiteral("soru"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Evet"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Hayır"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    applyLook(box, look());
    // Escape answers No, and any result other than No counts as yes.
    return show(parent, box) != QMessageBox::No;
}

void WindowBoxes::tell(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, applicationTitle.toString(), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("bildiri"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("Tamam"));
    box.setEscapeButton(QMessageBox::Ok);
    applyLook(box, look());
    show(parent, box);
}

QMessageBox* WindowBoxes::shownBox() {
    return BoxLayer::shownBox();
}
