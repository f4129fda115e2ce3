#pragma once
// Ends the application once the watched window has painted its first frame.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

class FirstFrame final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Quit on the next turn of the loop, once the frame has been flushed.
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return QObject::eventFilter(watched, event);
    }
};
