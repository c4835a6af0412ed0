// The floors of the start-up bench: a bare Qt Widgets window, one empty
// QWidget of the program's window size shown as the program shows its own;
// with "--text", the same window showing one line of text, so that what
// Qt itself spends on the first text (the font database, a font engine)
// can be told apart from what the program does. Linked with Qt Widgets
// alone and the first-frame probe.

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool withText = argc > 1 && QByteArrayView(argv[1]) == "--text";
    QLabel text;
    QWidget bare;
    QWidget &window = withText ? static_cast<QWidget &>(text) : bare;
    if (withText) {
        QFont font = text.font();
        font.setPixelSize(14);
        text.setFont(font);
        text.setAlignment(Qt::AlignCenter);
        text.setText(QStringLiteral("Sign in to continue"));
    }
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(1440, 900);
    window.show();
    return app.exec();
}
