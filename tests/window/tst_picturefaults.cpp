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
// Folder the shop's JPEG files are copied from; each row copies every .jpg here into its own resim
// folder.
const QString sourcePictures = QStringLiteral(TALVIREK_SOURCE_DIR "/resim/");
// Program run as the sales screen; each row starts its own copy placed beside that row's pictures.
const QString probe = QStringLiteral(SCREEN_PROBE);

// Replaces any file at path. The result is true only when the file opened and every byte was
// written, so a short write fails the row's QVERIFY.
bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

// One value for each kind of damage done to the resim folder or to KARPUZ.jpg before the program
// runs; None leaves the copied pictures as they are.
enum class Fault {
    None,
    NoFolder,
    EmptyFolder,
    EmptyFile,
    Truncated,
    Png,
    Text,
    HugeHeader,
    BigPhoto,
    FolderInPlace,
    Fifo,
    Dangling,
    Unreadable,
    ProgressiveHeader,
    ProgressivePhoto,
    ProgressiveBigPhoto,
    ManyScans,
    ManyScansSmall,
    BaselineClaim,
    DecomposedNames
};

class TestPictureFaults : public QObject {
    Q_OBJECT
private slots:
    void screenOpensAndKeysWork_data();
    void screenOpensAndKeysWork();
};

void TestPictureFaults::screenOpensAndKeysWork_data() {
    // The damaged file is KARPUZ.jpg, the picture of key 6.
    QTest::addColumn<Fault>("fault");
    // Comma-separated numbers of the keys the program must report without a picture; an empty
    // string means every key must get one.
    QTest::addColumn<QString>("bare"); // keys left without a picture
    // All eighteen key numbers, expected when the program finds no picture at all.
    const QString all = u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18"_s;
    QTest::newRow("all present") << Fault::None << QString();
    QTest::newRow("no folder") << Fault::NoFolder << all;
    QTest::newRow("every file missing") << Fault::EmptyFolder << all;
    QTest::newRow("empty file") << Fault::EmptyFile << u"6"_s;
    QTest::newRow("truncated JPEG") << Fault::Truncated << u"6"_s;
    // Rows with an empty list expect key 6 to keep its picture: the PNG, the 8000x6000 and
    // 3000x2000 photos, and the decomposed names. The 4000x3000 progressive photo and the files
    // from jpegClaiming and progressiveJpegClaiming must leave it bare.
    QTest::newRow("PNG named .jpg") << Fault::Png << QString();
    QTest::newRow("text named .jpg") << Fault::Text << u"6"_s;
    QTest::newRow("30000x30000 header") << Fault::HugeHeader << u"6"_s;
    QTest::newRow("8000x6000 photo") << Fault::BigPhoto << QString();
    QTest::newRow("folder in its place") << Fault::FolderInPlace << u"6"_s;
    QTest::newRow("named pipe in its place") << Fault::Fifo << u"6"_s;
    QTest::newRow("dangling link") << Fault::Dangling << u"6"_s;
    QTest::newRow("unreadable file") << Fault::Unreadable << u"6"_s;
    QTest::newRow("progressive, 19000x19000 header") << Fault::ProgressiveHeader << u"6"_s;
    QTest::newRow("progressive 3000x2000 photo") << Fault::ProgressivePhoto << QString();
    QTest::newRow("progressive 4000x3000 photo") << Fault::ProgressiveBigPhoto << u"6"_s;
    QTest::newRow("progressive 3000x2000, 40 scans") << Fault::ManyScans << u"6"_s;
    QTest::newRow("progressive 480x319, 12000 scans") << Fault::ManyScansSmall << u"6"_s;
    QTest::newRow("baseline claiming 12000x9000") << Fault::BaselineClaim << u"6"_s;
    QTest::newRow("every name in decomposed Unicode") << Fault::DecomposedNames << QString();
}

void TestPictureFaults::screenOpensAndKeysWork() {
    QFETCH(Fault, fault);
    QFETCH(QString, bare);
    // The folder and everything in it are removed when the row ends, so no row sees another row's
    // files.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(u"talvirek"_s);
    QVERIFY(QFile::copy(probe, program));
    // Gives the copy the probe's permission bits, so it can be started as a program.
    QFile::setPermissions(program, QFile::permissions(probe));
    QDir folder(dir.path());
    // NoFolder creates no resim folder; EmptyFolder creates it but copies nothing into it.
    if (fault != Fault::NoFolder) {
        QVERIFY(folder.mkdir(u"resim"_s));
        if (fault != Fault::EmptyFolder)
            for (const QString& f : QDir(sourcePictures).entryList({u"*.jpg"_s}, QDir::Files))
                QVERIFY(QFile::copy(sourcePictures + f, dir.filePath(u"resim/"_s + f)));
    }
    // In the three rows with no copied files this path does not exist, and the switch leaves it
    // alone. Every damaging case removes the copy first, so a missing copy fails the row.
    const QString victim = dir.filePath(u"resim/KARPUZ.jpg"_s);
    const QString original = sourcePictures + u"KARPUZ.jpg"_s;
    switch (fault) {
    case Fault::None:
    case Fault::NoFolder:
    case Fault::EmptyFolder:
        break;
    case Fault::EmptyFile:
        QVERIFY(QFile::remove(victim) && write(victim, {}));
        break;
    case Fault::Truncated: {
        QFile whole(original);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        // Keeps the first third of the original's bytes; a 30000-byte file becomes 10000 bytes.
        QVERIFY(QFile::remove(victim) && write(victim, whole.read(whole.size() / 3)));
        break;
    }
    case Fault::Png:
        // The original is decoded and saved again as PNG bytes under the .jpg name.
        QVERIFY(QFile::remove(victim) && QImage(original).save(victim, "PNG"));
        break;
    case Fault::Text:
        QVERIFY(QFile::remove(victim) && write(victim, "KARPUZ 2,50\n"));
        break;
    case Fault::HugeHeader:
        QVERIFY(QFile::remove(victim) && write(victim, jpegClaiming(30000, 30000)));
        break;
    case Fault::BigPhoto:
        QVERIFY(QFile::remove(victim) && write(victim, jpegBytes(8000, 6000)));
        break;
    case Fault::FolderInPlace:
        // Creates a directory that bears the picture's file name.
        QVERIFY(QFile::remove(victim) && folder.mkpath(u"resim/KARPUZ.jpg"_s));
        break;
    case Fault::Fifo:
        QVERIFY(QFile::remove(victim));
        // A FIFO with no writer: under POSIX, opening it for reading blocks. The program must
        // still finish within the time limit below.
        QVERIFY(mkfifo(QFile::encodeName(victim).constData(), 0644) == 0);
        break;
    case Fault::Dangling:
        // The link points at nowhere.jpg, which is never created.
        QVERIFY(QFile::remove(victim) && QFile::link(dir.filePath(u"nowhere.jpg"_s), victim));
        break;
    case Fault::ProgressiveHeader:
        QVERIFY(QFile::remove(victim) && write(victim, progressiveJpegClaiming(19000, 19000)));
        break;
    case Fault::ProgressivePhoto:
        QVERIFY(QFile::remove(victim) && write(victim, jpegBytes(3000, 2000, true)));
        break;
    case Fault::ProgressiveBigPhoto:
        QVERIFY(QFile::remove(victim) && write(victim, jpegBytes(4000, 3000, true)));
        break;
    case Fault::ManyScans:
        QVERIFY(QFile::remove(victim) && write(victim, jpegWithScans(3000, 2000, 40)));
        break;
    case Fault::ManyScansSmall:
        QVERIFY(QFile::remove(victim) && write(victim, jpegWithScans(480, 319, 12000)));
        break;
    case Fault::BaselineClaim:
        QVERIFY(QFile::remove(victim) && write(victim, jpegClaiming(12000, 9000)));
        break;
    case Fault::DecomposedNames:
        for (const QString& f : QDir(sourcePictures).entryList({u"*.jpg"_s}, QDir::Files)) {
            // Form D splits letters such as İ, Ü and Ş into a base letter plus a combining mark;
            // names made only of ASCII are unchanged and are not renamed.
            const QString nfd = f.normalized(QString::NormalizationForm_D);
            if (nfd != f)
                QVERIFY(folder.rename(u"resim/"_s + f, u"resim/"_s + nfd));
        }
        // LİMON.jpg has a dotted İ, so its Form D name differs from the copied one; finding it
        // proves the renames took effect.
        QVERIFY(QFile::exists(
            dir.filePath(u"resim/"_s + u"LİMON.jpg"_s.normalized(QString::NormalizationForm_D))));
        break;
    case Fault::Unreadable:
        QFile::setPermissions(victim, QFileDevice::Permissions());
        // If this process can still open the file, the program can too, so no key is expected
        // bare.
        if (QFile(victim).open(QIODevice::ReadOnly))
            bare.clear(); // running with rights that read any file
        break;
    }

    QProcess run;
    // Uses the test's own environment with QT_QPA_PLATFORM added, so the program opens its window
    // on the offscreen platform and needs no display.
    run.setProcessEnvironment([] {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        return env;
    }());
    run.start(program, {});
    // A program that blocks, on the FIFO for example, fails the row here after 60 seconds.
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    // simplified turns newlines and runs of spaces into single spaces, so the output splits into
    // words that are counted and checked by position.
    const QStringList report =
        QString::fromUtf8(run.readAllStandardOutput()).simplified().split(u' ');
    QCOMPARE(report.size(), 10);
    // Word 9 lists the bare keys, or is "-" when none are expected.
    QCOMPARE(report.at(9), bare.isEmpty() ? u"-"_s : bare);
    // Words 3 and 5 must be 18 and 66,25 in every row, the same amount the quick-key test reaches
    // by selling all 18 keys.
    QCOMPARE(report.at(3).toInt(), 18);
    QCOMPARE(report.at(5), u"66,25"_s);
    // Whatever a header claims, the screen stays within ordinary memory.
    const int peakKiB = report.at(7).toInt();
    // Logs each row's peak, so memory use per fault can be compared even where the check below is
    // compiled out.
    qInfo("%s: peak %d KiB", QTest::currentDataTag(), peakKiB);
#ifndef __SANITIZE_ADDRESS__ // the address sanitizer keeps memory of its own
    // 100 * 1024 KiB is 100 MiB. A 30000x30000 picture at only one byte a pixel would need about
    // 858 MiB.
    QVERIFY2(peakKiB < 100 * 1024, qPrintable(QString::number(peakKiB)));
#endif
}

// The test process needs no GUI application; only the program it starts shows a screen.
QTEST_GUILESS_MAIN(TestPictureFaults)
#include "tst_picturefaults.moc"
