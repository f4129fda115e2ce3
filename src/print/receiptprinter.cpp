/*
 * Prints a receipt through Qt's printer support on the desktop's default printer, and lays the
 * text out more simply than the PDF path. Each line takes exactly one row, with TABs moving to
 * fixed stops of eight average character widths and no shrinking or wrapping. A new page starts
 * where the next line would not fit.
 */
#include "receiptprinter.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

bool SystemPrinter::print(const QString& text) {
    const QPrinterInfo target = QPrinterInfo::defaultPrinter();
    if (target.isNull())
        return false;
    // HighResolution gives device units at the printer's full resolution, which drawReceipt
    // measures in.
    QPrinter printer(target, QPrinter::HighResolution);
    // Refused when there is no usable printer or when output is redirected to a file.
    if (!printer.isValid() || printer.outputFormat() != QPrinter::NativeFormat ||
        !printer.outputFileName().isEmpty())
        return false; // a receipt goes to a printer or nowhere, never into a file
    printer.setDocName(QStringLiteral("TALVIREK fiş"));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    drawReceipt(painter, printer, text);
    // painter.end's result is print's result, so a device that fails at the end counts as not
    // printed.
    return painter.end();
}

int drawReceipt(QPainter& painter, QPagedPaintDevice& device, const QString& text) {
    const QFontMetricsF metrics(painter.font(), &device);
    const qreal lineHeight = metrics.lineSpacing();
    const qreal pageHeight = device.height();
    const qreal tabStop = 8 * metrics.averageCharWidth();

    int pages = 1;
    qreal y = 0;
    const auto lines = QStringView(text).split(u"\r\n");
    for (const QStringView line : lines) {
        // y > 0 keeps at least one line on each page.
        if (y > 0 && y + lineHeight > pageHeight) {
            device.newPage();
            ++pages;
            y = 0;
        }
        // Each TAB moves on to the next fixed stop; the pieces between are drawn as they are.
        qreal x = 0;
        const auto pieces = line.split(u'\t');
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                x = (std::floor(x / tabStop + 1e-9) + 1) * tabStop;
            const QString piece = pieces[i].toString();
            // An empty piece between two TABs draws nothing but still moves x on one stop.
            if (!piece.isEmpty()) {
                painter.drawText(QPointF(x, y + metrics.ascent()), piece);
                x += metrics.horizontalAdvance(piece);
            }
        }
        y += lineHeight;
    }
    return pages;
}
