#include "widgets/form_dialog.h"

#include "core/readers.h"
#include "theme/app_style.h"
#include "widgets/accessibility.h"
#include "widgets/radio_group.h"
#include "widgets/server_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyleOptionFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace ruvo::ui {

namespace {
// Room round the fields inside the scrolled area, for a focus ring.
constexpr int kFocusRoom = 4;
} // namespace

// ---- form controls ----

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

// The row of a switch and its caption.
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

} // namespace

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

Validator wholeNumber(WholeRule rule)
{
    return [rule = std::move(rule)](const std::optional<QString> &text) -> std::optional<QString> {
        const QString trimmed = text.value_or(QString()).trimmed();
        if (trimmed.isEmpty())
            return std::nullopt;
        const OptInt v = readWhole(rule, trimmed);
        if (!v || (rule.min && *v < *rule.min) || (rule.max && *v > *rule.max))
            return rule.message;
        return std::nullopt;
    };
}

// ---- the dialog ----

FormDialog::FormDialog(QWidget *parent, const QString &kind, bool isEdit, int width)
    : AppDialog(parent, 20), _edit(isEdit), _kind(kind), _createLabel(QStringLiteral("Create ") + kind),
      _set(new FieldSet(this))
{
    setObjectName(QStringLiteral("formDialog"));
    // The title on top and the actions at the foot stay in view; the fields
    // between them scroll when the window is too low for all of it.
    contentLayout()->setContentsMargins(0, 24, 0, 24);
    contentLayout()->setSpacing(0);
    _title = titleLabel((isEdit ? QStringLiteral("Edit ") : QStringLiteral("New ")) + kind);
    _title->setObjectName(QStringLiteral("formTitle"));
    _title->setWordWrap(true);
    _title->setContentsMargins(24, 0, 24, 0);
    contentLayout()->addWidget(_title);
    // The fields' first focus ring stays clear of the scroll area's edge.
    contentLayout()->addSpacing(20 - kFocusRoom);

    auto *scroll = _scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus); // the keyboard goes to the fields
    scroll->viewport()->setAutoFillBackground(false);
    auto *form = _form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(24, kFocusRoom, 24, kFocusRoom);
    column->setSpacing(0);
    _fields = new QVBoxLayout;
    _fields->setSpacing(16);
    column->addLayout(_fields);
    _errorGap = new QWidget;
    _errorGap->setFixedHeight(16);
    column->addWidget(_errorGap);
    _errorLine = new TextLabel({}, appFont(13), QColor::fromRgba(brand::red));
    _errorLine->setObjectName(QStringLiteral("formError"));
    _errorLine->setWordWrap(true);
    markAlert(_errorLine);
    column->addWidget(_errorLine);
    column->addStretch(1);
    scroll->setWidget(form);
    // The dialog's surface shows through (setWidget turns the fill on).
    form->setAutoFillBackground(false);
    contentLayout()->addWidget(scroll, 1);
    contentLayout()->addSpacing(24 - kFocusRoom);

    _actions = new QWidget;
    _actions->setObjectName(QStringLiteral("formActions"));
    auto *buttons = new QHBoxLayout(_actions);
    buttons->setContentsMargins(24, 0, 24, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    _cancel = new Button(QStringLiteral("Cancel"), Button::Kind::text, Role::textSecondary);
    _cancel->setObjectName(QStringLiteral("formCancel"));
    _submitButton = new Button(isEdit ? QStringLiteral("Save changes") : _createLabel, Button::Kind::filled);
    _submitButton->setObjectName(QStringLiteral("formSubmit"));
    _submitButton->setPadding(22, 14);
    _submitButton->setSpinnerSize(18);
    buttons->addWidget(_cancel);
    buttons->addWidget(_submitButton);
    contentLayout()->addWidget(_actions);
    setPreferredWidth(width);

    connect(_cancel, &QAbstractButton::clicked, this, &FormDialog::_cancelForm);
    connect(_submitButton, &QAbstractButton::clicked, this, [this] { _submit(); });
    setError(std::nullopt);
}


void FormDialog::setMaxFormHeight(int height)
{
    _maxHeight = height;
    if (isVisible())
        fitHeight();
}

void FormDialog::fitToContent()
{
    if (isVisible())
        fitHeight();
}

void FormDialog::setCreateLabel(const QString &label)
{
    _createLabel = label;
    if (!_edit)
        _submitButton->setText(label);
    _submitButton->updateGeometry();
}

QWidget *FormDialog::fieldBox(const QString &caption, QWidget *field,
                              std::function<std::optional<QString>()> validate)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    TextLabel *label = nullptr;
    if (!caption.isEmpty())
        column->addWidget(label = _label(caption));
    nameField(field, caption, label);
    column->addWidget(field);
    auto *error = new TextLabel({}, appFont(12), QColor::fromRgba(brand::red));
    error->setObjectName(QStringLiteral("fieldError"));
    error->setContentsMargins(12, 6, 0, 0);
    error->setWordWrap(true);
    error->hide();
    // Read out as it appears; the field is described by it meanwhile.
    markAlert(error);
    column->addWidget(error);
    if (validate)
        _entries.push_back({error, field, std::move(validate)});
    noteFocusable(field);
    return box;
}

void FormDialog::noteFocusable(QWidget *control) { _focusable.emplace_back(control); }

void FormDialog::placeField(const QString &caption, QWidget *field,
                            std::function<std::optional<QString>()> validate)
{
    _fields->addWidget(fieldBox(caption, field, std::move(validate)));
}

QLineEdit *FormDialog::addTextField(const QString &caption, const QString &hint, const QString &text,
                                    Validator validator)
{
    QLineEdit *field = textField(hint, text);
    std::function<std::optional<QString>()> validate;
    if (validator)
        validate = [field, validator] { return validator(field->text()); };
    placeField(caption, field, std::move(validate));
    return field;
}

void FormDialog::addField(const QString &caption, QWidget *field, std::function<std::optional<QString>()> validate)
{
    placeField(caption, field, std::move(validate));
}

void FormDialog::addRow(QWidget *row)
{
    _fields->addWidget(row);
    noteFocusable(row);
}

void FormDialog::setError(std::optional<QString> error)
{
    const bool again = error && _errorLine->isVisible() && _errorLine->text() != *error;
    _error = std::move(error);
    _errorLine->setText(_error.value_or(QString()));
    if (again)
        alert(_errorLine); // shown already: a new text is read out too
    _errorLine->setVisible(_error.has_value());
    _errorGap->setVisible(_error.has_value());
    if (isVisible())
        fitHeight();
    if (_error) {
        // Once laid out at its new height, the red line is scrolled to.
        QTimer::singleShot(0, this, [this] {
            if (_error)
                _scroll->ensureWidgetVisible(_errorLine, 0, 24);
        });
    }
}

void FormDialog::setBusy(bool busy)
{
    _busy = busy;
    setClosingHeld(busy);
    _submitButton->setBusy(busy);
    _cancel->setEnabled(!busy);
}

bool FormDialog::validateAll()
{
    bool ok = true;
    TextLabel *first = nullptr;
    for (const FieldEntry &e : _entries) {
        std::optional<QString> text = ok || !_validationInErrorLine ? e.validate() : std::nullopt;
        if (_validationInErrorLine) {
            e.errorLabel->hide();
            describeField(e.control, text && ok ? text : std::nullopt);
            if (text && ok)
                setError(text);
        } else {
            const bool again = text && e.errorLabel->isVisible() && e.errorLabel->text() != *text;
            e.errorLabel->setText(text.value_or(QString()));
            e.errorLabel->setVisible(text.has_value());
            describeField(e.control, text);
            if (again)
                alert(e.errorLabel); // shown already: a new text is read out too
            if (text && !first)
                first = e.errorLabel;
        }
        ok = ok && !text;
    }
    if (isVisible())
        fitHeight();
    if (first) {
        QTimer::singleShot(0, this, [this, label = QPointer<TextLabel>(first)] {
            if (label && label->isVisible())
                _scroll->ensureWidgetVisible(label, 0, 24);
        });
    }
    return ok;
}

void FormDialog::_cancelForm()
{
    if (!_busy)
        done(Rejected);
}

void FormDialog::_submit()
{
    if (_busy || !validateAll())
        return;
    if (_needsOrganisation && !kit::currentOrganisation()) {
        setError(kNoOrganisationText);
        return;
    }
    if (std::optional<QString> stop = precheck()) {
        if (stop->isEmpty())
            done(Rejected); // nothing worth sending: closed without a word
        else
            setError(stop);
        return;
    }
    setBusy(true);
    setError(std::nullopt);
    const Json request = _bodyBuilder ? _bodyBuilder() : body();
    if (_send)
        _send(request);
    else
        closeWith(request); // a dialog that only collects: the body is its answer
}

std::optional<QString> FormDialog::precheck() { return _precheck ? _precheck() : std::nullopt; }

void FormDialog::_submitFailed(std::exception_ptr failure)
{
    setBusy(false);
    setError(actionErrorText(failure));
}

int FormDialog::formWidth() const
{
    // The dialog's width less a scroll bar that shows (known before the
    // dialog is first laid out, unlike the viewport's).
    const QScrollBar *bar = _scroll->verticalScrollBar();
    return width() - (bar->isVisible() ? bar->width() : 0);
}

void FormDialog::fitHeight()
{
    // As tall as the form, scrolling only when the window (or the screen)
    // is lower; it shrinks again when a message goes. The title and the
    // actions always keep their room.
    int available = 4000;
    if (QScreen *screen = (parentWidget() ? parentWidget()->screen() : this->screen()))
        available = screen->availableGeometry().height() - 80;
    if (parentWidget())
        available = std::min(available, parentWidget()->window()->height() - 48);
    if (_maxHeight > 0)
        available = std::min(available, _maxHeight);
    // Messages shown or hidden just now reach the form's size only through
    // the layout requests they posted: let those run first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    _form->layout()->invalidate();
    _form->layout()->activate();
    QLayout *formLayout = _form->layout();
    const int formHeight = formLayout->hasHeightForWidth()
                               ? formLayout->totalHeightForWidth(std::max(1, formWidth()))
                               : formLayout->totalSizeHint().height();
    // The form scrolls rather than squeezing its fields when it is taller.
    _form->setMinimumHeight(formHeight);
    const QMargins m = contentLayout()->contentsMargins();
    const int frame = m.top() + m.bottom() + _title->heightForWidth(std::max(1, width())) + (20 - kFocusRoom)
                      + (24 - kFocusRoom) + _actions->sizeHint().height();
    const int wanted = frame + formHeight;
    // Never so low that the fields vanish altogether.
    _scroll->setMinimumHeight(std::min(formHeight, 120));
    resize(width(), std::max(std::min(wanted, available), frame + _scroll->minimumHeight()));
}

void FormDialog::focusFirstField()
{
    for (const QPointer<QWidget> &w : _focusable) {
        if (!w || !w->isVisibleTo(this) || !w->isEnabled())
            continue;
        QWidget *target = w->focusPolicy() & Qt::TabFocus ? w.data() : nullptr;
        if (!target) {
            // A row: its first control that takes the keyboard.
            for (QWidget *child : w->findChildren<QWidget *>()) {
                if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(this) && child->isEnabled()) {
                    target = child;
                    break;
                }
            }
        }
        if (target) {
            target->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void FormDialog::showEvent(QShowEvent *event)
{
    fitHeight();
    AppDialog::showEvent(event);
    if (!_shownOnce) {
        _shownOnce = true;
        focusFirstField();
    }
    if (!_choiceLoads.empty() && !_choicesAsked) {
        _choicesAsked = true;
        // After the first frame, so the dialog is drawn before it asks.
        QTimer::singleShot(0, this, [this] { runChoiceLoads(); });
    }
}

void FormDialog::setVisible(bool visible)
{
    AppDialog::setVisible(visible);
    // QDialog gives the first field the focus as if by Tab: its text all
    // selected, the cursor at the end. A long value still shows its start:
    // the same selection, taken from the end back to the start.
    if (auto *edit = qobject_cast<QLineEdit *>(focusWidget()); visible && edit && edit->hasSelectedText() &&
                                                              edit->selectionLength() == edit->text().size()) {
        const int length = int(edit->text().size());
        edit->setSelection(length, -length);
    }
}

void FormDialog::resizeEvent(QResizeEvent *event)
{
    AppDialog::resizeEvent(event);
    // Narrower (a small window): wrapped texts take more lines.
    if (isVisible() && event->oldSize().width() != width())
        fitHeight();
}

void FormDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        // A focused button is pressed (the app style does this before the
        // key gets here; this keeps it so without the style).
        if (auto *button = qobject_cast<QAbstractButton *>(focusWidget())) {
            pressOnEnter(button, event);
            return;
        }
        // Enter in a field saves, as a form does.
        _submit();
        return;
    }
    AppDialog::keyPressEvent(event);
}

// ---- described fields ----

QString numberText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // The shortest digits that read back as the same value, then written
    // out without an exponent: 1e21 as "1000000000000000000000.0", 1e-7
    // as "0.0000001".
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (ec != std::errc())
        return QString::number(value, 'f', 1);
    const std::string_view sci(buf, size_t(end - buf));
    const size_t e = sci.find('e');
    std::string_view mantissa = sci.substr(0, e);
    const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
    std::string out;
    if (!mantissa.empty() && mantissa.front() == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    // The point stands after `point` digits (before them when negative).
    const int point = exponent + 1;
    if (point <= 0) {
        out += "0.";
        out.append(size_t(-point), '0');
        out += digits;
    } else if (size_t(point) >= digits.size()) {
        out += digits;
        out.append(size_t(point) - digits.size(), '0');
        out += ".0";
    } else {
        out += digits.substr(0, size_t(point));
        out += '.';
        out += digits.substr(size_t(point));
    }
    return QString::fromLatin1(out);
}

namespace {

QString storedText(const Json &stored) { return stored.is_null() ? QString() : read::textForm(stored); }

// A stored whole number in whole digits (300.0 as "300"); a fraction keeps
// its point, a text stays as it is.
QString wholeText(const Json &stored)
{
    if (stored.is_number_float()) {
        const double d = stored.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return QString::number(qint64(d));
        return numberText(d);
    }
    return storedText(stored);
}

QString numberFieldText(const Json &stored)
{
    return stored.is_number_float() ? numberText(stored.get<double>()) : storedText(stored);
}

// Blanks and line breaks at the ends of a typed text go; every other
// character stays, no-break spaces included.
bool isBlankOrBreak(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

QString trimBlanks(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && isBlankOrBreak(text[from]))
        ++from;
    while (to > from && isBlankOrBreak(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

// What a multi-line field holds, character for character: toPlainText()
// would turn no-break spaces into blanks and U+2028 into "\n". Only the
// breaks between paragraphs (typed or stored as CR, LF or CR LF) come back
// as "\n".
QString documentText(const QPlainTextEdit *edit)
{
    QString raw = edit->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

// Whether a stored value is this whole number: compared on 64 bits, never
// through a double (9007199254740993 is not 9007199254740992); a stored
// fraction or text never is.
bool sameWhole(const Json &stored, qint64 value)
{
    if (stored.is_number_unsigned()) {
        const auto u = stored.get<quint64>();
        return u <= quint64(std::numeric_limits<qint64>::max()) && qint64(u) == value;
    }
    if (stored.is_number_integer())
        return stored.get<qint64>() == value;
    if (stored.is_number_float()) {
        const double d = stored.get<double>();
        return std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0
               && qint64(d) == value;
    }
    return false;
}

// Whether a field the user edited now holds something else than is stored.
bool differs(const Field &field, const Json &now, const Json &stored)
{
    switch (field.kind) {
    case Field::Kind::text:
        if (now.is_null())
            return !stored.is_null();
        return !(stored.is_string() && stored == now);
    case Field::Kind::number:
        if (now.is_null())
            return field.clearable && !stored.is_null(); // else an emptied number sends nothing
        return !(stored.is_number() && _toDouble(stored) == now.get<double>());
    case Field::Kind::whole:
        if (now.is_null())
            return field.clearable && !stored.is_null();
        return !sameWhole(stored, now.get<qint64>());
    case Field::Kind::password:
        return !now.is_null(); // never shown, so any typed one is new
    case Field::Kind::choice:
        return now != stored;
    case Field::Kind::toggle:
        return !(stored.is_boolean() && stored.get<bool>() == now.get<bool>());
    }
    return false;
}

// Whether an untouched field shows something (for Send::whenFilled).
bool showsSomething(const Field &field, const Json &stored)
{
    if (stored.is_null() || field.kind == Field::Kind::password)
        return false;
    return !stored.is_string() || !trimBlanks(jsonString(stored)).isEmpty();
}

} // namespace

OptInt readWhole(const WholeRule &rule, QStringView text)
{
    return rule.hex ? read::parseWhole(text) : read::parseInt(text);
}

struct FieldSet::Item {
    Field field;
    Json stored;
    bool record = true; // stored is a record's value (an edit), not a create's start
    QWidget *control = nullptr;
    bool touched = false;
    std::vector<Dropdown::Choice> choices; // offered (fixed or loaded)
    std::vector<Json> entries;             // a choice: what each entry stands for
    RadioGroup *radios = nullptr;
};

FieldSet::FieldSet(QObject *parent) : QObject(parent) {}

FieldSet::~FieldSet() = default;

QWidget *FieldSet::add(const Field &field, const Json &stored, bool record)
{
    auto owned = std::make_unique<Item>();
    Item &it = *owned;
    it.field = field;
    it.record = record;
    it.choices = field.choices;
    _items.push_back(std::move(owned));
    switch (field.kind) {
    case Field::Kind::text:
        if (field.lines > 1) {
            auto *edit = new QPlainTextEdit;
            edit->setFont(appFont(14));
            edit->setPlaceholderText(field.hint);
            edit->setTabChangesFocus(true);
            edit->document()->setDocumentMargin(12);
            const int line = QFontMetrics(edit->font()).lineSpacing();
            edit->setFixedHeight(line * field.lines + 2 * 12 + 4);
            // A text that fits its lines shows no scroll bar, whatever the
            // editor's rounding says; a longer one scrolls.
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            connect(edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, edit,
                    [edit, lines = field.lines](const QSizeF &size) {
                        // A plain text layout measures its height in lines.
                        edit->setVerticalScrollBarPolicy(size.height() > lines ? Qt::ScrollBarAsNeeded
                                                                                : Qt::ScrollBarAlwaysOff);
                    });
            // Only the user's edits set the document's modified flag.
            connect(edit->document(), &QTextDocument::modificationChanged, this, [this, &it](bool modified) {
                if (modified)
                    markTouched(it);
            });
            it.control = edit;
            break;
        }
        [[fallthrough]];
    case Field::Kind::number:
    case Field::Kind::whole:
    case Field::Kind::password: {
        QLineEdit *edit = textField(field.hint);
        if (field.kind == Field::Kind::number)
            edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        else if (field.kind == Field::Kind::whole)
            edit->setInputMethodHints(Qt::ImhPreferNumbers);
        else if (field.kind == Field::Kind::password) {
            edit->setEchoMode(QLineEdit::Password);
            edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        }
        // textEdited: typing, pasting, cutting, undoing; never setText.
        connect(edit, &QLineEdit::textEdited, this, [this, &it] { markTouched(it); });
        it.control = edit;
        break;
    }
    case Field::Kind::choice:
        if (field.radios) {
            auto *column = new QWidget;
            auto *layout = new QVBoxLayout(column);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(6);
            // A stored value the options lack chooses none.
            it.radios = new RadioGroup(column, field.caption);
            for (size_t i = 0; i < it.choices.size(); ++i) {
                auto *radio = new QRadioButton(it.choices[i].label);
                radio->setObjectName(QString::fromStdString(field.key) + u'_' + it.choices[i].value);
                radio->setFont(appFont(14));
                layout->addWidget(it.radios->addOption(radio));
                it.entries.push_back(Json(it.choices[i].value));
            }
            connect(it.radios, &RadioGroup::picked, this, [this, &it] { markTouched(it); });
            it.control = column;
        } else {
            auto *d = new Dropdown;
            d->setAccessibleName(field.caption);
            // The kit fills it with its signals blocked: any change of the
            // entry after that is the user's pick.
            connect(d, &QComboBox::currentIndexChanged, this, [this, &it] { markTouched(it); });
            it.control = d;
        }
        break;
    case Field::Kind::toggle: {
        auto *sw = new Switch;
        sw->setAccessibleName(field.caption);
        connect(sw, &QAbstractButton::clicked, this, [this, &it] { markTouched(it); });
        it.control = sw;
        break;
    }
    }
    show(it, stored);
    return it.control;
}

void FieldSet::markTouched(Item &it)
{
    if (_filling)
        return; // the kit's own fill, not the user
    it.touched = true;
    Q_EMIT edited(it.field.key);
}

void FieldSet::show(Item &it, const Json &stored)
{
    // Setting a document's text may report it modified on the way.
    _filling = true;
    showValue(it, stored);
    _filling = false;
    it.stored = stored;
    it.touched = false;
}

void FieldSet::showValue(Item &it, const Json &stored)
{
    const Field &field = it.field;
    switch (field.kind) {
    case Field::Kind::text:
        if (auto *plain = qobject_cast<QPlainTextEdit *>(it.control)) {
            plain->setPlainText(storedText(stored));
            plain->document()->setModified(false);
            return;
        }
        [[fallthrough]];
    case Field::Kind::number:
    case Field::Kind::whole:
    case Field::Kind::password: {
        auto *edit = static_cast<QLineEdit *>(it.control);
        // A password is never shown.
        const QString text = field.kind == Field::Kind::password ? QString()
                             : field.kind == Field::Kind::whole  ? wholeText(stored)
                             : field.kind == Field::Kind::number ? numberFieldText(stored)
                                                                 : storedText(stored);
        // Room for the whole text first (setMaxLength cuts what is in the
        // field); then a limit stops typing, never the stored text.
        edit->setMaxLength(std::numeric_limits<int>::max());
        edit->setText(text);
        if (field.maxLength > 0)
            edit->setMaxLength(int(std::max<qsizetype>(field.maxLength, text.size())));
        // A long value opens showing its start (after setMaxLength, which
        // sets the text again and moves the cursor to its end).
        edit->setCursorPosition(0);
        return;
    }
    case Field::Kind::choice: {
        if (it.radios) {
            // A stored none selects the starting value (the server's
            // default); a value the options lack selects none.
            const Json &shown = stored.is_null() ? field.initial : stored;
            int chosen = -1;
            for (size_t i = 0; i < it.entries.size(); ++i)
                if (it.entries[i] == shown && chosen < 0)
                    chosen = int(i);
            it.radios->setChosen(chosen);
            return;
        }
        auto *d = static_cast<Dropdown *>(it.control);
        std::vector<Dropdown::Choice> shownChoices;
        it.entries.clear();
        if (field.none) {
            shownChoices.push_back({QString(), *field.none});
            it.entries.push_back(Json());
        }
        int selected = -1;
        const auto listedAt = [&](const Json &value) -> int {
            if (value.is_null())
                return field.none ? 0 : -1;
            if (!value.is_string())
                return -1;
            const QString text = jsonString(value);
            for (size_t i = 0; i < it.choices.size(); ++i)
                if (it.choices[i].value == text)
                    return int(i) + (field.none ? 1 : 0);
            return -1;
        };
        if (it.record) {
            selected = listedAt(stored);
            if (selected < 0) {
                // Kept as it is: shown, selected, and sent only when the
                // user picks another entry.
                shownChoices.push_back({storedText(stored), stored.is_null() ? kNoneChoice : read::textForm(stored)});
                it.entries.push_back(stored);
                selected = int(shownChoices.size()) - 1;
            }
        } else {
            selected = listedAt(stored);
            if (selected < 0)
                selected = (field.none || !it.choices.empty()) ? 0 : -1;
        }
        for (const Dropdown::Choice &c : it.choices) {
            shownChoices.push_back(c);
            it.entries.push_back(Json(c.value));
        }
        d->setEntries(shownChoices, selected);
        return;
    }
    case Field::Kind::toggle:
        static_cast<Switch *>(it.control)->setChecked(stored.is_boolean() && stored.get<bool>());
        return;
    }
}

void FieldSet::fill(const std::string &key, const Json &stored)
{
    const int at = indexOf(key);
    if (at >= 0)
        show(item(size_t(at)), stored);
}

void FieldSet::fillFrom(const Json &record)
{
    for (auto &it : _items)
        show(*it, record.is_object() && record.contains(it->field.key) ? record[it->field.key] : Json());
}

void FieldSet::setChoices(const std::string &key, const std::vector<Dropdown::Choice> &choices)
{
    const int at = indexOf(key);
    if (at < 0 || item(size_t(at)).field.kind != Field::Kind::choice || item(size_t(at)).radios)
        return;
    Item &it = item(size_t(at));
    it.choices = choices;
    const bool touched = it.touched;
    show(it, it.stored);
    it.touched = touched;
}

int FieldSet::indexOf(const std::string &key) const
{
    for (size_t i = 0; i < _items.size(); ++i)
        if (_items[i]->field.key == key)
            return int(i);
    return -1;
}

const Field &FieldSet::field(size_t at) const { return item(at).field; }

QWidget *FieldSet::control(size_t at) const { return item(at).control; }

QWidget *FieldSet::control(const std::string &key) const
{
    const int at = indexOf(key);
    return at < 0 ? nullptr : control(size_t(at));
}

const Json &FieldSet::stored(const std::string &key) const
{
    static const Json none;
    const int at = indexOf(key);
    return at < 0 ? none : item(size_t(at)).stored;
}

bool FieldSet::touched(const std::string &key) const
{
    const int at = indexOf(key);
    return at >= 0 && touched(size_t(at));
}

bool FieldSet::touched(size_t at) const { return item(at).touched; }

std::optional<QString> FieldSet::text(size_t at) const
{
    const Item &it = item(at);
    if (auto *line = qobject_cast<QLineEdit *>(it.control))
        return line->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(it.control))
        return documentText(plain);
    if (auto *drop = qobject_cast<Dropdown *>(it.control))
        return drop->value();
    if (it.radios) {
        const int id = it.radios->chosen();
        return id < 0 ? QString() : storedText(it.entries[size_t(id)]);
    }
    return std::nullopt;
}

Json FieldSet::value(const std::string &key) const
{
    const int at = indexOf(key);
    return at < 0 ? Json() : value(size_t(at));
}

Json FieldSet::value(size_t at) const
{
    const Item &it = item(at);
    const Field &field = it.field;
    switch (field.kind) {
    case Field::Kind::toggle:
        return Json(static_cast<Switch *>(it.control)->isChecked());
    case Field::Kind::choice: {
        int index = -1;
        if (it.radios) {
            index = it.radios->chosen();
        } else {
            index = static_cast<Dropdown *>(it.control)->currentIndex();
        }
        return index < 0 || size_t(index) >= it.entries.size() ? Json() : it.entries[size_t(index)];
    }
    case Field::Kind::password: {
        // Exactly as typed: blanks are part of a password.
        const QString typed = text(at).value_or(QString());
        return typed.isEmpty() ? Json() : Json(typed);
    }
    default:
        break;
    }
    const QString trimmed = trimBlanks(text(at).value_or(QString()));
    if (trimmed.isEmpty())
        return Json();
    switch (field.kind) {
    case Field::Kind::number:
        if (const OptDouble d = read::parseDouble(trimmed))
            return Json(*d);
        return Json();
    case Field::Kind::whole:
        if (const OptInt i = readWhole(field.whole, trimmed))
            return Json(*i);
        return Json();
    default:
        return Json(trimmed);
    }
}

bool FieldSet::checked(size_t at) const { return !item(at).record || item(at).touched; }

std::optional<QString> FieldSet::problem(size_t at) const
{
    if (!checked(at))
        return std::nullopt;
    const Field &field = item(at).field;
    Validator validator = field.validate;
    if (!validator && field.kind == Field::Kind::whole)
        validator = wholeNumber(field.whole);
    return validator ? validator(text(at)) : std::nullopt;
}

std::optional<QString> FieldSet::firstProblem() const
{
    for (size_t i = 0; i < _items.size(); ++i)
        if (std::optional<QString> p = problem(i))
            return p;
    return std::nullopt;
}

Json FieldSet::createBody() const
{
    Json out = Json::object();
    for (size_t i = 0; i < _items.size(); ++i) {
        const Field &field = item(i).field;
        const Json now = value(i);
        // A create has nothing stored to compare with: "when changed" is
        // "when filled" there.
        const Send rule = field.onCreate == Send::whenChanged ? Send::whenFilled : field.onCreate;
        if (rule == Send::always || (rule == Send::whenFilled && !now.is_null()))
            out[field.key] = now;
    }
    return out;
}

Json FieldSet::editBody() const
{
    Json out = Json::object();
    for (size_t i = 0; i < _items.size(); ++i) {
        const Item &it = item(i);
        const Field &field = it.field;
        if (!it.touched) {
            // Left alone: what the server holds, exactly as it came, for a
            // key that must go; nothing otherwise.
            if (field.onEdit == Send::always
                || (field.onEdit == Send::whenFilled && showsSomething(field, it.stored)))
                out[field.key] = it.stored;
            continue;
        }
        const Json now = value(i);
        switch (field.onEdit) {
        case Send::always:
            out[field.key] = now;
            break;
        case Send::whenFilled:
            if (!now.is_null())
                out[field.key] = now;
            break;
        case Send::whenChanged:
            if (differs(field, now, it.stored))
                out[field.key] = now;
            break;
        case Send::never:
            break;
        }
    }
    return out;
}

// ---- the dialog's described fields ----

void FormDialog::addDescribedTo(QBoxLayout *layout, const Field &field, const Json &stored, bool edit, int stretch)
{
    QWidget *control = _set->add(field, stored, edit);
    control->setObjectName(QString::fromStdString(field.key) + QStringLiteral("Field"));
    const size_t at = _set->size() - 1;
    std::function<std::optional<QString>()> validate;
    if (field.validate || field.kind == Field::Kind::whole)
        validate = [this, at] { return _set->problem(at); };
    QWidget *box;
    if (field.kind == Field::Kind::toggle) {
        box = switchRow(field.caption, static_cast<Switch *>(control), field.switchFirst);
        noteFocusable(control);
    } else {
        box = fieldBox(field.caption, control, std::move(validate));
    }
    _boxes.push_back(box);
    layout->addWidget(box, stretch, stretch ? Qt::AlignTop : Qt::Alignment());
}

void FormDialog::addDescribed(const Field &field, const Json &stored, bool edit)
{
    addDescribedTo(_fields, field, stored, edit, 0);
}

void FormDialog::addDescribedPair(const Field &left, const Json &leftStored, const Field &right,
                                  const Json &rightStored, bool edit)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    addDescribedTo(layout, left, leftStored, edit, 1);
    addDescribedTo(layout, right, rightStored, edit, 1);
    _fields->addWidget(row);
}

void FormDialog::describe(const FormSpec<> &form)
{
    for (const FormItem<void> &item : form.items) {
        if (const auto *f = std::get_if<Field>(&item))
            addDescribed(*f, f->initial, false);
        else if (const auto *pair = std::get_if<FieldPair<void>>(&item))
            addDescribedPair(pair->left, pair->left.initial, pair->right, pair->right.initial, false);
        else if (const auto *heading = std::get_if<FormHeading>(&item))
            addHeading(heading->text);
    }
}

void FormDialog::addHeading(const QString &text)
{
    auto *heading = new TextLabel(text.toUpper(), appFont(12, 700, 0.8), Role::textSecondary);
    heading->setContentsMargins(0, 8, 0, 0);
    heading->setAccessibleName(text); // the upper case is a look
    markHeading(heading);
    _fields->addWidget(heading);
}

QWidget *FormDialog::control(const std::string &key) const { return _set->control(key); }

Json FormDialog::value(const std::string &key) const { return _set->value(key); }

Json FormDialog::ordered(Json body) const
{
    if (_keyOrder.empty())
        return body;
    Json out = Json::object();
    for (const std::string &key : _keyOrder)
        if (body.contains(key))
            out[key] = body[key];
    for (auto it = body.begin(); it != body.end(); ++it)
        if (!out.contains(it.key()))
            out[it.key()] = it.value();
    return out;
}

Json FormDialog::createBody() const { return ordered(_set->createBody()); }

Json FormDialog::editBody() const { return ordered(_set->editBody()); }

// ---- loaded choices ----

void FormDialog::loadChoices(std::vector<ChoiceLoad> loads)
{
    for (ChoiceLoad &load : loads) {
        const int found = _set->indexOf(load.key);
        if (found < 0 || _set->field(size_t(found)).kind != Field::Kind::choice) {
            qWarning("loadChoices: no choice field %s", load.key.c_str());
            continue;
        }
        const size_t at = size_t(found);
        const QString name = QString::fromStdString(load.key);
        auto *column = static_cast<QVBoxLayout *>(_boxes[at]->layout());
        const int place = column->indexOf(_set->control(at));

        auto *loading = new QWidget;
        loading->setObjectName(name + QStringLiteral("Loading"));
        auto *row = new QHBoxLayout(loading);
        row->setContentsMargins(0, 6, 0, 6);
        row->setSpacing(10);
        row->addWidget(new Spinner(16, 2));
        row->addWidget(new TextLabel(load.texts.loading, appFont(13), Role::textSecondary), 1);
        auto *failure = new TextLabel({}, appFont(13), QColor::fromRgba(brand::red));
        failure->setObjectName(name + QStringLiteral("Error"));
        failure->setWordWrap(true);
        auto *empty = new TextLabel(load.texts.empty, appFont(13), Role::textSecondary);
        empty->setObjectName(name + QStringLiteral("Empty"));
        empty->setWordWrap(true);
        column->insertWidget(place, empty);
        column->insertWidget(place, failure);
        column->insertWidget(place, loading);
        _loadedFields.push_back({at, load.texts, loading, failure, empty, {}});
        _choiceLoads.push_back(std::move(load));
    }
    _choicesLoading = !_choiceLoads.empty();
    showLoadState();
    if (isVisible() && !_choicesAsked && !_choiceLoads.empty()) {
        _choicesAsked = true;
        QTimer::singleShot(0, this, [this] { runChoiceLoads(); });
    }
}

void FormDialog::runChoiceLoads()
{
    for (const ChoiceLoad &load : _choiceLoads) {
        if (load.needsOrganisation && !kit::currentOrganisation()) {
            choicesFailed(kNoOrganisationText);
            return;
        }
    }
    runChoiceLoad(0);
}

void FormDialog::runChoiceLoad(size_t at)
{
    if (at == _choiceLoads.size()) {
        applyLoadedChoices();
        return;
    }
    // One after another: the next starts when this one has answered.
    _choiceLoads[at].start(
        this, kit::currentOrganisation(),
        [this, at](std::vector<Dropdown::Choice> entries) {
            _loadedFields[at].entries = std::move(entries);
            runChoiceLoad(at + 1);
        },
        [this](std::exception_ptr failure) { choicesFailed(loadErrorText(failure)); });
}

void FormDialog::choicesFailed(const QString &text)
{
    _choicesLoading = false;
    _choicesFailure = text;
    for (LoadedField &f : _loadedFields)
        f.failure->setText(text);
    showLoadState();
    Q_EMIT choicesLoaded();
}

void FormDialog::applyLoadedChoices()
{
    _choicesLoading = false;
    // An edit shows its stored value (one the list lacks as an extra
    // entry), a create its starting value when listed, else the first.
    for (LoadedField &f : _loadedFields)
        _set->setChoices(_set->field(f.described).key, f.entries);
    showLoadState();
    Q_EMIT choicesLoaded();
}

void FormDialog::showLoadState()
{
    for (LoadedField &f : _loadedFields) {
        const bool failed = !_choicesLoading && _choicesFailure.has_value();
        const bool loaded = !_choicesLoading && !failed;
        const bool empty = loaded && f.entries.empty() && !f.texts.empty.isEmpty();
        f.loading->setVisible(_choicesLoading);
        f.failure->setVisible(failed);
        f.empty->setVisible(empty);
        _set->control(f.described)->setVisible(loaded && !empty);
    }
    if (isVisible())
        fitHeight();
}

} // namespace ruvo::ui
