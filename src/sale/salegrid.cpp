#include "salegrid.h"

#include "amounttext.h"
#include "barcode.h"
#include "products.h"

#include <limits>

namespace {
// The total of an empty sale is written as it stands, not as the pattern writes zero.
const QString emptyTotal = QStringLiteral("0,00");
constexpr int maxRows = std::numeric_limits<int>::max() / 16;
} // namespace

SaleGrid::SaleGrid(QObject* parent)
    : QAbstractTableModel(parent)
    , m_rows(2)
    , m_row(1)
    , m_col(1)
    , m_cells(2)
    , m_total(emptyTotal) {}

void SaleGrid::setRows(int rows) {
    rows = std::clamp(rows, 1, maxRows);
    if (rows == m_rows)
        return;
    if (rows > m_rows) {
        beginInsertRows({}, m_rows - 1, rows - 2);
        m_cells.resize(std::size_t(rows));
        m_rows = rows;
        endInsertRows();
    } else {
        // Row 0 is the header; model rows start at grid row 1.
        const bool removesModelRows = m_rows > 1;
        if (removesModelRows)
            beginRemoveRows({}, rows - 1, m_rows - 2);
        m_cells.resize(std::size_t(rows));
        m_cells.shrink_to_fit();
        m_rows = rows;
        if (removesModelRows)
            endRemoveRows();
        if (m_row > m_rows - 1)
            setRow(m_rows - 1);
    }
}

void SaleGrid::setRow(int row) {
    m_row = std::clamp(row, 0, m_rows - 1);
}

void SaleGrid::setCol(int col) {
    m_col = std::clamp(col, 0, columns - 1);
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

void SaleGrid::clearCells() {
    for (auto& row : m_cells)
        for (QString& text : row)
            text.clear();
    emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
    if (m_rows > 1)
        emit dataChanged(index(0, 0), index(m_rows - 2, columns - 1), {Qt::DisplayRole});
}

void SaleGrid::setTotal(const QString& total) {
    if (total == m_total)
        return;
    m_total = total;
    emit totalChanged(m_total);
}

void SaleGrid::tablohazirla() {
    clearCells();
    setRows(2);
    setCell(0, codeColumn, QStringLiteral("BARKOD"));
    setCell(0, nameColumn, QStringLiteral("ÜRÜN ADI"));
    setCell(0, amountColumn, QStringLiteral("TOPLAM"));
    setRow(1);
}

bool SaleGrid::addScan(const QString& code) {
    // A line goes in only while the grid waits at its code column.
    if (m_col != codeColumn)
        return false;
    // Made once: every scanned line shares these texts instead of holding copies.
    static const QString name = barcode::lineName.toString();
    static const QString price = barcode::price.toString();
    static const QString amountText =
        tutarmetin(tutarsayi(price).value_or(0), amount::linePattern);
    satirekle(code, name, amountText, price);
    return true;
}

bool SaleGrid::addQuickKey(int number) {
    if (number < 1 || number > int(products::table.size()))
        return false;
    // A key does not look at the current column: only scans wait for it.
    struct Texts {
        QString code, name, price;
    };
    static const std::array<Texts, products::table.size()> texts = [] {
        std::array<Texts, products::table.size()> t;
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = {products::table[i].code.toString(), products::table[i].name.toString(),
                    products::table[i].price.toString()};
        return t;
    }();
    const Texts& p = texts[std::size_t(number - 1)];
    satirekle(p.code, p.name, p.price, p.price);
    return true;
}

void SaleGrid::clear() {
    setTotal(emptyTotal);
    tablohazirla();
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
    const auto sum = addToTotal(m_total, priceText);
    if (!sum)
        return false;
    setTotal(*sum);
    return true;
}

int SaleGrid::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows - 1;
}

int SaleGrid::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns;
}

QVariant SaleGrid::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return cell(index.row() + 1, index.column());
    if (role == Qt::TextAlignmentRole && index.column() == amountColumn)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

QVariant SaleGrid::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns)
        return {};
    if (role == Qt::DisplayRole)
        return cell(0, section);
    return {};
}

Qt::ItemFlags SaleGrid::flags(const QModelIndex& index) const {
    // Lines are shown, never picked: the view must not move the current cell.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
