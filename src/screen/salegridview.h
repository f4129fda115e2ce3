#pragma once
// The sale grid on screen: a read-only view on the sale that shows its header
// row and lines, sizes its columns from the widths the sale keeps in twips,
// and always keeps the newest line in view. Touching it selects nothing.

#include <QTableView>

class ActiveResize;
class SaleGrid;

class SaleGridView final : public QTableView {
    Q_OBJECT
public:
    SaleGridView(SaleGrid* grid, const ActiveResize* scaler, QWidget* parent = nullptr);

    // Applies the sale's column widths at the present scale, and row heights for the font.
    void applyScale();

protected:
    void changeEvent(QEvent* event) override;

private:
    void scrollToNewest();

    SaleGrid* m_grid;
    const ActiveResize* m_scaler;
    bool m_scrollPending = false;
};
