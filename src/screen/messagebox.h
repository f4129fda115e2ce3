#pragma once
// The sales screen's two message boxes, captioned with the application title
// and labelled in Turkish. Tests queue an answer instead of showing a box.

#include <QMessageBox>
#include <QString>

class QWidget;

namespace MesajKutusu {

inline constexpr QStringView applicationTitle = u"TALVIREK";

// A Yes/No question with the warning icon, Yes the default. True unless the
// answer is No.
bool sor(QWidget* parent, const QString& text);

// A notice with one OK button and no icon.
void bildir(QWidget* parent, const QString& text);

// For tests: the next box is not shown and gets this answer.
void setNextAnswer(QMessageBox::StandardButton answer);

// For tests: how many boxes were asked for, and the text of the last one.
int shownCount();
QString lastText();

} // namespace MesajKutusu
