#include "widgets/dialog_base.h"

#include "theme/app_theme.h"
#include "theme/focus_ring.h"
#include "widgets/accessibility.h"
#include "widgets/vision_widgets.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace ruvo::ui {

namespace {

// Reports a dialog's end: its result, or Rejected when it is destroyed
// first. Not a child of the dialog, so it outlives it.
class DialogWaiter : public QObject {
    Q_OBJECT
public:
    explicit DialogWaiter(QDialog *dialog)
    {
        connect(dialog, &QDialog::finished, this, &DialogWaiter::report);
        connect(dialog, &QObject::destroyed, this, [this] { report(QDialog::Rejected); });
    }

Q_SIGNALS:
    void done(int result);

private:
    void report(int result)
    {
        if (_reported)
            return;
        _reported = true;
        Q_EMIT done(result);
    }
    bool _reported = false;
};

QColor scrimColor()
{
    return QColor(0, 0, 0, vc().isDark ? AppDialog::scrimAlphaDark : AppDialog::scrimAlphaLight);
}

} // namespace

// Dims the window behind an open dialog and takes its clicks.
class DialogScrim : public QWidget {
public:
    DialogScrim(QWidget *window, AppDialog *dialog) : QWidget(window), _dialog(dialog)
    {
        setObjectName(QStringLiteral("dialogScrim"));
        setFocusPolicy(Qt::NoFocus);
        setGeometry(window->rect());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), scrimColor());
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        _pressed = true;
    }
    // A click is a press and a release on the scrim, as on a button.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        const bool click = _pressed && rect().contains(event->position().toPoint());
        _pressed = false;
        if (click && _dialog)
            _dialog->scrimClicked();
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    void wheelEvent(QWheelEvent *event) override { event->accept(); }

private:
    QPointer<AppDialog> _dialog;
    bool _pressed = false;
};

AppDialog::AppDialog(QWidget *parent, int radius)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), _content(new QVBoxLayout(this)), _radius(radius)
{
    // A parentless dialog has nothing behind it to match: its corners are
    // left transparent. With a parent the window is opaque (see paintEvent).
    setAttribute(Qt::WA_TranslucentBackground, parent == nullptr);
    _content->setContentsMargins(24, 24, 24, 24);
    _content->setSpacing(0);
    // A theme change repaints the scrim: the corners follow it.
    connect(&ThemeController::instance(), &ThemeController::frame, this, [this] {
        if (isVisible() && _scrim)
            captureBackdrop();
    });
}

AppDialog::~AppDialog() { removeScrim(); }

TextLabel *AppDialog::titleLabel(const QString &title, int pixelSize)
{
    if (!_titleLabel) {
        _titleLabel = new TextLabel({}, appFont(pixelSize, 700), Role::textStrong);
        markHeading(_titleLabel);
    }
    setTitle(title);
    return _titleLabel;
}

void AppDialog::setTitle(const QString &title)
{
    setWindowTitle(title);
    if (_titleLabel)
        _titleLabel->setText(title);
}

void AppDialog::open()
{
    setResult(0);
    show();
}

void AppDialog::closeWith(Json answer)
{
    _answer = std::move(answer);
    done(Accepted);
}

void AppDialog::reject()
{
    if (_held || _onlyByButtons)
        return;
    QDialog::reject();
}

bool AppDialog::focusNextPrevChild(bool next)
{
    return FocusRing::keepFromDisabled(this) || QDialog::focusNextPrevChild(next);
}

void AppDialog::closeEvent(QCloseEvent *event)
{
    if (_held || _onlyByButtons) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void AppDialog::setVisible(bool visible)
{
    if (visible && !isVisible())
        showScrim();
    QDialog::setVisible(visible);
    if (visible) {
        placeOverHost();
        captureBackdrop();
    } else {
        removeScrim();
    }
}

void AppDialog::showScrim()
{
    QWidget *owner = parentWidget();
    _host = owner ? owner->window() : nullptr;
    if (!_host || _host == this)
        return;
    if (!_scrim)
        _scrim = new DialogScrim(_host, this);
    _scrim->setGeometry(_host->rect());
    _scrim->show();
    _scrim->raise();
    _host->installEventFilter(this);
}

void AppDialog::removeScrim()
{
    if (_host)
        _host->removeEventFilter(this);
    if (_scrim) {
        // It may be the very widget whose click closed the dialog.
        _scrim->hide();
        _scrim->deleteLater();
        _scrim = nullptr;
    }
    _host = nullptr;
}

void AppDialog::scrimClicked()
{
    if (_closesOnOutsideClick) {
        reject();
        return;
    }
    // The click may have brought the window behind forward: keep the
    // dialog in front, with the keyboard.
    raise();
    activateWindow();
}

void AppDialog::setPreferredWidth(int width)
{
    _preferredWidth = width;
    if (_host)
        placeOverHost();
    else
        setFixedWidth(width);
}

void AppDialog::placeOverHost()
{
    if (!_host)
        return;
    if (_preferredWidth > 0) {
        const int width = std::max(std::min(_preferredWidth, 280), std::min(_preferredWidth, _host->width() - 48));
        if (width != this->width() || minimumWidth() != maximumWidth())
            setFixedWidth(width);
    }
    // Never taller than the window it belongs to where its content can
    // scroll (forms); never below what its content needs.
    setMaximumHeight(std::max(minimumSizeHint().height(), _host->height() - 48));
    const QPoint centre = _host->mapToGlobal(_host->rect().center());
    move(centre - QPoint(width() / 2, height() / 2));
}

void AppDialog::captureBackdrop()
{
    if (!_host || !_scrim) {
        _backdrop = QImage();
        return;
    }
    // Only the corners show what lies behind; render just those squares of
    // the window (the scrim included) at the dialog's place.
    const qreal dpr = devicePixelRatioF();
    const QRect place(_host->mapFromGlobal(mapToGlobal(QPoint(0, 0))), size());
    QImage img((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    // Outside the window (a dialog larger than it) the dimmed page colour.
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.fillRect(QRect(QPoint(0, 0), size()), vc().background);
        p.fillRect(QRect(QPoint(0, 0), size()), scrimColor());
    }
    const int c = _radius + 2;
    QRegion corners;
    for (const QPoint &at : {place.topLeft(), QPoint(place.right() - c + 1, place.top()),
                             QPoint(place.left(), place.bottom() - c + 1),
                             QPoint(place.right() - c + 1, place.bottom() - c + 1)})
        corners += QRect(at, QSize(c, c));
    corners &= _host->rect();
    for (const QRect &r : corners)
        _host->render(&img, r.topLeft() - place.topLeft(), QRegion(r), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    _backdrop = img;
    update();
}

void AppDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (isVisible() && _host) {
        placeOverHost();
        captureBackdrop();
    }
}

bool AppDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _host) {
        switch (event->type()) {
        case QEvent::Resize:
            if (_scrim)
                _scrim->setGeometry(_host->rect());
            placeOverHost();
            captureBackdrop();
            break;
        case QEvent::Move:
            placeOverHost();
            break;
        case QEvent::WindowActivate:
            // The window behind is not for use while the dialog is open.
            if (isVisible())
                QTimer::singleShot(0, this, [this] {
                    if (isVisible()) {
                        raise();
                        activateWindow();
                    }
                });
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AppDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!testAttribute(Qt::WA_TranslucentBackground)) {
        if (!_backdrop.isNull())
            p.drawImage(0, 0, _backdrop);
        else
            p.fillRect(rect(), vc().background);
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(vc().surface);
    p.setPen(QPen(vc().border, 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
}

QCoro::Task<int> execDialog(QDialog *dialog)
{
    QPointer<QDialog> guard(dialog);
    auto waiter = std::make_unique<DialogWaiter>(dialog);
    dialog->open();
    const int result = co_await qCoro(waiter.get(), &DialogWaiter::done);
    if (guard)
        guard->deleteLater();
    co_return result;
}

namespace {

QCoro::Task<void> answerThen(QPointer<QWidget> owner, QDialog *dialog, std::function<void(Json)> answered,
                             std::function<void()> closed)
{
    QPointer<QDialog> guard(dialog);
    auto shown = execDialog(dialog);
    const int result = co_await std::move(shown);
    // The dialog is deleted later, after this runs; one destroyed while
    // open gave Rejected.
    Json answer;
    if (auto *app = qobject_cast<AppDialog *>(guard.data()); app && app->answer())
        answer = *app->answer();
    if (!owner)
        co_return;
    if (result == QDialog::Accepted && answered)
        answered(std::move(answer));
    if (closed)
        closed();
}

} // namespace

void openDialog(QWidget *owner, QDialog *dialog, std::function<void(Json)> answered, std::function<void()> closed)
{
    answerThen(owner, dialog, std::move(answered), std::move(closed));
}

} // namespace ruvo::ui

#include "dialog_base.moc"

#include "moc_dialog_base.cpp"
