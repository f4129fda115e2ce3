#pragma once
// Decodes a JPEG picture straight to the size it is shown at, with libjpeg
// itself: at the smallest of libjpeg's scales (eighths) that still covers
// that size, then smoothed down to it, turned as the camera noted (EXIF
// orientation). No image plug-in is loaded for it.

#include <QImage>
#include <QSize>
#include <QString>

// The picture at exactly `size`, stretched to it; a null image on any fault,
// and for colour spaces libjpeg does not turn into RGB (CMYK), which the
// caller reads another way.
QImage decodeJpeg(const QString& path, QSize size);
