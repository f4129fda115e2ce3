// Pictures decoded by libjpeg straight to the size they are shown at: the
// exact size whatever the picture's own, turned as the camera noted, and
// nothing at all for what is not a JPEG it can turn into RGB.

#include "jpegfixtures.h"
#include "pictures/jpegdecoder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Where the red left half of the stored picture must appear once the decoder has applied the
// orientation.
enum class Side { Left, Right, Top, Bottom };

namespace {
// A picture whose left half is red and right half blue, as a camera wrote it.
QByteArray halvesJpeg(int width, int height) {
    // Filled blue, then the first width/2 columns painted red, so for 160x80 columns 0 to 79 are
    // red. Quality 95 keeps both colours near pure, so the reddish bounds hold after compression.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.write(image);
    return bytes;
}

// The same JPEG with an EXIF segment right after its start marker, naming
// the orientation, in Intel (little-endian) or Motorola byte order.
QByteArray withOrientation(QByteArray jpeg, int orientation, bool motorola) {
    // Writes a 16-bit value high byte first for Motorola order and low byte first for Intel order,
    // matching the byte-order mark chosen below.
    auto two = [motorola](int v) -> QByteArray {
        const char high = char(v >> 8), low = char(v & 0xFF);
        QByteArray out;
        out.append(motorola ? high : low).append(motorola ? low : high);
        return out;
    };
    // A 32-bit value as two halves with the upper half zero, so only values below 65536 come out
    // right; in Intel order four(8) is 08 00 00 00.
    auto four = [&](int v) -> QByteArray {
        return motorola ? QByteArray(two(0) + two(v)) : QByteArray(two(v) + two(0));
    };
    QByteArray tiff = motorola ? QByteArray("MM") : QByteArray("II");
    tiff += two(42) + four(8);                    // header, first directory at 8
    tiff += two(1);                               // one entry
    tiff += two(0x0112) + two(3) + four(1);       // orientation, SHORT, one value
    tiff += two(orientation) + two(0) + four(0);  // the value, no next directory
    const QByteArray segment = QByteArray("Exif\0\0", 6) + tiff;
    // The length field counts itself and the segment but not the FF E1 marker: the TIFF part is 26
    // bytes, the segment 32, the length 34.
    const int length = int(segment.size()) + 2;
    QByteArray app1("\xFF\xE1", 2);
    app1 += char(length >> 8);
    app1 += char(length & 0xFF);
    app1 += segment;
    // Offset 2 is just past the JPEG start marker, so the EXIF segment comes before every other
    // segment.
    return jpeg.insert(2, app1);
}

// Loose bounds, since compression and scaling blur the pure red and blue.
bool reddish(QRgb c) {
    return qRed(c) > 180 && qBlue(c) < 90;
}
} // namespace

class TestJpegDecoder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void decodesToTheExactSize_data();
    void decodesToTheExactSize();
    void turnsAsTheCameraNoted_data();
    void turnsAsTheCameraNoted();
    void nothingForWhatItCannotRead_data();
    void nothingForWhatItCannotRead();

private:
    // Returns an empty path when the file cannot be opened or is written short; rows reuse file
    // names, so each row replaces the previous row's file.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // One temporary directory for the whole run, checked in initTestCase and removed with the test
    // object.
    QTemporaryDir m_dir;
};

void TestJpegDecoder::decodesToTheExactSize_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<QSize>("shown");
    // 480x319 is about 1.50 wide to 1 high and 169x88 about 1.92, so getting exactly 169x88 shows
    // the picture is stretched to the size, not fitted inside it.
    QTest::newRow("a product photo on a key") << QSize(480, 319) << false << QSize(169, 88);
    QTest::newRow("the same on a large screen") << QSize(480, 319) << false << QSize(310, 160);
    QTest::newRow("exactly its own size") << QSize(480, 319) << false << QSize(480, 319);
    QTest::newRow("smaller than the key: stretched") << QSize(40, 30) << false << QSize(169, 88);
    QTest::newRow("progressive") << QSize(640, 480) << true << QSize(171, 90);
    QTest::newRow("one pixel") << QSize(480, 319) << false << QSize(1, 1);
}

void TestJpegDecoder::decodesToTheExactSize() {
    QFETCH(QSize, picture);
    QFETCH(bool, progressive);
    QFETCH(QSize, shown);
    const QString path =
        write(u"p.jpg"_s, jpegBytes(picture.width(), picture.height(), progressive));
    const QImage image = decodeJpeg(path, shown);
    QCOMPARE(image.size(), shown);
    // The fixture's colours, not a grey fill.
    const QColor middle = image.pixelColor(shown.width() / 2, shown.height() / 2);
    // The expected colour depends on the progressive flag, so the middle pixel also tells which
    // fixture was decoded; each channel may be off by up to 15.
    const QColor expected = progressive ? QColor(200, 60, 40) : QColor(40, 160, 60);
    QVERIFY2(std::abs(middle.red() - expected.red()) < 16 &&
                 std::abs(middle.green() - expected.green()) < 16 &&
                 std::abs(middle.blue() - expected.blue()) < 16,
             qPrintable(middle.name()));
}

void TestJpegDecoder::turnsAsTheCameraNoted_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("motorola");
    QTest::addColumn<Side>("redSide"); // where the stored picture's left half shows
    QTest::newRow("1 upright") << 1 << false << Side::Left;
    QTest::newRow("2 mirrored") << 2 << false << Side::Right;
    QTest::newRow("3 upside down") << 3 << true << Side::Right;
    QTest::newRow("4 flipped") << 4 << false << Side::Left;
    QTest::newRow("5 transposed") << 5 << false << Side::Top;
    QTest::newRow("6 turned right") << 6 << true << Side::Top;
    QTest::newRow("6 turned right, Intel order") << 6 << false << Side::Top;
    QTest::newRow("7 transversed") << 7 << false << Side::Bottom;
    QTest::newRow("8 turned left") << 8 << true << Side::Bottom;
    // An orientation outside 1 to 8 leaves the picture as stored.
    QTest::newRow("9 unknown: as stored") << 9 << false << Side::Left;
}

void TestJpegDecoder::turnsAsTheCameraNoted() {
    QFETCH(int, orientation);
    QFETCH(bool, motorola);
    QFETCH(Side, redSide);
    const QString path =
        write(u"turned.jpg"_s, withOrientation(halvesJpeg(160, 80), orientation, motorola));
    // Shown at 60x60: square, so the size says nothing of the turn; the colours do.
    const QImage image = decodeJpeg(path, QSize(60, 60));
    QCOMPARE(image.size(), QSize(60, 60));
    // Each probe is 10 pixels in from the named side, halfway along it; the opposite point mirrors
    // it through the centre, so Left's (10,30) is checked against (50,30).
    const QPoint probe = redSide == Side::Left    ? QPoint(10, 30)
                         : redSide == Side::Right ? QPoint(50, 30)
                         : redSide == Side::Top   ? QPoint(30, 10)
                                                  : QPoint(30, 50);
    const QPoint opposite(60 - probe.x(), 60 - probe.y());
    QVERIFY2(reddish(image.pixel(probe)), qPrintable(image.pixelColor(probe).name()));
    QVERIFY2(!reddish(image.pixel(opposite)), qPrintable(image.pixelColor(opposite).name()));
}

void TestJpegDecoder::nothingForWhatItCannotRead_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("KARPUZ 2,50\n");
    QTest::newRow("cut before its frame") << jpegBytes(64, 64).left(20);
    // The APP1 segment starts at byte 2 and takes 36 bytes, so cutting at 30 ends inside the EXIF
    // data, before any image data.
    QTest::newRow("a broken EXIF segment") << withOrientation(jpegBytes(64, 64), 6, false).left(30);
}

void TestJpegDecoder::nothingForWhatItCannotRead() {
    QFETCH(QByteArray, bytes);
    QVERIFY(decodeJpeg(write(u"bad.jpg"_s, bytes), QSize(169, 88)).isNull());
    // A path with no file behind it must give a null image as well.
    QVERIFY(decodeJpeg(m_dir.filePath(u"missing.jpg"_s), QSize(169, 88)).isNull());
}

QTEST_MAIN(TestJpegDecoder)
#include "tst_jpegdecoder.moc"
