#include "salegridview.h"

#include "activeresize.h"
#include "sale/salegrid.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

namespace {
// Column 0 keeps its design width of one pixel, so that it hardly shows.
constexpr int fixedColumnTwips = 15;
} // namespace

SaleGridView::SaleGridView(SaleGrid* grid, const ActiveResize* scaler, QWidget* parent)
    : QTableView(parent)
    , m_grid(grid)
    , m_scaler(scaler) {
    setModel(grid);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    // Where a long code does not fit, its distinguishing last digits stay visible.
    setTextElideMode(Qt::ElideLeft);
    setCornerButtonEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalHeader()->hide();
    // Fixed sizes: a sale of a hundred thousand lines must not be measured line by line.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setFocusPolicy(Qt::NoFocus);

    connect(grid, &SaleGrid::columnWidthChanged, this, [this] { applyScale(); });
    connect(grid, &QAbstractItemModel::rowsInserted, this, &SaleGridView::scrollToNewest);
}

void SaleGridView::applyScale() {
    for (int c = 0; c < m_grid->cols(); ++c) {
        const int twips = c == 0 ? fixedColumnTwips : m_grid->colWidth(c);
        if (twips >= 0)
            setColumnWidth(c, std::max(c == 0 ? 1 : 0, m_scaler->pixelsX(twips)));
    }
    const int rowHeight = fontMetrics().height() + 8;
    verticalHeader()->setDefaultSectionSize(rowHeight);
    horizontalHeader()->setFixedHeight(rowHeight);
}

void SaleGridView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyScale();
}

void SaleGridView::scrollToNewest() {
    // A burst of scans adds many lines before the view is painted; scroll once.
    if (m_scrollPending)
        return;
    m_scrollPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scrollPending = false;
            scrollToBottom();
        },
        Qt::QueuedConnection);
}
