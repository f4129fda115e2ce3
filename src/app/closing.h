#pragma once
// The end of a run, after KAPAT or a signal: the window goes at once, then
// the receipts pressed before it still go out, for a bounded time.

class Counter;
class SystemPrinter;

namespace closing {
// Closes the counter's window and waits for its printer's receipts. Gives the
// exit status; where the printing system holds the last receipt past the
// bound, the process ends here, without it.
int endRun(Counter& counter, SystemPrinter& printer, int status);
// Should the display go away (the X server ended with the kiosk's unit, the
// compositor gone), Qt ends the process on the spot; from now until endRun
// the receipts already pressed still go out first, for the same bound.
void finishIfTheDisplayGoes(SystemPrinter& printer);
} // namespace closing
