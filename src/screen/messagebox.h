#pragma once
// The sales screen's two message boxes, captioned with the application title
// and labelled in Turkish. The window asks through the Dialogs interface, so
// tests can answer in place of a person.

#include <QFont>
#include <QSize>
#include <QString>
#include <QStringView>

class QMessageBox;
class QWidget;

inline constexpr QStringView applicationTitle = u"TALVIREK";

// How big the boxes are drawn, so they scale with the window like every other
// control: on a touch screen a box is answered with a finger.
struct BoxLook {
    QFont font;           // the text and the buttons
    QSize button;         // the least size of a button
    int contentWidth = 0; // the least width of the text, so the caption shows in full

    // The boxes' text in `font`, buttons at least half as big as `button`
    // and wide enough for a finger, room for the caption on `windowWidth`.
    static BoxLook scaled(const QFont& font, QSize button, int windowWidth);
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The window tells the boxes its present scale.
    virtual void setLook(const BoxLook& look) { m_look = look; }
    const BoxLook& look() const { return m_look; }
    // A Yes/No question with the warning icon, Yes the default. True unless
    // the answer is No.
    virtual bool ask(QWidget* parent, const QString& text) = 0;
    // A notice with one OK button and no icon.
    virtual void tell(QWidget* parent, const QString& text) = 0;

private:
    BoxLook m_look;
};

// The real boxes, drawn inside the window they are asked over.
class WindowBoxes final : public Dialogs {
public:
    // The box on screen and answerable, if any.
    static QMessageBox* shownBox();

    bool ask(QWidget* parent, const QString& text) override;
    void tell(QWidget* parent, const QString& text) override;
};
