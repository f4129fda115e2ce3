#pragma once
// Keeps the sales screen's layout in proportion to its window: every control
// registered with its design rectangle in twips is placed at that rectangle
// scaled to the window's inner size, and its design font is scaled with it.
// Edges are scaled, not sizes, so neighbouring controls stay flush.

#include "layouttable.h"

#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

class ActiveResize final : public QObject {
    Q_OBJECT
public:
    explicit ActiveResize(QWidget* form, QSize designClientTwips = layout::designClient);

    // Registers a control; a frame must be registered before what it holds.
    void add(QWidget* control, QRect twips, QWidget* frame = nullptr,
             std::optional<DesignFont> font = std::nullopt);
    // Registers a control of the sales screen where the layout table puts
    // the control of its object name.
    void place(QWidget* control, QWidget* frame = nullptr);

    // Fonts follow the smaller of the two scales so text still fits its control.
    double fontScale() const { return std::min(m_scaleX, m_scaleY); }

    // Where a rectangle of the design, in twips from the window's corner,
    // stands on a window of this inner size, in device-independent pixels.
    static QRect placeAt(QRect absoluteTwips, QSize client, QSize designClientTwips = layout::designClient);

    // The layout table's font for the named control on a window of this inner size.
    static QFont fontAt(QStringView name, QSize client, QSize designClientTwips = layout::designClient);

    // A horizontal length in twips at the present scale, in device-independent pixels.
    int pixelsX(int twips) const;
    // Pixel size of a design font at the present scale.
    int fontPixels(double points) const;

    void relayout();

signals:
    void relaidOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> control;
        QRect absolute;     // twips, relative to the window
        QPoint frameOrigin; // twips of the frame's origin, relative to the window
        QRect design;
        std::optional<DesignFont> font;
    };

    QWidget* m_form;
    QSize m_design;
    double m_scaleX = 1;
    double m_scaleY = 1;
    QList<Entry> m_entries;
    QHash<const QWidget*, qsizetype> m_index;
};
