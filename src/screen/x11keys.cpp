/*
 * Turns a raw xcb key event sent to one window into a press or release with its server time. For a
 * press it builds an Xlib key event from the xcb fields and reads it through XLookupString with
 * the server's keyboard map. The result is a barcode character, keypad keys included whichever way
 * NumLock is set, and whether the key was Enter.
 */
#include "x11keys.h"

#include "sale/barcode.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace {
// The code character of a key, the keypad's with NumLock off included, as
// the barcode field reads keys.
QChar codeCharacter(KeySym sym, const char* text, int length, unsigned state) {
    // A key held with Control, Alt or Super is never a code character.
    constexpr unsigned otherModifiers = ControlMask | Mod1Mask | Mod4Mask;
    if (state & otherModifiers)
        return {};
    // With NumLock on, the keypad produces text in the allowed set directly; with it off it
    // produces the navigation symbols mapped below by their place on the keypad.
    if (length == 1 && barcode::allowed.contains(QLatin1Char(text[0])))
        return QLatin1Char(text[0]);
    switch (sym) {
    case XK_KP_Insert:
        return u'0';
    case XK_KP_End:
        return u'1';
    case XK_KP_Down:
        return u'2';
    case XK_KP_Next:
        return u'3';
    case XK_KP_Left:
        return u'4';
    case XK_KP_Begin:
        return u'5';
    case XK_KP_Right:
        return u'6';
    case XK_KP_Home:
        return u'7';
    case XK_KP_Up:
        return u'8';
    case XK_KP_Prior:
        return u'9';
    case XK_KP_Delete:
        return u',';
    default:
        return {};
    }
}
} // namespace

std::optional<X11Key> x11KeyFor(const void* xcbEvent, WId window) {
    const auto* generic = static_cast<const xcb_generic_event_t*>(xcbEvent);
    // Masking off the top bit also accepts events delivered through SendEvent.
    const int type = generic->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return std::nullopt;
    const auto* key = static_cast<const xcb_key_press_event_t*>(xcbEvent);
    if (key->event != xcb_window_t(window))
        return std::nullopt;
    X11Key result;
    result.press = type == XCB_KEY_PRESS;
    result.time = qint64(key->time);
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    // A release, or a process with no Xlib display, gives only the press flag and the time, with
    // no character and Enter false.
    if (!result.press || !x11 || !x11->display())
        return result;
    // Xlib's own reading of the key, with the server's keyboard map.
    XKeyEvent event{};
    event.type = KeyPress;
    event.display = x11->display();
    event.window = key->event;
    event.root = key->root;
    event.time = key->time;
    event.state = key->state;
    event.keycode = key->detail;
    char text[8] = {};
    KeySym sym = NoSymbol;
    const int length = XLookupString(&event, text, sizeof text, &sym, nullptr);
    result.code = codeCharacter(sym, text, length, key->state);
    result.enter = sym == XK_Return || sym == XK_KP_Enter;
    return result;
}
