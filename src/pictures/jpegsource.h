#pragma once
// The pieces libjpeg needs from us to read a file: an error handler that
// jumps back instead of ending the process, and a source that feeds libjpeg
// from a QFile a block at a time, up to a limit.

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace jpegsource {
// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back to readJpegFrame, over frames that own nothing.
struct Errors {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] inline void jumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1);
}

inline void stayQuiet(j_common_ptr) {}

// Feeds libjpeg from an open QFile a block at a time; the end of the file, or
// the read limit, reads as an end-of-image marker, as libjpeg's own sources do.
struct FileSource {
    jpeg_source_mgr mgr;
    QFile* file;
    qint64 limit;
    JOCTET buffer[16384];
};

inline FileSource* sourceOf(j_decompress_ptr info) {
    return reinterpret_cast<FileSource*>(info->src);
}

inline void noop(j_decompress_ptr) {}

inline boolean fill(j_decompress_ptr info) {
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

inline void skip(j_decompress_ptr info, long count) {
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

// Sets up info to read from file, at most limit bytes, jumping to
// errors->jump on any fatal error.
inline void prepare(jpeg_decompress_struct* info, Errors* errors, FileSource* source, QFile* file,
                    qint64 limit) {
    info->err = jpeg_std_error(&errors->mgr);
    errors->mgr.error_exit = jumpBack;
    errors->mgr.output_message = stayQuiet;
    source->mgr.init_source = noop;
    source->mgr.fill_input_buffer = fill;
    source->mgr.skip_input_data = skip;
    source->mgr.resync_to_restart = jpeg_resync_to_restart;
    source->mgr.term_source = noop;
    source->file = file;
    source->limit = limit;
}
} // namespace jpegsource
