/*
 * Reads the desktop's default destination and its options from the environment and the lpoptions
 * files, parsing them as libcups does. userDefault tries LPDEST, then PRINTER, then the first
 * Default line of the user's file and then of the system's. optionsFor gathers the options of
 * every matching Dest or Default line, the system's file first, so that the user's values come
 * later and win when the list is applied in order. readSmallFile gives empty contents on any
 * failure, so a missing or unsuitable file adds nothing.
 */
#include "lpoptions.h"

#include <QHash>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// CUPS_SERVERROOT, when set, takes the place of /etc/cups.
QByteArray systemFile() {
    const QByteArray root = qgetenv("CUPS_SERVERROOT");
    return (root.isEmpty() ? QByteArrayLiteral("/etc/cups") : root) + "/lpoptions";
}

// With neither HOME nor a home in the password entry the path is empty, which readSmallFile reads
// as no file.
QByteArray userFile() {
    QByteArray home = qgetenv("HOME");
    if (home.isEmpty())
        if (const passwd* user = getpwuid(getuid()))
            home = user->pw_dir;
    return home.isEmpty() ? QByteArray() : home + "/.cups/lpoptions";
}

// White space as libcups counts it.
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Folds ASCII letters only, as sameName does, so "Copies" and "copies" share one place in
// parseOptions.
QByteArray folded(QByteArray name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return name;
}

// The file, when it is a regular one no larger than largestFile; opened
// without waiting, so that a pipe put in its place blocks nothing.
QByteArray readSmallFile(const QByteArray& path) {
    if (path.isEmpty())
        return {};
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    QByteArray contents;
    struct stat about {};
    if (::fstat(fd, &about) == 0 && S_ISREG(about.st_mode) &&
        about.st_size <= lpoptions::largestFile) {
        // One byte more than the limit, so a file that grew after fstat shows up: 65537 bytes read
        // is more than largestFile and gives empty contents.
        contents.resize(lpoptions::largestFile + 1);
        qsizetype got = 0;
        while (got < contents.size()) {
            const ssize_t n = ::read(fd, contents.data() + got, std::size_t(contents.size() - got));
            if (n <= 0)
                break;
            got += n;
        }
        // Grown past its size while read: none.
        contents.resize(got > lpoptions::largestFile ? 0 : got);
    }
    ::close(fd);
    return contents;
}

// One line as libcups's cupsFileGetConf gives it: the first '#' begins a
// comment unless a backslash comes before it, which is then dropped.
QByteArray withoutComment(QByteArray line) {
    // Only the first '#' is looked at: when a backslash escapes it, the backslash goes and the
    // rest of the line is kept whole.
    const qsizetype hash = line.indexOf('#');
    if (hash < 0)
        return line;
    if (hash > 0 && line.at(hash - 1) == '\\') {
        line.remove(hash - 1, 1);
        return line;
    }
    return line.left(hash);
}
} // namespace

namespace lpoptions {

bool sameName(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size())
        return false;
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

QList<Line> parseFile(const QByteArray& contents) {
    QList<Line> lines;
    for (const QByteArray& raw : contents.split('\n')) {
        const QByteArray text = withoutComment(raw);
        qsizetype at = 0;
        const qsizetype size = text.size();
        auto skipBlanks = [&] {
            while (at < size && blank(text.at(at)))
                ++at;
        };
        auto word = [&](bool stopAtSlash) {
            const qsizetype from = at;
            while (at < size && !blank(text.at(at)) && !(stopAtSlash && text.at(at) == '/'))
                ++at;
            return text.mid(from, at - from);
        };
        skipBlanks();
        const QByteArray keyword = word(false);
        // "Dest shop/receipt copies=2" gives name "shop", instance "receipt" and options
        // "copies=2"; a line with any other keyword is skipped.
        const bool isDefault = sameName(keyword, "Default");
        if (!isDefault && !sameName(keyword, "Dest"))
            continue;
        skipBlanks();
        Line line;
        line.isDefault = isDefault;
        line.destination.name = word(true);
        if (at < size && text.at(at) == '/') {
            ++at;
            line.destination.instance = word(false);
        }
        line.options = text.mid(at).trimmed();
        // A line without a destination name is dropped.
        if (!line.destination.name.isEmpty())
            lines.append(line);
    }
    return lines;
}

QList<QPair<QByteArray, QByteArray>> parseOptions(const QByteArray& text) {
    QList<QPair<QByteArray, QByteArray>> options;
    QHash<QByteArray, qsizetype> placeOf;
    // The first spelling of a name keeps its place and its spelling, and a later value replaces
    // the earlier: "Cut=no cut=yes" gives ("Cut", "yes").
    auto set = [&](const QByteArray& name, const QByteArray& value) {
        const QByteArray key = folded(name);
        if (const auto at = placeOf.constFind(key); at != placeOf.cend()) {
            options[*at].second = value;
            return;
        }
        placeOf.insert(key, options.size());
        options.append({name, value});
    };
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size) {
        while (at < size && blank(text.at(at)))
            ++at;
        const qsizetype nameFrom = at;
        while (at < size && text.at(at) != '=' && !blank(text.at(at)))
            ++at;
        const QByteArray name = text.mid(nameFrom, at - nameFrom);
        // An empty name, at the end of the text or where a '=' begins it, ends the parsing.
        if (name.isEmpty())
            break;
        // "nocut" gives ("cut", "false"); "no" on its own is too short and gives ("no", "true").
        if (at >= size || text.at(at) != '=') {
            // A name alone is a yes; "noNAME" a no for NAME.
            if (name.size() > 2 && sameName(name.left(2), "no"))
                set(name.mid(2), "false");
            else
                set(name, "true");
            continue;
        }
        ++at; // '='
        QByteArray value;
        while (at < size && !blank(text.at(at))) {
            const char c = text.at(at);
            // A backslash inside quotes keeps the next character; a quote left open runs to the
            // end of the text.
            if (c == '\'' || c == '"') { // quoted: blanks belong to it, quotes go
                ++at;
                while (at < size && text.at(at) != c) {
                    if (text.at(at) == '\\' && at + 1 < size)
                        ++at;
                    value += text.at(at++);
                }
                if (at < size)
                    ++at;
            } else if (c == '{') { // a collection, kept with its braces
                // A backslash pair is copied without its backslash and only braces count toward
                // depth: "{a={b}}" is kept whole.
                int depth = 0;
                while (at < size) {
                    const char d = text.at(at);
                    if (d == '\\' && at + 1 < size) {
                        value += text.at(at + 1);
                        at += 2;
                        continue;
                    }
                    value += d;
                    ++at;
                    if (d == '{')
                        ++depth;
                    else if (d == '}' && --depth == 0)
                        break;
                }
            } else {
                if (c == '\\' && at + 1 < size)
                    ++at;
                value += text.at(at++);
            }
        }
        set(name, value);
    }
    return options;
}

std::optional<Destination> userDefault() {
    QByteArray chosen = qgetenv("LPDEST");
    if (chosen.isEmpty()) {
        chosen = qgetenv("PRINTER");
        // Only PRINTER is checked for "lp"; LPDEST is taken as it is.
        if (chosen == "lp") // the old System V name for "the default": the scheduler's
            chosen.clear();
    }
    if (!chosen.isEmpty()) {
        // "shop/receipt" names queue "shop", instance "receipt"; with no slash the instance is
        // empty.
        const qsizetype slash = chosen.indexOf('/');
        return Destination{slash < 0 ? chosen : chosen.left(slash),
                           slash < 0 ? QByteArray() : chosen.mid(slash + 1)};
    }
    for (const QByteArray& path : {userFile(), systemFile()})
        for (const Line& line : parseFile(readSmallFile(path)))
            if (line.isDefault)
                return line.destination;
    return std::nullopt;
}

QList<QPair<QByteArray, QByteArray>> optionsFor(const Destination& destination) {
    QList<QPair<QByteArray, QByteArray>> options;
    // An empty instance matches only lines that name none; every matching line adds its options,
    // repeats included.
    for (const QByteArray& path : {systemFile(), userFile()})
        for (const Line& line : parseFile(readSmallFile(path)))
            if (sameName(line.destination.name, destination.name) &&
                sameName(line.destination.instance, destination.instance))
                options += parseOptions(line.options);
    return options;
}

} // namespace lpoptions
