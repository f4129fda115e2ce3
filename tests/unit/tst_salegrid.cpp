/*
 * Tests SaleGrid, a table model of a sale. Grid row 0 holds the column titles, lines start at row
 * 1, and one empty row is kept below the last line, so rows() is one more than rowCount(). Each
 * test calls tablohazirla first, then adds lines with satirekle, scans or quick keys, and reads
 * cells, the current row and column, and the total as Turkish amount text. GridContract moves the
 * current cell or resizes the grid from outside, to check that new lines still land below the last
 * one. Where QAbstractItemModelTester is present, it fails the test as soon as the model's signals
 * and counts disagree.
 */
#include "sale/amounttext.h"
#include "sale/salegrid.h"
#include "mock/gridcontract.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// An independent writer of kuruş as the total shows them, for checking sums.
QString kurusText(qint64 kurus) {
    // The integer part is the kuruş divided by 100. A zero integer part is left out, so 45 kuruş
    // is written ",45", as the grid writes it.
    QString integer = QString::number(kurus / 100);
    if (integer == u"0")
        integer.clear();
    // Dots go in every three digits from the right, so "1001" becomes "1.001" and "1000000"
    // becomes "1.000.000". The loop stops before position 0, so no leading dot appears.
    for (qsizetype i = integer.size() - 3; i > 0; i -= 3)
        integer.insert(i, u'.');
    // The remainder is padded to two digits: 100,145 kuruş gives "1.001" and "45", that is
    // "1.001,45".
    return integer + u',' + QString::number(kurus % 100).rightJustified(2, u'0');
}

// Code, name and amount of one sale line, taken from grid columns 1 to 3; column 0 is not read.
struct Line {
    QString code, name, amount;
};

Line lineAt(const SaleGrid& grid, int row) {
    return {grid.cell(row, 1), grid.cell(row, 2), grid.cell(row, 3)};
}
} // namespace

class TestSaleGrid : public QObject {
    Q_OBJECT
private slots:
    void startsAsAnEmptySale();
    void resetKeepsTotalAndColumn();
    void addsLinesBelowEachOther();
    void neverOverwritesALine();
    void totalGrowsByThePrice();
    void badPriceLeavesTheTotal();
    void notifiesViews();
    void totalOfManyLinesIsExact();
    void contractKeepsCellsWhenRowsChange();
    void scansKeysAndClearing_data();
    void scansKeysAndClearing();
};

void TestSaleGrid::startsAsAnEmptySale() {
    SaleGrid grid;
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.tablohazirla();
    // One title row and one empty row make two grid rows but only one model row, with no sale
    // lines yet.
    QCOMPARE(grid.rows(), 2);
    QCOMPARE(grid.columnCount(), 4);
    QCOMPARE(grid.cell(0, 1), u"BARKOD"_s);
    QCOMPARE(grid.cell(0, 2), u"ÜRÜN ADI"_s);
    QCOMPARE(grid.cell(0, 3), u"TOPLAM"_s);
    QCOMPARE(grid.headerData(2, Qt::Horizontal).toString(), u"ÜRÜN ADI"_s);
    for (int c = 0; c < 4; ++c)
        QVERIFY(grid.cell(1, c).isEmpty());
    QCOMPARE(grid.row(), 1);
    QCOMPARE(grid.col(), 1);
    QCOMPARE(grid.total(), u"0,00"_s);
    QCOMPARE(grid.rowCount(), 1);
    QCOMPARE(grid.lineCount(), 0);
}

void TestSaleGrid::resetKeepsTotalAndColumn() {
    SaleGrid grid;
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.tablohazirla();
    // Three lines of 0,45 make the total 1,35 and grow the grid to five rows.
    for (int i = 0; i < 3; ++i)
        grid.satirekle(u"2"_s, u"YUMURTA"_s, u"0,45"_s, u"0,45"_s);
    GridContract::setCol(grid, 2);
    QSignalSpy removed(&grid, &QAbstractItemModel::rowsRemoved);
    // A second reset removes the lines in a single rowsRemoved signal. It keeps the 1,35 total and
    // the current column that was moved to 2.
    grid.tablohazirla();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(grid.rows(), 2);
    QCOMPARE(grid.row(), 1);
    QCOMPARE(grid.col(), 2);
    QCOMPARE(grid.total(), u"1,35"_s);
    QVERIFY(grid.cell(1, 1).isEmpty() && grid.cell(1, 2).isEmpty() && grid.cell(1, 3).isEmpty());
    QCOMPARE(grid.cell(0, 1), u"BARKOD"_s);
}

void TestSaleGrid::addsLinesBelowEachOther() {
    SaleGrid grid;
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.tablohazirla();
    QVERIFY(grid.satirekle(u"869"_s, u"BARKODLU ÜRÜN"_s, u"1,00"_s, u"1,00"_s));
    QCOMPARE(grid.rows(), 3);
    QCOMPARE(grid.row(), 2);
    QCOMPARE(grid.col(), 1);
    QVERIFY(grid.satirekle(u"2"_s, u"YUMURTA"_s, u"0,45"_s, u"0,45"_s));
    QVERIFY(grid.satirekle(u"15"_s, u"BROKOLİ"_s, u"12,00"_s, u"12,00"_s));
    QCOMPARE(grid.rows(), 5);
    QCOMPARE(grid.row(), 4);
    QCOMPARE(grid.lineCount(), 3);
    QCOMPARE(lineAt(grid, 1).code, u"869"_s);
    QCOMPARE(lineAt(grid, 2).name, u"YUMURTA"_s);
    QCOMPARE(lineAt(grid, 3).amount, u"12,00"_s);
    QVERIFY(grid.cell(4, 1).isEmpty() && grid.cell(4, 2).isEmpty() && grid.cell(4, 3).isEmpty());
    // Model row 2 is grid row 3, the third line.
    QCOMPARE(grid.data(grid.index(2, 2)).toString(), u"BROKOLİ"_s);
    // 1,00 + 0,45 + 12,00 = 13,45.
    QCOMPARE(grid.total(), u"13,45"_s);
}

void TestSaleGrid::neverOverwritesALine() {
    // Something moved the current cell onto an earlier line: the new line still
    // goes below the others and the total matches the lines.
    SaleGrid grid;
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.tablohazirla();
    grid.satirekle(u"6"_s, u"KARPUZ"_s, u"2,50"_s, u"2,50"_s);
    grid.satirekle(u"7"_s, u"KAYISI"_s, u"3,00"_s, u"3,00"_s);
    // The current cell is put back on the first line's amount cell before the next line is added.
    GridContract::setRow(grid, 1);
    GridContract::setCol(grid, 3);
    grid.satirekle(u"2"_s, u"YUMURTA"_s, u"0,45"_s, u"0,45"_s);
    QCOMPARE(lineAt(grid, 1).name, u"KARPUZ"_s);
    QCOMPARE(lineAt(grid, 2).name, u"KAYISI"_s);
    QCOMPARE(lineAt(grid, 3).name, u"YUMURTA"_s);
    QCOMPARE(grid.rows(), 5);
    QCOMPARE(grid.row(), 4);
    QCOMPARE(grid.col(), 1);
    // 2,50 + 3,00 + 0,45 = 5,95. The current cell ends on the empty row, in column 1.
    QCOMPARE(grid.total(), u"5,95"_s);
}

void TestSaleGrid::totalGrowsByThePrice() {
    SaleGrid grid;
    grid.tablohazirla();
    QSignalSpy totals(&grid, &SaleGrid::totalChanged);
    grid.satirekle(u"2"_s, u"YUMURTA"_s, u"0,45"_s, u"0,45"_s);
    // With no lira, the integer part is left out, so 0,45 shows as ",45".
    QCOMPARE(grid.total(), u",45"_s);
    // An empty code still makes a line.
    grid.satirekle(u""_s, u"BARKODLU ÜRÜN"_s, u"1,00"_s, u"1,00"_s);
    QCOMPARE(grid.total(), u"1,45"_s);
    QCOMPARE(totals.count(), 2);
    // Each signal carries the new total text as its first argument.
    QCOMPARE(totals.at(0).at(0).toString(), u",45"_s);
    // The price is what counts, not the amount text written into the line.
    grid.satirekle(u"9"_s, u"LİMON"_s, u"0,50"_s, u"1.000,00"_s);
    // The total grew by the fourth argument, 1.000,00, and not by the 0,50 in the third: 1,45 +
    // 1.000,00 = 1.001,45.
    QCOMPARE(grid.total(), u"1.001,45"_s);
}

void TestSaleGrid::badPriceLeavesTheTotal() {
    SaleGrid grid;
    grid.tablohazirla();
    // The amount text cannot be read, so satirekle returns false and the total is untouched.
    QVERIFY(!grid.satirekle(u"1"_s, u"EKMEK"_s, u"1,00"_s, u"bir lira"_s));
    QCOMPARE(grid.total(), u"0,00"_s);
    QCOMPARE(lineAt(grid, 1).name, u"EKMEK"_s);
    // The line is still written, so the grid has grown to three rows.
    QCOMPARE(grid.rows(), 3);
}

void TestSaleGrid::notifiesViews() {
    SaleGrid grid;
    grid.tablohazirla();
    QSignalSpy inserted(&grid, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
    // The first line fills the empty row at model row 0, which gives the three dataChanged signals
    // there. A new empty row is then inserted as model row 1.
    grid.satirekle(u"5"_s, u"ARMUT"_s, u"4,85"_s, u"4,85"_s);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 1); // model row 1 is grid row 2
    QCOMPARE(inserted.at(0).at(2).toInt(), 1);
    QCOMPARE(changed.count(), 3);
    for (const auto& args : changed)
        QCOMPARE(args.at(0).toModelIndex().row(), 0);
    QCOMPARE(grid.row(), 2);
}

void TestSaleGrid::totalOfManyLinesIsExact() {
    // 100,000 lines of the counter's own prices in random order: the total is
    // the exact sum to the kuruş.
    const QList<QString> prices{u"1,00"_s, u"0,45"_s, u"6,75"_s,  u"7,15"_s, u"4,85"_s,
                                u"2,50"_s, u"3,00"_s, u"6,20"_s,  u"0,50"_s, u"2,20"_s,
                                u"1,50"_s, u"6,00"_s, u"12,00"_s, u"5,00"_s, u"2,65"_s};
    // A fixed seed gives the same sequence of prices on every run.
    QRandomGenerator random(42);
    SaleGrid grid;
    grid.tablohazirla();
    qint64 kurus = 0;
    for (int i = 0; i < 100000; ++i) {
        const QString& price = prices.at(int(random.bounded(quint32(prices.size()))));
        grid.satirekle(QString::number(i), u"ÜRÜN"_s, price, price);
        // The expected sum is kept in whole kuruş ("6,75" as 675), so it has no rounding of its
        // own that could drift.
        kurus += std::llround(*tutarsayi(price) * 100);
        // Checks at i = 0, 9973, 19946 and so on, eleven times in all, then once more after the
        // loop.
        if (i % 9973 == 0)
            QCOMPARE(grid.total(), kurusText(kurus));
    }
    QCOMPARE(grid.total(), kurusText(kurus));
    // One title row, 100,000 lines and the empty row.
    QCOMPARE(grid.rows(), 100002);
    // Grid row 100,000 holds the last line, the one added with i = 99999.
    QCOMPARE(grid.cell(100000, 1), u"99999"_s);
}

void TestSaleGrid::contractKeepsCellsWhenRowsChange() {
    SaleGrid grid;
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.tablohazirla();
    grid.satirekle(u"1"_s, u"EKMEK"_s, u"1,00"_s, u"1,00"_s);
    grid.satirekle(u"2"_s, u"YUMURTA"_s, u"0,45"_s, u"0,45"_s);
    // Growing to six rows keeps both lines; the rows added are empty.
    GridContract::setRows(grid, 6);
    QCOMPARE(lineAt(grid, 2).name, u"YUMURTA"_s);
    QVERIFY(grid.cell(5, 2).isEmpty());
    GridContract::setRow(grid, 5);
    // Shrinking to three rows keeps grid rows 0 to 2: the titles and both lines.
    GridContract::setRows(grid, 3);
    QCOMPARE(grid.row(), 2); // a current row past the end moves to the new last row
    QCOMPARE(lineAt(grid, 1).name, u"EKMEK"_s);
    QCOMPARE(lineAt(grid, 2).name, u"YUMURTA"_s);
    QCOMPARE(lineAt(grid, 2).amount, u"0,45"_s);
    // Empties every cell, the title row included.
    GridContract::clearCells(grid);
    QVERIFY(grid.cell(0, 1).isEmpty() && grid.cell(1, 2).isEmpty());
    // Cells outside the grid read as a null string rather than failing.
    QCOMPARE(grid.cell(-1, 1), QString());
    QCOMPARE(grid.cell(1, 99), QString());
}

void TestSaleGrid::scansKeysAndClearing_data() {
    // Steps: "s<code>" a scan, "k<n>" quick key n, "c" clear, "m<col>" the
    // current column moved from outside.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("lines"); // code|name|amount
    QTest::addColumn<QString>("total");
    QTest::addColumn<int>("refused");
    QTest::newRow("a scan") << QStringList{u"s8690504"_s} << QStringList{u"8690504|BARKODLU ÜRÜN|1,00"_s}
                            << u"1,00"_s << 0;
    QTest::newRow("an empty scan") << QStringList{u"s"_s} << QStringList{u"|BARKODLU ÜRÜN|1,00"_s}
                                   << u"1,00"_s << 0;
    QTest::newRow("key 2 then key 15")
        << QStringList{u"k2"_s, u"k15"_s}
        << QStringList{u"2|YUMURTA|0,45"_s, u"15|BROKOLİ|12,00"_s} << u"12,45"_s << 0;
    QTest::newRow("keys 3 and 13 sell their products")
        << QStringList{u"k3"_s, u"k13"_s}
        << QStringList{u"3|DAMACAN SU|6,75"_s, u"13|DOMATES|1,50"_s} << u"8,25"_s << 0;
    // Quick keys 0 and 19 are refused and add nothing.
    QTest::newRow("no key 0 or 19") << QStringList{u"k0"_s, u"k19"_s} << QStringList{}
                                    << u"0,00"_s << 2;
    // With the column moved to 2, the scan is refused, but quick key 7 still sells.
    QTest::newRow("a scan away from the code column")
        << QStringList{u"m2"_s, u"s86"_s, u"k7"_s} << QStringList{u"7|KAYISI|3,00"_s} << u"3,00"_s
        << 1;
    QTest::newRow("ten scans") << QStringList(10, u"s1"_s) << QStringList(10, u"1|BARKODLU ÜRÜN|1,00"_s)
                               << u"10,00"_s << 0;
    // Unlike tablohazirla, clear() also sets the total back, so after clearing only key 2 counts:
    // ",45".
    QTest::newRow("cleared, then a key") << QStringList{u"k15"_s, u"s9"_s, u"c"_s, u"k2"_s}
                                         << QStringList{u"2|YUMURTA|0,45"_s} << u",45"_s << 0;
    QTest::newRow("cleared") << QStringList{u"k15"_s, u"c"_s} << QStringList{} << u"0,00"_s << 0;
}

void TestSaleGrid::scansKeysAndClearing() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, lines);
    QFETCH(QString, total);
    QFETCH(int, refused);
    SaleGrid grid;
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.tablohazirla();
    int refusals = 0;
    for (const QString& step : steps) {
        const QString arg = step.mid(1);
        // Every step holds at least its letter, so at(0) is in range.
        switch (step.at(0).unicode()) {
        // Each false return from a scan or a quick key counts as one refusal.
        case u's': refusals += grid.addScan(arg) ? 0 : 1; break;
        case u'k': refusals += grid.addQuickKey(arg.toInt()) ? 0 : 1; break;
        case u'c': grid.clear(); break;
        case u'm': GridContract::setCol(grid, arg.toInt()); break;
        default: QFAIL(qPrintable(u"unknown step "_s + step));
        }
    }
    QCOMPARE(refusals, refused);
    QCOMPARE(grid.lineCount(), lines.size());
    QCOMPARE(grid.isEmpty(), lines.isEmpty());
    for (int i = 0; i < lines.size(); ++i) {
        const Line l = lineAt(grid, i + 1);
        QCOMPARE(QStringList({l.code, l.name, l.amount}).join(u'|'), lines.at(i));
    }
    QCOMPARE(grid.total(), total);
    // The title row survives clear().
    QCOMPARE(grid.cell(0, 2), u"ÜRÜN ADI"_s);
}

QTEST_GUILESS_MAIN(TestSaleGrid)
#include "tst_salegrid.moc"
