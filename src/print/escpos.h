#pragma once
// A receipt for a receipt printer on a raw queue: ESC/POS, in code page 857.

#include <QByteArray>
#include <QString>

// What a raw receipt printer is told; a shop sets these on its queue
// (lpadmin -p QUEUE -o talvirek-columns-default=32 ...).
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
