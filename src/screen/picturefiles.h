#pragma once
// Reading the product pictures from the folder beside the program.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// Reads one picture, decoded no larger than needed to cover the box. Anything
// wrong with the file (missing, not a regular file, unreadable, empty, cut off,
// not a picture, too costly to decode) gives a null image and nothing else.
QImage loadPicture(const QString& path, QSize box);

// The memory in bytes that decoding a JPEG needs before any scaling (a
// progressive JPEG keeps every coefficient of the whole picture), read from
// its header; nothing when the header cannot be read.
std::optional<qint64> jpegDecodeCost(const QString& path);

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
