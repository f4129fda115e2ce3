#pragma once
// Reading the product pictures from the folder beside the program.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <thread>
#include <vector>

// Reads one picture, decoded to exactly `size` (a key stretches its picture
// over itself, and one of its size is drawn without scaling). Anything
// wrong with the file (missing, not a regular file, unreadable, empty, cut
// off, not a picture, too costly to decode) gives a null image and nothing else.
QImage loadPicture(const QString& path, QSize size);

// The picture folder: finds a file by its name as written in the program, or
// under the same name in the other Unicode form (some zip tools and other
// systems write decomposed letters, İ as I and a combining dot).
class PictureFolder {
public:
    explicit PictureFolder(QString folder);
    QString pathOf(const QString& name);

private:
    QString m_folder;
    std::optional<QStringList> m_entries; // read once, only when a name is missing
};

// Decodes pictures on threads of their own, started at once, so that they
// are ready when the window that shows them has been built.
class PictureLoader {
public:
    // Each picture at its own size.
    PictureLoader(std::vector<QString> paths, std::vector<QSize> sizes);
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    // Waits for the pictures, in the order of the paths.
    std::vector<QImage> take();
    const std::vector<QString>& paths() const { return m_paths; }

private:
    void join();

    std::vector<QString> m_paths;
    std::vector<QSize> m_sizes;
    std::vector<QImage> m_images;
    std::vector<std::thread> m_threads;
};
