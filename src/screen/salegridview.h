#pragma once
// The sale grid on screen: a read-only view on the sale that shows its header
// row and lines, sizes its columns from the layout table's widths in twips
// at the window's scale, and always keeps the newest line in view. Touching
// it selects nothing.

#include <QTableView>

class ActiveResize;
class SaleGrid;

class SaleGridView final : public QTableView {
    Q_OBJECT
public:
    SaleGridView(SaleGrid* grid, const ActiveResize* scaler, QWidget* parent = nullptr);

    // Applies the layout table's column widths at the present scale, and row
    // heights for the font.
    void applyScale();

protected:
    void changeEvent(QEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    void rowCountChanges(int oldCount, int newCount);
    void showNewRows();

    SaleGrid* m_grid;
    const ActiveResize* m_scaler;
    bool m_scrollPending = false;
    // The first row whose pixels may be stale once the view scrolls: lines
    // added and cells changed since it last scrolled (-1: none).
    int m_firstStale = -1;
};
