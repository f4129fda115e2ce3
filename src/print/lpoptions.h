#pragma once
// The desktop's own choice of printer and options, kept where lp and
// lpoptions keep them and the scheduler never sees: LPDEST or PRINTER, then
// the lpoptions files (the user's ~/.cups/lpoptions over the system's).

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace lpoptions {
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
} // namespace lpoptions
