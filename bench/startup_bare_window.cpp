// The floor of the start-up bench: a bare Qt Widgets window, one empty
// QWidget of the program's window size, shown as the program shows its
// own. Linked with Qt Widgets alone and the first-frame probe.

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(1440, 900);
    window.show();
    return app.exec();
}
