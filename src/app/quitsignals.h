#pragma once
// SIGTERM and SIGHUP (systemctl stop on the kiosk's unit, a log-out) end the
// counter as KAPAT does: the event loop ends, the window goes at once, and
// the receipts already pressed still go out.

namespace quitsignals {
// Call once, with the application up.
void install();
} // namespace quitsignals
