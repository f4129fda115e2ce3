#pragma once
// The grid's scroll bar: the style's own parts and behaviour, drawn in flat
// colours. Its range changes with every line of a sale, so it is redrawn at
// every scan; the style's shaded groove is a gradient over the whole bar,
// which Qt's raster engine hands out to a pool of threads and waits for.

#include <QScrollBar>

class FlatScrollBar final : public QScrollBar {
    Q_OBJECT
public:
    explicit FlatScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
