/*
 * Shows the sale screen through ShownScreen and reads what Qt's accessibility interface reports
 * for widgets found by object name: names, descriptions, roles and the press action of quick keys.
 * The total label and the receipt notice are checked as notification roles whose names follow the
 * sale and the printer's outcomes, while the focus stays on the barcode field.
 */
#include "windowfixture.h"

#include <QAccessible>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {
// A widget with no accessibility interface reads as an empty text, so a missing interface fails
// the comparison instead of crashing.
QString spoken(QWidget* w, QAccessible::Text what) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(what) : QString();
}
} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void everyControlHasATurkishName_data();
    void everyControlHasATurkishName();
    void quickKeysSpeakAsButtons();
    void totalIsAnnounced();
    void failedReceiptIsNamedWithoutTheFocus();
};

void TestAccessibility::everyControlHasATurkishName_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("described");
    QTest::newRow("barkod") << u"barkod"_s << u"Barkod okut"_s << true;
    QTest::newRow("toplam") << u"toplam"_s << u"Toplam 0,00"_s << false;
    QTest::newRow("grid") << u"satisekrani1"_s << u"Satış listesi"_s << true;
    QTest::newRow("key panel") << u"hizliurunlerim"_s << u"Hızlı ürün tuşları"_s << true;
    QTest::newRow("logo") << u"Image3"_s << u"TALVIREK web sayfası"_s << true;
    QTest::newRow("YAZDIR") << u"nakit"_s << u"Yazdır"_s << true;
    QTest::newRow("TEMİZLE") << u"satisiptal"_s << u"Temizle"_s << true;
    QTest::newRow("KAPAT") << u"kaapt"_s << u"Kapat"_s << true;
    QTest::newRow("key 10") << u"hizlitus10a"_s << u"KİVİ KURUSU"_s << true;
    QTest::newRow("key 17") << u"hizlitus17a"_s << u"YEŞİL ERİK"_s << true;
}

void TestAccessibility::everyControlHasATurkishName() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(bool, described);
    ShownScreen s;
    QWidget* w = s.find<QWidget>(control);
    QVERIFY(w);
    QCOMPARE(spoken(w, QAccessible::Name), name);
    // Only whether a description exists is checked, not its words; the total label is the one
    // control expected to have none.
    QCOMPARE(!spoken(w, QAccessible::Description).isEmpty(), described);
    // The window's own name is checked in every row.
    QCOMPARE(spoken(&s.satis, QAccessible::Name), u"TALVIREK satış ekranı"_s);
}

void TestAccessibility::quickKeysSpeakAsButtons() {
    ShownScreen s;
    QWidget* key = s.find<QWidget>(u"hizlitus15a"_s);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(key);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Button);
    QCOMPARE(face->text(QAccessible::Description), u"12,00 TL; dokununca satışa ekler"_s);
    QAccessibleActionInterface* action = face->actionInterface();
    QVERIFY(action);
    QVERIFY(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The press goes through the accessibility interface, not through a mouse click on the widget.
    action->doAction(QAccessibleActionInterface::pressAction());
    // Qt presses a button for assistive technology the way it animates a click.
    QTRY_COMPARE(s.satis.grid().cell(1, 2), u"BROKOLİ"_s);
    QCOMPARE(s.satis.grid().total(), u"12,00"_s);
}

void TestAccessibility::totalIsAnnounced() {
    // The spoken name carries the total. Screen readers pass over a label's
    // changes away from the focus, but speak a notification as it shows.
    ShownScreen s;
    auto* toplam = s.find<QLabel>(u"toplam"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(toplam)->role(), QAccessible::Notification);
    // Key 2 sells 0,45, written ",45"; key 15 then adds 12,00, for 12,45.
    QTest::mouseClick(s.find<QWidget>(u"hizlitus2a"_s), Qt::LeftButton);
    QCOMPARE(spoken(toplam, QAccessible::Name), u"Toplam ,45"_s);
    QTest::mouseClick(s.find<QWidget>(u"hizlitus15a"_s), Qt::LeftButton);
    QCOMPARE(spoken(toplam, QAccessible::Name), u"Toplam 12,45"_s);
    // The name is set on the widget itself, not only produced by its interface.
    QCOMPARE(toplam->accessibleName(), u"Toplam 12,45"_s);
    s.satis.satistemizle();
    QCOMPARE(spoken(toplam, QAccessible::Name), u"Toplam 0,00"_s);
}

void TestAccessibility::failedReceiptIsNamedWithoutTheFocus() {
    // Shown without the focus, the notice carries its text as its spoken
    // name, and is spoken as a notification as it shows.
    ShownScreen s;
    auto* notice = s.find<QLabel>(u"fisUyari"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(notice)->role(), QAccessible::Notification);
    QVERIFY(!notice->isVisible());
    // The outcomes are told in turn to one screen, so each Printed row also checks that the notice
    // left by the one before is hidden.
    const struct {
        ReceiptOutcome outcome;
        QString said; // empty: nothing shown
    } told[] = {
        {ReceiptOutcome::NotPrinted, u"FİŞ YAZDIRILAMADI"_s},
        {ReceiptOutcome::Printed, {}},
        {ReceiptOutcome::Unconfirmed, u"FİŞ ONAYSIZ: YAZICIYA BAKIN"_s},
        {ReceiptOutcome::NotPrinted, u"FİŞ YAZDIRILAMADI"_s},
        {ReceiptOutcome::Printed, {}},
    };
    for (const auto& [outcome, said] : told) {
        s.printer.told(outcome);
        QCOMPARE(notice->isVisible(), !said.isEmpty());
        if (!said.isEmpty())
            QCOMPARE(spoken(notice, QAccessible::Name), said);
        // Showing the notice never takes the focus from the barcode field.
        QCOMPARE(focusName(&s.satis), u"barkod"_s);
    }
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
