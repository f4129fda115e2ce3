// The floors of start-up: what Qt itself costs to show one maximized window
// (bench_floor); the same window with seven labels of one long sentence in
// the fonts and sizes the sales screen uses (bench_textfloor, the anchor of
// the last round); and the tight text floor (bench_tightfloor), which draws
// exactly the texts the sales screen draws at start, each in its own font and
// size at its own place, read from the file TALVIREK_SCREEN_TEXTS names
// (bench_screen --texts writes it), and nothing else: fontconfig's set-up and
// matching and those glyphs, which the screen cannot do without.
#include "firstframe.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

namespace {
#if defined(TALVIREK_TIGHT_FLOOR)
struct Text {
    QRect place;
    int alignment = 0;
    QFont font;
    QString text;
};

class Texts final : public QWidget {
public:
    explicit Texts(const QString& file) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
            qFatal("bench_tightfloor: TALVIREK_SCREEN_TEXTS must name the screen's texts");
        for (const QByteArray& line : in.readAll().split('\n')) {
            const QStringList parts = QString::fromUtf8(line).split(u'\t');
            if (parts.size() != 4)
                continue; // the field's line, or an empty one
            const QStringList r = parts[0].split(u',');
            Text t;
            t.place = QRect(r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt(),
                            r.value(3).toInt());
            t.alignment = parts[1].toInt();
            t.font.fromString(parts[2]);
            t.text = parts[3];
            m_texts.push_back(t);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (const Text& t : m_texts) {
            painter.setFont(t.font);
            painter.drawText(t.place, t.alignment, t.text);
        }
    }

private:
    std::vector<Text> m_texts;
};

void addTexts(QWidget& window) {
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new Texts(qEnvironmentVariable("TALVIREK_SCREEN_TEXTS")));
}
#elif defined(TALVIREK_TEXT_FLOOR)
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
