#include "satis.h"

#include "accessibility.h"
#include "activeresize.h"
#include "barcodefield.h"
#include "layouttable.h"
#include "logolink.h"
#include "messagebox.h"
#include "picturefiles.h"
#include "print/receiptprinter.h"
#include "sale/clock.h"
#include "sale/maker.h"
#include "sale/products.h"
#include "sale/receipttext.h"
#include "salegridview.h"
#include "scankeeper.h"
#include "screenfollower.h"
#include "widgets.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {
const QString clearQuestion = QStringLiteral("  SATIŞ İPTAL EDİLSİNMİ  ?  ");
const QString nothingToPrint = QStringLiteral("Önce satış yapın");

QColor rgb(int r, int g, int b) {
    return QColor(r, g, b);
}

void fillBackground(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QPushButton* colouredButton(const QString& name, const QString& text, const QColor& colour,
                            QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black;"
                                    " border: 1px solid #404040; border-radius: 3px; }"
                                    "QPushButton:pressed { background-color: %2; }")
                         .arg(colour.name(), colour.darker(125).name()));
    return b;
}

} // namespace

Satis::Satis(SatisOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_options(std::move(options)) {
    setObjectName(QStringLiteral("satis"));
    setWindowTitle(QStringLiteral("TALVIREK TEST PROGRAMI"));
    // The desktop's icon for the program, the one built in where none is installed.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.talvirek.Talvirek"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("io.github.talvirek.Talvirek"),
                                   QIcon(QStringLiteral(":/talvirek/talvirek-256.png"))));
    Q_ASSERT(m_options.clock && m_options.printer && m_options.dialogs && m_options.openUrl);
    if (m_options.scanGapMs < 0)
        m_options.scanGapMs = ScanKeeper::scannerGapMs;
    m_grid.setObjectName(QStringLiteral("satis.grid"));

    m_scanEnds = new QTimer(this);
    m_scanEnds->setObjectName(QStringLiteral("scanEnds"));
    m_scanEnds->setSingleShot(true);
    connect(m_scanEnds, &QTimer::timeout, this, &Satis::askNow);

    m_follower = new ScreenFollower(this);
    ActiveResize1 = new ActiveResize(this);
    buildControls();
    routeEvents();
    yukle();
    resize(layout::designClient / layout::twipsPerPixel);
}

Satis::~Satis() = default;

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
    QPalette red = toplam->palette();
    red.setColor(QPalette::WindowText, rgb(255, 0, 0));
    toplam->setPalette(red);

    barkod = new BarcodeField(Frame1);
    barkod->setObjectName(QStringLiteral("barkod"));
    {
        QPalette red = barkod->palette();
        red.setColor(QPalette::Base, rgb(255, 0, 0));
        red.setColor(QPalette::Text, Qt::black);
        barkod->setPalette(red);
    }

    Text33 = new ReceiptBuffer(Frame1);
    Text33->setObjectName(QStringLiteral("Text33"));
    Text33->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text33->setReadOnly(true);
    Text33->setFocusPolicy(Qt::NoFocus);
    Text33->hide();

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
        hizlitus[i]->setObjectName(QStringLiteral("hizlitus%1a").arg(i + 1));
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
        connect(hizlitus[i], &PictureKey::clicked, this,
                [this, i] { m_grid.addQuickKey(int(i) + 1); });
    }
    connect(nakit, &QPushButton::clicked, this, &Satis::fisyazdir);
    connect(satisiptal, &QPushButton::clicked, this, &Satis::clearAsked);
    satisiptal->installEventFilter(this);
    connect(kaapt, &QPushButton::clicked, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(Image3, &PictureKey::clicked, this, [this] { m_options.openUrl(maker::address()); });
}

void Satis::yukle() {
    m_grid.tablohazirla();
    // The pictures are decoded meanwhile, for the largest the window can be on
    // its screen, and put on the keys when the window is first shown.
    const QSize largest = screen() ? screen()->availableGeometry().size() : size();
    startPictures(keyPixels(largest.expandedTo(size())));
}

void Satis::startPictures(QSize box) {
    PictureFolder folder(m_options.programFolder + u'/' + layout::pictureFolder);
    std::vector<QString> paths;
    for (const Product& product : products::table)
        paths.push_back(folder.pathOf(product.picture.toString()));
    m_pictures = std::make_unique<PictureLoader>(std::move(paths), box);
}

QSize Satis::keyPixels(QSize area) const {
    // A key's size at this window size, in device pixels, with a pixel to spare.
    const qreal ratio = devicePixelRatioF();
    const double sx = double(area.width() + 1) / layout::designClient.width();
    const double sy = double(area.height() + 1) / layout::designClient.height();
    return QSize(int(std::ceil(layout::keySize.width() * sx * ratio)),
                 int(std::ceil(layout::keySize.height() * sy * ratio)))
        .expandedTo(QSize(64, 64));
}

void Satis::loadPictures() {
    // Shown larger than foreseen (a window bigger than its screen): decoded again.
    const QSize needed = keyPixels(size());
    if (needed.width() > m_pictures->box().width() || needed.height() > m_pictures->box().height())
        startPictures(needed);
    const std::vector<QImage> images = m_pictures->take();
    m_pictures.reset();
    for (std::size_t i = 0; i < hizlitus.size() && i < images.size(); ++i)
        hizlitus[i]->setImage(images[i]);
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
    barkod->setFocus(Qt::OtherFocusReason);
}

void Satis::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        focusBarcode();
}

void Satis::showEvent(QShowEvent* event) {
    if (!m_picturesLoaded) {
        m_picturesLoaded = true;
        loadPictures();
    }
    QWidget::showEvent(event);
    focusBarcode();
}

void Satis::barkodekle() {
    if (m_pendingAsk && !barkod->text().isEmpty()) {
        // The scan that was coming in when a box was asked for has ended: it
        // is rung up once the box is answered, and the box opens now.
        m_heldScans.append(barkod->text());
        barkod->clear();
        askNow();
        return;
    }
    // Refused while the grid is not at its code column: then the field is only emptied.
    const bool added = m_grid.addScan(barkod->text());
    if (added) {
        m_recentScans.push_back({barkod->text(), barkod->lastEnterTime()});
        if (m_recentScans.size() > 4)
            m_recentScans.pop_front();
    }
    barkod->clear();
    if (added)
        focusBarcode();
}

void Satis::askOnceScanEnds(void (Satis::*ask)()) {
    // A touch can land between two keys of a scan. Opened now, the box would
    // take the scan's last keys and its Enter; so it opens once the scan has
    // ended (its Enter) or stopped (no key for a scanner's gap), at most
    // after a bound, whatever a stuck key may do.
    if (m_pendingAsk)
        return; // asked already: one box
    m_pendingAsk = ask;
    m_askedAt.start();
    if (!barkod->scanMayGoOn(m_options.scanGapMs)) {
        askNow();
        return;
    }
    m_scanEnds->start(int(m_options.scanGapMs + 1 - barkod->msSinceCodeKey()));
}

void Satis::askNow() {
    constexpr qint64 longestWaitMs = 2000;
    if (!m_pendingAsk)
        return;
    // Keys and touches the window system has handed over already reach the
    // counter first: once the box is open, its window would drop them.
    QCoreApplication::processEvents();
    if (!m_pendingAsk)
        return; // a scan's Enter among them opened the box
    if (barkod->scanMayGoOn(m_options.scanGapMs) && m_askedAt.elapsed() < longestWaitMs) {
        m_scanEnds->start(int(m_options.scanGapMs + 1 - barkod->msSinceCodeKey()));
        return;
    }
    m_scanEnds->stop();
    (this->*std::exchange(m_pendingAsk, nullptr))();
}

bool Satis::eventFilter(QObject* watched, QEvent* event) {
    if (watched == satisiptal && event->type() == QEvent::MouseButtonPress) {
        m_clearPressTime = static_cast<QInputEvent*>(event)->timestamp();
        m_clearPressedAt.start();
    }
    return QWidget::eventFilter(watched, event);
}

void Satis::clearAsked() {
    // Scans whose Enter came at the touch or after it belong to the next sale,
    // even where the window system delivered them before the touch.
    constexpr qint64 touchLongestMs = 2000;
    if (!m_pendingAsk && m_clearPressTime > 0 && m_clearPressedAt.isValid() &&
        m_clearPressedAt.elapsed() < touchLongestMs) {
        for (const RungScan& scan : m_recentScans)
            if (scan.enterTime >= m_clearPressTime)
                m_lateScans.append(scan.code);
    }
    m_clearPressTime = 0;
    m_recentScans.clear();
    askOnceScanEnds(&Satis::askClear);
}

void Satis::askClear() {
    ScanKeeper keeper(this, barkod);
    const bool yes = m_options.dialogs->sor(this, clearQuestion);
    keeper.stop();
    // A scan made while the question was open belongs to the sale that
    // follows the answer: the new one after Evet, the kept one after Hayır
    // (where the late ones already stand at its end).
    const QStringList late = std::exchange(m_lateScans, {});
    if (yes) {
        satistemizle();
        for (const QString& code : late)
            ringUp(code);
    }
    replayScans(keeper);
    focusBarcode();
}

void Satis::ringUp(const QString& code) {
    // As if typed into the field once the box had gone, before what the field holds.
    const QString typed = barkod->text();
    barkod->setText(code);
    barkodekle();
    barkod->setText(typed);
}

void Satis::replayScans(const ScanKeeper& keeper) {
    if (keeper.tookFieldText())
        barkod->clear();
    for (const QString& code : std::exchange(m_heldScans, {}))
        ringUp(code);
    for (const QString& code : keeper.scans())
        ringUp(code);
    barkod->insert(keeper.pending());
}

void Satis::satistemizle() {
    barkod->clear();
    m_grid.clear();
    focusBarcode();
}

void Satis::tellNothingToPrint() {
    ScanKeeper keeper(this, barkod);
    m_options.dialogs->bildir(this, nothingToPrint);
    keeper.stop();
    replayScans(keeper);
    focusBarcode();
}

void Satis::fisyazdir() {
    if (m_grid.isEmpty()) {
        askOnceScanEnds(&Satis::tellNothingToPrint);
        return;
    }
    const QString text = fisMetni(m_grid, *m_options.clock, maker::hostName());
    Text33->setText(text);
    // The text is composed now and queued whole: the counter goes on at once,
    // and receipts go out one after another in the order of the presses.
    m_options.printer->print(text);
    focusBarcode();
}
