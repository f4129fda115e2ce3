#include "messagebox.h"

#include <QPushButton>

#include <optional>

namespace {
std::optional<QMessageBox::StandardButton> nextAnswer;
int shown = 0;
QString last;

QMessageBox::StandardButton run(QMessageBox& box) {
    ++shown;
    last = box.text();
    if (nextAnswer) {
        const auto answer = *nextAnswer;
        nextAnswer.reset();
        return answer;
    }
    return QMessageBox::StandardButton(box.exec());
}
} // namespace

namespace MesajKutusu {

bool sor(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, applicationTitle.toString(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("soru"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Evet"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Hayır"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return run(box) != QMessageBox::No;
}

void bildir(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, applicationTitle.toString(), text, QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("bildiri"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("Tamam"));
    run(box);
}

void setNextAnswer(QMessageBox::StandardButton answer) {
    nextAnswer = answer;
}

int shownCount() {
    return shown;
}

QString lastText() {
    return last;
}

} // namespace MesajKutusu
