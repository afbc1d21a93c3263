// The second yardstick: Pravolix's own controls on a window of its size, with
// nothing behind them (no settings, monitor, session or mail).
#include <QApplication>
#include <QWidget>

#include "MainFormControls.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Controls"));
    window.setFixedSize(534, 167);
    pravolix::buildMainFormControls(&window);
    window.show();
    return QApplication::exec();
}
