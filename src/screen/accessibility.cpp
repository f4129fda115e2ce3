#include "accessibility.h"

#include "layouttable.h"
#include "sale/products.h"
#include "widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QSet>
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
    {u"barkod", u"Barkod okut",
     u"Barkodu okutun ya da rakamlarla yazıp Enter tuşuna basın. F2 yazdırır, F3 temizler, "
     u"F10 kapatır"},
    {u"satisekrani1", u"Satış listesi", u"Satıştaki ürünler: barkod, ürün adı ve tutar"},
    {u"hizliurunlerim", u"Hızlı ürün tuşları", u"Dokunulan ürün satışa eklenir"},
    {u"Image3", u"TALVIREK web sayfası", u"Üreticinin web sayfasını tarayıcıda açar"},
    {u"nakit", u"Yazdır", u"Satışın fişini varsayılan yazıcıya gönderir (F2)"},
    {u"satisiptal", u"Temizle", u"Satışı iptal eder; önce onay sorar (F3)"},
    {u"kaapt", u"Kapat", u"Programı hemen kapatır (F10)"},
};

// Labels a screen reader speaks though they never have the focus: readers
// pass over a label's changes, but speak a notification each time it shows.
QSet<const QObject*>& spokenLabels() {
    static QSet<const QObject*> labels;
    return labels;
}

class SpokenLabel final : public QAccessibleWidget {
public:
    explicit SpokenLabel(QWidget* label)
        : QAccessibleWidget(label, QAccessible::Notification) {}
};

QAccessibleInterface* spokenLabelFactory(const QString&, QObject* object) {
    return spokenLabels().contains(object) ? new SpokenLabel(static_cast<QWidget*>(object))
                                           : nullptr;
}

// Makes a label spoken as a notification. An interface made for it before
// (with a screen reader listening, Qt makes one as the label gets its text)
// is dropped, so that the next one asked for is the notification.
void speakAsNotification(QLabel* label) {
    static const bool installed = (QAccessible::installFactory(spokenLabelFactory), true);
    Q_UNUSED(installed);
    if (spokenLabels().contains(label))
        return;
    spokenLabels().insert(label);
    QObject::connect(label, &QObject::destroyed, [label] { spokenLabels().remove(label); });
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(label);
    if (face && face->role() != QAccessible::Notification)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}

void sayShown(QWidget* label) {
    QAccessibleEvent shown(label, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
} // namespace

namespace accessibility {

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
        auto* key = window->findChild<QWidget*>(layout::quickKeyName(i));
        if (!key)
            continue;
        const Product& product = products::table[i];
        key->setAccessibleName(product.name.toString());
        key->setAccessibleDescription(product.price.toString() +
                                      QStringLiteral(" TL; dokununca satışa ekler"));
    }
}

// The name alone: spoken after every scan, a description would be said each time too.
void announceTotal(QLabel* toplam, const QString& total) {
    speakAsNotification(toplam);
    toplam->setAccessibleName(QStringLiteral("Toplam ") + total);
    if (toplam->isVisible())
        sayShown(toplam);
}

void announceNotice(QLabel* notice) {
    speakAsNotification(notice);
    notice->setAccessibleName(notice->text());
}

} // namespace accessibility
