#include "salegrid.h"

#include "amounttext.h"

#include <cmath>
#include <limits>

namespace {
const QString emptyTotal = QStringLiteral("0,00");
constexpr int maxRows = std::numeric_limits<int>::max() / 16;
constexpr int maxCols = 64;

// Width of a column as a share of the grid, to the nearest twip, a half to the even one.
int shareOf(int gridWidthTwips, double divisor) {
    return int(std::nearbyint(double(gridWidthTwips) / divisor));
}
} // namespace

SaleGrid::SaleGrid(QObject* parent)
    : QAbstractTableModel(parent)
    , m_rows(2)
    , m_cols(4)
    , m_row(1)
    , m_col(1)
    , m_cells(8)
    , m_widths(4, -1)
    , m_total(emptyTotal) {}

void SaleGrid::setRows(int rows) {
    rows = std::clamp(rows, 1, maxRows);
    if (rows == m_rows)
        return;
    if (rows > m_rows) {
        beginInsertRows({}, m_rows - 1, rows - 2);
        m_cells.resize(std::size_t(rows) * std::size_t(m_cols));
        m_rows = rows;
        endInsertRows();
    } else {
        // Row 0 is the header; model rows start at grid row 1.
        const bool removesModelRows = m_rows > 1;
        if (removesModelRows)
            beginRemoveRows({}, rows - 1, m_rows - 2);
        m_cells.resize(std::size_t(rows) * std::size_t(m_cols));
        m_cells.shrink_to_fit();
        m_rows = rows;
        if (removesModelRows)
            endRemoveRows();
        if (m_row > m_rows - 1)
            setRow(m_rows - 1);
    }
}

void SaleGrid::setCols(int cols) {
    cols = std::clamp(cols, 1, maxCols);
    if (cols == m_cols)
        return;
    std::vector<QString> cells(std::size_t(m_rows) * std::size_t(cols));
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < std::min(cols, m_cols); ++c)
            cells[std::size_t(r) * std::size_t(cols) + std::size_t(c)] = std::move(at(r, c));
    if (cols > m_cols)
        beginInsertColumns({}, m_cols, cols - 1);
    else
        beginRemoveColumns({}, cols, m_cols - 1);
    const bool growing = cols > m_cols;
    m_cells = std::move(cells);
    m_widths.resize(cols, -1);
    m_cols = cols;
    if (growing)
        endInsertColumns();
    else
        endRemoveColumns();
    if (m_col > m_cols - 1)
        setCol(m_cols - 1);
}

void SaleGrid::setRow(int row) {
    row = std::clamp(row, 0, m_rows - 1);
    if (row == m_row)
        return;
    m_row = row;
    emit currentCellChanged(m_row, m_col);
}

void SaleGrid::setCol(int col) {
    col = std::clamp(col, 0, m_cols - 1);
    if (col == m_col)
        return;
    m_col = col;
    emit currentCellChanged(m_row, m_col);
}

QString SaleGrid::cell(int row, int col) const {
    return inside(row, col) ? at(row, col) : QString();
}

void SaleGrid::setCell(int row, int col, const QString& text) {
    if (!inside(row, col) || at(row, col) == text)
        return;
    at(row, col) = text;
    if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, col, col);
    } else {
        const QModelIndex i = index(row - 1, col);
        emit dataChanged(i, i, {Qt::DisplayRole});
    }
}

int SaleGrid::colWidth(int col) const {
    return col >= 0 && col < m_cols ? m_widths[col] : -1;
}

void SaleGrid::setColWidth(int col, int twips) {
    if (col < 0 || col >= m_cols || twips < 0)
        return;
    m_widths[col] = twips;
    emit columnWidthChanged(col, twips);
}

void SaleGrid::clearCells() {
    for (QString& text : m_cells)
        text.clear();
    emit headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
    if (m_rows > 1)
        emit dataChanged(index(0, 0), index(m_rows - 2, m_cols - 1), {Qt::DisplayRole});
}

void SaleGrid::setTotal(const QString& total) {
    if (total == m_total)
        return;
    m_total = total;
    emit totalChanged(m_total);
}

void SaleGrid::tablohazirla(int gridWidthTwips) {
    clearCells();
    setRows(2);
    setCols(4);
    setCell(0, codeColumn, QStringLiteral("BARKOD"));
    setCell(0, nameColumn, QStringLiteral("ÜRÜN ADI"));
    setCell(0, amountColumn, QStringLiteral("TOPLAM"));
    // The name column takes the grid width divided by 2,2; the other two a quarter.
    const double nameDivisor = tutarsayi(u"2,2").value_or(2.2);
    setColWidth(codeColumn, shareOf(gridWidthTwips, 4));
    setColWidth(nameColumn, shareOf(gridWidthTwips, nameDivisor));
    setColWidth(amountColumn, shareOf(gridWidthTwips, 4));
    setRow(1);
}

bool SaleGrid::satirekle(const QString& code, const QString& name, const QString& amountText,
                         const QString& priceText) {
    // Always the empty last row: a line written where the current row happened
    // to stand would replace an earlier line whose amount stays in the total.
    const int target = m_rows - 1;
    setCell(target, codeColumn, code);
    setCell(target, nameColumn, name);
    setCell(target, amountColumn, amountText);
    setRows(m_rows + 1);
    setCol(codeColumn);
    setRow(m_rows - 1);
    const auto sum = toplamaEkle(m_total, priceText);
    if (!sum)
        return false;
    setTotal(*sum);
    return true;
}

int SaleGrid::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows - 1;
}

int SaleGrid::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_cols;
}

QVariant SaleGrid::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return at(index.row() + 1, index.column());
    if (role == Qt::TextAlignmentRole && index.column() == amountColumn)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

QVariant SaleGrid::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_cols)
        return {};
    if (role == Qt::DisplayRole)
        return at(0, section);
    return {};
}

Qt::ItemFlags SaleGrid::flags(const QModelIndex& index) const {
    // Lines are shown, never picked: the view must not move the current cell.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
