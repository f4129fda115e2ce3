#pragma once
// What a screen reader says about the sales screen: a Turkish name and, where
// it helps, a description for every control; the picture keys act as buttons;
// the total is announced whenever it changes.

class QLabel;
class QString;
class QWidget;

namespace erisim {
// Names and describes the controls of the window, found by object name.
void describeControls(QWidget* window);
// Gives the total label its spoken text for the new total, which a screen
// reader announces as the name changes.
void announceTotal(QLabel* toplam, const QString& total);
// A notice that has just come up on screen, spoken as an alert.
void announceNotice(QLabel* notice);
} // namespace erisim
