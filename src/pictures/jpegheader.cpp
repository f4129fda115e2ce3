#include "jpegheader.h"

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {
// No file's extras before its first scan are worth reading further than this.
constexpr qint64 maxHeaderBytes = qint64(8) << 20;

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back to readJpegFrame, over frames that own nothing.
struct Errors {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1);
}

void stayQuiet(j_common_ptr) {}

// Feeds libjpeg from an open QFile a block at a time; the end of the file, or
// the read limit, reads as an end-of-image marker, as libjpeg's own sources do.
struct FileSource {
    jpeg_source_mgr mgr;
    QFile* file;
    qint64 limit;
    JOCTET buffer[16384];
};

FileSource* sourceOf(j_decompress_ptr info) {
    return reinterpret_cast<FileSource*>(info->src);
}

void noop(j_decompress_ptr) {}

boolean fill(j_decompress_ptr info) {
    FileSource* src = sourceOf(info);
    const qint64 room = std::min<qint64>(qint64(sizeof src->buffer), src->limit - src->file->pos());
    qint64 got = room > 0 ? src->file->read(reinterpret_cast<char*>(src->buffer), room) : 0;
    if (got <= 0) {
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        got = 2;
    }
    src->mgr.next_input_byte = src->buffer;
    src->mgr.bytes_in_buffer = std::size_t(got);
    return TRUE;
}

void skip(j_decompress_ptr info, long count) {
    FileSource* src = sourceOf(info);
    if (count <= 0)
        return;
    if (std::size_t(count) <= src->mgr.bytes_in_buffer) {
        src->mgr.next_input_byte += count;
        src->mgr.bytes_in_buffer -= std::size_t(count);
        return;
    }
    const qint64 beyond = qint64(count) - qint64(src->mgr.bytes_in_buffer);
    src->mgr.bytes_in_buffer = 0;
    // Past the end or the limit, the next fill reads as the end of the image.
    src->file->seek(src->file->pos() + beyond);
}

// Everything between setjmp and a jump back is plain data: no destructor is skipped.
bool readHeader(jpeg_decompress_struct* info, Errors* errors, FileSource* source,
                JpegFrame* frame) {
    if (setjmp(errors->jump))
        return false;
    jpeg_create_decompress(info);
    info->src = &source->mgr;
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK)
        return false;
    frame->width = info->image_width;
    frame->height = info->image_height;
    frame->progressive = info->progressive_mode;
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
    Errors errors{};
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = jumpBack;
    errors.mgr.output_message = stayQuiet;
    FileSource source{};
    source.mgr.init_source = noop;
    source.mgr.fill_input_buffer = fill;
    source.mgr.skip_input_data = skip;
    source.mgr.resync_to_restart = jpeg_resync_to_restart;
    source.mgr.term_source = noop;
    source.file = &file;
    source.limit = maxHeaderBytes;
    JpegFrame frame;
    const bool ok = readHeader(&info, &errors, &source, &frame);
    // Also after a jump: a struct that was never created owns nothing to free.
    jpeg_destroy_decompress(&info);
    if (!ok)
        return std::nullopt;
    return frame;
}
