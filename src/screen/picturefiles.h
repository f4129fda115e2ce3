#pragma once
// Reading the product pictures from the folder beside the program.

#include <QImage>
#include <QSize>
#include <QString>

// Reads one picture, decoded no larger than needed to cover the box. Anything
// wrong with the file (missing, not a regular file, unreadable, empty, cut off,
// not a picture, claiming an absurd size) gives a null image and nothing else.
QImage loadPicture(const QString& path, QSize box);
