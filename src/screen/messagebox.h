#pragma once
// The sales screen's two message boxes, captioned with the application title
// and labelled in Turkish. The window asks through the Dialogs interface, so
// tests can answer in place of a person.

#include <QString>
#include <QStringView>

class QMessageBox;
class QWidget;

inline constexpr QStringView applicationTitle = u"TALVIREK";

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A Yes/No question with the warning icon, Yes the default. True unless
    // the answer is No.
    virtual bool sor(QWidget* parent, const QString& text) = 0;
    // A notice with one OK button and no icon.
    virtual void bildir(QWidget* parent, const QString& text) = 0;
};

// The real, modal boxes.
class MesajKutusu final : public Dialogs {
public:
    bool sor(QWidget* parent, const QString& text) override;
    void bildir(QWidget* parent, const QString& text) override;
};
