#include "cellfit.h"

#include <QFontMetricsF>

#include <algorithm>

namespace cellfit {

QFont fittingFont(const QString& text, const QFont& font, int width) {
    const qreal advance = QFontMetricsF(font).horizontalAdvance(text);
    if (advance <= width || advance <= 0)
        return font;
    // Text widths grow with the size nearly in proportion; a step or two
    // down settles what hinting adds.
    qreal scale = std::max(leastScale, width / advance);
    QFont smaller = font;
    for (int step = 0; step < 4; ++step) {
        if (font.pixelSize() > 0)
            smaller.setPixelSize(std::max(1, int(font.pixelSize() * scale)));
        else
            smaller.setPointSizeF(font.pointSizeF() * scale);
        if (scale <= leastScale || QFontMetricsF(smaller).horizontalAdvance(text) <= width)
            break;
        scale = std::max(leastScale, scale * 0.97);
    }
    return smaller;
}

} // namespace cellfit
