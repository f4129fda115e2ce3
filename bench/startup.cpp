// Start-up of the sales screen as the program starts it: Load (grid reset and
// the eighteen pictures), shown maximized, quitting once its first frame is painted.
#include "firstframe.h"
#include "app/counter.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    Counter counter;
    Satis& satis = counter.window();
    FirstFrame firstFrame;
    satis.installEventFilter(&firstFrame);
    satis.showOnItsScreen();
    return app.exec();
}
