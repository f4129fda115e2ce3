#include "messagebox.h"

#include <QMessageBox>
#include <QPushButton>

bool MesajKutusu::sor(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, applicationTitle.toString(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("soru"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Evet"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Hayır"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() != QMessageBox::No;
}

void MesajKutusu::bildir(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, applicationTitle.toString(), text, QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("bildiri"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("Tamam"));
    box.exec();
}
