#include "picturefiles.h"

#include "jpegdecoder.h"
#include "jpegheader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>

#include <algorithm>

namespace {
// A picture is decoded at its key's size on the screen (decoding full-size
// photos would cost most of the start-up time and memory); a file
// whose header claims an absurd size, or whose decoding would need more memory
// or time than the whole screen should, is not read at all. A baseline
// picture of 10000x10000 decodes (scaled) in about 50 ms.
constexpr qint64 maxPicturePixels = qint64(10000) * 10000;
// Up to four pictures are decoded at once while the window is built (one a
// core beside the window's), each within this much memory for its coefficients.
constexpr qint64 maxDecodeBytes = qint64(24) << 20;
// A progressive picture is decoded once for each scan, each going over the
// picture's blocks: 3000x2000 in the usual ten scans is 1.4 million block
// passes (about 70 ms); a file that repeats its scans thousands of times
// would hold the window back for minutes.
constexpr qint64 maxBlockPasses = 2'500'000;

// A JPEG begins with its start-of-image marker and the next marker's first byte.
bool isJpeg(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(3) == QByteArray("\xFF\xD8\xFF", 3);
}

// A JPEG that stops before its end marker is cut off: the decoder would fill
// the missing part with grey and call it a picture.
bool looksCutOff(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const qint64 tail = std::min<qint64>(file.size(), 1024);
    file.seek(file.size() - tail);
    return !file.read(tail).contains(QByteArray("\xFF\xD9", 2));
}

// Other formats (and CMYK JPEGs) through Qt's image plug-ins, stretched to size.
QImage readWithQt(const QString& path, QSize size) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || qint64(stored.width()) * stored.height() > maxPicturePixels)
        return {};
    reader.setScaledSize(size);
    return reader.read();
}
} // namespace

QImage loadPicture(const QString& path, QSize size) {
    // Each picture on its own: whatever is wrong with one file leaves only that key bare.
    if (!QFileInfo(path).isFile() || size.isEmpty())
        return {};
    QImage image;
    if (isJpeg(path)) {
        const auto frame = readJpegFrame(path);
        if (!frame || frame->width * frame->height > maxPicturePixels ||
            frame->coefficientBytes > maxDecodeBytes)
            return {};
        if (frame->progressive) {
            const int allowed =
                int(std::min<qint64>(maxBlockPasses / std::max<qint64>(1, frame->blocks), 100'000));
            if (countJpegScans(path, allowed) > allowed)
                return {};
        }
        if (looksCutOff(path))
            return {};
        // libjpeg straight to the key's size; CMYK through Qt's reader.
        image = frame->rgb ? decodeJpeg(path, size) : readWithQt(path, size);
    } else {
        image = readWithQt(path, size);
    }
    if (image.isNull())
        return {};
    // Three bytes a pixel where there is no transparency: eighteen keys'
    // pictures are kept for as long as the program runs.
    if (!image.hasAlphaChannel())
        image.convertTo(QImage::Format_RGB888);
    return image;
}

PictureFolder::PictureFolder(QString folder)
    : m_folder(std::move(folder)) {}

QString PictureFolder::pathOf(const QString& name) {
    const QString exact = m_folder + u'/' + name;
    if (QFileInfo::exists(exact))
        return exact;
    if (!m_entries)
        m_entries =
            QDir(m_folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    const QString wanted = name.normalized(QString::NormalizationForm_C);
    for (const QString& entry : std::as_const(*m_entries))
        if (entry.normalized(QString::NormalizationForm_C) == wanted)
            return m_folder + u'/' + entry;
    return exact;
}

PictureLoader::PictureLoader(std::vector<QString> paths, std::vector<QSize> sizes)
    : m_paths(std::move(paths))
    , m_sizes(std::move(sizes))
    , m_images(m_paths.size()) {
    // The pictures are shared out over the cores the window's own thread
    // leaves free, while it builds the window.
    const std::size_t workers =
        std::clamp<std::size_t>(std::size_t(QThread::idealThreadCount() - 1), 1,
                                std::max<std::size_t>(1, m_paths.size()));
    for (std::size_t w = 0; w < std::min<std::size_t>(workers, 4); ++w)
        m_threads.emplace_back([this, w, step = std::min<std::size_t>(workers, 4)] {
            for (std::size_t i = w; i < m_paths.size(); i += step)
                m_images[i] = loadPicture(m_paths[i], m_sizes.at(i));
        });
}

PictureLoader::~PictureLoader() {
    join();
}

void PictureLoader::join() {
    for (std::thread& t : m_threads)
        t.join();
    m_threads.clear();
}

std::vector<QImage> PictureLoader::take() {
    join();
    return std::move(m_images);
}
