#include "picturefiles.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {
// A picture is decoded no larger than its key will be on the screen (decoding
// full-size photos would cost most of the start-up time and memory); a file
// whose header claims an absurd size is not read at all.
constexpr qint64 maxPicturePixels = qint64(20000) * 20000;

// A JPEG that stops before its end marker is cut off: the decoder would fill
// the missing part with grey and call it a picture.
bool looksCutOff(const QString& path, const QByteArray& format) {
    if (format != "jpeg")
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const qint64 tail = std::min<qint64>(file.size(), 1024);
    file.seek(file.size() - tail);
    return !file.read(tail).contains(QByteArray("\xFF\xD9", 2));
}

} // namespace

QImage loadPicture(const QString& path, QSize box) {
    // Each picture on its own: whatever is wrong with one file leaves only that key bare.
    if (!QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > maxPicturePixels)
        return {};
    if (size.width() > box.width() && size.height() > box.height())
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatioByExpanding));
    if (looksCutOff(path, reader.format()))
        return {};
    QImage image = reader.read();
    return image.isNull() ? QImage() : image;
}
