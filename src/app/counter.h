#pragma once
// The composition root: the counter as the program runs it, its window handed
// the desktop's printer, real message boxes, the machine's clock and the
// desktop's handler for the logo's link. Probes and benchmarks open it the
// same way.

#include "screen/messagebox.h"
#include "screen/satis.h"

#include <QString>

#include <memory>

class ReceiptPrinter;
class SystemPrinter;

class Counter {
public:
    // Where it runs: on a desktop the logo opens the maker's page with the
    // desktop's handler; on a kiosk nothing starts another program.
    enum class Place { Desktop, Kiosk };
    // The window, not shown yet; its receipts go to the printer given, or to
    // a desktop printer of its own.
    explicit Counter(ReceiptPrinter* printer = nullptr, Place place = Place::Desktop);
    ~Counter();
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;

    Satis& window() { return *m_window; }
    // Takes the window away at once.
    void closeWindow() { m_window.reset(); }

private:
    std::unique_ptr<SystemPrinter> m_ownPrinter;
    WindowBoxes m_dialogs;
    std::unique_ptr<Satis> m_window;
};

// The folder whose "resim" holds the pictures: beside the program (as built,
// or copied somewhere with its pictures), else the installed data folder
// relative to it (bin/../share/talvirek).
QString installedFolder();
