/*
 * Builds the amber box and the field captions, and paints the gradient button by hand. The button
 * keeps two flags of its own, running and hovered; a change to either calls update(), and
 * paintEvent reads them along with Qt's enabled, pressed and focus state. The spinner is a child
 * widget lying over the painted face, so setRunning shows it while paintEvent leaves out icon and
 * label.
 */
#include "widgets/account_widgets.h"

#include "widgets/icons.h"

#include <QPainter>
#include <QVBoxLayout>

namespace ruvo::account {

TintedBox *amberBox(QWidget *parent)
{
    // 10 % and 35 % of full alpha.
    return new TintedBox(QColor::fromRgba(kAmber), 0x1A, 0x59, QMargins(16, 14, 16, 16), parent);
}

ui::TextLabel *caption(const QString &text)
{
    auto *label = new ui::TextLabel(text, appFont(13, 600), Role::textSecondary);
    return label;
}

// ---- GradientButton ----

GradientButton::GradientButton(const QString &text, const QString &icon, QWidget *parent)
    : QAbstractButton(parent), _icon(icon)
{
    setText(text);
    setFont(appFont(15, 600));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    _spinner = new ui::Spinner(20, 2, QColor(Qt::white), this);
    _spinner->hide();
}

void GradientButton::setRunning(bool running)
{
    // Only the look changes here: the enabled state stays as the caller set it.
    if (running == _running)
        return;
    _running = running;
    _spinner->setVisible(running);
    update();
}

QSize GradientButton::sizeHint() const
{
    const QFontMetrics fm(font());
    int w = fm.horizontalAdvance(text()) + 48;
    // The icon's 20 plus the gap of 8 that paintEvent uses; change them together.
    if (!_icon.isEmpty())
        w += 28;
    return QSize(w, 50);
}

QSize GradientButton::minimumSizeHint() const
{
    return QSize(120, 50);
}

void GradientButton::resizeEvent(QResizeEvent *)
{
    _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
}

void GradientButton::enterEvent(QEnterEvent *)
{
    _hovered = true;
    update();
}

void GradientButton::leaveEvent(QEvent *)
{
    _hovered = false;
    update();
}

void GradientButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    // Disabled but not running (the other sign-in action runs): faded.
    if (!isEnabled() && !_running)
        p.setOpacity(0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(brandGradient(r));
    p.drawRoundedRect(r, 14, 14);
    // A press wins over hover and lays a fainter white (alpha 16 of 255) than hover alone (28).
    if (isEnabled() && (_hovered || isDown())) {
        p.setBrush(QColor(255, 255, 255, isDown() ? 0x10 : 0x1C));
        p.drawRoundedRect(r, 14, 14);
    }
    if (hasFocus() && isEnabled()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 0xB0), 1.5));
        p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 12, 12);
    }
    if (_running)
        return; // the spinner stands in for icon and label

    const QFontMetrics fm(font());
    const int textW = fm.horizontalAdvance(text());
    const int iconSize = 20;
    const int gap = _icon.isEmpty() ? 0 : 8;
    const int total = textW + (_icon.isEmpty() ? 0 : iconSize + gap);
    // Icon, gap and label are centred as one block: in a button 300 wide, a label of 100 with an
    // icon makes 128, so the icon starts at 86 and the label at 114.
    qreal x = (width() - total) / 2.0;
    if (!_icon.isEmpty()) {
        ui::paintIcon(p, QRectF(x, (height() - iconSize) / 2.0, iconSize, iconSize), _icon, Qt::white,
                      iconSize);
        x += iconSize + gap;
    }
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(QRectF(x, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace ruvo::account

#include "moc_account_widgets.cpp"
