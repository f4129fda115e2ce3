/*
 * Decodes one JPEG with libjpeg straight to the upright size a caller asks for. start reads the
 * header and the EXIF orientation and picks libjpeg's scale. readLines then writes the rows into a
 * QImage's own buffer. decodeJpeg turns the result upright and stretches it to the exact size.
 * Each libjpeg stage has its own setjmp, so a fatal libjpeg error lands back in that stage and
 * returns false.
 */
#include "jpegdecoder.h"

#include "jpegsource.h"

#include <QTransform>

#include <cstring>

namespace {
// EXIF's orientation: how the stored picture is to be turned to be upright.
enum class Turn { None, Mirror, Half, Flip, Transpose, Quarter, Transverse, ThreeQuarters };

// Reads an unsigned number of `bytes` bytes in the TIFF byte order. The bytes 01 12 give 0x0112
// when motorola ("MM") and 0x1201 otherwise ("II").
quint32 readNumber(const JOCTET* p, int bytes, bool motorola) {
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= quint32(p[motorola ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
    return value;
}

// The orientation tag of the first EXIF segment, if any.
Turn orientationOf(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        // "Exif", two zeros, then a TIFF header: byte order, 42, the first directory.
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 + 8 ||
            std::memcmp(m->data, "Exif\0\0", 6) != 0)
            continue;
        const JOCTET* tiff = m->data + 6;
        // Offsets in a TIFF header count from the header itself, after the six bytes of
        // "Exif\0\0".
        const qint64 size = qint64(m->data_length) - 6;
        const bool motorola = tiff[0] == 'M' && tiff[1] == 'M';
        if (!motorola && !(tiff[0] == 'I' && tiff[1] == 'I'))
            return Turn::None;
        const qint64 ifd = readNumber(tiff + 4, 4, motorola);
        if (ifd + 2 > size)
            return Turn::None;
        const qint64 entries = readNumber(tiff + ifd, 2, motorola);
        for (qint64 e = 0; e < entries; ++e) {
            // Each directory entry is 12 bytes: tag, type, count, then the value. A SHORT value
            // such as the orientation sits in the value's first two bytes, at +8.
            const qint64 at = ifd + 2 + e * 12;
            if (at + 12 > size)
                return Turn::None;
            if (readNumber(tiff + at, 2, motorola) == 0x0112) {
                const quint32 value = readNumber(tiff + at + 8, 2, motorola);
                // EXIF orientations 1 to 8 map to the enum in order; any other value leaves the
                // picture as stored.
                return value >= 1 && value <= 8 ? Turn(value - 1) : Turn::None;
            }
        }
        // Only the first EXIF segment is looked at, even when it has no orientation tag.
        return Turn::None;
    }
    return Turn::None;
}

// EXIF orientations 5 to 8 swap width and height.
bool turnsSideways(Turn turn) {
    return turn >= Turn::Transpose;
}

QImage turned(const QImage& image, Turn turn) {
    switch (turn) {
    case Turn::None:
        return image;
    case Turn::Mirror:
        return image.mirrored(true, false);
    case Turn::Half:
        return image.mirrored(true, true);
    case Turn::Flip:
        return image.mirrored(false, true);
    case Turn::Transpose:
        return image.mirrored(false, true).transformed(QTransform().rotate(90));
    case Turn::Quarter:
        return image.transformed(QTransform().rotate(90));
    case Turn::Transverse:
        return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case Turn::ThreeQuarters:
        return image.transformed(QTransform().rotate(270));
    }
    return image;
}

// The smallest eighth at which the picture still covers `size`.
unsigned eighthsFor(unsigned width, unsigned height, QSize size) {
    // libjpeg's output is the width times n/8, rounded up. A 4000x3000 picture shown at 600x400
    // gives n=1 → 500 wide, too narrow, then n=2 → 1000x750, so 2. When even full size is too
    // small, 8 is returned and scaling up is left to decodeJpeg.
    for (unsigned n = 1; n < 8; ++n)
        if ((width * n + 7) / 8 >= unsigned(size.width()) &&
            (height * n + 7) / 8 >= unsigned(size.height()))
            return n;
    return 8;
}

// Everything between setjmp and a jump back is plain data: no destructor is skipped.
bool start(jpeg_decompress_struct* info, jpegsource::Errors* errors,
           jpegsource::FileSource* source, QSize size, Turn* turn) {
    // A nonzero return means libjpeg's error handler jumped back here.
    if (setjmp(errors->jump))
        return false;
    jpeg_create_decompress(info);
    info->src = &source->mgr;
    // Keeps the APP1 segments, up to their largest possible length, for orientationOf.
    jpeg_save_markers(info, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK)
        return false;
    *turn = orientationOf(*info);
    // The requested size is upright, while the stored picture lies sideways for turns 5 to 8. The
    // scale is therefore chosen against the transposed size.
    const QSize stored = turnsSideways(*turn) ? size.transposed() : size;
    info->scale_num = eighthsFor(info->image_width, info->image_height, stored);
    info->scale_denom = 8;
    info->out_color_space = JCS_EXT_BGRX; // as QImage::Format_RGB32 lies in memory
    return jpeg_start_decompress(info);
}

bool readLines(jpeg_decompress_struct* info, jpegsource::Errors* errors, uchar* bits,
               qsizetype stride) {
    if (setjmp(errors->jump))
        return false;
    while (info->output_scanline < info->output_height) {
        // libjpeg writes each row straight into the image, one bytesPerLine stride after the
        // previous one.
        JSAMPROW row = bits + qsizetype(info->output_scanline) * stride;
        if (jpeg_read_scanlines(info, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(info);
    return true;
}
} // namespace

QImage decodeJpeg(const QString& path, QSize size) {
    if (size.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    jpegsource::Errors errors{};
    jpeg_decompress_struct info{};
    jpegsource::FileSource source{};
    // The limit is the whole file, so nothing before its end reads as the end of the image.
    jpegsource::prepare(&info, &errors, &source, &file, file.size());
    Turn turn = Turn::None;
    QImage image;
    if (start(&info, &errors, &source, size, &turn)) {
        // Allocated at libjpeg's scaled output size; a failed allocation gives a null image, and
        // the decode is dropped.
        image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
        if (image.isNull() || !readLines(&info, &errors, image.bits(), image.bytesPerLine()))
            image = QImage();
    }
    // Also after a jump: a struct that was never created owns nothing to free.
    jpeg_destroy_decompress(&info);
    if (image.isNull())
        return {};
    // Turned before stretching, so the final size is the upright one asked for.
    image = turned(image, turn);
    // Stretched to exactly `size`, whatever the picture's own aspect ratio.
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}
