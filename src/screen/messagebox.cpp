#include "messagebox.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {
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
    return box.exec() != QMessageBox::No;
}

void MesajKutusu::bildir(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, applicationTitle.toString(), text, QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("bildiri"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("Tamam"));
    applyLook(box, look());
    box.exec();
}
