// The sales screen opened as the program opens it, with a sale of N lines
// already rung up: for measuring a scan at a given sale size from outside.
//   bench_screen [LINES]
#include "app/counter.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    Counter counter;
    Satis& satis = counter.window();
    for (int i = 0; i < lines; ++i)
        satis.grid().addScan(QString::number(8690000000000LL + i));
    satis.showOnItsScreen();
    return app.exec();
}
