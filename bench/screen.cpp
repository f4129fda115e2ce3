// The sales screen opened as the program opens it, with a sale of N lines
// already rung up: for measuring a scan at a given sale size from outside.
//   bench_screen [LINES]
//   bench_screen --texts
//     Opens the screen as the program does and, once it stands maximized,
//     prints every text it draws at start, one a line: the place in the
//     window (X,Y,W,H), the alignment, the font (QFont::toString) and the
//     text; and a line FIELD with the barcode field's place and font. The
//     tight floors draw exactly these.
#include "app/counter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QTextStream>
#include <QTimer>

namespace {
QString place(const QWidget* widget, QRect rect, const QWidget* window) {
    const QRect r(widget->mapTo(window, rect.topLeft()), rect.size());
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

void printTexts(const QWidget& window) {
    QTextStream out(stdout);
    auto line = [&](const QWidget* w, QRect rect, int alignment, const QFont& font,
                    const QString& text) {
        if (!text.isEmpty() && !rect.isEmpty())
            out << place(w, rect, &window) << '\t' << alignment << '\t' << font.toString() << '\t'
                << text << '\n';
    };
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(w))
            line(w, w->rect(), int(label->alignment()), w->font(), label->text());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            line(w, w->rect(), int(Qt::AlignCenter), w->font(), button->text());
        else if (const auto* field = qobject_cast<const QLineEdit*>(w))
            out << "FIELD\t" << place(w, w->rect(), &window) << '\t' << field->font().toString()
                << '\n';
        else if (const auto* table = qobject_cast<const QTableView*>(w)) {
            const QHeaderView* header = table->horizontalHeader();
            for (int c = 0; c < header->count(); ++c)
                line(header,
                     QRect(header->sectionViewportPosition(c), 0, header->sectionSize(c),
                           header->height()),
                     int(Qt::AlignCenter), header->font(),
                     table->model()->headerData(c, Qt::Horizontal).toString());
            const QAbstractItemModel* model = table->model();
            for (int r = 0; r < model->rowCount(); ++r)
                for (int c = 0; c < model->columnCount(); ++c)
                    line(table->viewport(), table->visualRect(model->index(r, c)),
                         int(Qt::AlignLeft | Qt::AlignVCenter), table->font(),
                         model->index(r, c).data().toString());
        }
    }
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const bool texts = app.arguments().contains(QStringLiteral("--texts"));
    const int lines = argc > 1 && !texts ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    Counter counter;
    Satis& satis = counter.window();
    for (int i = 0; i < lines; ++i)
        satis.grid().addScan(QString::number(8690000000000LL + i));
    if (texts) {
        // Once the window has stood still a moment at its screen's size, laid
        // out at that scale.
        QTimer still;
        still.setSingleShot(true);
        still.setInterval(500);
        QObject::connect(&still, &QTimer::timeout, &app, [&] {
            printTexts(satis);
            app.quit();
        });
        struct Resized final : QObject {
            QTimer* still;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
                    still->start();
                return false;
            }
        } resized;
        resized.still = &still;
        satis.installEventFilter(&resized);
        still.start();
        satis.showOnItsScreen();
        return app.exec();
    }
    satis.showOnItsScreen();
    return app.exec();
}
