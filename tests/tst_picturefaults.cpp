// Picture faults as a shop owner makes them, each in a folder of its own
// beside a copy of a program that opens the sales screen as the counter does.

#include "jpegfixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
const QString sourcePictures = QStringLiteral(TALVIREK_SOURCE_DIR "/resim/");
const QString probe = QStringLiteral(SCREEN_PROBE);

// True only when the file opens and every byte is written. An empty array writes 0 bytes, which
// equals its size, so it yields an empty file.
bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

class TestPictureFaults : public QObject {
    Q_OBJECT
private slots:
    void screenOpensAndKeysWork_data();
    void screenOpensAndKeysWork();
};

void TestPictureFaults::screenOpensAndKeysWork_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("pictures");
    QTest::newRow("all present") << u"none"_s << 18;
    QTest::newRow("no folder") << u"no folder"_s << 0;
    QTest::newRow("every file missing") << u"empty folder"_s << 0;
    QTest::newRow("empty file") << u"empty file"_s << 17;
    QTest::newRow("truncated JPEG") << u"truncated"_s << 17;
    QTest::newRow("PNG named .jpg") << u"png"_s << 18;
    QTest::newRow("text named .jpg") << u"text"_s << 17;
    QTest::newRow("30000x30000 header") << u"huge header"_s << 17;
    QTest::newRow("8000x6000 photo") << u"big photo"_s << 18;
    QTest::newRow("folder in its place") << u"folder"_s << 17;
    QTest::newRow("named pipe in its place") << u"fifo"_s << 17;
    QTest::newRow("dangling link") << u"dangling"_s << 17;
    QTest::newRow("unreadable file") << u"unreadable"_s << 17;
}

void TestPictureFaults::screenOpensAndKeysWork() {
    QFETCH(QString, fault);
    QFETCH(int, pictures);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(u"talvirek"_s);
    // The copy keeps the probe's permissions so it can run, and it finds the resim folder built
    // beside it in the same temporary directory.
    QVERIFY(QFile::copy(probe, program));
    QFile::setPermissions(program, QFile::permissions(probe));
    QDir folder(dir.path());
    if (fault != u"no folder") {
        QVERIFY(folder.mkdir(u"resim"_s));
        if (fault != u"empty folder")
            for (const QString& f : QDir(sourcePictures).entryList({u"*.jpg"_s}, QDir::Files))
                QVERIFY(QFile::copy(sourcePictures + f, dir.filePath(u"resim/"_s + f)));
    }
    const QString victim = dir.filePath(u"resim/KARPUZ.jpg"_s);
    // For each single-file fault KARPUZ.jpg is removed first, so the branch below builds its fault
    // in an empty place. mkfifo and link, for example, would fail on an existing file.
    if (fault != u"none" && fault != u"no folder" && fault != u"empty folder")
        QFile::remove(victim);
    if (fault == u"empty file") {
        QVERIFY(write(victim, {}));
    } else if (fault == u"truncated") {
        QFile whole(sourcePictures + u"KARPUZ.jpg"_s);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        // Only the first third of the bytes is written, which gives a JPEG cut off partway.
        QVERIFY(write(victim, whole.read(whole.size() / 3)));
    } else if (fault == u"png") {
        QVERIFY(QImage(sourcePictures + u"KARPUZ.jpg"_s).save(victim, "PNG"));
    } else if (fault == u"text") {
        QVERIFY(write(victim, "KARPUZ 2,50\n"));
    } else if (fault == u"huge header") {
        QVERIFY(write(victim, jpegClaiming(30000, 30000)));
    } else if (fault == u"big photo") {
        QVERIFY(write(victim, jpegBytes(8000, 6000)));
    } else if (fault == u"folder") {
        QVERIFY(folder.mkpath(u"resim/KARPUZ.jpg"_s));
    } else if (fault == u"fifo") {
        QVERIFY(mkfifo(QFile::encodeName(victim).constData(), 0644) == 0);
    } else if (fault == u"dangling") {
        QVERIFY(QFile::link(dir.filePath(u"nowhere.jpg"_s), victim));
    } else if (fault == u"unreadable") {
        QVERIFY(QFile::copy(sourcePictures + u"KARPUZ.jpg"_s, victim));
        QFile::setPermissions(victim, QFileDevice::Permissions());
        // If the file still opens with no permission bits, for example when running as root, the
        // picture loads and all 18 are expected.
        if (QFile(victim).open(QIODevice::ReadOnly))
            pictures = 18; // running with rights that read any file
    }

    QProcess run;
    run.setProcessEnvironment([] {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        return env;
    }());
    run.start(program, {});
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    // The output is folded to single blanks and split into 8 words. Words 1, 3, 5 and 7 hold the
    // values checked below: the loaded count, 18 whatever the fault, the text 66,25, and the peak
    // memory in KiB.
    const QStringList report =
        QString::fromUtf8(run.readAllStandardOutput()).simplified().split(u' ');
    QCOMPARE(report.size(), 8);
    QCOMPARE(report.at(1).toInt(), pictures);
    QCOMPARE(report.at(3).toInt(), 18);
    QCOMPARE(report.at(5), u"66,25"_s);
    // Whatever a header claims, the screen stays within ordinary memory.
    const int peakKiB = report.at(7).toInt();
    qInfo("%s: %d pictures, peak %d KiB", qPrintable(fault), pictures, peakKiB);
    // The bound is 400 MiB. A 30000x30000 header decoded at its claimed size would need about 3.4
    // GiB at four bytes a pixel.
    QVERIFY2(peakKiB < 400 * 1024, qPrintable(QString::number(peakKiB)));
}

QTEST_GUILESS_MAIN(TestPictureFaults)
#include "tst_picturefaults.moc"
