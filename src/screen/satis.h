#pragma once
// The sales screen: the counter's one window. It builds its controls from the
// layout table, keeps them in proportion with its scaler, and routes every
// event of the window and its controls. The sale itself lives in the grid model.

#include "sale/products.h"
#include "sale/receiptprinter.h"
#include "sale/salegrid.h"
#include "screenfollower.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

Q_DECLARE_METATYPE(ReceiptOutcome)

class ActiveResize;
class Dialogs;
class BarcodeField;
class Clock;
class FittingLabel;
class PictureKey;
class KeyPictures;
class QFrame;
class QLabel;
class ReceiptBuffer;
class ReceiptNotice;
class QPushButton;
class ReceiptPrinter;
class SaleGridView;
class ScanSafeBoxes;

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
    void showOnItsScreen() { m_follower->showOnItsScreen(); }

    // Adds the scanned code in the barcode field as a line.
    void barkodekle();
    // Clears the sale: total, barcode field, grid; focus back to the barcode field.
    void satistemizle();
    // Prints the receipt of the sale, or says that there is nothing to print.
    void fisyazdir();

signals:
    // A receipt's outcome, as the printer told it.
    void receiptOutcome(ReceiptOutcome outcome);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void routeEvents();
    void yukle();
    void focusBarcode();
    void askClear();
    // A code into the sale: a scan ended in the field, or one kept across a
    // box; `enterTime` the window system's stamp of its Enter, if known.
    void ringUp(const QString& code, quint64 enterTime);

    SatisOptions m_options;
    ScanSafeBoxes* m_boxes = nullptr;
    std::unique_ptr<KeyPictures> m_pictures; // until the window is first shown
    ScreenFollower* m_follower = nullptr;
    SaleGrid m_grid;

    ActiveResize* ActiveResize1 = nullptr;
    QFrame* Frame1 = nullptr;
    std::array<QLabel*, 2> Label4{};
    FittingLabel* toplam = nullptr;
    BarcodeField* barkod = nullptr;
    ReceiptBuffer* Text33 = nullptr;
    ReceiptNotice* fisUyari = nullptr;
    SaleGridView* satisekrani1 = nullptr;
    QFrame* hizliurunlerim = nullptr;
    std::array<PictureKey*, products::quickKeyCount> hizlitus{};
    PictureKey* Image3 = nullptr;
    QPushButton* nakit = nullptr;
    QPushButton* satisiptal = nullptr;
    QPushButton* kaapt = nullptr;
};
