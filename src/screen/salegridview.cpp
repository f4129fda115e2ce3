#include "salegridview.h"

#include "activeresize.h"
#include "cellfit.h"
#include "flatscrollbar.h"
#include "layouttable.h"
#include "sale/salegrid.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace {
constexpr int cellPadding = 4;

// Cells are plain text: drawn directly, without the style's item panel, so a
// scan that repaints the grid costs little whatever the style.
class CellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            return;
        const QRect area = option.rect.adjusted(cellPadding, 0, -cellPadding, 0);
        const QVariant alignment = index.data(Qt::TextAlignmentRole);
        const int flags = alignment.isValid() ? alignment.value<Qt::Alignment>().toInt()
                                              : int(Qt::AlignLeft | Qt::AlignVCenter);
        const Prepared& prepared = staticText(text, option.font, area.width());
        const QSizeF size = prepared.text.size();
        qreal x = area.left();
        if (flags & Qt::AlignRight)
            x = area.right() + 1 - size.width();
        else if (flags & Qt::AlignHCenter)
            x = area.left() + (area.width() - size.width()) / 2;
        const qreal y = area.top() + (area.height() - size.height()) / 2;
        painter->setFont(prepared.font);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawStaticText(QPointF(x, y), prepared.text);
    }

private:
    struct Prepared {
        QStaticText text;
        QFont font;
    };

    // Laid-out texts by text and width: names and prices repeat from line to
    // line, and a repaint then only draws glyphs. A text too wide is drawn
    // smaller first, and cut only where even that is too wide.
    const Prepared& staticText(const QString& text, const QFont& font, int width) const {
        if (font != m_font || m_cache.size() > 512) {
            m_cache.clear();
            m_font = font;
        }
        const QString key = text + QChar(0) + QString::number(width);
        auto it = m_cache.find(key);
        if (it == m_cache.end()) {
            const QFont fitting = cellfit::fittingFont(text, font, width);
            const QFontMetrics metrics(fitting);
            QStaticText prepared(metrics.horizontalAdvance(text) > width
                                     ? metrics.elidedText(text, Qt::ElideLeft, width)
                                     : text);
            prepared.setTextFormat(Qt::PlainText);
            prepared.prepare(QTransform(), fitting);
            it = m_cache.insert(key, Prepared{prepared, fitting});
        }
        return *it;
    }

    mutable QHash<QString, Prepared> m_cache;
    mutable QFont m_font;
};

// The header's height is the grid's row height, set with the scale: it is
// never measured from its captions (the table asks at every change of its
// geometry, and each asking lays the captions out again).
class FixedHeader final : public QHeaderView {
public:
    using QHeaderView::QHeaderView;
    QSize sizeHint() const override { return QSize(length(), minimumHeight()); }
};
} // namespace

SaleGridView::SaleGridView(SaleGrid* grid, const ActiveResize* scaler, QWidget* parent)
    : QTableView(parent)
    , m_grid(grid)
    , m_scaler(scaler) {
    setHorizontalHeader(new FixedHeader(Qt::Horizontal, this));
    verticalHeader()->hide(); // before the model: a hidden header is never measured
    setModel(grid);
    setItemDelegate(new CellDelegate(this));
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
    setVerticalScrollBar(new FlatScrollBar(Qt::Vertical, this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed sizes: a sale of a hundred thousand lines must not be measured line by line.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setFocusPolicy(Qt::NoFocus);

    // A new line would have the table lay out and repaint the whole grid:
    // lines are only ever added at the end, so the view scrolls by moving
    // pixels and paints the new rows, and the rows changed since, itself.
    disconnect(verticalHeader(), SIGNAL(sectionCountChanged(int, int)), this,
               SLOT(rowCountChanged(int, int)));
    connect(verticalHeader(), &QHeaderView::sectionCountChanged, this,
            &SaleGridView::rowCountChanges);
}

void SaleGridView::applyScale() {
    const auto widths = layout::gridColumnTwips();
    for (int c = 0; c < int(widths.size()); ++c)
        setColumnWidth(c, std::max(c == 0 ? 1 : 0, m_scaler->pixelsX(widths[std::size_t(c)])));
    const int rowHeight = fontMetrics().height() + 8;
    verticalHeader()->setDefaultSectionSize(rowHeight);
    horizontalHeader()->setFixedHeight(rowHeight);
    horizontalHeader()->setFont(font());
}

void SaleGridView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyScale();
}

void SaleGridView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                               const QList<int>& roles) {
    if (topLeft.isValid())
        m_firstStale = m_firstStale < 0 ? topLeft.row() : std::min(m_firstStale, topLeft.row());
    QTableView::dataChanged(topLeft, bottomRight, roles);
}

void SaleGridView::rowCountChanges(int oldCount, int newCount) {
    if (newCount < oldCount) {
        QTableView::rowCountChanged(oldCount, newCount); // the sale cleared: laid out afresh
        m_firstStale = -1;
        return;
    }
    m_firstStale = m_firstStale < 0 ? oldCount : std::min(m_firstStale, oldCount);
    // A burst of scans adds many lines before the view is painted: shown once.
    if (m_scrollPending)
        return;
    m_scrollPending = true;
    QMetaObject::invokeMethod(this, &SaleGridView::showNewRows, Qt::QueuedConnection);
}

void SaleGridView::showNewRows() {
    m_scrollPending = false;
    updateGeometries(); // the scroll bar's range
    scrollToBottom();
    // Scrolling moved the pixels as they were; the rows whose content came or
    // changed since are painted at their new places, and nothing above them.
    if (m_firstStale >= 0) {
        const int top = std::max(0, rowViewportPosition(m_firstStale));
        if (top < viewport()->height())
            viewport()->update(QRect(0, top, viewport()->width(), viewport()->height() - top));
        m_firstStale = -1;
    }
}
