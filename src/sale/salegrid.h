#pragma once
// The current sale: the grid of text cells that the sale screen shows, its
// current cell, its column widths in twips, and the running total text.
//
// The grid's own coordinates follow the counter's paper form: row 0 holds the
// headers, column 0 is a narrow fixed column, the data lines start at row 1 and
// the last row is always the empty row that takes the next line. Item views
// see row 0 as the horizontal header and grid row r as model row r - 1.

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <vector>

class SaleGrid final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int codeColumn = 1;
    static constexpr int nameColumn = 2;
    static constexpr int amountColumn = 3;

    explicit SaleGrid(QObject* parent = nullptr);

    // Grid contract: rows and columns including the header row and fixed column.
    int rows() const { return m_rows; }
    void setRows(int rows);
    int cols() const { return m_cols; }
    void setCols(int cols);
    int row() const { return m_row; }
    void setRow(int row);
    int col() const { return m_col; }
    void setCol(int col);
    QString cell(int row, int col) const;
    void setCell(int row, int col, const QString& text);
    int colWidth(int col) const; // twips; -1 where never set
    void setColWidth(int col, int twips);
    void clearCells(); // empties every cell, the headers included

    // The filled lines are grid rows 1 .. lineCount().
    int lineCount() const { return m_rows - 2; }

    // Running total as shown under the grid's owner; "0,00" for an empty sale.
    QString total() const { return m_total; }
    void setTotal(const QString& total);

    // Resets the grid to an empty sale with its headers; column widths follow
    // the grid's width in twips. The total and the current column are left alone.
    void tablohazirla(int gridWidthTwips);

    // Writes one line into the empty last row, opens a new empty row below it,
    // puts the current cell on it and adds the price to the total. The line is
    // never written over an earlier one. Returns false when the price or the
    // total is not an amount text; the line is still written, the total is not.
    bool satirekle(const QString& code, const QString& name, const QString& amountText,
                   const QString& priceText);

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void totalChanged(const QString& total);
    void currentCellChanged(int row, int col);
    void columnWidthChanged(int col, int twips);

private:
    QString& at(int row, int col) {
        return m_cells[std::size_t(row) * std::size_t(m_cols) + std::size_t(col)];
    }
    const QString& at(int row, int col) const {
        return m_cells[std::size_t(row) * std::size_t(m_cols) + std::size_t(col)];
    }
    bool inside(int row, int col) const {
        return row >= 0 && row < m_rows && col >= 0 && col < m_cols;
    }

    int m_rows = 0;
    int m_cols = 0;
    int m_row = 0;
    int m_col = 0;
    std::vector<QString> m_cells; // row-major, m_rows * m_cols
    QList<int> m_widths;
    QString m_total;
};
