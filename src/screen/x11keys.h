#pragma once
// Reading a key straight from the X server's event, for the keys that Qt
// would drop (those sent to a window that a modal box blocks).

#include <QChar>
#include <QWindow>

#include <optional>

struct X11Key {
    bool press = true;
    QChar code;         // a digit or the comma (keypad included, NumLock or not), else null
    bool enter = false; // Return or the keypad's Enter
    qint64 time = 0;    // the X server's time of the stroke, in ms
};

// The key in an xcb event if it is a key event sent to the given window.
std::optional<X11Key> x11KeyFor(const void* xcbEvent, WId window);
