#pragma once
// The desktop's own choice of printer and options, kept where lp and
// lpoptions keep them and the scheduler never sees: LPDEST or PRINTER, then
// the lpoptions files (the user's ~/.cups/lpoptions over the system's).

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <optional>

namespace lpoptions {
// An lpoptions file is read only when it is a regular file of at most this
// many bytes: anything else (a device, a pipe, a huge file) counts as none.
inline constexpr qsizetype largestFile = 64 * 1024;

// Whether two names are the same with ASCII letters alike whatever their
// case, as libcups compares queue and option names; no other letter is
// folded, whatever the locale (Turkish I and ı stay apart).
bool sameName(QByteArrayView a, QByteArrayView b);

struct Destination {
    QByteArray name;
    QByteArray instance; // empty: the queue itself
};

// The user's own default destination, or nothing where the scheduler's is meant.
std::optional<Destination> userDefault();
// What the lpoptions files set for the destination, in the order to apply
// them: the system's first, the user's last.
QList<QPair<QByteArray, QByteArray>> optionsFor(const Destination& destination);

// The lines of an lpoptions file as libcups reads them: a keyword (Dest or
// Default), the destination, and its options, with comments and blanks
// (spaces and tabs alike) as libcups takes them.
struct Line {
    bool isDefault = false;
    Destination destination;
    QByteArray options;
};
QList<Line> parseFile(const QByteArray& contents);
// Options as libcups parses them ("a=1 b='x y' nocopies"): name and value in
// the order first named, a name named again takes the later value. Linear.
QList<QPair<QByteArray, QByteArray>> parseOptions(const QByteArray& text);
} // namespace lpoptions
