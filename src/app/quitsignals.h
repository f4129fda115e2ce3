#pragma once
// SIGTERM, SIGHUP and SIGINT (systemctl stop on the kiosk's unit, a log-out,
// Ctrl+C on a terminal) end the counter as KAPAT does: the event loop ends, the window goes at
// once, and the receipts already pressed still go out.

namespace quitsignals {
// Call once, with the application up.
void install();
} // namespace quitsignals
