#include "widgets/form_controls.h"

#include "theme/app_style.h"
#include "widgets/server_text.h"

#include <algorithm>
#include <limits>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace ruvo::ui {

TextLabel *_label(const QString &caption)
{
    auto *label = new TextLabel(caption.toUpper(), appFont(11, 600, 0.6), Role::textSecondary);
    label->setContentsMargins(0, 0, 0, 6);
    label->setAccessibleName(caption);
    return label;
}

namespace {
const char *const kHintProperty = "_ruvo_fieldHint";
const char *const kBuddyProperty = "_ruvo_buddyLabel";
} // namespace

bool isMarkHint(const QString &hint)
{
    const QString t = hint.trimmed();
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) {
        return c == u'-' || c == u'\u2013' || c == u'\u2014' || c.isSpace();
    });
}

namespace {

// The label of a drop-down shown without a caption: hidden, beside it. On
// Linux Qt names a combo box by its current entry and a screen reader
// reads its label through the label's buddy, never its accessible name.
class BuddyLabel : public QLabel {
public:
    BuddyLabel(const QString &caption, QWidget *control) : _control(control)
    {
        setObjectName(QStringLiteral("buddyLabel"));
        setTextFormat(Qt::PlainText);
        setCaption(caption);
        setBuddy(control);
        hide();
        follow();
        control->installEventFilter(this);
        connect(control, &QObject::destroyed, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _control && event->type() == QEvent::ParentChange)
            follow();
        return false;
    }

public:
    // "&" doubled: with a buddy, a single one would make a shortcut.
    void setCaption(const QString &caption) { setText(QString(caption).replace(u'&', QStringLiteral("&&"))); }

private:
    // A sibling of the control, where Qt looks for its label.
    void follow()
    {
        if (_control && _control->parentWidget() != parentWidget()) {
            setParent(_control->parentWidget());
            hide();
        }
    }
    QPointer<QWidget> _control;
};

} // namespace

void nameField(QWidget *control, const QString &caption, QLabel *captionLabel)
{
    if (!control)
        return;
    if (!caption.isEmpty())
        control->setAccessibleName(caption);
    // The label's relation too (not for a caption with "&", which would
    // turn into a shortcut).
    if (captionLabel && !captionLabel->text().contains(u'&'))
        captionLabel->setBuddy(control);
    else if (!captionLabel && !caption.isEmpty() && qobject_cast<QComboBox *>(control)) {
        auto *buddy = qobject_cast<QLabel *>(control->property(kBuddyProperty).value<QObject *>());
        if (auto *own = dynamic_cast<BuddyLabel *>(buddy))
            own->setCaption(caption);
        else
            control->setProperty(kBuddyProperty, QVariant::fromValue<QObject *>(new BuddyLabel(caption, control)));
    }
    QString hint;
    if (const auto *field = dynamic_cast<const TextField *>(control))
        hint = field->hint();
    else if (const auto *line = qobject_cast<const QLineEdit *>(control))
        hint = line->placeholderText();
    else if (const auto *plain = qobject_cast<const QPlainTextEdit *>(control))
        hint = plain->placeholderText();
    else if (const auto *combo = qobject_cast<const QComboBox *>(control))
        hint = combo->placeholderText();
    // A mark says nothing; a hint that repeats the name says it twice.
    if (isMarkHint(hint) || hint.compare(control->accessibleName(), Qt::CaseInsensitive) == 0)
        hint.clear();
    control->setProperty(kHintProperty, hint);
    control->setAccessibleDescription(hint);
}

void describeField(QWidget *control, const std::optional<QString> &message)
{
    if (control)
        control->setAccessibleDescription(message ? *message : control->property(kHintProperty).toString());
}

Dropdown::Dropdown(QWidget *parent) : QComboBox(parent)
{
    setFont(appFont(14));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The wheel never gives it the focus (see wheelEvent).
    setFocusPolicy(Qt::StrongFocus);
    styleDropdownPopup(this);
}

void Dropdown::setChoices(const std::vector<Choice> &choices, const QString &selected)
{
    const QSignalBlocker block(this);
    clear();
    addChoices(choices);
    const int at = findData(selected);
    setCurrentIndex(at >= 0 ? at : (count() ? 0 : -1));
}

void Dropdown::setEntries(const std::vector<Choice> &choices, int selected)
{
    const QSignalBlocker block(this);
    clear();
    addChoices(choices);
    setCurrentIndex(selected >= 0 && selected < count() ? selected : -1);
}

void Dropdown::addChoices(const std::vector<Choice> &choices)
{
    // Each entry holds what it shows of its label: the combo box measures
    // every entry's text whenever its list opens.
    for (const Choice &c : choices)
        addItem(shownLine(c.label), c.value);
}

QSize Dropdown::sizeHint() const
{
    const QFontMetrics fm(font());
    int w = 0;
    // The first entries give the width: a list of thousands is not measured
    // at every layout.
    const int measured = std::min(count(), kMeasuredEntries);
    for (int i = 0; i < measured; ++i)
        w = std::max(w, fm.horizontalAdvance(shownLine(itemText(i))));
    return QSize(w + 24 + 28, std::max(fm.height(), 20) + 28);
}

QSize Dropdown::minimumSizeHint() const { return QSize(80, sizeHint().height()); }

void Dropdown::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VisionColors &c = vc();
    const bool focused = hasFocus();
    const qreal w = focused ? 1.5 : 1.0;
    p.setBrush(c.fill);
    p.setPen(QPen(focused ? QColor::fromRgba(brand::accent) : c.border, w));
    p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 12, 12);
    const QRect textRect = rect().adjusted(12, 0, -12 - 24, 0);
    // With nothing chosen the hint stands in, muted.
    const bool hint = currentIndex() < 0 && !placeholderText().isEmpty();
    p.setPen(isEnabled() && !hint ? c.text : c.textMuted);
    p.setFont(font());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               fontMetrics().elidedText(shownLine(hint ? placeholderText() : currentText()), Qt::ElideRight,
                                        textRect.width()));
    paintIcon(p, QRectF(width() - 12 - 24, 0, 24, height()), QStringLiteral("expand_more"), c.textSecondary,
              24);
}

void Dropdown::wheelEvent(QWheelEvent *event)
{
    // Unfocused, the wheel scrolls the page or dialog around it instead.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

Dropdown *_dropdown(const QString &value, const std::vector<Dropdown::Choice> &choices,
                    std::function<void(const QString &)> onChange)
{
    auto *d = new Dropdown;
    d->setChoices(choices, value);
    QObject::connect(d, &QComboBox::activated, d, [d, onChange = std::move(onChange)](int index) {
        if (onChange)
            onChange(d->itemData(index).toString());
    });
    return d;
}

Switch::Switch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Switch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VisionColors &c = vc();
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool on = isChecked();
    QColor trackColor = on ? QColor::fromRgba(brand::accent) : c.fill;
    if (!isEnabled())
        trackColor.setAlpha(0x61);
    p.setBrush(trackColor);
    p.setPen(on ? QPen(Qt::NoPen) : QPen(c.border, 1));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal d = track.height() - 6;
    const qreal x = on ? track.right() - 3 - d : track.left() + 3;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(Qt::white) : c.textSecondary);
    p.drawEllipse(QRectF(x, track.top() + 3, d, d));
}

void Switch::keyPressEvent(QKeyEvent *event)
{
    // Enter flips it as Space does, also without the app style.
    if (pressOnEnter(this, event))
        event->accept();
    else
        QAbstractButton::keyPressEvent(event);
}

namespace {

// A switch's caption that flips it when clicked, as a check box's does.
class SwitchCaption : public TextLabel {
public:
    SwitchCaption(const QString &text, const QFont &font, Tint tint, Switch *target)
        : TextLabel(text, font, std::move(tint)), _target(target)
    {
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _target
            && _target->isEnabled())
            _target->click();
    }

private:
    QPointer<Switch> _target;
};

} // namespace

QWidget *switchRow(const QString &caption, Switch *sw, bool switchFirst)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(0);
    auto *text = new SwitchCaption(caption, appFont(14), Role::text, sw);
    text->setObjectName(QStringLiteral("switchCaption"));
    sw->setAccessibleName(caption);
    if (switchFirst) {
        layout->addWidget(sw);
        layout->addSpacing(10);
        layout->addWidget(text);
        layout->addStretch(1);
    } else {
        layout->addWidget(text, 1);
        layout->addWidget(sw);
    }
    return row;
}

QWidget *_switch(const QString &label, bool value, std::function<void(bool)> onChange, bool switchFirst)
{
    auto *sw = new Switch;
    sw->setObjectName(QStringLiteral("switch"));
    sw->setChecked(value);
    QWidget *row = switchRow(label, sw, switchFirst);
    QObject::connect(sw, &QAbstractButton::toggled, sw, [onChange = std::move(onChange)](bool on) {
        if (onChange)
            onChange(on);
    });
    return row;
}

namespace {
// Where QLineEdit puts an icon it was given as a leading action: a slot of
// the small icon size plus 6, a quarter of the icon size in from the edge.
constexpr int kLeadIconSize = 16;
constexpr int kLeadSlot = kLeadIconSize + 6;
constexpr int kLeadMargin = kLeadIconSize / 4;
} // namespace

TextField::TextField(QWidget *parent) : QLineEdit(parent) {}

void TextField::setHint(const QString &hint)
{
    if (isMarkHint(hint)) {
        _mark = hint;
        setPlaceholderText({});
    } else {
        _mark.clear();
        setPlaceholderText(hint);
    }
    update();
}

QString TextField::hint() const { return _mark.isEmpty() ? placeholderText() : _mark; }

void TextField::setLeadingIcon(const QString &icon, Tint tint)
{
    _icon = icon;
    _iconTint = std::move(tint);
    QMargins m = textMargins();
    m.setLeft(icon.isEmpty() ? 0 : kLeadSlot + kLeadMargin);
    setTextMargins(m);
    update();
}

void TextField::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    if (_icon.isEmpty() && (_mark.isEmpty() || !text().isEmpty()))
        return;
    QPainter p(this);
    if (!_icon.isEmpty()) {
        const QRectF slot(kLeadMargin, (height() - kLeadIconSize) / 2.0, kLeadSlot, kLeadIconSize);
        paintIcon(p, slot, _icon, isEnabled() ? _iconTint.color() : vc().textMuted, kLeadIconSize);
    }
    if (!_mark.isEmpty() && text().isEmpty()) {
        // Where QLineEdit draws its placeholder: the contents less the text
        // margins and its own 2 px across, 1 px down.
        QStyleOptionFrame option;
        initStyleOption(&option);
        QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
        r = r.marginsRemoved(textMargins()).adjusted(2, 1, -2, -1);
        QColor hintColor = palette().color(QPalette::PlaceholderText);
        p.setPen(hintColor);
        p.setFont(font());
        p.drawText(r, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine,
                   fontMetrics().elidedText(_mark, Qt::ElideRight, r.width()));
    }
}

TextField *textField(const QString &hint, const QString &text)
{
    auto *field = new TextField;
    field->setFont(appFont(14));
    field->setHint(hint);
    // Before the text: QLineEdit holds 32,767 characters by default and
    // cuts a longer one.
    field->setMaxLength(std::numeric_limits<int>::max());
    field->setText(text);
    field->setMinimumHeight(field->sizeHint().height());
    nameField(field, {});
    return field;
}

QWidget *_field(const QString &caption, QLineEdit *field, const QString &hint)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *label = new TextLabel(caption, appFont(12), Role::textSecondary);
    column->addWidget(label);
    field->setFont(appFont(14));
    if (auto *kit = dynamic_cast<TextField *>(field))
        kit->setHint(hint);
    else
        field->setPlaceholderText(hint);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    nameField(field, caption, label);
    column->addWidget(field);
    return box;
}

} // namespace ruvo::ui

#include "moc_form_controls.cpp"
