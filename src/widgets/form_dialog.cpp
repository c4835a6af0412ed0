#include "widgets/form_dialog.h"

#include "core/readers.h"
#include "theme/app_style.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace ruvo::ui {

// ---- form controls ----

TextLabel *_label(const QString &caption)
{
    auto *label = new TextLabel(caption.toUpper(), appFont(11, 600, 0.6), Role::textSecondary);
    label->setContentsMargins(0, 0, 0, 6);
    return label;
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
    for (const Choice &c : choices)
        addItem(c.label, c.value);
    const int at = findData(selected);
    setCurrentIndex(at >= 0 ? at : (count() ? 0 : -1));
}

QSize Dropdown::sizeHint() const
{
    const QFontMetrics fm(font());
    int w = 0;
    for (int i = 0; i < count(); ++i)
        w = std::max(w, fm.horizontalAdvance(itemText(i)));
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
               fontMetrics().elidedText(hint ? placeholderText() : currentText(), Qt::ElideRight,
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

QLineEdit *textField(const QString &hint, const QString &text)
{
    auto *field = new QLineEdit;
    field->setFont(appFont(14));
    field->setPlaceholderText(hint);
    field->setText(text);
    field->setMinimumHeight(field->sizeHint().height());
    return field;
}

QWidget *_field(const QString &caption, QLineEdit *field, const QString &hint)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new TextLabel(caption, appFont(12), Role::textSecondary));
    field->setFont(appFont(14));
    field->setPlaceholderText(hint);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(field);
    return box;
}

Validator wholeNumber(WholeRule rule)
{
    return [rule = std::move(rule)](const std::optional<QString> &text) -> std::optional<QString> {
        const QString trimmed = text.value_or(QString()).trimmed();
        if (trimmed.isEmpty())
            return std::nullopt;
        const OptInt v = read::parseWhole(trimmed);
        if (!v || (rule.min && *v < *rule.min) || (rule.max && *v > *rule.max))
            return rule.message;
        return std::nullopt;
    };
}

// ---- the dialog ----

FormDialog::FormDialog(QWidget *parent, const QString &kind, bool isEdit, int maxWidth)
    : AppDialog(parent, 20), _edit(isEdit), _kind(kind), _createLabel(QStringLiteral("Create ") + kind)
{
    setObjectName(QStringLiteral("formDialog"));
    // Everything scrolls together when the window is too low. The scroll
    // area keeps 12 px off the top and bottom edges, so its bar stays
    // inside the rounded corners; the form's own insets make up the 24.
    contentLayout()->setContentsMargins(0, 12, 0, 12);
    auto *scroll = _scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus); // the keyboard goes to the fields
    scroll->viewport()->setAutoFillBackground(false);
    auto *form = _form = new QWidget;
    form->setAutoFillBackground(false);
    form->setMaximumWidth(maxWidth + 48);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(24, 12, 24, 12);
    column->setSpacing(0);

    _title = new TextLabel((isEdit ? QStringLiteral("Edit ") : QStringLiteral("New ")) + kind, appFont(20, 700),
                           Role::textStrong);
    _title->setObjectName(QStringLiteral("formTitle"));
    column->addWidget(_title);
    column->addSpacing(20);
    _fields = new QVBoxLayout;
    _fields->setSpacing(16);
    column->addLayout(_fields);

    _errorGap = new QWidget;
    _errorGap->setFixedHeight(16);
    column->addWidget(_errorGap);
    _errorLine = new TextLabel({}, appFont(13), QColor::fromRgba(brand::red));
    _errorLine->setObjectName(QStringLiteral("formError"));
    _errorLine->setWordWrap(true);
    column->addWidget(_errorLine);
    column->addSpacing(24);

    auto *buttons = new QHBoxLayout;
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
    column->addLayout(buttons);
    column->addStretch(1);

    scroll->setWidget(form);
    scroll->widget()->setAutoFillBackground(false);
    contentLayout()->addWidget(scroll);
    const int width = maxWidth + 48;
    setFixedWidth(width);

    connect(_cancel, &QAbstractButton::clicked, this, &FormDialog::_cancelForm);
    connect(_submitButton, &QAbstractButton::clicked, this, [this] { _submit(); });
    setError(std::nullopt);
}

void FormDialog::setTitle(const QString &title) { _title->setText(title); }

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
    if (!caption.isEmpty())
        column->addWidget(_label(caption));
    column->addWidget(field);
    auto *error = new TextLabel({}, appFont(12), QColor::fromRgba(brand::red));
    error->setObjectName(QStringLiteral("fieldError"));
    error->setContentsMargins(12, 6, 0, 0);
    error->setWordWrap(true);
    error->hide();
    column->addWidget(error);
    if (validate)
        _entries.push_back({error, std::move(validate)});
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
    _error = std::move(error);
    _errorLine->setText(_error.value_or(QString()));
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
            if (text && ok)
                setError(text);
        } else {
            e.errorLabel->setText(text.value_or(QString()));
            e.errorLabel->setVisible(text.has_value());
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

void FormDialog::fitHeight()
{
    // As tall as the form, scrolling only when the screen is lower; it
    // shrinks again when a message goes.
    int available = 4000;
    if (QScreen *screen = (parentWidget() ? parentWidget()->screen() : this->screen()))
        available = screen->availableGeometry().height() - 80;
    if (_maxHeight > 0)
        available = std::min(available, _maxHeight);
    // Messages shown or hidden just now reach the form's size only through
    // the layout requests they posted: let those run first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    _form->layout()->invalidate();
    _form->layout()->activate();
    const int formHeight = _form->layout()->totalSizeHint().height();
    // The form scrolls rather than squeezing its fields when it is taller.
    _form->setMinimumHeight(formHeight);
    const QMargins m = contentLayout()->contentsMargins();
    const int wanted = formHeight + m.top() + m.bottom();
    resize(width(), std::min(wanted, available));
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

// The sentinel of a none entry is the empty value: none, "" and null are
// one to a choice.
QString storedText(const Json &stored)
{
    return stored.is_null() ? QString() : read::textForm(stored);
}

QString wholeText(const Json &stored)
{
    if (stored.is_number_float()) {
        const double d = stored.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.2e18)
            return QString::number(qint64(d));
        return numberText(d);
    }
    return storedText(stored);
}

std::vector<Dropdown::Choice> entriesFor(const Field &field, std::vector<Dropdown::Choice> choices,
                                         const QString &stored)
{
    bool known = stored.isEmpty();
    for (const auto &c : choices)
        known = known || c.value == stored;
    // A stored value the form does not offer stays shown and chosen, so a
    // save that does not touch it sends it nowhere.
    if (!known)
        choices.insert(choices.begin(), {stored, stored});
    if (field.none)
        choices.insert(choices.begin(), {QString(), *field.none});
    return choices;
}

} // namespace

QWidget *FormDialog::makeControl(const Field &field, const Json &stored, bool)
{
    switch (field.kind) {
    case Field::Kind::text:
        if (field.lines > 1) {
            auto *edit = new QPlainTextEdit;
            edit->setFont(appFont(14));
            edit->setPlaceholderText(field.hint);
            edit->setPlainText(storedText(stored));
            edit->setTabChangesFocus(true);
            edit->document()->setDocumentMargin(12);
            const int line = QFontMetrics(edit->font()).lineSpacing();
            edit->setFixedHeight(line * field.lines + 2 * 12 + 4);
            return edit;
        }
        return textField(field.hint, storedText(stored));
    case Field::Kind::number:
    case Field::Kind::whole: {
        QString text;
        if (field.kind == Field::Kind::whole)
            text = wholeText(stored);
        else if (stored.is_number_float())
            text = numberText(stored.get<double>());
        else
            text = storedText(stored);
        QLineEdit *edit = textField(field.hint, text);
        edit->setInputMethodHints(field.kind == Field::Kind::whole ? Qt::ImhPreferNumbers
                                                                   : Qt::ImhFormattedNumbersOnly);
        return edit;
    }
    case Field::Kind::password: {
        // Never prefilled: a stored password is not shown.
        QLineEdit *edit = textField(field.hint);
        edit->setEchoMode(QLineEdit::Password);
        edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        return edit;
    }
    case Field::Kind::choice: {
        auto *d = new Dropdown;
        const QString value = storedText(stored);
        d->setChoices(entriesFor(field, field.choices, value), value);
        d->setAccessibleName(field.caption);
        return d;
    }
    case Field::Kind::toggle: {
        auto *sw = new Switch;
        sw->setChecked(stored.is_boolean() && stored.get<bool>());
        sw->setAccessibleName(field.caption);
        return sw;
    }
    }
    return nullptr;
}

void FormDialog::addDescribedTo(QBoxLayout *layout, const Field &field, const Json &stored, bool edit, int stretch)
{
    QWidget *control = makeControl(field, stored, edit);
    control->setObjectName(QString::fromStdString(field.key) + QStringLiteral("Field"));
    const size_t at = _described.size();
    _described.push_back({field, stored, control, nullptr});
    Validator validator = field.validate;
    if (!validator && field.kind == Field::Kind::whole)
        validator = wholeNumber(field.whole);
    std::function<std::optional<QString>()> validate;
    if (validator)
        validate = [this, at, validator] { return validator(textOf(_described[at])); };
    QWidget *box;
    if (field.kind == Field::Kind::toggle) {
        box = switchRow(field.caption, static_cast<Switch *>(control), field.switchFirst);
        noteFocusable(control);
    } else {
        box = fieldBox(field.caption, control, std::move(validate));
    }
    _described[at].box = box;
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

void FormDialog::addHeading(const QString &text)
{
    auto *heading = new TextLabel(text.toUpper(), appFont(12, 700, 0.8), Role::textSecondary);
    heading->setContentsMargins(0, 8, 0, 0);
    _fields->addWidget(heading);
}

QWidget *FormDialog::control(const std::string &key) const
{
    for (const Described &d : _described)
        if (d.field.key == key)
            return d.control;
    return nullptr;
}

std::optional<QString> FormDialog::textOf(const Described &d) const
{
    if (auto *line = qobject_cast<QLineEdit *>(d.control))
        return line->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(d.control))
        return plain->toPlainText();
    if (auto *drop = qobject_cast<Dropdown *>(d.control))
        return drop->value();
    return std::nullopt;
}

namespace {

// The value a field holds now, as it goes into a body; null when empty.
Json currentValue(const Field &field, const std::optional<QString> &text, QWidget *control)
{
    if (field.kind == Field::Kind::toggle)
        return Json(static_cast<Switch *>(control)->isChecked());
    if (field.kind == Field::Kind::password) {
        // Exactly as typed: blanks are part of a password.
        const QString typed = text.value_or(QString());
        return typed.isEmpty() ? Json() : Json(typed);
    }
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return Json();
    switch (field.kind) {
    case Field::Kind::number:
        if (const OptDouble d = read::parseDouble(trimmed))
            return Json(*d);
        return Json();
    case Field::Kind::whole:
        if (const OptInt i = read::parseWhole(trimmed))
            return Json(*i);
        return Json();
    case Field::Kind::choice:
        return Json(text.value_or(QString()));
    default:
        return Json(trimmed);
    }
}

bool changed(const Field &field, const Json &now, const Json &stored)
{
    switch (field.kind) {
    case Field::Kind::text: {
        if (field.exact) {
            if (now.is_null())
                return !stored.is_null();
            return stored.is_null() || jsonString(now) != storedText(stored);
        }
        // The stored value counts as none when blank; it is not trimmed.
        const QString old = storedText(stored);
        const bool oldNone = stored.is_null() || old.trimmed().isEmpty();
        if (now.is_null())
            return !oldNone;
        return oldNone || jsonString(now) != old;
    }
    case Field::Kind::number: {
        const OptDouble old = _toDouble(stored);
        if (now.is_null())
            return field.clearable && old.has_value(); // else an emptied number field sends nothing
        return !old || *old != now.get<double>();
    }
    case Field::Kind::whole: {
        if (now.is_null())
            return field.clearable && !stored.is_null();
        const OptInt old = _toInt(stored);
        return !old || *old != now.get<qint64>();
    }
    case Field::Kind::password:
        return !now.is_null(); // never shown, so any typed one is new
    case Field::Kind::choice: {
        const QString old = storedText(stored);
        if (now.is_null())
            return !old.isEmpty(); // the none entry picked
        return jsonString(now) != old;
    }
    case Field::Kind::toggle:
        return !stored.is_boolean() || stored.get<bool>() != now.get<bool>();
    }
    return false;
}

bool sends(Send rule, const Field &field, const Json &now, const Json &stored)
{
    switch (rule) {
    case Send::always:
        return true;
    case Send::whenFilled:
        return !now.is_null();
    case Send::whenChanged:
        return changed(field, now, stored);
    case Send::never:
        return false;
    }
    return false;
}

} // namespace

Json FormDialog::value(const std::string &key) const
{
    for (const Described &d : _described)
        if (d.field.key == key)
            return currentValue(d.field, textOf(d), d.control);
    return Json();
}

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

Json FormDialog::createBody() const
{
    Json out = Json::object();
    for (const Described &d : _described) {
        const Json now = currentValue(d.field, textOf(d), d.control);
        // A create has nothing stored to compare with: "when changed" is
        // "when filled" there.
        const Send rule = d.field.onCreate == Send::whenChanged ? Send::whenFilled : d.field.onCreate;
        if (sends(rule, d.field, now, d.stored))
            out[d.field.key] = now;
    }
    return ordered(std::move(out));
}

Json FormDialog::editBody() const
{
    Json out = Json::object();
    for (const Described &d : _described) {
        const Json now = currentValue(d.field, textOf(d), d.control);
        if (sends(d.field.onEdit, d.field, now, d.stored))
            out[d.field.key] = now;
    }
    return ordered(std::move(out));
}

// ---- loaded choices ----

void FormDialog::loadChoices(std::vector<ChoiceLoad> loads)
{
    for (ChoiceLoad &load : loads) {
        size_t at = _described.size();
        for (size_t i = 0; i < _described.size(); ++i)
            if (_described[i].field.key == load.key && _described[i].field.kind == Field::Kind::choice)
                at = i;
        if (at == _described.size()) {
            qWarning("loadChoices: no choice field %s", load.key.c_str());
            continue;
        }
        Described &d = _described[at];
        const QString name = QString::fromStdString(load.key);
        auto *column = static_cast<QVBoxLayout *>(d.box->layout());
        const int place = column->indexOf(d.control);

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
    for (LoadedField &f : _loadedFields) {
        Described &d = _described[f.described];
        auto *drop = static_cast<Dropdown *>(d.control);
        const QString stored = storedText(d.stored);
        QString selected = stored;
        if (!_edit) {
            // A create starts at its initial value when listed, else at the
            // first entry.
            bool listed = false;
            for (const auto &c : f.entries)
                listed = listed || c.value == stored;
            if (!listed)
                selected = d.field.none ? QString() : (f.entries.empty() ? QString() : f.entries.front().value);
        }
        drop->setChoices(entriesFor(d.field, f.entries, _edit ? stored : QString()), selected);
    }
    showLoadState();
    Q_EMIT choicesLoaded();
}

void FormDialog::showLoadState()
{
    for (LoadedField &f : _loadedFields) {
        const bool failed = !_choicesLoading && _choicesFailure.has_value();
        const bool loaded = !_choicesLoading && !failed;
        const bool empty = loaded && f.entries.empty() && !f.texts.empty.isEmpty();
        Described &d = _described[f.described];
        f.loading->setVisible(_choicesLoading);
        f.failure->setVisible(failed);
        f.empty->setVisible(empty);
        d.control->setVisible(loaded && !empty);
    }
    if (isVisible())
        fitHeight();
}

} // namespace ruvo::ui
