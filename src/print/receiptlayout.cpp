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
constexpr QStringView lineEnd = u"\r\n";

qreal nextTabStop(qreal x, qreal stop) {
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
    while (lo < hi) { // the longest prefix that fits
        const qsizetype mid = (lo + hi + 1) / 2;
        if (metrics.horizontalAdvance(text.left(mid)) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo < text.size() && lo > 0) {
        const qsizetype blank = text.lastIndexOf(u' ', lo - 1);
        if (blank > 0) {
            *atBlank = true;
            return blank + 1;
        }
    }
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
            if (x > 0 && !atBlank) { // no word fits whole after the TAB: on the next row
                rows.emplace_back();
                x = 0;
                continue;
            }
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
        font.setPointSizeF(std::max(readablePoints, font.pointSizeF() * width / w * 0.995));
    }
    painter.setFont(font);
    const QFontMetricsF metrics(font, &device);
    const qreal lineHeight = metrics.lineSpacing();
    // Still too wide at the smallest readable size: the TAB stops close up.
    int tabChars = 8;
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
    writer.setResolution(600);
    writer.setTitle(QStringLiteral("TALVIREK fiş"));
    writer.setCreator(QStringLiteral("TALVIREK"));
    const QPageSize size(QSizeF(paper.width, paper.length), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    QMarginsF margins(paper.left, paper.top, paper.right, paper.bottom);
    if (margins.left() + margins.right() >= paper.width ||
        margins.top() + margins.bottom() >= paper.length)
        margins = {};
    writer.setPageLayout(
        QPageLayout(size, QPageLayout::Portrait, margins, QPageLayout::Millimeter));
    QPainter painter(&writer);
    painter.setFont(QGuiApplication::font());
    drawReceipt(painter, writer, text);
    painter.end();
    return bytes;
}

namespace {
struct Mapping {
    char16_t unicode;
    unsigned char byte;
};
// The upper half of code page 857 (Turkish), by Unicode value.
constexpr Mapping codePage857[] = {
    {0x00A0, 0xFF}, {0x00A1, 0xAD}, {0x00A2, 0xBD}, {0x00A3, 0x9C}, {0x00A4, 0xCF}, {0x00A5, 0xBE},
    {0x00A6, 0xDD}, {0x00A7, 0xF5}, {0x00A8, 0xF9}, {0x00A9, 0xB8}, {0x00AA, 0xD1}, {0x00AB, 0xAE},
    {0x00AC, 0xAA}, {0x00AD, 0xF0}, {0x00AE, 0xA9}, {0x00AF, 0xEE}, {0x00B0, 0xF8}, {0x00B1, 0xF1},
    {0x00B2, 0xFD}, {0x00B3, 0xFC}, {0x00B4, 0xEF}, {0x00B5, 0xE6}, {0x00B6, 0xF4}, {0x00B7, 0xFA},
    {0x00B8, 0xF7}, {0x00B9, 0xFB}, {0x00BA, 0xD0}, {0x00BB, 0xAF}, {0x00BC, 0xAC}, {0x00BD, 0xAB},
    {0x00BE, 0xF3}, {0x00BF, 0xA8}, {0x00C0, 0xB7}, {0x00C1, 0xB5}, {0x00C2, 0xB6}, {0x00C3, 0xC7},
    {0x00C4, 0x8E}, {0x00C5, 0x8F}, {0x00C6, 0x92}, {0x00C7, 0x80}, {0x00C8, 0xD4}, {0x00C9, 0x90},
    {0x00CA, 0xD2}, {0x00CB, 0xD3}, {0x00CC, 0xDE}, {0x00CD, 0xD6}, {0x00CE, 0xD7}, {0x00CF, 0xD8},
    {0x00D1, 0xA5}, {0x00D2, 0xE3}, {0x00D3, 0xE0}, {0x00D4, 0xE2}, {0x00D5, 0xE5}, {0x00D6, 0x99},
    {0x00D7, 0xE8}, {0x00D8, 0x9D}, {0x00D9, 0xEB}, {0x00DA, 0xE9}, {0x00DB, 0xEA}, {0x00DC, 0x9A},
    {0x00DF, 0xE1}, {0x00E0, 0x85}, {0x00E1, 0xA0}, {0x00E2, 0x83}, {0x00E3, 0xC6}, {0x00E4, 0x84},
    {0x00E5, 0x86}, {0x00E6, 0x91}, {0x00E7, 0x87}, {0x00E8, 0x8A}, {0x00E9, 0x82}, {0x00EA, 0x88},
    {0x00EB, 0x89}, {0x00EC, 0xEC}, {0x00ED, 0xA1}, {0x00EE, 0x8C}, {0x00EF, 0x8B}, {0x00F1, 0xA4},
    {0x00F2, 0x95}, {0x00F3, 0xA2}, {0x00F4, 0x93}, {0x00F5, 0xE4}, {0x00F6, 0x94}, {0x00F7, 0xF6},
    {0x00F8, 0x9B}, {0x00F9, 0x97}, {0x00FA, 0xA3}, {0x00FB, 0x96}, {0x00FC, 0x81}, {0x00FF, 0xED},
    {0x011E, 0xA6}, {0x011F, 0xA7}, {0x0130, 0x98}, {0x0131, 0x8D}, {0x015E, 0x9E}, {0x015F, 0x9F},
    {0x2500, 0xC4}, {0x2502, 0xB3}, {0x250C, 0xDA}, {0x2510, 0xBF}, {0x2514, 0xC0}, {0x2518, 0xD9},
    {0x251C, 0xC3}, {0x2524, 0xB4}, {0x252C, 0xC2}, {0x2534, 0xC1}, {0x253C, 0xC5}, {0x2550, 0xCD},
    {0x2551, 0xBA}, {0x2554, 0xC9}, {0x2557, 0xBB}, {0x255A, 0xC8}, {0x255D, 0xBC}, {0x2560, 0xCC},
    {0x2563, 0xB9}, {0x2566, 0xCB}, {0x2569, 0xCA}, {0x256C, 0xCE}, {0x2580, 0xDF}, {0x2584, 0xDC},
    {0x2588, 0xDB}, {0x2591, 0xB0}, {0x2592, 0xB1}, {0x2593, 0xB2}, {0x25A0, 0xFE},
};
} // namespace

char toCodePage857(char32_t c) {
    if (c < 0x80)
        return char(c);
    const auto end = std::end(codePage857);
    const auto it = std::lower_bound(std::begin(codePage857), end, c,
                                     [](const Mapping& m, char32_t v) { return m.unicode < v; });
    return it != end && it->unicode == c ? char(it->byte) : '?';
}

QByteArray escposReceipt(const QString& text, const EscPosSettings& settings) {
    const int columns = std::max(8, settings.columns);
    const int tabWidth = std::max(1, columns / 6);
    QByteArray out;
    out.reserve(text.size() + 64);
    out += "\x1b@";                                     // initialise
    out += "\x1bt";                                     // character table:
    out += char(std::clamp(settings.codePage, 0, 255)); // code page 857
    for (const QStringView line : QStringView(text).split(lineEnd)) {
        std::u32string row;
        for (const char32_t c : line.toUcs4()) {
            if (c == U'\t') {
                do
                    row += U' ';
                while (row.size() % std::size_t(tabWidth) != 0);
            } else if (c >= 0x20) {
                row += c;
            }
        }
        // Wrapped at the paper's columns, at a blank where there is one.
        std::size_t start = 0;
        do {
            std::size_t length = std::min(row.size() - start, std::size_t(columns));
            if (start + length < row.size()) {
                const std::size_t blank = row.rfind(U' ', start + length - 1);
                if (blank != std::u32string::npos && blank > start)
                    length = blank + 1 - start;
            }
            for (std::size_t i = start; i < start + length; ++i)
                out += toCodePage857(row[i]);
            out += '\n';
            start += length;
        } while (start < row.size());
    }
    if (settings.drawer)
        out += QByteArray("\x1bp\x00\x19\xfa", 5); // pulse pin 2: 50 ms on, 500 ms off
    out += "\x1b"
           "d\x04"; // feed past the cutter
    if (settings.cut)
        out += "\x1dV\x01"; // partial cut
    return out;
}
