/*
 * Shows short text messages one at a time in a bar painted over the bottom of a window. A message
 * resolves to a top-level window, then joins the queue of that window's own bar, which is created
 * on first use. A single-shot timer drives the queue: each timeout shows the next text or hides
 * the bar when none is left. A null _current marks the bar as idle.
 */
#include "widgets/snack.h"

#include "theme/app_theme.h"
#include "widgets/accessibility.h"
#include "widgets/vision_widgets.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

namespace ruvo::ui {

namespace {
int gDisplayMs = 4000;
}

int SnackHost::displayMs() { return gDisplayMs; }
void SnackHost::setDisplayMs(int ms) { gDisplayMs = ms; }

void _snack(QWidget *from, const QString &message)
{
    if (!from)
        return;
    // A dialog's message shows on the window the dialog belongs to.
    QWidget *window = from->window();
    // Climbs through nested dialogs to the first window that is not one; a dialog without a parent
    // keeps the message itself.
    while (qobject_cast<QDialog *>(window) && window->parentWidget())
        window = window->parentWidget()->window();
    SnackHost::of(window)->enqueue(message);
}

void _snackShown(const QString &message)
{
    QWidget *shown = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() != Qt::Window)
            continue; // dialogs, menus and tooltips come and go
        if (w->isActiveWindow()) {
            shown = w;
            break;
        }
        if (!shown)
            shown = w;
    }
    _snack(shown, message);
}

void _dropSessionSnacks()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (SnackHost *host = SnackHost::find(w))
            host->clear();
}

SnackHost *SnackHost::find(QWidget *window)
{
    // Direct children only, since a recursive search could return the bar of another window nested
    // below this one.
    return window ? window->findChild<SnackHost *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

SnackHost *SnackHost::of(QWidget *window)
{
    if (SnackHost *host = find(window))
        return host;
    return new SnackHost(window);
}

SnackHost::SnackHost(QWidget *window) : QWidget(window), _window(window), _timer(new QTimer(this))
{
    setObjectName(QStringLiteral("snackBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    _text = new TextLabel({}, appFont(14), Role::text);
    _text->setObjectName(QStringLiteral("snackText"));
    _text->setWordWrap(true);
    row->addWidget(_text);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &SnackHost::showNext);
    window->installEventFilter(this);
    hide();
    // A screen reader reads each message as it shows.
    markAlert(this);
}

void SnackHost::enqueue(const QString &message)
{
    _queue.append(message);
    // While a message shows, the running timer will reach the new one; only an idle bar has to be
    // started here.
    if (_current.isNull())
        showNext();
}

void SnackHost::clear()
{
    _queue.clear();
    _timer->stop();
    // The queue is empty now, so this takes the idle branch, and the next enqueue shows at once.
    showNext();
}

void SnackHost::showNext()
{
    if (_queue.isEmpty()) {
        _current = QString();
        hide();
        return;
    }
    _current = _queue.takeFirst();
    _text->setText(_current);
    setAccessibleName(_current);
    place();
    // A message after another shows anew, so it is read out as the first.
    if (isVisible())
        hide();
    show();
    raise();
    _timer->start(gDisplayMs);
}

void SnackHost::place()
{
    // A 1000 px window gives 560, a 400 px one 352, and a 220 px one the minimum of 200.
    const int w = std::min(560, std::max(200, _window->width() - 48));
    // The 32 are the row's two side margins; the width is fixed first so the height below counts
    // the wrapped lines.
    _text->setFixedWidth(w - 32);
    const int h = heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height();
    setGeometry((_window->width() - w) / 2, _window->height() - h - 24, w, h);
}

bool SnackHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window && event->type() == QEvent::Resize && isVisible())
        place();
    // A new child stacks above its siblings and would cover the bar.
    if (watched == _window && event->type() == QEvent::ChildAdded && isVisible())
        raise();
    return false;
}

void SnackHost::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(vc().fill);
    p.setPen(QPen(vc().border, 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace ruvo::ui

#include "moc_snack.cpp"
