#include "satis.h"

#include "accessibility.h"
#include "activeresize.h"
#include "boxlayer.h"
#include "keypictures.h"
#include "layouttable.h"
#include "messagebox.h"
#include "receiptnotice.h"
#include "sale/clock.h"
#include "sale/maker.h"
#include "sale/receiptprinter.h"
#include "sale/receipttext.h"
#include "salegridview.h"
#include "scan/barcodefield.h"
#include "scan/scansafeboxes.h"
#include "screenfollower.h"
#include "widgets.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QScreen>

#include <utility>

namespace {
const QString clearQuestion = QStringLiteral("  SATIŞ İPTAL EDİLSİNMİ  ?  ");
const QString nothingToPrint = QStringLiteral("Önce satış yapın");
} // namespace

Satis::Satis(SatisOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_options(std::move(options)) {
    setObjectName(QStringLiteral("satis"));
    setWindowTitle(QStringLiteral("TALVIREK TEST PROGRAMI"));
    Q_ASSERT(m_options.clock && m_options.printer && m_options.dialogs && m_options.openUrl);
    m_grid.setObjectName(QStringLiteral("satis.grid"));
    yukle(); // first: the pictures are decoded while the window is built

    m_follower = new ScreenFollower(this);
    ActiveResize1 = new ActiveResize(this);
    buildControls();
    // A scan kept across a box has no Enter of the window's to be stamped with.
    m_boxes = new ScanSafeBoxes(this, barkod, m_options.scanGapMs,
                                [this](const QString& code) { ringUp(code, 0); });
    routeEvents();
    resize(layout::designClient / layout::twipsPerPixel);
}

Satis::~Satis() {
    m_options.printer->onOutcome({});
}

void Satis::buildControls() {
    auto panel = [&](const QString& name, int shadow, const QColor& colour) {
        auto* frame = new QFrame(this);
        frame->setObjectName(name);
        frame->setFrameStyle(QFrame::Panel | shadow);
        fillBackground(frame, colour);
        ActiveResize1->place(frame);
        return frame;
    };

    Frame1 = panel(QStringLiteral("Frame1"), QFrame::Raised, QColor(224, 224, 224));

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
    recolour(toplam, {{QPalette::WindowText, QColor(255, 0, 0)}});

    barkod = new BarcodeField(Frame1);
    // Its own font at once, at its size on a window that covers the screen:
    // it is not laid out again in the frame's font, which nothing draws.
    barkod->setFont(
        ActiveResize::fontAt(u"barkod", screen() ? screen()->availableGeometry().size() : size()));
    barkod->setObjectName(QStringLiteral("barkod"));
    recolour(barkod, {{QPalette::Base, QColor(255, 0, 0)}, {QPalette::Text, Qt::black}});

    Text33 = new ReceiptBuffer(Frame1);
    Text33->setObjectName(QStringLiteral("Text33"));

    fisUyari = new ReceiptNotice(Label4[0], Frame1);

    ActiveResize1->place(Label4[1], Frame1);
    ActiveResize1->place(toplam, Frame1);
    ActiveResize1->place(Label4[0], Frame1);
    ActiveResize1->place(barkod, Frame1);
    ActiveResize1->place(Text33, Frame1);

    satisekrani1 = new SaleGridView(&m_grid, ActiveResize1, this);
    satisekrani1->setObjectName(QStringLiteral("satisekrani1"));
    ActiveResize1->place(satisekrani1);

    hizliurunlerim = panel(QStringLiteral("hizliurunlerim"), QFrame::Sunken, Qt::white);

    for (std::size_t i = 0; i < hizlitus.size(); ++i) {
        hizlitus[i] = makeQuickKey(i, hizliurunlerim);
        ActiveResize1->place(hizlitus[i], hizliurunlerim);
    }

    Image3 = new PictureKey(hizliurunlerim);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setPicture(QStringLiteral(":/talvirek/logo.jpg"));
    ActiveResize1->place(Image3, hizliurunlerim);

    auto button = [&](const QString& name, const QString& text, const QColor& colour) {
        QPushButton* made = colouredButton(name, text, colour, this);
        ActiveResize1->place(made);
        return made;
    };
    nakit = button(QStringLiteral("nakit"), QStringLiteral("YAZDIR"), QColor(128, 255, 128));
    satisiptal =
        button(QStringLiteral("satisiptal"), QStringLiteral("TEMİZLE"), QColor(255, 192, 192));
    kaapt = button(QStringLiteral("kaapt"), QStringLiteral("KAPAT"), QColor(255, 0, 0));

    connect(ActiveResize1, &ActiveResize::relaidOut, satisekrani1, &SaleGridView::applyScale);
    connect(ActiveResize1, &ActiveResize::relaidOut, this, [this] {
        // The boxes' text as big as the grid's, buttons scaled from YAZDIR.
        m_options.dialogs->setLook(BoxLook::scaled(satisekrani1->font(), nakit->size(), width()));
    });
    connect(ActiveResize1, &ActiveResize::relaidOut, fisUyari, &ReceiptNotice::follow);
    accessibility::describeControls(this);
    accessibility::announceTotal(toplam, m_grid.total());
}

void Satis::routeEvents() {
    connect(&m_grid, &SaleGrid::totalChanged, toplam, [this](const QString& total) {
        toplam->setText(total);
        accessibility::announceTotal(toplam, total);
    });
    connect(barkod, &BarcodeField::enterPressed, this, &Satis::barkodekle);
    // The buttons' keys press the buttons themselves: the same way as a touch.
    connect(barkod, &BarcodeField::commandKey, this, [this](BarcodeField::Command command) {
        switch (command) {
        case BarcodeField::Command::Print:
            nakit->click();
            break;
        case BarcodeField::Command::Clear:
            satisiptal->click();
            break;
        case BarcodeField::Command::Close:
            kaapt->click();
            break;
        }
    });
    for (std::size_t i = 0; i < hizlitus.size(); ++i) {
        // A key leaves the focus where it is: a scan can go on at once.
        // Touched while a box is coming or open, it belongs to the sale after the answer.
        connect(hizlitus[i], &PictureKey::clicked, this,
                [this, i] { m_boxes->whenFree([this, i] { m_grid.addQuickKey(int(i) + 1); }); });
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
    m_options.printer->onOutcome([this](ReceiptOutcome outcome) {
        fisUyari->tellOf(outcome);
        emit receiptOutcome(outcome);
    });
}

void Satis::yukle() {
    m_grid.tablohazirla();
    const QSize largest = screen() ? screen()->availableGeometry().size() : size();
    m_pictures = std::make_unique<KeyPictures>(m_options.programFolder, largest.expandedTo(size()),
                                               devicePixelRatioF());
}

void Satis::focusBarcode() {
    // While a box is open the keyboard is the box's.
    if (!BoxLayer::keepKeyboard())
        barkod->setFocus(Qt::OtherFocusReason);
}

void Satis::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        focusBarcode();
}

void Satis::showEvent(QShowEvent* event) {
    if (m_pictures) {
        m_pictures->putOn(hizlitus);
        m_pictures.reset();
    }
    QWidget::showEvent(event);
    focusBarcode();
}

void Satis::barkodekle() {
    const QString code = barkod->text();
    barkod->empty();
    ringUp(code, barkod->lastEnterTime());
}

void Satis::ringUp(const QString& code, quint64 enterTime) {
    if (m_boxes->holdScan(code))
        return; // a box waits: rung up once it is answered
    // Refused while the grid is not at its code column.
    if (!m_grid.addScan(code))
        return;
    m_boxes->rung(code, enterTime);
    focusBarcode();
}

void Satis::askClear() {
    // A scan made while the question was open belongs to the sale that
    // follows the answer: the new one after Evet, the kept one after Hayır
    // (where the late ones already stand at its end).
    bool yes = false;
    m_boxes->open([&] { yes = m_options.dialogs->ask(this, clearQuestion); },
                  [&](const QStringList& late) {
                      if (!yes)
                          return;
                      satistemizle();
                      for (const QString& code : late)
                          ringUp(code, 0);
                  });
    focusBarcode();
}

void Satis::satistemizle() {
    barkod->empty();
    m_grid.clear();
    fisUyari->hide();
    focusBarcode();
}

void Satis::fisyazdir() {
    if (m_grid.isEmpty()) {
        m_boxes->askOnceScanEnds([this] {
            m_boxes->open([this] { m_options.dialogs->tell(this, nothingToPrint); });
            focusBarcode();
        });
        return;
    }
    const QString text = receiptText(m_grid, *m_options.clock, maker::hostName());
    Text33->setText(text);
    // The text is composed now and queued whole: the counter goes on at once,
    // and receipts go out one after another in the order of the presses.
    m_options.printer->print(text);
    focusBarcode();
}
