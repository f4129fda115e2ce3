// The JPEG headers as libjpeg reads them: sizes, progressive or not, and the
// coefficient memory a progressive picture would hold while it is decoded.

#include "jpegfixtures.h"
#include "pictures/jpegheader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Rows of readsTheFrame_data carry only this tag. bytesOf builds the bytes, up to about 16 MB,
// only when the row runs.
enum class Bytes {
    Baseline,
    ProgressiveGrey,
    Progressive420,
    ClaimsHuge,
    CutInFirstScan,
    CutBeforeFirstScan,
    ExtrasBeyondLimit,
    Text,
    Png,
    Empty
};

namespace {
// Writes a single-component JPEG. In countsScans this gives libjpeg's grey progression of six
// scans rather than ten.
QByteArray greyJpeg(int width, int height) {
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // The grey rows expect progressive true and a nonzero coefficient cost, so progressive writing
    // is requested here.
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    return bytes;
}

// 16 MB of application segments between the start marker and the frame.
QByteArray withExtras(QByteArray bytes) {
    QByteArray extras;
    // Each segment is 4 bytes of marker and length followed by 65,533 filler bytes, 65,537 in all.
    // The loop makes 256 of them, 16,777,472 bytes.
    const QByteArray segment = QByteArray("\xFF\xEF\xFF\xFF", 4) + QByteArray(65533, 'x');
    for (int i = 0; i < 256; ++i)
        extras += segment;
    // The segments go in at offset 2, right after the start marker, so the frame header sits past
    // all of them.
    return bytes.insert(2, extras);
}

QByteArray bytesOf(Bytes kind) {
    switch (kind) {
    case Bytes::Baseline:
        return jpegBytes(640, 480);
    case Bytes::ProgressiveGrey:
        return greyJpeg(800, 600);
    case Bytes::Progressive420:
        return jpegBytes(3000, 2000, true);
    case Bytes::ClaimsHuge:
        return progressiveJpegClaiming(19000, 19000);
    case Bytes::CutInFirstScan: {
        const QByteArray whole = jpegBytes(640, 480, true);
        // Keeps everything up to the first FF DA pair, the start-of-scan marker, plus 40 bytes.
        // The header is whole, but the scan data stops short.
        return whole.left(whole.indexOf(QByteArray("\xFF\xDA", 2)) + 40);
    }
    case Bytes::CutBeforeFirstScan: {
        const QByteArray whole = jpegBytes(640, 480, true);
        // Stops 10 bytes before the first start-of-scan marker, so the last header segment is cut
        // and no scan begins.
        return whole.left(whole.indexOf(QByteArray("\xFF\xDA", 2)) - 10);
    }
    case Bytes::ExtrasBeyondLimit:
        return withExtras(jpegBytes(64, 64));
    case Bytes::Text:
        return "KARPUZ 2,50\n";
    case Bytes::Png: {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(32, 32, QImage::Format_RGB32).save(&buffer, "PNG");
        return png;
    }
    case Bytes::Empty:
        return {};
    }
    // Reached only by a value outside the enumerators, which then gets an empty file.
    return {};
}
} // namespace

class TestJpegHeader : public QObject {
    Q_OBJECT
private slots:
    void readsTheFrame_data();
    void readsTheFrame();
    void missingFile();
    void countsScans_data();
    void countsScans();
};

void TestJpegHeader::readsTheFrame_data() {
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<qint64>("coefficientBytes");
    // Progressive costs, worked out by hand as blocks of 8x8 coefficients of
    // two bytes (128 bytes a block), each component padded to whole MCUs:
    // grey 800x600: 100 x 75 blocks = 7500 -> 960,000.
    // 4:2:0 3000x2000: Y 375 (padded to 376) x 250 = 94,000; Cb and Cr at half
    // size 188 x 125 = 23,500 each; 141,000 blocks -> 18,048,000.
    // 4:2:0 claiming 19000x19000: Y 2375 -> 2376 squared = 5,645,376; Cb, Cr
    // 1188 squared = 1,411,344 each; 8,468,064 blocks -> 1,083,912,192.
    // 4:2:0 640x480: Y 80 x 60 = 4800, Cb and Cr 40 x 30 = 1200 each -> 921,600.
    QTest::newRow("baseline 640x480") << Bytes::Baseline << true << 640LL << 480LL << false << 0LL;
    QTest::newRow("progressive grey 800x600")
        << Bytes::ProgressiveGrey << true << 800LL << 600LL << true << 960000LL;
    QTest::newRow("progressive 4:2:0 3000x2000")
        << Bytes::Progressive420 << true << 3000LL << 2000LL << true << 18048000LL;
    // The cost follows from the dimensions the header declares, so a small file can report over a
    // gigabyte without any decoding.
    QTest::newRow("progressive claiming 19000x19000")
        << Bytes::ClaimsHuge << true << 19000LL << 19000LL << true << 1083912192LL;
    // Readable though cut, because reaching the first scan marker is enough for the frame. The
    // expected values are those of the whole 640x480 picture.
    QTest::newRow("cut off inside the first scan")
        << Bytes::CutInFirstScan << true << 640LL << 480LL << true << 921600LL;
    // The same picture cut just before the scan marker gives no frame at all. Only where the cut
    // falls differs from the row above.
    QTest::newRow("cut off before the first scan")
        << Bytes::CutBeforeFirstScan << false << 0LL << 0LL << false << 0LL;
    // Expected unreadable, although an intact frame follows the 16 MB of segments.
    QTest::newRow("16 MB of extras before the frame")
        << Bytes::ExtrasBeyondLimit << false << 0LL << 0LL << false << 0LL;
    QTest::newRow("text") << Bytes::Text << false << 0LL << 0LL << false << 0LL;
    QTest::newRow("PNG") << Bytes::Png << false << 0LL << 0LL << false << 0LL;
    QTest::newRow("empty file") << Bytes::Empty << false << 0LL << 0LL << false << 0LL;
}

void TestJpegHeader::readsTheFrame() {
    QFETCH(Bytes, bytes);
    QFETCH(bool, readable);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"resim.jpg"_s);
    QFile file(path);
    const QByteArray content = bytesOf(bytes);
    // A short write fails here, before readJpegFrame can read a partial file.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    file.close();

    const std::optional<JpegFrame> frame = readJpegFrame(path);
    QCOMPARE(frame.has_value(), readable);
    // Unreadable rows stop here, so their zero width, height and cost columns are never fetched.
    if (!readable)
        return;
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    QFETCH(bool, progressive);
    QFETCH(qint64, coefficientBytes);
    QCOMPARE(frame->width, width);
    QCOMPARE(frame->height, height);
    QCOMPARE(frame->progressive, progressive);
    QCOMPARE(frame->coefficientBytes, coefficientBytes);
}

void TestJpegHeader::missingFile() {
    QTemporaryDir dir;
    // A path inside a fresh temporary directory that was never created.
    QVERIFY(!readJpegFrame(dir.filePath(u"yok.jpg"_s)).has_value());
}

void TestJpegHeader::countsScans_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("stopAfter");
    QTest::addColumn<int>("scans");
    // libjpeg's standard progression: ten scans for colour, six for grey.
    QTest::newRow("baseline: one scan") << jpegBytes(64, 64) << 100 << 1;
    QTest::newRow("progressive colour") << jpegBytes(640, 480, true) << 100 << 10;
    QTest::newRow("progressive grey") << greyJpeg(64, 64) << 100 << 6;
    // With a limit above the real count, every one of the 12000 scans is counted.
    QTest::newRow("12000 scans") << jpegWithScans(64, 64, 12000) << 20000 << 12000;
    // Counting stops one past stopAfter: with 12000 scans and a limit of 100 the result is 101,
    // which shows there are more scans than the limit.
    QTest::newRow("12000 scans, counted up to 100") << jpegWithScans(64, 64, 12000) << 100 << 101;
    // Data that is no JPEG counts as zero scans, the same as an empty file.
    QTest::newRow("text") << QByteArray("KARPUZ 2,50\n") << 100 << 0;
    QTest::newRow("empty") << QByteArray() << 100 << 0;
}

void TestJpegHeader::countsScans() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, stopAfter);
    QFETCH(int, scans);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(u"resim.jpg"_s));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    QCOMPARE(countJpegScans(file.fileName(), stopAfter), scans);
}

QTEST_GUILESS_MAIN(TestJpegHeader)
#include "tst_jpegheader.moc"
