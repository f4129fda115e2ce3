/*
 * Lays a receipt text out on a paged device, either a PDF writer or a printer. drawReceipt splits
 * the text at CRLF and shrinks the painter's font until the widest line fits or reaches
 * readablePoints, then narrows the TAB stops. layOutLine breaks each line into rows of positioned
 * runs, wrapping at blanks where it can. drawReceipt draws the rows top-down, starting a new page
 * where a row would overflow. receiptPdf builds a PDF writer on the queue's paper that writes into
 * memory.
 */
#include "receiptlayout.h"

#include "cupsqueue.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {
// Lines are split at CRLF only, so a lone LF stays inside its line.
constexpr QStringView lineEnd = u"\r\n";

qreal nextTabStop(qreal x, qreal stop) {
    // Worked with a stop of 40: x 39 goes to 40 and x 40 goes to 80. The 1e-9 lets an x a rounding
    // hair below a stop count as on it.
    return (std::floor(x / stop + 1e-9) + 1) * stop;
}

// Width of a line with its TABs at their stops.
qreal naturalWidth(const QFontMetricsF& metrics, QStringView line, qreal tabStop) {
    qreal x = 0;
    const auto pieces = line.split(u'\t');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            x = nextTabStop(x, tabStop);
        x += metrics.horizontalAdvance(pieces[i].toString());
    }
    return x;
}

struct Run {
    qreal x;
    QString text;
};
using Row = std::vector<Run>;

// How many leading characters of the text fit into the width; at a blank
// where there is one, so words stay whole (then atBlank is set).
qsizetype fittingLength(const QFontMetricsF& metrics, const QString& text, qreal room,
                        bool* atBlank) {
    *atBlank = false;
    qsizetype lo = 0, hi = text.size();
    // mid rounds up, so lo always advances and the search ends; lo is the longest prefix whose
    // advance fits the room.
    while (lo < hi) { // the longest prefix that fits
        const qsizetype mid = (lo + hi + 1) / 2;
        if (metrics.horizontalAdvance(text.left(mid)) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    // Worked: "ab cd" with room for four characters gives lo 4 and a blank at 2. It returns 3, so
    // "ab " stays on this row and "cd" moves on.
    if (lo < text.size() && lo > 0) {
        const qsizetype blank = text.lastIndexOf(u' ', lo - 1);
        if (blank > 0) {
            *atBlank = true;
            return blank + 1;
        }
    }
    // May be 0 when not even one character fits; layOutLine raises that to 1.
    return lo;
}

// The rows a line takes at this width: TAB stops kept, too long a line wrapped.
void layOutLine(const QFontMetricsF& metrics, QStringView line, qreal width, qreal tabStop,
                std::vector<Row>& rows) {
    rows.emplace_back();
    qreal x = 0;
    const auto pieces = line.split(u'\t');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            x = nextTabStop(x, tabStop);
            // A TAB stop at or past the right edge starts a new row at x 0.
            if (x >= width) {
                rows.emplace_back();
                x = 0;
            }
        }
        QString rest = pieces[i].toString();
        while (!rest.isEmpty()) {
            const qreal advance = metrics.horizontalAdvance(rest);
            if (x + advance <= width) {
                rows.back().push_back({x, rest});
                x += advance;
                break;
            }
            bool atBlank = false;
            qsizetype n = fittingLength(metrics, rest, width - x, &atBlank);
            // At x 0 this branch cannot be taken, so a word that is too long is broken there
            // instead, and the loop always progresses.
            if (x > 0 && !atBlank) { // no word fits whole after the TAB: on the next row
                rows.emplace_back();
                x = 0;
                continue;
            }
            // At least one character per row, so a glyph wider than the page still moves the loop
            // on.
            n = std::max<qsizetype>(n, 1);
            rows.back().push_back({x, rest.left(n)});
            rest = rest.mid(n);
            rows.emplace_back();
            x = 0;
        }
    }
}
} // namespace

int drawReceipt(QPainter& painter, QPagedPaintDevice& device, const QString& text) {
    const qreal width = device.width();
    const qreal pageHeight = device.height();
    const auto lines = QStringView(text).split(lineEnd);

    QFont font = painter.font();
    // A font sized in pixels reports a point size of -1, so it is given 10 points to shrink from.
    if (font.pointSizeF() <= 0)
        font.setPointSizeF(10);
    auto widest = [&](const QFontMetricsF& metrics, int tabChars = 8) {
        const qreal stop = tabChars * metrics.averageCharWidth();
        qreal w = 0;
        for (const QStringView line : lines)
            w = std::max(w, naturalWidth(metrics, line, stop));
        return w;
    };
    // Shrink until the widest line fits, but never below a readable size.
    for (int round = 0; round < 8; ++round) {
        const qreal w = widest(QFontMetricsF(font, &device));
        if (w <= width || font.pointSizeF() <= readablePoints)
            break;
        // Worked: width 2000, widest 2500 and 10 pt give 10×0.8×0.995 = 7.96, which is raised to
        // 8. At most eight rounds are tried.
        font.setPointSizeF(std::max(readablePoints, font.pointSizeF() * width / w * 0.995));
    }
    painter.setFont(font);
    const QFontMetricsF metrics(font, &device);
    const qreal lineHeight = metrics.lineSpacing();
    // Still too wide at the smallest readable size: the TAB stops close up.
    int tabChars = 8;
    // TAB stops narrow from eight characters down to two, stopping at the first width where every
    // line fits.
    while (tabChars > 2 && widest(metrics, tabChars) > width)
        --tabChars;
    const qreal tabStop = tabChars * metrics.averageCharWidth();

    int pages = 1;
    qreal y = 0;
    std::vector<Row> rows;
    for (const QStringView line : lines) {
        rows.clear();
        layOutLine(metrics, line, width, tabStop, rows);
        for (const Row& row : rows) {
            // y > 0 keeps at least one row on each page, even a row taller than the page.
            if (y > 0 && y + lineHeight > pageHeight) {
                device.newPage();
                ++pages;
                y = 0;
            }
            for (const Run& run : row)
                painter.drawText(QPointF(run.x, y + metrics.ascent()), run.text);
            y += lineHeight;
        }
    }
    return pages;
}

QByteArray receiptPdf(const QString& text, const QueuePaper& paper) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 600 dpi, the device width and height that drawReceipt reads are in those units.
    writer.setResolution(600);
    writer.setTitle(QStringLiteral("TALVIREK fiş"));
    writer.setCreator(QStringLiteral("TALVIREK"));
    const QPageSize size(QSizeF(paper.width, paper.length), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    QMarginsF margins(paper.left, paper.top, paper.right, paper.bottom);
    // Margins that leave no printable area are dropped entirely rather than shrunk.
    if (margins.left() + margins.right() >= paper.width ||
        margins.top() + margins.bottom() >= paper.length)
        margins = {};
    writer.setPageLayout(
        QPageLayout(size, QPageLayout::Portrait, margins, QPageLayout::Millimeter));
    QPainter painter(&writer);
    painter.setFont(QGuiApplication::font());
    drawReceipt(painter, writer, text);
    // The PDF is written into bytes only when the painter ends, so this must come before the
    // return.
    painter.end();
    return bytes;
}
