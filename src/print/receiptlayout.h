#pragma once
// Putting a receipt text on paper as a PDF, on a paged queue's own paper.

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
