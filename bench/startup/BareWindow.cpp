// The yardstick: an empty Qt Widgets window of Pravolix's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.setFixedSize(534, 167);
    window.show();
    return QApplication::exec();
}
