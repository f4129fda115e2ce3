// Costs of the sale's hot paths: a scan, a quick key, a line added to the
// model, and the receipt, at growing sale sizes; and memory per line.
#include "print/cupsqueue.h"
#include "print/escpos.h"
#include "print/receiptlayout.h"
#include "sale/receiptprinter.h"
#include "sale/receipttext.h"
#include "mock/fixedclock.h"
#include "sale/maker.h"
#include "sale/salegrid.h"
#include "sale/clock.h"
#include "screen/messagebox.h"
#include "screen/satis.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {
class NullPrinter final : public ReceiptPrinter {
public:
    void print(const QString& text) override { benchmark::DoNotOptimize(text.size()); }
};

// Pictures from the source tree; the benchmark never meets a message box.
SatisOptions benchOptions(ReceiptPrinter* printer) {
    static WindowBoxes boxes;
    SatisOptions options;
    options.programFolder = QStringLiteral(TALVIREK_SOURCE_DIR);
    options.clock = &Clock::machine();
    options.printer = printer;
    options.dialogs = &boxes;
    options.openUrl = [](const QUrl&) {};
    return options;
}

void prefill(SaleGrid& grid, int lines) {
    const QString name = QStringLiteral("BARKODLU ÜRÜN");
    const QString price = QStringLiteral("1,00");
    for (int i = 0; i < lines; ++i)
        grid.satirekle(QString::number(8690000000000LL + i), name, price, price);
}

struct Screen {
    explicit Screen(int lines)
        : satis(benchOptions(&printer)) {
        satis.resize(1366, 740);
        satis.show();
        prefill(satis.grid(), lines);
        QCoreApplication::processEvents();
    }
    NullPrinter printer;
    Satis satis;
};

void sendKey(QWidget* to, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
    QApplication::sendEvent(to, &release);
}

void scanOnce(QWidget* barkod, const QString& code) {
    for (QChar c : code)
        sendKey(barkod, Qt::Key(c.unicode()), QString(c));
    sendKey(barkod, Qt::Key_Return, QStringLiteral("\r"));
}

// One scan: thirteen digits and Enter as key events into the barcode field,
// then whatever the window does in reply (the grid scrolling to the new line).
void BM_Scan(benchmark::State& state) {
    Screen s(int(state.range(0)));
    auto* barkod = s.satis.findChild<QLineEdit*>(QStringLiteral("barkod"));
    const QString code = QStringLiteral("8690504123456");
    for (auto _ : state) {
        scanOnce(barkod, code);
        QCoreApplication::processEvents();
    }
    state.counters["lines_at_end"] = s.satis.grid().lineCount();
}
BENCHMARK(BM_Scan)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same scan up to the sale and the widgets being updated; the repaint that
// follows is left out of the timing.
void BM_ScanHandled(benchmark::State& state) {
    Screen s(int(state.range(0)));
    auto* barkod = s.satis.findChild<QLineEdit*>(QStringLiteral("barkod"));
    const QString code = QStringLiteral("8690504123456");
    for (auto _ : state) {
        scanOnce(barkod, code);
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScanHandled)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_QuickKey(benchmark::State& state) {
    Screen s(int(state.range(0)));
    QWidget* key = s.satis.findChild<QWidget*>(QStringLiteral("hizlitus2a"));
    const QPointF at(key->width() / 2.0, key->height() / 2.0);
    const QPointF global = key->mapToGlobal(at);
    for (auto _ : state) {
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(key, &press);
        QApplication::sendEvent(key, &release);
        QCoreApplication::processEvents();
    }
    state.counters["lines_at_end"] = s.satis.grid().lineCount();
}
BENCHMARK(BM_QuickKey)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One line added to the model alone.
void BM_Satirekle(benchmark::State& state) {
    SaleGrid grid;
    grid.tablohazirla();
    prefill(grid, int(state.range(0)));
    const QString code = QStringLiteral("8690504123456");
    const QString name = QStringLiteral("BARKODLU ÜRÜN");
    const QString price = QStringLiteral("1,00");
    for (auto _ : state)
        grid.satirekle(code, name, price, price);
}
BENCHMARK(BM_Satirekle)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kNanosecond);

void BM_ReceiptCompose(benchmark::State& state) {
    SaleGrid grid;
    grid.tablohazirla();
    prefill(grid, int(state.range(0)));
    const FixedClock clock(QDateTime(QDate(2026, 12, 12), QTime(14, 5, 9)));
    const QString host = maker::hostName();
    for (auto _ : state)
        benchmark::DoNotOptimize(receiptText(grid, clock, host));
}
BENCHMARK(BM_ReceiptCompose)->Arg(10000)->Unit(benchmark::kMillisecond);

// YAZDIR without a printer: compose, fill the receipt buffer, hand it to the seam.
void BM_ReceiptComposeAndPrint(benchmark::State& state) {
    Screen s(int(state.range(0)));
    for (auto _ : state)
        s.satis.fisyazdir();
}
BENCHMARK(BM_ReceiptComposeAndPrint)->Arg(10000)->Unit(benchmark::kMillisecond);

// What the printing thread makes of a long receipt before it goes to CUPS:
// a PDF on an 80 mm roll, and ESC/POS for a raw queue.
QString longReceipt(int lines) {
    SaleGrid grid;
    grid.tablohazirla();
    prefill(grid, lines);
    return receiptText(grid, FixedClock(QDateTime(QDate(2026, 12, 12), QTime(14, 5, 9))),
                    maker::hostName());
}

void BM_ReceiptPdfRoll80(benchmark::State& state) {
    const QString text = longReceipt(int(state.range(0)));
    QueuePaper roll;
    roll.width = 80;
    roll.length = 297;
    roll.left = roll.right = 4;
    roll.top = roll.bottom = 0;
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = receiptPdf(text, roll).size();
    state.counters["pdf_bytes"] = double(bytes);
}
BENCHMARK(BM_ReceiptPdfRoll80)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReceiptEscPos(benchmark::State& state) {
    const QString text = longReceipt(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(escposReceipt(text, EscPosSettings{}));
}
BENCHMARK(BM_ReceiptEscPos)->Arg(10000)->Unit(benchmark::kMillisecond);

// Heap bytes a sale line costs in the model, at 100,000 lines.
void BM_BytesPerLine(benchmark::State& state) {
    const int lines = int(state.range(0));
    double perLine = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto grid = std::make_unique<SaleGrid>();
        grid->tablohazirla();
        prefill(*grid, lines);
        perLine = double(mallinfo2().uordblks - before) / lines;
        benchmark::DoNotOptimize(grid.get());
    }
    state.counters["bytes_per_line"] = perLine;
}
BENCHMARK(BM_BytesPerLine)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Heap bytes a line costs on the real scan path: distinct codes typed into the
// barcode field of the shown window, the grid view keeping up, at N lines.
void BM_BytesPerScannedLine(benchmark::State& state) {
    const int lines = int(state.range(0));
    double perLine = 0;
    for (auto _ : state) {
        Screen s(0);
        auto* barkod = s.satis.findChild<QLineEdit*>(QStringLiteral("barkod"));
        QCoreApplication::processEvents();
        const size_t before = mallinfo2().uordblks;
        for (int i = 0; i < lines; ++i) {
            scanOnce(barkod, QString::number(8690000000000LL + i));
            if (i % 1000 == 0)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        perLine = double(mallinfo2().uordblks - before) / lines;
    }
    state.counters["bytes_per_line"] = perLine;
}
BENCHMARK(BM_BytesPerScannedLine)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
