#pragma once
// What a screen reader says about the sales screen: a Turkish name and, where
// it helps, a description for every control; the picture keys act as buttons;
// the total is announced whenever it changes.

class QLabel;
class QString;
class QWidget;

namespace accessibility {
// Names and describes the controls of the window, found by object name.
void describeControls(QWidget* window);
// Gives the total label its spoken text for the new total, and has a screen
// reader speak it though the focus stays in the barcode field.
void announceTotal(QLabel* toplam, const QString& total);
// Readies a notice to be spoken, with its text, each time it is shown.
void announceNotice(QLabel* notice);
} // namespace accessibility
