#pragma once
// A grid cell's text whole where it can be: a code longer than its column
// (a 13-digit code on a 4:3 screen) is drawn in a smaller size of the grid's
// font, down to what is still read at a glance; only beyond that is it cut.

#include <QFont>
#include <QString>

namespace cellfit {
// The least a cell's font is made, against the grid's own.
inline constexpr qreal leastScale = 0.6;

// The font `text` is drawn in within `width` pixels: the grid's own font
// where it fits, else a smaller one that fits, no smaller than leastScale of it.
QFont fittingFont(const QString& text, const QFont& font, int width);
} // namespace cellfit
