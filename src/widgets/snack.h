#pragma once
// The window's transient message bar. ui::_snack(widget, text) shows the
// text at the bottom of the widget's window, on the palette's fill colour in
// the text colour (dark on the light fill, light on the dark one), without
// an action, for a few seconds; messages that follow wait their turn.

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QTimer;

namespace ruvo::ui {

class TextLabel;

void _snack(QWidget *from, const QString &message);
// The same on the window the user looks at: the active one of the shown
// main windows, else the first of them (none shown: nothing). For the end
// of work that outlived the screen that started it.
void _snackShown(const QString &message);
// At a sign-out: the message showing and those waiting their turn, in
// every window, go at once, so nothing one session said shows in the next.
void _dropSessionSnacks();

// The bar of one window (created on the first message). Public for tests.
class SnackHost : public QWidget {
    Q_OBJECT
public:
    static SnackHost *of(QWidget *window);
    static SnackHost *find(QWidget *window); // null when the window has none yet

    void enqueue(const QString &message);
    // Hides the message showing and forgets those waiting.
    void clear();
    QString currentMessage() const { return _current; }
    QStringList pending() const { return _queue; }

    // How long a message shows (4 s; tests shorten it).
    static int displayMs();
    static void setDisplayMs(int ms);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    explicit SnackHost(QWidget *window);
    void showNext();
    void place();

    QWidget *_window;
    TextLabel *_text; // holds the start of a long message
    QTimer *_timer;
    QString _current;
    QStringList _queue;
};

} // namespace ruvo::ui
