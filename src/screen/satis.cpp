#include "satis.h"

#include "accessibility.h"
#include "activeresize.h"
#include "barcodefield.h"
#include "layouttable.h"
#include "logolink.h"
#include "messagebox.h"
#include "picturefiles.h"
#include "receipt/receiptprinter.h"
#include "receipt/receipttext.h"
#include "sale/amounttext.h"
#include "sale/barcode.h"
#include "sale/clock.h"
#include "sale/maker.h"
#include "sale/quickkeys.h"
#include "salegridview.h"
#include "widgets.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <cmath>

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
    if (m_options.programFolder.isEmpty())
        m_options.programFolder = QCoreApplication::applicationDirPath();
    if (!m_options.clock)
        m_options.clock = &Clock::machine();
    if (!m_options.printer) {
        m_ownPrinter = std::make_unique<SystemPrinter>();
        m_options.printer = m_ownPrinter.get();
    }
    m_grid.setObjectName(QStringLiteral("satis.grid"));

    ActiveResize1 = new ActiveResize(this);
    buildControls();
    routeEvents();
    yukle();
    resize(layout::designClient / layout::twipsPerPixel);
}

Satis::~Satis() = default;

void Satis::buildControls() {
    auto place = [this](QWidget* control, QWidget* frame) {
        for (const auto& spans : {layout::controls(), layout::quickKeys()})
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
    // A flat sunken border: the style's rounded, antialiased frame costs more
    // to repaint than the rest of a scan.
    barkod->setStyleSheet(
        QStringLiteral("QLineEdit { background-color: rgb(255, 0, 0); color: black;"
                       " border: 2px inset #808080; }"));

    Text33 = new QPlainTextEdit(Frame1);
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
        const QuickKey& key = quickkeys::table[i];
        hizlitus[i] = new PictureKey(hizliurunlerim);
        hizlitus[i]->setObjectName(QStringLiteral("hizlitus%1a").arg(i + 1));
        hizlitus[i]->setToolTip(key.name.toString() + u' ' + key.price.toString());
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

    erisim::installPictureKeyFactory();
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
        connect(hizlitus[i], &PictureKey::clicked, this, [this, i] {
            // A key adds its line wherever the grid's current cell stands, and
            // leaves the focus where it is.
            const QuickKey& key = quickkeys::table[i];
            m_grid.satirekle(key.code.toString(), key.name.toString(), key.price.toString(),
                             key.price.toString());
        });
    }
    connect(nakit, &QPushButton::clicked, this, &Satis::fisyazdir);
    connect(satisiptal, &QPushButton::clicked, this, &Satis::clearAsked);
    connect(kaapt, &QPushButton::clicked, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(Image3, &PictureKey::clicked, this, [] { logolink::open(); });
}

void Satis::yukle() {
    m_grid.tablohazirla(ActiveResize1->designRect(satisekrani1).width());
    loadPictures();
}

QSize Satis::keyPixelsOnScreen() const {
    // The window opens maximized on this screen: a key's size there, in device pixels.
    const QScreen* target = screen();
    const QSize area = target ? target->availableGeometry().size() : QSize(1920, 1080);
    const qreal ratio = target ? target->devicePixelRatio() : 1.0;
    const double sx = double(area.width()) / layout::designClient.width();
    const double sy = double(area.height()) / layout::designClient.height();
    return QSize(int(std::ceil(quickkeys::width * sx * ratio)),
                 int(std::ceil(quickkeys::height * sy * ratio)))
        .expandedTo(QSize(64, 64));
}

void Satis::loadPictures() {
    const QSize box = keyPixelsOnScreen();
    const QString folder = m_options.programFolder + u'/' + quickkeys::pictureFolder + u'/';
    for (std::size_t i = 0; i < hizlitus.size(); ++i)
        hizlitus[i]->setImage(loadPicture(folder + quickkeys::table[i].picture, box));
}

void Satis::showOnItsScreen() {
    // Maximized; where no window manager maximizes it, it still covers the screen.
    setGeometry(screen()->availableGeometry());
    showMaximized();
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
    QWidget::showEvent(event);
    focusBarcode();
}

void Satis::barkodekle() {
    // A line goes in only while the grid waits at its code column.
    if (m_grid.col() != SaleGrid::codeColumn) {
        barkod->clear();
        return;
    }
    const QString price = barcode::price.toString();
    m_grid.satirekle(barkod->text(), barcode::lineName.toString(),
                     tutarmetin(tutarsayi(price).value_or(0), amount::linePattern), price);
    barkod->clear();
    focusBarcode();
}

void Satis::clearAsked() {
    if (MesajKutusu::sor(this, clearQuestion))
        satistemizle();
    focusBarcode();
}

void Satis::satistemizle() {
    m_grid.setTotal(QStringLiteral("0,00"));
    barkod->clear();
    m_grid.tablohazirla(ActiveResize1->designRect(satisekrani1).width());
    focusBarcode();
}

void Satis::fisyazdir() {
    if (m_grid.rows() == 2) {
        MesajKutusu::bildir(this, nothingToPrint);
        focusBarcode();
        return;
    }
    const QString text = fisMetni(m_grid, *m_options.clock, maker::hostName());
    Text33->setPlainText(text);
    // Printing runs to its end here, without letting other events in, so that a
    // second press or a scan meanwhile cannot interleave with this document.
    m_options.printer->print(text);
    focusBarcode();
}
