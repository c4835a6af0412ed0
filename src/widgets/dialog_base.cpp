#include "widgets/dialog_base.h"

#include "theme/app_theme.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>
#include <memory>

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

} // namespace

AppDialog::AppDialog(QWidget *parent, int radius)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), _content(new QVBoxLayout(this)), _radius(radius)
{
    setAttribute(Qt::WA_TranslucentBackground);
    _content->setContentsMargins(24, 24, 24, 24);
    _content->setSpacing(0);
}

void AppDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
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

} // namespace ruvo::ui

#include "dialog_base.moc"
