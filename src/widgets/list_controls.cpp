/*
 * Paints and wires the small controls around a list. Colours are read from vc() at each paint, and
 * the hover state is a flag that the enter and leave events set before asking for a repaint. A
 * click runs the caller's function through a local copy; the busy state of IconAction and
 * LoadMoreButton lasts until the caller ends it. The factory functions return widgets without a
 * parent, so the caller has to put them in a layout or own them otherwise.
 */
#include "widgets/list_controls.h"

#include "theme/app_style.h"
#include "theme/app_theme.h"
#include "theme/focus_ring.h"
#include "widgets/record_list.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace ruvo::ui {

// The value of Size is the side in pixels, so the cast gives 28 for row and 32 for card.
IconAction::IconAction(const QString &icon, const QString &tooltip, Tint tint, Size size, QWidget *parent)
    : QAbstractButton(parent), _icon(icon), _tint(std::move(tint)), _side(int(size))
{
    setToolTip(tooltip); // any text: shown through plainToolTip
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(_side, _side);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::setShape(this, FocusRing::pill, QMargins(1, 1, 1, 1)); // the hover circle
}

QSize IconAction::sizeHint() const { return QSize(_side, _side); }

void IconAction::setBusy(bool busy)
{
    _busy = busy;
    setEnabled(!busy);
    // The spinner is made on the first busy call, then kept and only shown or hidden. Enabled
    // follows busy, so setBusy(false) also enables a button that was disabled for another reason.
    if (busy && !_spinner)
        _spinner = new Spinner(16, 2, _tint, this);
    if (_spinner) {
        _spinner->move((width() - 16) / 2, (height() - 16) / 2);
        _spinner->setVisible(busy);
    }
    update();
}

void IconAction::enterEvent(QEnterEvent *)
{
    _hovered = true;
    update();
}

void IconAction::leaveEvent(QEvent *)
{
    _hovered = false;
    update();
}

void IconAction::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_hovered && isEnabled()) {
        QColor hover = vc().fill;
        p.setPen(Qt::NoPen);
        p.setBrush(hover);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    // Centred again at each paint, as the button may have been resized since setBusy placed it: a
    // width of 28 gives x = (28 - 16) / 2 = 6.
    if (_spinner)
        _spinner->move((width() - 16) / 2, (height() - 16) / 2);
    if (_busy)
        return;
    paintIcon(p, QRectF(rect()), _icon, isEnabled() ? _tint.color() : vc().textMuted, 17);
}

namespace {
IconAction *makeAction(const QString &icon, const QString &tooltip, std::function<void()> action,
                       std::optional<QColor> color, IconAction::Size size)
{
    auto *b = new IconAction(icon, tooltip, color ? Tint(*color) : Tint(Role::textSecondary), size);
    // b is the context as well, so the connection ends with the button. An empty action makes a
    // click do nothing.
    QObject::connect(b, &QAbstractButton::clicked, b, [action = std::move(action)] {
        if (action) {
            auto run = action;
            run();
        }
    });
    return b;
}

class RowDivider : public QWidget {
public:
    RowDivider()
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), vc().divider);
    }
};
} // namespace

IconAction *_iconAction(const QString &icon, const QString &tooltip, std::function<void()> action,
                        std::optional<QColor> color)
{
    return makeAction(icon, tooltip, std::move(action), color, IconAction::Size::row);
}

IconAction *_cardIconAction(const QString &icon, const QString &tooltip, std::function<void()> action,
                            std::optional<QColor> color)
{
    return makeAction(icon, tooltip, std::move(action), color, IconAction::Size::card);
}

QWidget *_rowDivider() { return new RowDivider; }

void paintRowDivider(QPainter &painter, const QRect &rowRect)
{
    // QRect::bottom() is the last pixel line inside the row: top 40 and height 30 put the divider
    // at y = 69, within the row's own rect.
    painter.fillRect(QRect(rowRect.left(), rowRect.bottom(), rowRect.width(), 1), vc().divider);
}

LoadMoreButton::LoadMoreButton(std::function<void()> action, QWidget *parent)
    : QWidget(parent), _button(new Button(QStringLiteral("Load more"), Button::Kind::text)),
      _action(std::move(action))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 16);
    column->addWidget(_button, 0, Qt::AlignHCenter);
    _button->setObjectName(QStringLiteral("loadMore"));
    connect(_button, &QAbstractButton::clicked, this, [this] {
        // With no action the press stops here, before the button turns busy with nothing to end
        // it.
        if (_button->isBusy() || !_action)
            return;
        setLoading(true); // at once, so a second press cannot slip in
        // The action may delete this widget, and _action with it; the copy lives until the call
        // returns.
        auto run = _action;
        run();
    });
}

void LoadMoreButton::setLoading(bool loading) { _button->setBusy(loading); }

LoadMoreButton *_loadMoreButton(bool loadingMore, std::function<void()> action)
{
    auto *b = new LoadMoreButton(std::move(action));
    b->setLoading(loadingMore);
    return b;
}

// ---- the check box ----

namespace {
constexpr int kBoxSlot = 20; // the box is 17 across, 1.5 in from the slot's left
constexpr int kBoxGap = 8;
} // namespace

CheckBox::CheckBox(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    setText(label);
    setCheckable(true);
    setFont(appFont(12));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
    FocusRing::setShape(this, 6);
}

QSize CheckBox::sizeHint() const
{
    const QFontMetrics fm(font());
    // The gap counts only with a label: one of 50 px gives a width of 20 + 8 + 50 + 4 = 82, none
    // gives 24.
    const int label = text().isEmpty() ? 0 : kBoxGap + fm.horizontalAdvance(text());
    return QSize(kBoxSlot + label + 4, std::max(28, fm.height() + 8));
}

void CheckBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintCheckBox(p, QRect(2, 0, kBoxSlot, height()), isChecked(), _hovered && isEnabled());
    if (text().isEmpty())
        return;
    p.setFont(font());
    p.setPen(isEnabled() ? vc().textSecondary : vc().textMuted);
    // The box slot starts at x = 2, so the label starts at 2 + 20 + 8 = 30. These offsets and
    // sizeHint must change together, or the label is cut off.
    p.drawText(QRect(2 + kBoxSlot + kBoxGap, 0, width() - kBoxSlot - kBoxGap - 2, height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
}

void CheckBox::keyPressEvent(QKeyEvent *event)
{
    // Keys that pressOnEnter does not take, Space among them, go to QAbstractButton, which does
    // the toggling for Space.
    if (pressOnEnter(this, event))
        event->accept();
    else
        QAbstractButton::keyPressEvent(event);
}

void CheckBox::enterEvent(QEnterEvent *)
{
    _hovered = true;
    update();
}

void CheckBox::leaveEvent(QEvent *)
{
    _hovered = false;
    update();
}

} // namespace ruvo::ui

#include "moc_list_controls.cpp"
