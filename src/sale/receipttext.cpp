/*
 * Builds a receipt from the grid: a header with date, time, cashier and customer, then each line's
 * name and amount, then the on-screen total.
 */
#include "receipttext.h"

#include "amounttext.h"
#include "clock.h"
#include "salegrid.h"

namespace {
constexpr QStringView crlf = u"\r\n";
constexpr QChar tab = u'\t';
constexpr QStringView quantity = u"1.000 ADET ";
} // namespace

QString receiptText(const SaleGrid& grid, const Clock& clock, const QString& hostName) {
    const int lines = grid.lineCount();
    QString text;
    // Reserves about 160 characters for the header and total, plus 48 for each line; std::max
    // keeps a line count of -1 from shrinking the reservation.
    text.reserve(160 + qsizetype(std::max(lines, 0)) * 48);

    text += crlf + tab + tab + u"  TALVIREK    ";
    text += crlf + u" Tarih " + dateText(clock);
    text += crlf + u" Saat " + timeText(clock);
    text += crlf + u" Kasiyer  : " + hostName + u' ';
    text += crlf + u" Müşteri :" + u"PEŞİN MÜŞTERİ";
    text += crlf;
    text += crlf;
    // Grid rows 1 to lineCount() hold the lines; row 0 holds the headers and the empty last row is
    // skipped.
    for (int i = 1; i <= lines; ++i) {
        text += grid.cell(i, SaleGrid::nameColumn);
        text += crlf;
        // An amount that cannot be read is left out; the receipt goes on.
        if (const auto value = tutarsayi(grid.cell(i, SaleGrid::amountColumn)))
            text += quantity + tutarmetin(*value, amount::receiptPattern);
        text += crlf;
    }
    text += crlf + tab + u"TOPLAM TUTAR  :" + tab + grid.total();
    return text;
}
