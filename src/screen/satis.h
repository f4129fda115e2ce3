#pragma once
// The sales screen: the counter's one window. It builds its controls from the
// layout table, keeps them in proportion with its scaler, and routes every
// event of the window and its controls. The sale itself lives in the grid model.

#include "sale/products.h"
#include "sale/salegrid.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <array>
#include <deque>
#include <functional>
#include <memory>

class ActiveResize;
class Dialogs;
class BarcodeField;
class Clock;
class FittingLabel;
class PictureKey;
class PictureLoader;
class QFrame;
class QLabel;
class ReceiptBuffer;
class ScreenFollower;
class QPushButton;
class ReceiptPrinter;
class SaleGridView;
class QScreen;
class QTimer;
class ScanKeeper;

// What the window takes from outside; tests replace any of it.
// What the window is handed (the program's are built in src/app); all but
// the scanner's gap must be given.
struct SatisOptions {
    // Folder that holds the picture folder.
    QString programFolder;
    // Source of the receipt's date and time.
    const Clock* clock = nullptr;
    // Where receipts go.
    ReceiptPrinter* printer = nullptr;
    // The clear question and the empty-sale notice.
    Dialogs* dialogs = nullptr;
    // Opens the maker's page.
    std::function<void(const QUrl&)> openUrl;
    // A touch on TEMİZLE or YAZDIR within this of the field's last key may have
    // landed in the middle of a scan: its box waits for the scan's end. A
    // scanner's gap between keys when negative.
    qint64 scanGapMs = -1;
};

class Satis final : public QWidget {
    Q_OBJECT
public:
    explicit Satis(SatisOptions options, QWidget* parent = nullptr);
    ~Satis() override;

    SaleGrid& grid() { return m_grid; }

    // Shows the window over the whole of its screen, as the counter opens it.
    void showOnItsScreen();

    // Adds the scanned code in the barcode field as a line.
    void barkodekle();
    // Clears the sale: total, barcode field, grid; focus back to the barcode field.
    void satistemizle();
    // Prints the receipt of the sale, or says that there is nothing to print.
    void fisyazdir();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void routeEvents();
    void yukle();
    void loadPictures();
    QSize keyPixels(QSize area) const;
    void startPictures(QSize box);
    void focusBarcode();
    void clearAsked();
    void askClear();
    void tellNothingToPrint();
    void askOnceScanEnds(void (Satis::*ask)());
    void askNow();
    void scaleBoxes();
    void replayScans(const ScanKeeper& keeper);
    void ringUp(const QString& code);

    SatisOptions m_options;
    // A box asked for while a scan was still coming in waits for its end.
    void (Satis::*m_pendingAsk)() = nullptr;
    QTimer* m_scanEnds = nullptr;
    QElapsedTimer m_askedAt;
    QStringList m_heldScans; // ended while their box waited; rung up after it
    // The last few scans with the window system's time of their Enter, and
    // the time TEMİZLE was pressed: a window manager may let the touch in
    // after a scan that ended at the same moment or later.
    struct RungScan {
        QString code;
        quint64 enterTime = 0;
    };
    std::deque<RungScan> m_recentScans;
    quint64 m_clearPressTime = 0;
    QElapsedTimer m_clearPressedAt; // a press that never became a click goes stale
    QStringList m_lateScans;        // rung up into the sale after the touch that clears it
    bool m_picturesLoaded = false;
    std::unique_ptr<PictureLoader> m_pictures;
    ScreenFollower* m_follower = nullptr;
    SaleGrid m_grid;

    ActiveResize* ActiveResize1 = nullptr;
    QFrame* Frame1 = nullptr;
    std::array<QLabel*, 2> Label4{};
    FittingLabel* toplam = nullptr;
    BarcodeField* barkod = nullptr;
    ReceiptBuffer* Text33 = nullptr;
    SaleGridView* satisekrani1 = nullptr;
    QFrame* hizliurunlerim = nullptr;
    std::array<PictureKey*, products::quickKeyCount> hizlitus{};
    PictureKey* Image3 = nullptr;
    QPushButton* nakit = nullptr;
    QPushButton* satisiptal = nullptr;
    QPushButton* kaapt = nullptr;
};
