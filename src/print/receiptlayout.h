#pragma once
// Putting a receipt text on paper: as a PDF on a paged queue's own paper, or
// as ESC/POS text for a receipt printer on a raw queue.

#include <QByteArray>
#include <QFont>
#include <QString>

class QPainter;
class QPagedPaintDevice;
struct QueuePaper;

// The smallest text a thermal head prints readably.
inline constexpr double readablePoints = 8.0;

// Lays the text out from the top left of the printable area: TAB to the next
// stop of eight average character widths; the font shrinks (never below
// readablePoints) until the widest line fits the printable width, then the
// TAB stops close up (to two characters), and a line that still does not fit
// wraps; a new page starts where the next line would not fit. The font starts
// from the painter's. Returns the number of pages.
int drawReceipt(QPainter& painter, QPagedPaintDevice& device, const QString& text);

// The receipt as a PDF on the given paper.
QByteArray receiptPdf(const QString& text, const QueuePaper& paper);

// What a raw receipt printer is told; a shop sets these on its queue
// (lpadmin -p QUEUE -o talvirek-columns=32 ...).
struct EscPosSettings {
    int columns = 48;    // characters per line: 48 on 80 mm paper, 32 on 58 mm
    int codePage = 13;   // the printer's table number for code page 857 (ESC t n)
    bool cut = true;     // cut the paper after the receipt
    bool drawer = false; // open the cash drawer on the printer's drawer port
};

// The receipt in ESC/POS: initialise, Turkish table, the lines in code page
// 857 with TABs expanded and long lines wrapped at the column count, the
// drawer pulse where asked, then feed and cut. A character code page 857
// lacks becomes '?'.
QByteArray escposReceipt(const QString& text, const EscPosSettings& settings);

// One character in code page 857; '?' where it has none.
char toCodePage857(char32_t c);
