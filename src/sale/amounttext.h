#pragma once
// Amounts of money travel through the program as text in Turkish notation
// ("1.234,50"): prices, grid cells, the running total and the receipt lines.
// These helpers read and write that text. They always use Turkish conventions,
// whatever the machine's locale, because every literal amount in the program
// is written with the decimal comma.

#include <QString>
#include <QStringView>

#include <optional>

class Clock;

namespace amount {
// The three patterns the program writes amounts with.
inline constexpr QStringView totalPattern = u"###,###,###.00";
inline constexpr QStringView linePattern = u"###,###,##0.00";
inline constexpr QStringView receiptPattern = u"###,###,###.00 T.L.";
} // namespace amount

// Reads an amount text: digits, optionally grouped by three with '.', then an
// optional ',' and decimals. An empty integer part counts as zero (",45").
// Anything else (signs, blanks, exponents, nan, two commas, an amount of ten
// thousand billion or more, more than 64 characters) gives no value.
std::optional<double> tutarsayi(QStringView text);

// Writes an amount with a number pattern: '#' a digit where the number has
// one, '0' a digit or a zero, ',' between integer placeholders groups by three
// with '.', the first '.' is the decimal comma and the placeholders after it
// give the decimals; every other character is copied. The amount is rounded to
// the pattern's decimals. A value that is not finite gives an empty text.
QString tutarmetin(double amount, QStringView pattern);

// The present date ("dd.MM.yyyy") and time ("HH:mm:ss") as printed on a receipt.
QString dateText(const Clock& clock);
QString timeText(const Clock& clock);

// Adds a price to a total text and writes the result with the total pattern.
// Both texts are read back, so no floating-point error carries from line to line.
std::optional<QString> addToTotal(QStringView total, QStringView price);
