// Opens the sales screen as the program does (pictures from the folder beside
// this executable), touches all eighteen keys and reports what it saw:
//   pictures N lines N total TEXT peak_kib N bare K,K (or -)
#include "app/counter.h"
#include "screen/widgets.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    Counter counter;
    Satis& satis = counter.window();
    satis.show();
    QCoreApplication::processEvents();
    int pictures = 0;
    QStringList bare;
    for (int n = 1; n <= 18; ++n) {
        auto* key = satis.findChild<PictureKey*>(QStringLiteral("hizlitus%1a").arg(n));
        if (!key)
            return 3;
        pictures += key->image().isNull() ? 0 : 1;
        if (key->image().isNull())
            bare.append(QString::number(n));
        const QPointF at(key->width() / 2.0, key->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, key->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, key->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(key, &press);
        QApplication::sendEvent(key, &release);
    }
    // The high-water mark of this process's own memory (ru_maxrss would carry
    // the parent's over exec).
    qint64 peakKiB = -1;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peakKiB = line.mid(6).trimmed().split(' ').value(0).toLongLong();
    QTextStream(stdout) << "pictures " << pictures << " lines " << satis.grid().lineCount()
                        << " total " << satis.grid().total() << " peak_kib " << peakKiB
                        << " bare " << (bare.isEmpty() ? QStringLiteral("-") : bare.join(u',')) << '\n';
    return 0;
}
