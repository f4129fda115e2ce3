#pragma once
// How much memory a process holds in RAM, as the kernel counts it.

#include <QByteArray>
#include <QFile>
#include <QString>

// Resident memory in KiB of the process `pid` ("self": this one), or -1.
inline qint64 residentKiB(const QString& pid = QStringLiteral("self")) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
