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
} // namespace closing
