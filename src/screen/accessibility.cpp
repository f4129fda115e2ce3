#include "accessibility.h"

#include "sale/products.h"
#include "widgets.h"

#include <QAccessible>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace {
struct Description {
    const char16_t* objectName;
    const char16_t* name;
    const char16_t* description;
};

constexpr Description descriptions[] = {
    {u"Frame1", u"Toplam ve barkod", u""},
    {u"Label4_1", u"Toplam başlığı", u""},
    {u"Label4_0", u"Barkod okut başlığı", u""},
    {u"barkod", u"Barkod okut", u"Barkodu okutun ya da rakamlarla yazıp Enter tuşuna basın"},
    {u"satisekrani1", u"Satış listesi", u"Satıştaki ürünler: barkod, ürün adı ve tutar"},
    {u"hizliurunlerim", u"Hızlı ürün tuşları", u"Dokunulan ürün satışa eklenir"},
    {u"Image3", u"TALVIREK web sayfası", u"Üreticinin web sayfasını tarayıcıda açar"},
    {u"nakit", u"Yazdır", u"Satışın fişini varsayılan yazıcıya gönderir"},
    {u"satisiptal", u"Temizle", u"Satışı iptal eder; önce onay sorar"},
    {u"kaapt", u"Kapat", u"Programı hemen kapatır"},
};

} // namespace

namespace erisim {

void describeControls(QWidget* window) {
    window->setAccessibleName(QStringLiteral("TALVIREK satış ekranı"));
    for (const Description& d : descriptions) {
        auto* control = window->findChild<QWidget*>(QString::fromUtf16(d.objectName));
        if (!control)
            continue;
        control->setAccessibleName(QString::fromUtf16(d.name));
        control->setAccessibleDescription(QString::fromUtf16(d.description));
    }
    for (std::size_t i = 0; i < products::table.size(); ++i) {
        auto* key = window->findChild<QWidget*>(QStringLiteral("hizlitus%1a").arg(i + 1));
        if (!key)
            continue;
        const Product& product = products::table[i];
        key->setAccessibleName(product.name.toString());
        key->setAccessibleDescription(product.price.toString() +
                                      QStringLiteral(" TL; dokununca satışa ekler"));
    }
}

void announceTotal(QLabel* toplam, const QString& total) {
    toplam->setAccessibleName(QStringLiteral("Toplam ") + total);
    toplam->setAccessibleDescription(QStringLiteral("Satışın toplam tutarı, Türk lirası"));
}

void announceNotice(QLabel* notice) {
    notice->setAccessibleName(notice->text());
    QAccessibleEvent alert(notice, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

} // namespace erisim
