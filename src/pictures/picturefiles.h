#pragma once
// Reading the product pictures from the folder beside the program.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <thread>
#include <vector>

// Reads one picture, decoded no larger than the box in either direction. Anything
// wrong with the file (missing, not a regular file, unreadable, empty, cut off,
// not a picture, too costly to decode) gives a null image and nothing else.
QImage loadPicture(const QString& path, QSize box);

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
    PictureLoader(std::vector<QString> paths, QSize box);
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    // Waits for the pictures, in the order of the paths.
    std::vector<QImage> take();
    // The box they are decoded for.
    QSize box() const { return m_box; }

private:
    void join();

    std::vector<QString> m_paths;
    QSize m_box;
    std::vector<QImage> m_images;
    std::vector<std::thread> m_threads;
};
