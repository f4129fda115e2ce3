#pragma once
// The current sale: the grid of text cells that the sale screen shows, its
// current cell, and the running total text. The sale changes only through its
// operations (a scanned code, a quick key, clearing), so the total always
// equals the lines.
//
// The grid's own coordinates follow the counter's paper form: row 0 holds the
// headers, column 0 is a narrow fixed column, the data lines start at row 1 and
// the last row is always the empty row that takes the next line. Item views
// see row 0 as the horizontal header and grid row r as model row r - 1.

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <deque>

struct GridContract;

class SaleGrid final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int codeColumn = 1;
    static constexpr int nameColumn = 2;
    static constexpr int amountColumn = 3;
    static constexpr int columns = 4;

    explicit SaleGrid(QObject* parent = nullptr);

    // The sale's operations.
    // A scanned code as a "BARKODLU ÜRÜN" line at 1,00. False, and nothing
    // added, while the grid does not wait at its code column.
    bool addScan(const QString& code);
    // Quick key 1 to 18: its product at its price. False for another number.
    bool addQuickKey(int number);
    // Clears the sale: no lines, total "0,00".
    void clear();
    bool isEmpty() const { return lineCount() == 0; }

    // Writes one line into the empty last row, opens a new empty row below it,
    // puts the current cell on it and adds the price to the total. The line is
    // never written over an earlier one. Returns false when the price or the
    // total is not an amount text; the line is still written, the total is not.
    bool satirekle(const QString& code, const QString& name, const QString& amountText,
                   const QString& priceText);
    // Resets the grid to an empty sale with its headers. The total and the
    // current column are left alone.
    void tablohazirla();

    // Reading the sale. The filled lines are grid rows 1 .. lineCount().
    int lineCount() const { return m_rows - 2; }
    QString cell(int row, int col) const;
    // Running total as shown on screen; "0,00" for an empty sale.
    QString total() const { return m_total; }
    int rows() const { return m_rows; }
    int row() const { return m_row; }
    int col() const { return m_col; }

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void totalChanged(const QString& total);

private:
    // The grid contract the operations are built on; tests reach it through
    // GridContract (tests/support/mock), nothing else may.
    friend struct GridContract;
    void setRows(int rows);
    void setRow(int row);
    void setCol(int col);
    void setCell(int row, int col, const QString& text);
    void clearCells(); // empties every cell, the headers included
    void setTotal(const QString& total);

    // The fixed column 0 never holds text, so only columns 1 to 3 are kept.
    QString& at(int row, int col) { return m_cells[std::size_t(row)][std::size_t(col - 1)]; }
    const QString& at(int row, int col) const {
        return m_cells[std::size_t(row)][std::size_t(col - 1)];
    }
    bool inside(int row, int col) const {
        return row >= 0 && row < m_rows && col >= 1 && col < columns;
    }

    int m_rows = 0;
    int m_row = 0;
    int m_col = 0;
    // One entry a row; a deque grows without copying the sale or keeping
    // spare room for half of it, as a vector would.
    std::deque<std::array<QString, columns - 1>> m_cells;
    QString m_total;
};
