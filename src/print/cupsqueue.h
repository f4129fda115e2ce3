#pragma once
// The queue a receipt goes to: the desktop's default, what kind of printer
// it is, its options (the scheduler's defaults with the desktop's lpoptions
// over them) and the paper it gives a receipt.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class CupsConnection;

// The paper of a paged queue: size and printable margins in millimetres.
struct QueuePaper {
    QString media; // the queue's own name for it, sent back with the job
    double width = 210;
    double length = 297;
    double left = 6.35, top = 6.35, right = 6.35, bottom = 6.35;
};

// The paper a receipt can go on: anything else (a queue's absurd default, or
// margins that leave no room) and the receipt goes on A4.
bool receiptFits(const QueuePaper& paper);

// What kind of printer the default queue is, and what it asks of a receipt.
struct QueueInfo {
    QString name;
    bool raw = false; // no driver: the bytes go to the printer as they are
    QueuePaper paper;
    // The queue's options in the order first set; a name set again keeps
    // its place and takes the new value. Names are alike whatever the case
    // of their ASCII letters, as in libcups.
    QList<QPair<QString, QString>> options;
    QString option(const QString& key) const;
    void setOption(const QString& key, const QString& value);

private:
    QHash<QByteArray, qsizetype> m_index; // folded name -> place in options
};

namespace cupsqueue {
// The default destination (the user's own default first, as lpoptions
// says, then the scheduler's) with its options, or nothing when there is none.
std::optional<QueueInfo> defaultQueue(CupsConnection& connection);
// The paper a paged queue gives its receipts; a queue that names none keeps A4.
void readPaper(CupsConnection& connection, QueueInfo& queue);
} // namespace cupsqueue
