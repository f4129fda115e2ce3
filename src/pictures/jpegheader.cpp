#include "jpegheader.h"

#include "jpegsource.h"

#include <QFile>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {
// No file's extras before its first scan are worth reading further than this.
constexpr qint64 maxHeaderBytes = qint64(8) << 20;

// Everything between setjmp and a jump back is plain data: no destructor is skipped.
bool readHeader(jpeg_decompress_struct* info, jpegsource::Errors* errors,
                jpegsource::FileSource* source, JpegFrame* frame) {
    if (setjmp(errors->jump))
        return false;
    jpeg_create_decompress(info);
    info->src = &source->mgr;
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK)
        return false;
    frame->width = info->image_width;
    frame->height = info->image_height;
    frame->progressive = info->progressive_mode;
    frame->rgb = info->jpeg_color_space != JCS_CMYK && info->jpeg_color_space != JCS_YCCK;
    if (frame->progressive) {
        // The whole-picture coefficient buffer, as the decoder allocates it:
        // each component's blocks, padded to whole MCUs, 64 coefficients each.
        for (int c = 0; c < info->num_components; ++c) {
            const jpeg_component_info& comp = info->comp_info[c];
            const qint64 h = comp.h_samp_factor, v = comp.v_samp_factor;
            const qint64 across = (qint64(comp.width_in_blocks) + h - 1) / h * h;
            const qint64 down = (qint64(comp.height_in_blocks) + v - 1) / v * v;
            frame->blocks += across * down;
        }
        frame->coefficientBytes = frame->blocks * qint64(sizeof(JBLOCK));
    }
    return true;
}
} // namespace

int countJpegScans(const QString& path, int stopAfter) {
    // Inside a scan's coded data a 0xFF byte is always followed by 0x00 or a
    // restart marker, so every 0xFF 0xDA in the file starts a scan.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int scans = 0;
    bool lastWasFF = false;
    QByteArray block;
    while (scans <= stopAfter && !(block = file.read(1 << 20)).isEmpty()) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(block.constData());
        const qsizetype n = block.size();
        if (lastWasFF && bytes[0] == 0xDA)
            ++scans;
        for (const unsigned char* p = bytes; (p = static_cast<const unsigned char*>(std::memchr(
                                                  p, 0xFF, std::size_t(bytes + n - p))));
             ++p)
            if (p + 1 < bytes + n && p[1] == 0xDA)
                ++scans;
        lastWasFF = bytes[n - 1] == 0xFF;
    }
    return std::min(scans, stopAfter + 1);
}

std::optional<JpegFrame> readJpegFrame(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    jpegsource::Errors errors{};
    jpeg_decompress_struct info{};
    jpegsource::FileSource source{};
    jpegsource::prepare(&info, &errors, &source, &file, maxHeaderBytes);
    JpegFrame frame;
    const bool ok = readHeader(&info, &errors, &source, &frame);
    // Also after a jump: a struct that was never created owns nothing to free.
    jpeg_destroy_decompress(&info);
    if (!ok)
        return std::nullopt;
    return frame;
}
