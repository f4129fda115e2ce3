#pragma once
// What a JPEG's headers say about the cost of decoding it, read by libjpeg
// itself, so that the program and the decoder never disagree about a file.

#include <QString>
#include <QtGlobal>

#include <optional>

struct JpegFrame {
    qint64 width = 0;
    qint64 height = 0;
    bool progressive = false;
    // Colour libjpeg turns into RGB itself (not CMYK or YCCK).
    bool rgb = true;
    // 8x8 blocks of all components, padded to whole MCUs as the decoder keeps them.
    qint64 blocks = 0;
    // Bytes of coefficients libjpeg keeps for the whole picture while decoding
    // a progressive JPEG; a baseline one is decoded a band at a time (0).
    qint64 coefficientBytes = 0;
};

// Reads the headers up to the first scan; nothing when libjpeg cannot read
// them (not a JPEG, cut off before its first scan, a broken header).
std::optional<JpegFrame> readJpegFrame(const QString& path);

// The number of scans in a JPEG file (a decoder goes through the picture's
// coefficients once for each), counted up to stopAfter + 1 at most.
int countJpegScans(const QString& path, int stopAfter);
