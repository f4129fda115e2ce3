// The counter as the program opens it (real message boxes, whole screen), for
// tests that drive it from outside through the X server. It answers one line
// on standard output for each line on standard input:
//   where  -> NAME X Y ... : centres of the controls to touch (the buttons,
//             the field, the quick keys), in screen pixels, and of the open
//             box's buttons (evet, hayir, tamam)
//   state  -> lines CODE,CODE|- field TEXT|- box X,Y,W,H|- (the box's panel on
//             the screen, once answerable) screen W,H active 0|1
//             window X,Y,W,H (its frame) shown normal|max|full|min margins L,T,R,B
//             (the frame around the content) pictures N (quick keys showing
//             their picture) focus box|window|- (the box or the window behind
//             it has the keyboard, or nothing of the counter)
//             changes N (the window's state changes so far) moves N (the
//             window's moves so far, the counter's own included) yazdir N
//             (YAZDIR presses the counter has handled)
//   places -> NAME X,Y,W,H ... : every visible control of the layout, in the
//             window's own pixels
//   grid   -> same|differs ROWS FIRST-LAST fonts HEADER/GRID: the sale grid as
//             the window system shows it against the grid painted afresh, and
//             the pixel sizes of its header's font and its own
//   activate -> ok: asks the window manager for the keyboard
//   stall MS -> (no answer): keeps the counter busy for MS milliseconds, as a
//               slow moment of the machine would
#include "app/closing.h"
#include "app/counter.h"
#include "app/displayguard.h"
#include "app/commandline.h"
#include "app/quitsignals.h"
#include "print/systemprinter.h"
#include "screen/boxlayer.h"
#include "screen/layouttable.h"
#include "screen/messagebox.h"
#include "screen/widgets.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <QTextStream>
#include <QThread>
#include <QWindow>

#include <unistd.h>
#include <vector>

namespace {
QString centre(const QWidget* w) {
    const QPoint c = w->mapToGlobal(w->rect().center());
    const qreal ratio = w->devicePixelRatioF();
    return QStringLiteral("%1 %2").arg(qRound(c.x() * ratio)).arg(qRound(c.y() * ratio));
}

QString where(Satis& satis) {
    QStringList out;
    QStringList names{QStringLiteral("satisiptal"), QStringLiteral("nakit"),
                      QStringLiteral("barkod"), QStringLiteral("kaapt"), QStringLiteral("Image3")};
    for (std::size_t i = 0; i < products::quickKeyCount; ++i)
        names << layout::quickKeyName(i);
    for (const QString& name : names)
        if (auto* w = satis.findChild<QWidget*>(name))
            out << name + u' ' + centre(w);
    if (auto* box = WindowBoxes::shownBox()) {
        const std::pair<QMessageBox::StandardButton, const char*> buttons[] = {
            {QMessageBox::Yes, "evet"}, {QMessageBox::No, "hayir"}, {QMessageBox::Ok, "tamam"}};
        for (const auto& [button, name] : buttons)
            if (QAbstractButton* b = box->button(button))
                out << QString::fromLatin1(name) + u' ' + centre(b);
    }
    return out.join(u' ');
}

// The window's state changes (normal, maximized, ...) and moves, as Qt reports them.
int stateChanges = 0;
int moves = 0;
int yazdirPresses = 0;

QString state(Satis& satis) {
    QStringList codes;
    for (int row = 1; row <= satis.grid().lineCount(); ++row)
        codes << satis.grid().cell(row, SaleGrid::codeColumn);
    auto* field = satis.findChild<QWidget*>(QStringLiteral("barkod"));
    const QString text = field ? field->property("text").toString() : QString();
    QString box = QStringLiteral("-");
    if (WindowBoxes::shownBox()) {
        const QWidget* panel = BoxLayer::current()->panel();
        const QRect g(panel->mapToGlobal(QPoint(0, 0)), panel->size());
        box = QStringLiteral("%1,%2,%3,%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
    }
    const QSize screen = satis.screen()->geometry().size();
    const QRect window = satis.frameGeometry();
    const Qt::WindowStates shown = satis.windowState();
    const QString how = shown & Qt::WindowMinimized    ? QStringLiteral("min")
                        : shown & Qt::WindowFullScreen ? QStringLiteral("full")
                        : shown & Qt::WindowMaximized  ? QStringLiteral("max")
                                                       : QStringLiteral("normal");
    const QMargins m = satis.windowHandle() ? satis.windowHandle()->frameMargins() : QMargins();
    int pictures = 0;
    for (const PictureKey* key : satis.findChildren<PictureKey*>())
        pictures += key->objectName().startsWith(u"hizlitus") && !key->image().isNull() ? 1 : 0;
    const QWindow* focus = QGuiApplication::focusWindow();
    const BoxLayer* layer = BoxLayer::current();
    const QString focused = !focus || focus != satis.windowHandle() ? QStringLiteral("-")
                            : layer && layer->holds(QApplication::focusWidget())
                                ? QStringLiteral("box")
                                : QStringLiteral("window");
    return QStringLiteral("lines %1 field %2 box %3 screen %4,%5 active %6 window %7,%8,%9,%10"
                          " shown %11 margins %12,%13,%14,%15 pictures %16 focus %17 changes %18"
                          " moves %19 yazdir %20")
        .arg(codes.isEmpty() ? QStringLiteral("-") : codes.join(u','),
             text.isEmpty() ? QStringLiteral("-") : text, box)
        .arg(screen.width())
        .arg(screen.height())
        .arg(satis.isActiveWindow() ? 1 : 0)
        .arg(window.x())
        .arg(window.y())
        .arg(window.width())
        .arg(window.height())
        .arg(how)
        .arg(m.left())
        .arg(m.top())
        .arg(m.right())
        .arg(m.bottom())
        .arg(pictures)
        .arg(focused)
        .arg(stateChanges)
        .arg(moves)
        .arg(yazdirPresses);
}

QString gridCheck(Satis& satis) {
    // The whole grid: its header row, its lines and its scroll bar.
    auto* view = satis.findChild<QAbstractScrollArea*>(QStringLiteral("satisekrani1"));
    if (!view)
        return QStringLiteral("none");
    const QImage fresh = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = view->mapTo(&satis, QPoint(0, 0));
    const QImage shown =
        satis.screen()
            ->grabWindow(satis.winId(), at.x(), at.y(), view->width(), view->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    if (shown.size() != fresh.size())
        return QStringLiteral("differs size");
    // Only what no neighbour covers (the key panel's border overlaps the
    // grid's last column).
    std::vector<bool> differs(std::size_t(fresh.height()), false);
    for (const QRect& r : view->visibleRegion())
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (fresh.pixel(x, y) != shown.pixel(x, y))
                    differs[std::size_t(y)] = true;
    int rows = 0, first = -1, last = -1;
    for (int y = 0; y < fresh.height(); ++y)
        if (differs[std::size_t(y)]) {
            ++rows;
            first = first < 0 ? y : first;
            last = y;
        }
    const auto* header = view->findChild<QHeaderView*>();
    const QString fonts = QStringLiteral(" fonts %1/%2")
                              .arg(header ? QFontInfo(header->font()).pixelSize() : 0)
                              .arg(QFontInfo(view->font()).pixelSize());
    return (rows == 0 ? QStringLiteral("same")
                      : QStringLiteral("differs %1 %2-%3").arg(rows).arg(first).arg(last)) +
           fonts;
}

QString places(Satis& satis) {
    QStringList out;
    for (const auto spans : {layout::controls(), layout::quickKeys()})
        for (const ControlPlace& p : spans) {
            auto* w = satis.findChild<QWidget*>(p.name.toString());
            if (!w || !w->isVisible())
                continue;
            const QRect r(w->mapTo(&satis, QPoint(0, 0)), w->size());
            out << QStringLiteral("%1 %2,%3,%4,%5")
                       .arg(p.name)
                       .arg(r.x())
                       .arg(r.y())
                       .arg(r.width())
                       .arg(r.height());
        }
    return out.join(u' ');
}
} // namespace

int main(int argc, char* argv[]) {
    // A busy display may hang up the first connections, as on a real desktop.
    displayguard::DisplayGuard guard(argc, argv);
    QApplication app(argc, argv);
    guard.release();
    // Its receipts go to the desktop's printer and it ends as the program does.
    SystemPrinter printer;
    QStringList arguments = QCoreApplication::arguments();
    Counter counter(&printer, commandline::takeKiosk(arguments) ? Counter::Place::Kiosk
                                                                 : Counter::Place::Desktop);
    quitsignals::install();
    closing::finishIfTheDisplayGoes(printer);
    Satis& satis = counter.window();
    QObject::connect(satis.findChild<QAbstractButton*>(QStringLiteral("nakit")),
                     &QAbstractButton::clicked, [] { ++yazdirPresses; });
    struct StateChanges : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::WindowStateChange)
                ++stateChanges;
            if (event->type() == QEvent::Move)
                ++moves;
            return false;
        }
    } changes;
    satis.installEventFilter(&changes);
    satis.showOnItsScreen();
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            QCoreApplication::exit(0);
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QByteArray command = pending.left(end).trimmed();
            QTextStream out(stdout);
            if (command == "where")
                out << where(satis) << '\n';
            else if (command == "state")
                out << state(satis) << '\n';
            else if (command == "grid")
                out << gridCheck(satis) << '\n';
            else if (command == "places")
                out << places(satis) << '\n';
            else if (command == "activate") {
                satis.activateWindow();
                out << "ok\n";
            } else if (command.startsWith("stall ")) {
                QThread::msleep(command.mid(6).toULong());
                continue;
            } else
                out << "unknown\n";
            out.flush();
        }
    });
    const int status = app.exec();
    input.setEnabled(false);
    return closing::endRun(counter, printer, status);
}
