#pragma once
// The desktop's session bus, as Qt's accessibility bridge meets it at start:
// a bus that takes the connection and never answers would hold the window
// back for good. It is asked first, briefly; if it does not answer, this
// program leaves it alone.

#include <QByteArray>

namespace sessionbus {

// How long the bus may take to answer the first words of a connection.
inline constexpr int answerMs = 500;

// Whether a client of the bus at this address (as in DBUS_SESSION_BUS_ADDRESS)
// gets its answer within answerMs: the bus's welcome, or a refusal, or an
// error such as a missing socket or an address that means nothing. Asked on a
// thread of its own, which is left behind if the bus keeps silent.
bool answers(const QByteArray& address);

// Called before the application starts: when the session bus does not
// answer, the program runs without it (no accessibility bridge).
void avoidIfHung();

} // namespace sessionbus
