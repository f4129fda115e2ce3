// A day at the counter in fast motion: a long stream of random events of
// every kind the screen can get, from a fixed seed, with the sale's invariants
// checked after each one. TALVIREK_SEED and TALVIREK_EVENTS replay a run.

#include "windowfixture.h"

#include "sale/amounttext.h"
#include "sale/barcode.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableView>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
const QList<qint64> keyPrices{100, 45,  675, 715, 485, 250,  300, 620, 50,
                              250, 220, 100, 150, 600, 1200, 100, 500, 265};

// Characters a cashier, a misfiring scanner or a stray keyboard can produce.
const QString typable = u"0123456789,,,,0123456789abcxyzABCXYZ .-+/*şŞğĞıİöÖüÜçÇ€@#\"'é"_s;

qint64 kurusOf(const QString& amountText) {
    const auto value = tutarsayi(amountText);
    return value ? std::llround(*value * 100) : -1;
}
} // namespace

class TestRandomInput : public QObject {
    Q_OBJECT
private slots:
    void aDayAtTheCounter();
};

void TestRandomInput::aDayAtTheCounter() {
    const quint32 seed = qEnvironmentVariableIsSet("TALVIREK_SEED")
                             ? quint32(qEnvironmentVariableIntValue("TALVIREK_SEED"))
                             : 20261212u;
    const int events = qEnvironmentVariableIsSet("TALVIREK_EVENTS")
                           ? qEnvironmentVariableIntValue("TALVIREK_EVENTS")
                           : 20000;
    QRandomGenerator random(seed);
    qInfo("seed %u, %d events (replay: TALVIREK_SEED=%u TALVIREK_EVENTS=%d)", seed, events, seed,
          events);

    // Keys come here far faster than a scanner's: a touch soon after one waits
    // a scanner's gap (2 ms here, to keep the day short) for the scan's end.
    ShownScreen s(QStringLiteral(TALVIREK_SOURCE_DIR), ShownScreen::QueuedAnswers, 2);
    QTimer* scanEnds = s.find<QTimer>(u"scanEnds"_s);
    QVERIFY(scanEnds);
    // Until the box that a touch asked for has opened and been answered.
    const auto settle = [scanEnds] {
        while (scanEnds->isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    auto* barkod = s.find<QLineEdit>(u"barkod"_s);
    auto* view = s.find<QTableView>(u"satisekrani1"_s);
    const SaleGrid& grid = s.satis.grid();
    int lines = 0;
    qint64 kurus = 0;
    std::array<int, 12> counts{};

    for (int n = 0; n < events; ++n) {
        const int kind = int(random.bounded(100));
        int added = 0;
        if (kind < 55) { // a typed character
            counts[0]++;
            typeChar(&s.satis, typable.at(int(random.bounded(quint32(typable.size())))));
        } else if (kind < 63) { // Enter or keypad Enter: one line
            counts[1]++;
            if (random.bounded(2))
                QTest::keyClick(barkod, Qt::Key_Return);
            else
                QTest::keyClick(barkod, Qt::Key_Enter, Qt::KeypadModifier);
            added = 1;
            kurus += 100;
        } else if (kind < 70) { // editing and control keys
            counts[2]++;
            static const std::array<std::pair<Qt::Key, Qt::KeyboardModifiers>, 9> keys{{
                {Qt::Key_Backspace, {}},
                {Qt::Key_Delete, {}},
                {Qt::Key_Escape, {}},
                {Qt::Key_Left, {}},
                {Qt::Key_Home, {}},
                {Qt::Key_End, {}},
                {Qt::Key_Tab, {}},
                {Qt::Key_A, Qt::ControlModifier},
                {Qt::Key_Z, Qt::ControlModifier},
            }};
            const auto& [key, modifiers] = keys[random.bounded(quint32(keys.size()))];
            QTest::keyClick(barkod, key, modifiers);
        } else if (kind < 73) { // a paste of anything
            counts[3]++;
            QString text;
            for (int i = int(random.bounded(20)); i > 0; --i)
                text += typable.at(int(random.bounded(quint32(typable.size()))));
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(barkod, Qt::Key_V, Qt::ControlModifier);
        } else if (kind < 88) { // a quick key, clicked or touched
            counts[4]++;
            const int k = int(random.bounded(18));
            QWidget* key = s.find<QWidget>(u"hizlitus%1a"_s.arg(k + 1));
            QTest::mouseClick(key, Qt::LeftButton);
            added = 1;
            kurus += keyPrices[k];
        } else if (kind < 93) { // a touch on the grid
            counts[5]++;
            const QPoint at(int(random.bounded(view->viewport()->width())),
                            int(random.bounded(view->viewport()->height())));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        } else if (kind < 96) { // TEMİZLE, answered
            counts[6]++;
            const bool yes = random.bounded(2);
            answers().answerNext(yes);
            QTest::mouseClick(s.find<QPushButton>(u"satisiptal"_s), Qt::LeftButton);
            settle();
            if (yes) {
                lines = 0;
                kurus = 0;
            }
        } else if (kind < 98) { // YAZDIR
            counts[7]++;
            QTest::mouseClick(s.find<QPushButton>(u"nakit"_s), Qt::LeftButton);
            settle();
        } else { // a click on the panel or the total
            counts[8]++;
            QTest::mouseClick(
                s.find<QWidget>(random.bounded(2) ? u"hizliurunlerim"_s : u"toplam"_s),
                Qt::LeftButton);
        }
        lines += added;
        if (n % 64 == 0)
            QCoreApplication::processEvents();

        // The text lives as long as the check that prints it.
        const auto where = [&] {
            return u"after event %1 of kind %2 (seed %3)"_s.arg(n).arg(kind).arg(seed).toLocal8Bit();
        };
        QVERIFY2(barcode::isClean(barkod->text()), where().constData());
        QVERIFY2(grid.lineCount() == lines, where().constData());
        QVERIFY2(grid.rows() == lines + 2, where().constData());
        QVERIFY2(kurusOf(grid.total()) == kurus, where().constData());
        QVERIFY2(focusName(&s.satis) == u"barkod"_s, where().constData());
        if (n % 5000 == 0 || n == events - 1) {
            // The total is the sum of the lines as they stand, to the kuruş.
            qint64 sum = 0;
            for (int r = 1; r <= grid.lineCount(); ++r)
                sum += kurusOf(grid.cell(r, SaleGrid::amountColumn));
            QVERIFY2(sum == kurus, where().constData());
        }
    }
    qInfo("typed %d, enters %d, editing keys %d, pastes %d, quick keys %d, grid touches %d, "
          "clears %d, prints %d, other clicks %d; %d lines at the end",
          counts[0], counts[1], counts[2], counts[3], counts[4], counts[5], counts[6], counts[7],
          counts[8], lines);
}

QTEST_MAIN(TestRandomInput)
#include "tst_randominput.moc"
