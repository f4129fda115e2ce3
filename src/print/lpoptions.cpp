#include "lpoptions.h"

#include "cupslibrary.h"

#include <QFile>

#include <pwd.h>
#include <unistd.h>

namespace {
QByteArray systemFile() {
    const QByteArray root = qgetenv("CUPS_SERVERROOT");
    return (root.isEmpty() ? QByteArrayLiteral("/etc/cups") : root) + "/lpoptions";
}

QByteArray userFile() {
    QByteArray home = qgetenv("HOME");
    if (home.isEmpty())
        if (const passwd* user = getpwuid(getuid()))
            home = user->pw_dir;
    return home.isEmpty() ? QByteArray() : home + "/.cups/lpoptions";
}

// One line of an lpoptions file: "Dest NAME[/INSTANCE] OPTIONS" or
// "Default NAME[/INSTANCE] OPTIONS".
struct Line {
    bool isDefault = false;
    lpoptions::Destination destination;
    QByteArray options;
};

QList<Line> linesOf(const QByteArray& path) {
    QList<Line> lines;
    QFile file(QString::fromLocal8Bit(path));
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray text = raw.trimmed();
        const qsizetype space = text.indexOf(' ');
        if (space < 0)
            continue;
        const QByteArray keyword = text.left(space);
        if (!lpoptions::sameName(keyword, "Dest") && !lpoptions::sameName(keyword, "Default"))
            continue;
        QByteArray rest = text.mid(space + 1).trimmed();
        qsizetype end = rest.indexOf(' ');
        if (end < 0)
            end = rest.size();
        Line line;
        line.isDefault = lpoptions::sameName(keyword, "Default");
        const QByteArray full = rest.left(end);
        const qsizetype slash = full.indexOf('/');
        line.destination.name = slash < 0 ? full : full.left(slash);
        line.destination.instance = slash < 0 ? QByteArray() : full.mid(slash + 1);
        line.options = rest.mid(end).trimmed();
        if (!line.destination.name.isEmpty())
            lines.append(line);
    }
    return lines;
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

std::optional<Destination> userDefault() {
    QByteArray chosen = qgetenv("LPDEST");
    if (chosen.isEmpty()) {
        chosen = qgetenv("PRINTER");
        if (chosen == "lp") // the old System V name for "the default": the scheduler's
            chosen.clear();
    }
    if (!chosen.isEmpty()) {
        const qsizetype slash = chosen.indexOf('/');
        return Destination{slash < 0 ? chosen : chosen.left(slash),
                           slash < 0 ? QByteArray() : chosen.mid(slash + 1)};
    }
    for (const QByteArray& path : {userFile(), systemFile()})
        for (const Line& line : linesOf(path))
            if (line.isDefault)
                return line.destination;
    return std::nullopt;
}

QList<QPair<QByteArray, QByteArray>> optionsFor(const Destination& destination) {
    const CupsLibrary& cups = *CupsLibrary::get();
    QList<QPair<QByteArray, QByteArray>> options;
    for (const QByteArray& path : {systemFile(), userFile()})
        for (const Line& line : linesOf(path)) {
            if (!sameName(line.destination.name, destination.name) ||
                !sameName(line.destination.instance, destination.instance))
                continue;
            cups_option_t* parsed = nullptr;
            const int count = cups.cupsParseOptions(line.options.constData(), 0, &parsed);
            for (int i = 0; i < count; ++i)
                options.append({QByteArray(parsed[i].name), QByteArray(parsed[i].value)});
            cups.cupsFreeOptions(count, parsed);
        }
    return options;
}

} // namespace lpoptions
