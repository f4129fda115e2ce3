/*
 * Tests the quick keys on the sale screen: each picture key adds its product to the sale grid, and
 * keyboard focus stays in the barcode field. Each test builds a fresh ShownScreen and finds a key
 * by its object name through key(). It then clicks or touches the key and reads the result back
 * through SaleGrid's cell(), rows(), lineCount() and total(). The picture tests check that each
 * key image is decoded from the source picture folder at least as large as the key. They also
 * check that a key with no picture draws its product name on a green band and still adds its line.
 */
#include "testsupport.h"

#include "mock/gridcontract.h"

#include "screen/widgets.h"

#include <QImageReader>
#include <QLineEdit>
#include <QPointingDevice>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {
// The trailing slash lets a bare file name be appended directly, as decoded() does with "DAMACANA
// SU.jpg".
const QString sourcePictures = QStringLiteral(TALVIREK_SOURCE_DIR "/resim/");

// Keys are found by object name, so number 5 looks up "hizlitus5a"; the layout tables in tst_satis
// check the same names.
PictureKey* key(ShownScreen& s, int number) {
    return s.find<PictureKey>(u"hizlitus%1a"_s.arg(number));
}

} // namespace

class TestQuickKeys : public QObject {
    Q_OBJECT
private slots:
    void eachKeyAddsItsProduct_data();
    void eachKeyAddsItsProduct();
    void sameKeyTwice();
    void touchAddsALine();
    void keyIgnoresTheGridColumn();
    void picturesComeFromTheProgramFolder();
    void bareKeySaysWhatItIs_data();
    void bareKeySaysWhatItIs();
};

// The total column differs from the price only below one, where the total label drops the leading
// zero: 0,45 is expected as ",45".
void TestQuickKeys::eachKeyAddsItsProduct_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("total");
    QTest::newRow("1") << 1 << u"EKMEK"_s << u"1,00"_s << u"1,00"_s;
    QTest::newRow("2") << 2 << u"YUMURTA"_s << u"0,45"_s << u",45"_s;
    QTest::newRow("3") << 3 << u"DAMACAN SU"_s << u"6,75"_s << u"6,75"_s;
    QTest::newRow("4") << 4 << u"GREYFURT"_s << u"7,15"_s << u"7,15"_s;
    QTest::newRow("5") << 5 << u"ARMUT"_s << u"4,85"_s << u"4,85"_s;
    QTest::newRow("6") << 6 << u"KARPUZ"_s << u"2,50"_s << u"2,50"_s;
    QTest::newRow("7") << 7 << u"KAYISI"_s << u"3,00"_s << u"3,00"_s;
    QTest::newRow("8") << 8 << u"SARI ÜZÜM"_s << u"6,20"_s << u"6,20"_s;
    QTest::newRow("9") << 9 << u"LİMON"_s << u"0,50"_s << u",50"_s;
    QTest::newRow("10") << 10 << u"KİVİ KURUSU"_s << u"2,50"_s << u"2,50"_s;
    QTest::newRow("11") << 11 << u"KİVİ"_s << u"2,20"_s << u"2,20"_s;
    QTest::newRow("12") << 12 << u"KIVIRCIK"_s << u"1,00"_s << u"1,00"_s;
    QTest::newRow("13") << 13 << u"DOMATES"_s << u"1,50"_s << u"1,50"_s;
    QTest::newRow("14") << 14 << u"ENGİNAR"_s << u"6,00"_s << u"6,00"_s;
    QTest::newRow("15") << 15 << u"BROKOLİ"_s << u"12,00"_s << u"12,00"_s;
    QTest::newRow("16") << 16 << u"DERE OTU"_s << u"1,00"_s << u"1,00"_s;
    QTest::newRow("17") << 17 << u"YEŞİL ERİK"_s << u"5,00"_s << u"5,00"_s;
    QTest::newRow("18") << 18 << u"YEŞİL ELMA"_s << u"2,65"_s << u"2,65"_s;
}

// Typing "86" before the click shows that a key adds its line without touching a partly typed
// barcode. rows() counts the header row and the empty row after the lines, so one added line gives
// 3.
void TestQuickKeys::eachKeyAddsItsProduct() {
    QFETCH(int, number);
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(QString, total);
    ShownScreen s;
    typeText(&s.satis, u"86"_s);
    QTest::mouseClick(key(s, number), Qt::LeftButton);
    const SaleGrid& grid = s.satis.grid();
    QCOMPARE(grid.rows(), 3);
    // The barcode column holds the key's number as text, so key 12 writes "12".
    QCOMPARE(grid.cell(1, 1), QString::number(number));
    QCOMPARE(grid.cell(1, 2), name);
    QCOMPARE(grid.cell(1, 3), price);
    QCOMPARE(grid.total(), total);
    QCOMPARE(focusName(&s.satis), u"barkod"_s);
    QCOMPARE(s.find<QLineEdit>(u"barkod"_s)->text(), u"86"_s); // a scan in progress is kept
}

// Two clicks give two separate lines rather than one line with a count, so the total doubles to
// 24,00.
void TestQuickKeys::sameKeyTwice() {
    ShownScreen s;
    QTest::mouseClick(key(s, 15), Qt::LeftButton);
    QTest::mouseClick(key(s, 15), Qt::LeftButton);
    QCOMPARE(s.satis.grid().cell(2, 2), u"BROKOLİ"_s);
    QCOMPARE(s.satis.grid().cell(2, 3), u"12,00"_s);
    QCOMPARE(s.satis.grid().total(), u"24,00"_s);
    // A press that slides off the key before lifting is no click.
    QTest::mousePress(key(s, 15), Qt::LeftButton);
    // The release at (-5, -5) lies outside the key, so lineCount() must stay at the two lines from
    // the clicks above.
    QTest::mouseRelease(key(s, 15), Qt::LeftButton, {}, QPoint(-5, -5));
    QCOMPARE(s.satis.grid().lineCount(), 2);
}

void TestQuickKeys::touchAddsALine() {
    ShownScreen s;
    // Static, so running this function again reuses one touch device instead of creating another.
    static QPointingDevice* screen = QTest::createTouchDevice();
    PictureKey* k = key(s, 6);
    // Touch events go to the window, so the key's centre is mapped into the window's coordinates.
    const QPoint centre = k->mapTo(&s.satis, k->rect().center());
    QTest::touchEvent(&s.satis, screen).press(0, centre, &s.satis);
    QTest::touchEvent(&s.satis, screen).release(0, centre, &s.satis);
    // QTRY_COMPARE waits for the line to appear rather than requiring it as soon as release()
    // returns.
    QTRY_COMPARE(s.satis.grid().lineCount(), 1);
    QCOMPARE(s.satis.grid().cell(1, 2), u"KARPUZ"_s);
    QCOMPARE(s.satis.grid().cell(1, 3), u"2,50"_s);
    QCOMPARE(focusName(&s.satis), u"barkod"_s);
}

void TestQuickKeys::keyIgnoresTheGridColumn() {
    ShownScreen s;
    // Moving the grid's current column to the price column must not change where a key writes: the
    // name still lands in column 2 and the price still counts toward the total.
    GridContract::setCol(s.satis.grid(), 3);
    QTest::mouseClick(key(s, 7), Qt::LeftButton);
    QCOMPARE(s.satis.grid().cell(1, 2), u"KAYISI"_s);
    QCOMPARE(s.satis.grid().total(), u"3,00"_s);
}

void TestQuickKeys::picturesComeFromTheProgramFolder() {
    ShownScreen s;
    // Each picture is decoded large enough to cover its key on the screen.
    const qreal ratio = s.satis.devicePixelRatioF();
    for (int n = 1; n <= 18; ++n) {
        const PictureKey* k = key(s, n);
        const QSize shown = k->image().size();
        // The key less one pixel on each side, in device pixels. A 125x83 key at ratio 1 needs a
        // picture of at least 123x81.
        const QSize inside = (k->size() - QSize(2, 2)) * ratio;
        QVERIFY2(shown.width() >= inside.width() && shown.height() >= inside.height(),
                 qPrintable(u"key %1 %2x%3, picture %4x%5"_s.arg(n)
                                .arg(inside.width())
                                .arg(inside.height())
                                .arg(shown.width())
                                .arg(shown.height())));
    }
    // Key 3 and key 13 show files named otherwise than their products.
    auto decoded = [](const QString& file, QSize size) {
        // Decodes the file at the size the key's image already has, so an equal image means the
        // key shows that file.
        QImageReader reader(sourcePictures + file);
        reader.setScaledSize(size);
        return reader.read();
    };
    const QImage jug = key(s, 3)->image();
    QCOMPARE(jug, decoded(u"DAMACANA SU.jpg"_s, jug.size()));
    QCOMPARE(key(s, 13)->image(), decoded(u"DOMATES TARLA.jpg"_s, key(s, 13)->image().size()));
    // Without this inequality, both comparisons above could pass for an image that matches any
    // file.
    QVERIFY(jug != decoded(u"DOMATES TARLA.jpg"_s, jug.size()));
    // Pins the source file's own size, so the checks above compare a scaled decode and not the
    // file at its natural size.
    QCOMPARE(QImageReader(sourcePictures + u"DAMACANA SU.jpg"_s).size(), QSize(480, 319));
}

void TestQuickKeys::bareKeySaysWhatItIs_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::newRow("a short name") << 1 << u"EKMEK"_s;
    QTest::newRow("the longest name") << 10 << u"KİVİ KURUSU"_s;
}

void TestQuickKeys::bareKeySaysWhatItIs() {
    QFETCH(int, number);
    QFETCH(QString, name);
    // An empty temporary folder as the picture folder leaves every key without a picture.
    QTemporaryDir noPictures;
    ShownScreen s(noPictures.path());
    PictureKey* bare = key(s, number);
    QVERIFY(bare->image().isNull());
    const QImage shown = bare->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor green(47, 125, 50);
    // White above, the green band along the bottom, white letters on it that
    // keep clear of the band's ends.
    const int w = shown.width(), h = shown.height();
    QCOMPARE(shown.pixelColor(w / 2, h / 4), QColor(Qt::white));
    QCOMPARE(shown.pixelColor(3, h - 4), green);
    QCOMPARE(shown.pixelColor(w - 4, h - 4), green);
    int first = -1, last = -1;
    // The scan covers the bottom fifth of the key and stops two rows short of the edge. Any pixel
    // with lightness above 230 counts as letter.
    for (int y = h - h / 5; y < h - 2; ++y)
        for (int x = 1; x < w - 1; ++x)
            if (shown.pixelColor(x, y).lightness() > 230) {
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
            }
    // For a 125-pixel key, the letters must lie within x 3 to 121 and span more than 25 pixels, so
    // they are really drawn and not clipped at the band's ends.
    QVERIFY2(first > 2 && last < w - 3 && last - first > w / 5,
             qPrintable(u"letters from %1 to %2 of %3"_s.arg(first).arg(last).arg(w)));
    QTest::mouseClick(bare, Qt::LeftButton);
    // A key without a picture must still add its product, with the name in the name column.
    QCOMPARE(s.satis.grid().cell(1, SaleGrid::nameColumn), name);
}

QTEST_MAIN(TestQuickKeys)
#include "tst_quickkeys.moc"
