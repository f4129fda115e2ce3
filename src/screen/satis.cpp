#include "satis.h"

#include "accessibility.h"
#include "activeresize.h"
#include "barcodefield.h"
#include "boxlayer.h"
#include "keypictures.h"
#include "layouttable.h"
#include "messagebox.h"
#include "print/receiptprinter.h"
#include "sale/clock.h"
#include "sale/maker.h"
#include "sale/receipttext.h"
#include "salegridview.h"
#include "scansafeboxes.h"
#include "screenfollower.h"
#include "widgets.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace {
const QString clearQuestion = QStringLiteral("  SATIŞ İPTAL EDİLSİNMİ  ?  ");
const QString nothingToPrint = QStringLiteral("Önce satış yapın");
const QString receiptFailed = QStringLiteral("FİŞ YAZDIRILAMADI");

QColor rgb(int r, int g, int b) {
    return QColor(r, g, b);
}
} // namespace

Satis::Satis(SatisOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_options(std::move(options)) {
    setObjectName(QStringLiteral("satis"));
    setWindowTitle(QStringLiteral("TALVIREK TEST PROGRAMI"));
    Q_ASSERT(m_options.clock && m_options.printer && m_options.dialogs && m_options.openUrl);
    m_grid.setObjectName(QStringLiteral("satis.grid"));

    m_follower = new ScreenFollower(this);
    ActiveResize1 = new ActiveResize(this);
    buildControls();
    m_boxes = new ScanSafeBoxes(this, barkod, m_options.scanGapMs,
                                [this](const QString& code) { ringUp(code); });
    routeEvents();
    yukle();
    resize(layout::designClient / layout::twipsPerPixel);
}

Satis::~Satis() {
    m_options.printer->onOutcome({});
}

void Satis::buildControls() {
    auto place = [this](QWidget* control, QWidget* frame) {
        for (const auto spans : {layout::controls(), layout::quickKeys()})
            for (const ControlPlace& p : spans)
                if (p.name == control->objectName())
                    return ActiveResize1->add(control, p.twips, frame, p.font);
        Q_ASSERT_X(false, "Satis::buildControls", "control missing from the layout table");
    };

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    fillBackground(Frame1, rgb(224, 224, 224));
    place(Frame1, nullptr);

    const std::array<QString, 2> headings{QStringLiteral("BARKOD OKUT"), QStringLiteral("TOPLAM")};
    for (int i : {1, 0}) {
        Label4[i] = new QLabel(headings[i], Frame1);
        Label4[i]->setObjectName(QStringLiteral("Label4_%1").arg(i));
        Label4[i]->setAlignment(Qt::AlignCenter);
        Label4[i]->setForegroundRole(QPalette::WindowText);
    }

    toplam = new FittingLabel(m_grid.total(), Frame1);
    toplam->setObjectName(QStringLiteral("toplam"));
    toplam->setAlignment(Qt::AlignCenter);
    recolour(toplam, {{QPalette::WindowText, rgb(255, 0, 0)}});

    barkod = new BarcodeField(Frame1);
    barkod->setObjectName(QStringLiteral("barkod"));
    recolour(barkod, {{QPalette::Base, rgb(255, 0, 0)}, {QPalette::Text, Qt::black}});

    Text33 = new ReceiptBuffer(Frame1);
    Text33->setObjectName(QStringLiteral("Text33"));
    Text33->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text33->setReadOnly(true);
    Text33->setFocusPolicy(Qt::NoFocus);
    Text33->hide();

    // A receipt that did not print is told where the cashier looks, in place
    // of the field's heading: it covers no key or button, takes no touch and
    // never the focus.
    fisUyari = new QLabel(receiptFailed, Frame1);
    fisUyari->setObjectName(QStringLiteral("fisUyari"));
    fisUyari->setAlignment(Qt::AlignCenter);
    fisUyari->setAttribute(Qt::WA_TransparentForMouseEvents);
    fisUyari->setFocusPolicy(Qt::NoFocus);
    fillBackground(fisUyari, rgb(255, 191, 0));
    recolour(fisUyari, {{QPalette::WindowText, rgb(160, 0, 0)}});
    fisUyari->hide();
    erisim::announceNotice(fisUyari);

    place(Label4[1], Frame1);
    place(toplam, Frame1);
    place(Label4[0], Frame1);
    place(barkod, Frame1);
    place(Text33, Frame1);

    satisekrani1 = new SaleGridView(&m_grid, ActiveResize1, this);
    satisekrani1->setObjectName(QStringLiteral("satisekrani1"));
    place(satisekrani1, nullptr);

    hizliurunlerim = new QFrame(this);
    hizliurunlerim->setObjectName(QStringLiteral("hizliurunlerim"));
    hizliurunlerim->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    fillBackground(hizliurunlerim, rgb(255, 255, 255));
    place(hizliurunlerim, nullptr);

    for (std::size_t i = 0; i < hizlitus.size(); ++i) {
        const Product& product = products::table[i];
        hizlitus[i] = new PictureKey(hizliurunlerim);
        hizlitus[i]->setObjectName(layout::quickKeyName(i));
        hizlitus[i]->setToolTip(product.name.toString() + u' ' + product.price.toString());
        hizlitus[i]->setLabel(product.name.toString());
        place(hizlitus[i], hizliurunlerim);
    }

    Image3 = new PictureKey(hizliurunlerim);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setImage(QImage(QStringLiteral(":/talvirek/logo.jpg")));
    place(Image3, hizliurunlerim);

    nakit =
        colouredButton(QStringLiteral("nakit"), QStringLiteral("YAZDIR"), rgb(128, 255, 128), this);
    satisiptal = colouredButton(QStringLiteral("satisiptal"), QStringLiteral("TEMİZLE"),
                                rgb(255, 192, 192), this);
    kaapt = colouredButton(QStringLiteral("kaapt"), QStringLiteral("KAPAT"), rgb(255, 0, 0), this);
    place(nakit, nullptr);
    place(satisiptal, nullptr);
    place(kaapt, nullptr);

    connect(ActiveResize1, &ActiveResize::relaidOut, satisekrani1, &SaleGridView::applyScale);
    connect(ActiveResize1, &ActiveResize::relaidOut, this, &Satis::scaleBoxes);
    connect(ActiveResize1, &ActiveResize::relaidOut, fisUyari, [this] {
        fisUyari->setGeometry(Label4[0]->geometry());
        QFont bold = Label4[0]->font();
        bold.setBold(true);
        fisUyari->setFont(bold);
    });

    erisim::describeControls(this);
    erisim::announceTotal(toplam, m_grid.total());
}

void Satis::routeEvents() {
    connect(&m_grid, &SaleGrid::totalChanged, toplam, [this](const QString& total) {
        toplam->setText(total);
        erisim::announceTotal(toplam, total);
    });
    connect(barkod, &BarcodeField::enterPressed, this, &Satis::barkodekle);
    for (std::size_t i = 0; i < hizlitus.size(); ++i) {
        // A key leaves the focus where it is: a scan can go on at once.
        // Touched while a box is coming or open, it belongs to the sale after the answer.
        connect(hizlitus[i], &PictureKey::clicked, this, [this, i] {
            m_boxes->whenFree([this, i] { m_grid.addQuickKey(int(i) + 1); });
        });
    }
    m_boxes->setTouchBefore([this](QPoint at) {
        // Only the picture keys: the buttons behind a box never act for a touch it hid.
        for (std::size_t i = 0; i < hizlitus.size(); ++i)
            if (hizlitus[i]->rect().contains(hizlitus[i]->mapFrom(this, at)))
                m_grid.addQuickKey(int(i) + 1);
    });
    connect(nakit, &QPushButton::clicked, this, &Satis::fisyazdir);
    connect(satisiptal, &QPushButton::clicked, this, [this] {
        m_boxes->clearTouched();
        m_boxes->askOnceScanEnds([this] { askClear(); });
    });
    m_boxes->watchClearTouch(satisiptal);
    connect(kaapt, &QPushButton::clicked, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(Image3, &PictureKey::clicked, this, [this] { m_options.openUrl(maker::address()); });
    m_options.printer->onOutcome([this](bool printed) {
        showReceiptFailed(!printed);
        emit receiptOutcome(printed);
    });
}

void Satis::showReceiptFailed(bool failed) {
    if (fisUyari->isVisible() == failed)
        return;
    fisUyari->setVisible(failed);
}

void Satis::yukle() {
    m_grid.tablohazirla();
    const QSize largest = screen() ? screen()->availableGeometry().size() : size();
    m_pictures = std::make_unique<KeyPictures>(m_options.programFolder, largest.expandedTo(size()),
                                               devicePixelRatioF());
}

void Satis::showOnItsScreen() {
    m_follower->showOnItsScreen();
}

void Satis::scaleBoxes() {
    // The boxes' text as big as the grid's, buttons at least half as tall as
    // YAZDIR and wide enough for a finger, and room for the caption.
    BoxLook look;
    look.font = satisekrani1->font();
    const int height = std::max((nakit->height() + 1) / 2, QFontMetrics(look.font).height() + 12);
    look.button = QSize(std::max(nakit->width() / 2, 2 * height), height);
    look.contentWidth = width() / 3;
    m_options.dialogs->setLook(look);
}

void Satis::focusBarcode() {
    // While a box is open the keyboard is the box's.
    if (const BoxLayer* layer = BoxLayer::current()) {
        if (QWidget* target = layer->focusTarget(); target && !layer->holds(focusWidget()))
            target->setFocus(Qt::OtherFocusReason);
        return;
    }
    barkod->setFocus(Qt::OtherFocusReason);
}

void Satis::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        focusBarcode();
}

void Satis::showEvent(QShowEvent* event) {
    if (m_pictures) {
        m_pictures->putOn(hizlitus, size(), devicePixelRatioF());
        m_pictures.reset();
    }
    QWidget::showEvent(event);
    focusBarcode();
}

void Satis::barkodekle() {
    if (m_boxes->holdEndedScan())
        return; // the scan a box waited for: rung up once the box is answered
    // Refused while the grid is not at its code column: then the field is only emptied.
    const bool added = m_grid.addScan(barkod->text());
    if (added)
        m_boxes->rung(barkod->text(), barkod->lastEnterTime());
    barkod->clear();
    if (added)
        focusBarcode();
}

void Satis::askClear() {
    // A scan made while the question was open belongs to the sale that
    // follows the answer: the new one after Evet, the kept one after Hayır
    // (where the late ones already stand at its end).
    bool yes = false;
    m_boxes->open([&] { yes = m_options.dialogs->sor(this, clearQuestion); },
                  [&](const QStringList& late) {
                      if (!yes)
                          return;
                      satistemizle();
                      for (const QString& code : late)
                          ringUp(code);
                  });
    focusBarcode();
}

void Satis::ringUp(const QString& code) {
    // As if typed into the field once the box had gone, before what the field holds.
    const QString typed = barkod->text();
    barkod->setText(code);
    barkodekle();
    barkod->setText(typed);
}

void Satis::satistemizle() {
    barkod->clear();
    m_grid.clear();
    showReceiptFailed(false);
    focusBarcode();
}

void Satis::fisyazdir() {
    if (m_grid.isEmpty()) {
        m_boxes->askOnceScanEnds([this] {
            m_boxes->open([this] { m_options.dialogs->bildir(this, nothingToPrint); });
            focusBarcode();
        });
        return;
    }
    const QString text = fisMetni(m_grid, *m_options.clock, maker::hostName());
    Text33->setText(text);
    // The text is composed now and queued whole: the counter goes on at once,
    // and receipts go out one after another in the order of the presses.
    m_options.printer->print(text);
    focusBarcode();
}
