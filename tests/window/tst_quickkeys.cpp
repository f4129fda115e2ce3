/*
 * Tests the quick keys of the sales screen, each on its own ShownScreen from the window fixture:
 * the product table behind the keys, the lines and totals a click or touch adds to the SaleGrid,
 * where focus ends up, how each key's picture is decoded, and how a key with no picture draws
 * itself. The helper key() finds a key by its object name, which is built from the key's number.
 * Grid rows are counted from 1. Column 1 holds the line number, 2 the name and 3 the price. An
 * empty screen's grid has two rows that are not sale lines.
 */
#include "windowfixture.h"

#include "mock/gridcontract.h"

#include "sale/products.h"
#include "screen/widgets.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QPointingDevice>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Folder the program's pictures are read from; the table's picture names and the decoded images
// are checked against the files here.
const QString sourcePictures = QStringLiteral(TALVIREK_SOURCE_DIR "/resim/");

// Builds the object name from a 1-based key number, from 1 to quickKeyCount.
PictureKey* key(ShownScreen& s, int number) {
    return s.find<PictureKey>(u"hizlitus%1a"_s.arg(number));
}

} // namespace

class TestQuickKeys : public QObject {
    Q_OBJECT
private slots:
    void productTableHoldsTogether();
    void everyKeySellsItsProduct();
    void oneKeyMakesTheTotal_data();
    void oneKeyMakesTheTotal();
    void sameKeyTwice();
    void touchAddsALine();
    void keyIgnoresTheGridColumn();
    void picturesComeFromTheProgramFolder();
    void bareKeySaysWhatItIs_data();
    void bareKeySaysWhatItIs();
};

void TestQuickKeys::productTableHoldsTogether() {
    // Mistakes the table could hold: a code that is not its key's number, a
    // name in lower case (the receipt prints in capitals), a price that is no
    // amount, a picture that is not in the folder.
    QStringList codes;
    // The table's index i holds the product for key i + 1, so code "1" is at index 0.
    for (std::size_t i = 0; i < products::table.size(); ++i) {
        const Product& product = products::table[i];
        const QString name = product.name.toString();
        QCOMPARE(product.code.toString(), QString::number(i + 1));
        codes << product.code.toString();
        QVERIFY2(std::none_of(name.begin(), name.end(), [](QChar c) { return c.isLower(); }),
                 qPrintable(name));
        // Exactly two digits must follow the comma: "0,45" and "12,00" pass, while ",45", "12.00"
        // and "1,5" fail.
        QVERIFY2(
            QRegularExpression(u"^[0-9]+,[0-9]{2}$"_s).match(product.price.toString()).hasMatch(),
            qPrintable(product.price.toString()));
        QVERIFY2(QFileInfo::exists(sourcePictures + product.picture.toString()),
                 qPrintable(product.picture.toString()));
    }
    // Each code already equals its index plus one, so none repeat. The count below therefore
    // checks that the table has exactly quickKeyCount entries.
    codes.removeDuplicates();
    QCOMPARE(codes.size(), qsizetype(products::quickKeyCount));
}

void TestQuickKeys::everyKeySellsItsProduct() {
    // What each key sells, written out here rather than read from the
    // program's own table: a wrong name or price there shows.
    const struct {
        const char16_t* name;
        const char16_t* price;
        const char16_t* picture;
    } sold[] = {
        {u"EKMEK", u"1,00", u"EKMEK.jpg"},
        {u"YUMURTA", u"0,45", u"YUMURTA.jpg"},
        {u"DAMACAN SU", u"6,75", u"DAMACANA SU.jpg"},
        {u"GREYFURT", u"7,15", u"GREYFURT.jpg"},
        {u"ARMUT", u"4,85", u"ARMUT.jpg"},
        {u"KARPUZ", u"2,50", u"KARPUZ.jpg"},
        {u"KAYISI", u"3,00", u"KAYISI.jpg"},
        {u"SARI ÜZÜM", u"6,20", u"SARI ÜZÜM.jpg"},
        {u"LİMON", u"0,50", u"LİMON.jpg"},
        {u"KİVİ KURUSU", u"2,50", u"KİVİ KURUSU.jpg"},
        {u"KİVİ", u"2,20", u"KİVİ.jpg"},
        {u"KIVIRCIK", u"1,00", u"KIVIRCIK.jpg"},
        {u"DOMATES", u"1,50", u"DOMATES TARLA.jpg"},
        {u"ENGİNAR", u"6,00", u"ENGİNAR.jpg"},
        {u"BROKOLİ", u"12,00", u"BROKOLİ.jpg"},
        {u"DERE OTU", u"1,00", u"DERE OTU.jpg"},
        {u"YEŞİL ERİK", u"5,00", u"YEŞİL ERİK.jpg"},
        {u"YEŞİL ELMA", u"2,65", u"YEŞİL ELMA.jpg"},
    };
    ShownScreen s;
    // Leaves a half-typed code in barkod before the clicks, so the end can check that the clicks
    // neither clear it nor take focus from it.
    typeText(&s.satis, u"86"_s);
    for (int number = 1; number <= int(std::size(sold)); ++number)
        QTest::mouseClick(key(s, number), Qt::LeftButton);
    const SaleGrid& grid = s.satis.grid();
    QCOMPARE(grid.lineCount(), int(std::size(sold)));
    for (int number = 1; number <= int(std::size(sold)); ++number) {
        const auto& product = sold[number - 1];
        // Each click adds one line in key order, so row n holds key n, its line number in column
        // 1.
        QCOMPARE(grid.cell(number, 1), QString::number(number));
        QCOMPARE(grid.cell(number, 2), QString::fromUtf16(product.name));
        QCOMPARE(grid.cell(number, 3), QString::fromUtf16(product.price));
        // The grid does not show the picture, so the file name is checked in the program's table
        // instead.
        QCOMPARE(products::table[std::size_t(number - 1)].picture.toString(),
                 QString::fromUtf16(product.picture));
    }
    // The sum of the prices above, added up by hand.
    QCOMPARE(grid.total(), u"66,25"_s);
    QCOMPARE(focusName(&s.satis), u"barkod"_s);
    QCOMPARE(s.find<QLineEdit>(u"barkod"_s)->text(), u"86"_s); // a scan in progress is kept
}

void TestQuickKeys::oneKeyMakesTheTotal_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("line");  // name and price on the line
    QTest::addColumn<QString>("total"); // the total, as the screen writes amounts
    QTest::newRow("1, EKMEK") << 1 << u"EKMEK 1,00"_s << u"1,00"_s;
    // A total below one lira is written without the leading zero, even though the line's price
    // keeps it.
    QTest::newRow("2, YUMURTA: no zero before the comma") << 2 << u"YUMURTA 0,45"_s << u",45"_s;
    QTest::newRow("9, LİMON") << 9 << u"LİMON 0,50"_s << u",50"_s;
    QTest::newRow("15, BROKOLİ") << 15 << u"BROKOLİ 12,00"_s << u"12,00"_s;
}

void TestQuickKeys::oneKeyMakesTheTotal() {
    QFETCH(int, number);
    QFETCH(QString, line);
    QFETCH(QString, total);
    ShownScreen s;
    QTest::mouseClick(key(s, number), Qt::LeftButton);
    const SaleGrid& grid = s.satis.grid();
    // One line plus the grid's two other rows.
    QCOMPARE(grid.rows(), 3);
    QCOMPARE(grid.cell(1, 2) + u' ' + grid.cell(1, 3), line);
    QCOMPARE(grid.total(), total);
}

void TestQuickKeys::sameKeyTwice() {
    ShownScreen s;
    QTest::mouseClick(key(s, 15), Qt::LeftButton);
    QTest::mouseClick(key(s, 15), Qt::LeftButton);
    QCOMPARE(s.satis.grid().cell(2, 2), u"BROKOLİ"_s);
    QCOMPARE(s.satis.grid().cell(2, 3), u"12,00"_s);
    QCOMPARE(s.satis.grid().total(), u"24,00"_s);
    // A press that slides off the key before lifting is no click.
    QTest::mousePress(key(s, 15), Qt::LeftButton);
    // The release point lies outside the key, so the line count stays at the two lines from the
    // clicks above.
    QTest::mouseRelease(key(s, 15), Qt::LeftButton, {}, QPoint(-5, -5));
    QCOMPARE(s.satis.grid().lineCount(), 2);
}

void TestQuickKeys::touchAddsALine() {
    ShownScreen s;
    // Static, so one touch device is made for the whole process and reused if the test runs again.
    static QPointingDevice* screen = QTest::createTouchDevice();
    PictureKey* k = key(s, 6);
    // The touch goes to the satis widget at the key's centre, mapped into satis coordinates. The
    // screen itself must deliver it to the key under that point.
    const QPoint centre = k->mapTo(&s.satis, k->rect().center());
    QTest::touchEvent(&s.satis, screen).press(0, centre, &s.satis);
    QTest::touchEvent(&s.satis, screen).release(0, centre, &s.satis);
    // Retries until the line appears, in case the touch is handled on a later pass of the event
    // loop.
    QTRY_COMPARE(s.satis.grid().lineCount(), 1);
    QCOMPARE(s.satis.grid().cell(1, 2), u"KARPUZ"_s);
    QCOMPARE(s.satis.grid().cell(1, 3), u"2,50"_s);
    QCOMPARE(focusName(&s.satis), u"barkod"_s);
}

void TestQuickKeys::keyIgnoresTheGridColumn() {
    ShownScreen s;
    // Moves the grid's current column to 3 before the click; the key must still put the name in
    // column 2 and the price in the total.
    GridContract::setCol(s.satis.grid(), 3);
    QTest::mouseClick(key(s, 7), Qt::LeftButton);
    QCOMPARE(s.satis.grid().cell(1, 2), u"KAYISI"_s);
    QCOMPARE(s.satis.grid().total(), u"3,00"_s);
}

void TestQuickKeys::picturesComeFromTheProgramFolder() {
    ShownScreen s;
    // Each picture is decoded large enough to cover its key on the screen,
    // and no larger: the key stretches it (the files are 480x319, 3:2).
    const qreal ratio = s.satis.devicePixelRatioF();
    for (int n = 1; n <= int(products::quickKeyCount); ++n) {
        const PictureKey* k = key(s, n);
        const QSize shown = k->image().size();
        // The key's size less two pixels each way, in device pixels. For example, a 100x70 key at
        // ratio 1 needs a picture from 98x68 up to 102x72.
        const QSize inside = (k->size() - QSize(2, 2)) * ratio;
        QCOMPARE(k->image().format(), QImage::Format_RGB888);
        QVERIFY2(shown.width() >= inside.width() && shown.height() >= inside.height() &&
                     shown.width() <= inside.width() + 4 && shown.height() <= inside.height() + 4,
                 qPrintable(u"key %1 %2x%3, picture %4x%5"_s.arg(n)
                                .arg(inside.width())
                                .arg(inside.height())
                                .arg(shown.width())
                                .arg(shown.height())));
    }
    // Key 3 and key 13 show files named otherwise than their products.
    auto decoded = [](const QString& file, QSize size) {
        QImageReader reader(sourcePictures + file);
        reader.setScaledSize(size);
        // Decodes the file at the key's picture size the same way and converts it to RGB888, so
        // the QCOMPARE below holds only if the key used that file.
        return reader.read().convertToFormat(QImage::Format_RGB888);
    };
    const QImage jug = key(s, 3)->image();
    QCOMPARE(jug, decoded(u"DAMACANA SU.jpg"_s, jug.size()));
    QCOMPARE(key(s, 13)->image(), decoded(u"DOMATES TARLA.jpg"_s, key(s, 13)->image().size()));
    // Shows that the comparison can fail: the other file decodes to a different image at the same
    // size.
    QVERIFY(jug != decoded(u"DOMATES TARLA.jpg"_s, jug.size()));
    // Confirms the 480x319 size the scaling comment above relies on.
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
    QTemporaryDir noPictures;
    // The screen is given an empty folder in place of the program's, so no key finds its picture.
    ShownScreen s(noPictures.path());
    PictureKey* bare = key(s, number);
    QVERIFY(bare->image().isNull());
    const QImage shown = bare->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The band must be exactly this colour in the grabbed image.
    const QColor green(47, 125, 50);
    // White above, the green band along the bottom, white letters on it that
    // keep clear of the band's ends.
    const int w = shown.width(), h = shown.height();
    QCOMPARE(shown.pixelColor(w / 2, h / 4), QColor(Qt::white));
    QCOMPARE(shown.pixelColor(3, h - 4), green);
    QCOMPARE(shown.pixelColor(w - 4, h - 4), green);
    int first = -1, last = -1;
    // Scans the bottom fifth of the key, leaving out the last two rows and the outer columns.
    // Every pixel with lightness over 230 counts as letter, and first and last become its leftmost
    // and rightmost x.
    for (int y = h - h / 5; y < h - 2; ++y)
        for (int x = 1; x < w - 1; ++x)
            if (shown.pixelColor(x, y).lightness() > 230) {
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
            }
    // For a key 100 pixels wide, the letters must start after x 2, end before x 97 and span more
    // than 20 pixels.
    QVERIFY2(first > 2 && last < w - 3 && last - first > w / 5,
             qPrintable(u"letters from %1 to %2 of %3"_s.arg(first).arg(last).arg(w)));
    QTest::mouseClick(bare, Qt::LeftButton);
    // A key with no picture still sells its product under its own name.
    QCOMPARE(s.satis.grid().cell(1, SaleGrid::nameColumn), name);
}

QTEST_MAIN(TestQuickKeys)
#include "tst_quickkeys.moc"
