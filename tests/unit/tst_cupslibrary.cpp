// The printing library as the program opens it on the first receipt: a
// library that is missing or lacks a function costs the receipt, said once
// on standard error, and nothing else.
#include "print/cupslibrary.h"
#include "print/systemprinter.h"

#include <QElapsedTimer>
#include <QTest>

class TestCupsLibrary : public QObject {
    Q_OBJECT
private slots:
    void aHollowLibraryPrintsNothing();
};

void TestCupsLibrary::aHollowLibraryPrintsNothing() {
#ifdef TALVIREK_CUPS_AT_START
    QSKIP("libcups is linked with the program in this build");
#else
    // The test runs with a libcups.so.2 of no functions first on the library path.
    QVERIFY(!CupsLibrary::loaded());
    QElapsedTimer clock;
    clock.start();
    {
        SystemPrinter printer;
        printer.print(QStringLiteral("EKMEK 1,00\nTOPLAM TUTAR : 1,00"));
        printer.print(QStringLiteral("YUMURTA 0,45\nTOPLAM TUTAR : 0,45"));
        QVERIFY(printer.finish(std::chrono::seconds(10)));
    }
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!CupsLibrary::get());
    QVERIFY(CupsLibrary::loaded()); // the hollow one was opened, and stays
#endif
}

QTEST_GUILESS_MAIN(TestCupsLibrary)
#include "tst_cupslibrary.moc"
