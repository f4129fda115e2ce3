// The floors of start-up: what Qt itself costs to show one maximized window
// (bench_floor), and the same window with seven labels in the fonts and sizes
// the sales screen draws (bench_textfloor): fontconfig's set-up and matching
// and the glyphs, which any window with text pays.
#include "firstframe.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {
#ifdef TALVIREK_TEXT_FLOOR
struct Text {
    const char* family;
    int pixels;
    bool bold;
};
constexpr Text texts[] = {
    {"Times New Roman", 24, true}, {"Times New Roman", 96, true}, {"Times New Roman", 24, false},
    {"Tahoma", 45, true},          {"MS Sans Serif", 32, false},  {"MS Sans Serif", 11, false},
    {"DejaVu Sans", 12, true},
};

void addTexts(QWidget& window) {
    auto* column = new QVBoxLayout(&window);
    for (const Text& t : texts) {
        QFont font(QString::fromLatin1(t.family));
        font.setPixelSize(t.pixels);
        font.setBold(t.bold);
        auto* label = new QLabel(QStringLiteral("TOPLAM 0,00 BARKOD ÜRÜN ADI YAZDIR TEMİZLE KAPAT"));
        label->setFont(font);
        column->addWidget(label);
    }
}
#else
void addTexts(QWidget&) {}
#endif
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    addTexts(window);
    // Measured from outside (--stay) it stays open like the program it stands for.
    FirstFrame firstFrame;
    if (!app.arguments().contains(QStringLiteral("--stay")))
        window.installEventFilter(&firstFrame);
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    return app.exec();
}
