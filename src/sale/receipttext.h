#pragma once
// The text of a receipt: header, two lines per sale line and the total, with
// CR LF line ends and TAB characters where the printer should indent.

#include <QString>

class Clock;
class SaleGrid;

// Composes the receipt of the sale in the grid. The grid and the total are
// only read; the total is printed as shown on screen.
QString receiptText(const SaleGrid& grid, const Clock& clock, const QString& hostName);
