#pragma once
// JPEG files made on the spot for the picture-fault tests.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

// A plain JPEG of the given size; a progressive one on request (libjpeg keeps
// all of such a picture's coefficients while decoding it).
inline QByteArray jpegBytes(int width, int height, bool progressive = false) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(progressive ? QColor(200, 60, 40) : QColor(40, 160, 60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.setQuality(70);
    writer.write(image);
    return bytes;
}

// The same JPEG with its frame header (marker 0xC0 baseline, 0xC2
// progressive) claiming another size (big-endian height, width).
inline QByteArray claimingSize(QByteArray bytes, char marker, int width, int height) {
    QByteArray frame("\xFF", 1);
    frame.append(marker);
    const qsizetype sof = bytes.indexOf(frame);
    if (sof < 0)
        return {};
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height & 0xFF);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xFF);
    return bytes;
}

// A small JPEG whose header claims the given size.
inline QByteArray jpegClaiming(int width, int height) {
    return claimingSize(jpegBytes(16, 16), '\xC0', width, height);
}

// A progressive JPEG whose last scan is repeated until it has the given
// number of scans: every decoder goes through each of them again.
inline QByteArray jpegWithScans(int width, int height, int scans) {
    QByteArray bytes = jpegBytes(width, height, true);
    const QByteArray sos("\xFF\xDA", 2);
    const qsizetype last = bytes.lastIndexOf(sos);
    const qsizetype end = bytes.lastIndexOf(QByteArray("\xFF\xD9", 2));
    if (last < 0 || end < last)
        return {};
    const QByteArray scan = bytes.mid(last, end - last);
    const int has = int(bytes.count(sos));
    QByteArray more;
    for (int i = has; i < scans; ++i)
        more += scan;
    return bytes.insert(end, more);
}

// A small progressive JPEG whose header claims the given size.
inline QByteArray progressiveJpegClaiming(int width, int height) {
    return claimingSize(jpegBytes(16, 16, true), '\xC2', width, height);
}
