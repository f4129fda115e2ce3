#pragma once
// Keeps a window over the whole free area of its screen: at a fixed size,
// which neither the cashier nor the window manager can change, following the
// screen when it changes size and the window when it goes to another screen.

#include <QMargins>
#include <QMetaObject>
#include <QObject>

class QScreen;
class QWidget;

class ScreenFollower final : public QObject {
public:
    explicit ScreenFollower(QWidget* window);

    // Shows the window maximized over its screen, and keeps it so from now on.
    void showOnItsScreen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QScreen* target);
    void fit();

    QWidget* m_window;
    bool m_following = false;
    QMargins m_frame;
    QMetaObject::Connection m_screenWatch;
};
