#pragma once
// The sale grid's inner contract, for tests that must put the grid in states
// that the sale's own operations never make (a current cell moved away, a row
// count set from outside).

#include "sale/salegrid.h"

struct GridContract {
    static void setRows(SaleGrid& g, int rows) { g.setRows(rows); }
    static void setRow(SaleGrid& g, int row) { g.setRow(row); }
    static void setCol(SaleGrid& g, int col) { g.setCol(col); }
    static void clearCells(SaleGrid& g) { g.clearCells(); }
};
