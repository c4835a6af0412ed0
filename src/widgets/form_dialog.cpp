#include "widgets/form_dialog.h"

#include "core/readers.h"

#include <cmath>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStylePainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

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
    p.setPen(isEnabled() ? c.text : c.textMuted);
    p.setFont(font());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               fontMetrics().elidedText(currentText(), Qt::ElideRight, textRect.width()));
    paintIcon(p, QRectF(width() - 12 - 24, 0, 24, height()), QStringLiteral("expand_more"), c.textSecondary,
              24);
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

QWidget *_switch(const QString &label, bool value, std::function<void(bool)> onChange)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    auto *text = new TextLabel(label, appFont(14), Role::text);
    auto *sw = new Switch;
    sw->setObjectName(QStringLiteral("switch"));
    sw->setChecked(value);
    sw->setAccessibleName(label);
    layout->addWidget(text, 1);
    layout->addWidget(sw);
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

// ---- the dialog ----

FormDialog::FormDialog(QWidget *parent, const QString &kind, bool isEdit, int maxWidth)
    : AppDialog(parent, 20), _edit(isEdit), _kind(kind), _createLabel(QStringLiteral("Create ") + kind)
{
    setObjectName(QStringLiteral("formDialog"));
    // Everything scrolls together when the window is too low.
    contentLayout()->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *form = _form = new QWidget;
    form->setAutoFillBackground(false);
    form->setMaximumWidth(maxWidth + 48);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(24, 24, 24, 24);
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
    return box;
}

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

void FormDialog::addRow(QWidget *row) { _fields->addWidget(row); }

void FormDialog::setError(std::optional<QString> error)
{
    _error = std::move(error);
    _errorLine->setText(_error.value_or(QString()));
    _errorLine->setVisible(_error.has_value());
    _errorGap->setVisible(_error.has_value());
    if (isVisible())
        fitHeight();
}

void FormDialog::setBusy(bool busy)
{
    _busy = busy;
    _submitButton->setBusy(busy);
    _cancel->setEnabled(!busy);
}

bool FormDialog::validateAll()
{
    bool ok = true;
    for (const FieldEntry &e : _entries) {
        const std::optional<QString> text = e.validate();
        e.errorLabel->setText(text.value_or(QString()));
        e.errorLabel->setVisible(text.has_value());
        ok = ok && !text;
    }
    if (isVisible())
        fitHeight();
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
    if (std::optional<QString> stop = precheck()) {
        setError(stop);
        return;
    }
    if (_needsOrganisation && !kit::currentOrganisation()) {
        setError(kNoOrganisationText);
        return;
    }
    setBusy(true);
    setError(std::nullopt);
    const Json request = _bodyBuilder ? _bodyBuilder() : body();
    if (_send)
        _send(request);
    else
        done(Accepted);
}

std::optional<QString> FormDialog::precheck() { return _precheck ? _precheck() : std::nullopt; }

void FormDialog::_submitFailed(std::exception_ptr failure)
{
    setBusy(false);
    setError(actionErrorText(failure));
}

void FormDialog::reject()
{
    if (!_busy)
        AppDialog::reject();
}

void FormDialog::fitHeight()
{
    // As tall as the form, scrolling only when the screen is lower.
    int available = 4000;
    if (QScreen *screen = (parentWidget() ? parentWidget()->screen() : this->screen()))
        available = screen->availableGeometry().height() - 80;
    if (_maxHeight > 0)
        available = std::min(available, _maxHeight);
    _form->layout()->activate();
    // The form scrolls rather than squeezing its fields when it is taller.
    _form->setMinimumHeight(_form->sizeHint().height());
    resize(width(), std::min(_form->sizeHint().height(), available));
}

void FormDialog::showEvent(QShowEvent *event)
{
    fitHeight();
    AppDialog::showEvent(event);
}

void FormDialog::keyPressEvent(QKeyEvent *event)
{
    if (_busy && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Enter submits, as a form does; the default-button logic is not used.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        _submit();
        return;
    }
    AppDialog::keyPressEvent(event);
}

void FormDialog::closeEvent(QCloseEvent *event)
{
    if (_busy) {
        event->ignore();
        return;
    }
    AppDialog::closeEvent(event);
}


// ---- described fields ----

QString numberText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && std::isfinite(value))
        text += QStringLiteral(".0");
    return text;
}

namespace {

QString storedText(const Json &stored)
{
    return stored.is_null() ? QString() : read::textForm(stored);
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
            const int line = QFontMetrics(edit->font()).lineSpacing();
            edit->setFixedHeight(line * field.lines + 24);
            return edit;
        }
        return textField(field.hint, storedText(stored));
    case Field::Kind::number:
    case Field::Kind::integer: {
        QString text;
        if (stored.is_number_float())
            text = numberText(stored.get<double>());
        else
            text = storedText(stored);
        QLineEdit *edit = textField(field.hint, text);
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        return edit;
    }
    case Field::Kind::choice: {
        auto *d = new Dropdown;
        std::vector<Dropdown::Choice> choices = field.choices;
        const QString value = storedText(stored);
        bool known = value.isEmpty();
        for (const auto &c : choices)
            known = known || c.value == value;
        // A stored value the form does not offer stays shown and chosen, so a
        // save that does not touch it sends it nowhere.
        if (!known)
            choices.insert(choices.begin(), {value, value});
        d->setChoices(choices, value);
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

void FormDialog::addDescribed(const Field &field, const Json &stored, bool edit)
{
    QWidget *control = makeControl(field, stored, edit);
    control->setObjectName(QString::fromStdString(field.key) + QStringLiteral("Field"));
    _described.push_back({field, stored, control});
    const size_t at = _described.size() - 1;
    std::function<std::optional<QString>()> validate;
    if (field.validate)
        validate = [this, at] { return _described[at].field.validate(textOf(_described[at])); };
    if (field.kind == Field::Kind::toggle) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->addWidget(new TextLabel(field.caption, appFont(14), Role::text), 1);
        layout->addWidget(control);
        _fields->addWidget(row);
        return;
    }
    _fields->addWidget(fieldBox(field.caption, control, std::move(validate)));
}

void FormDialog::addDescribedPair(const Field &left, const Json &leftStored, const Field &right,
                                  const Json &rightStored, bool edit)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (const auto &[field, stored] : {std::pair{&left, &leftStored}, std::pair{&right, &rightStored}}) {
        QWidget *control = makeControl(*field, *stored, edit);
        control->setObjectName(QString::fromStdString(field->key) + QStringLiteral("Field"));
        _described.push_back({*field, *stored, control});
        const size_t at = _described.size() - 1;
        std::function<std::optional<QString>()> validate;
        if (field->validate)
            validate = [this, at] { return _described[at].field.validate(textOf(_described[at])); };
        layout->addWidget(fieldBox(field->caption, control, std::move(validate)), 1, Qt::AlignTop);
    }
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
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return Json();
    switch (field.kind) {
    case Field::Kind::number:
        if (const OptDouble d = read::parseDouble(trimmed))
            return Json(*d);
        return Json();
    case Field::Kind::integer:
        if (const OptInt i = read::parseInt(trimmed))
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
        // The stored value counts as none when blank; it is not trimmed.
        const QString old = storedText(stored);
        const bool oldNone = stored.is_null() || old.trimmed().isEmpty();
        if (now.is_null())
            return !oldNone;
        return oldNone || jsonString(now) != old;
    }
    case Field::Kind::number:
    case Field::Kind::integer: {
        if (now.is_null())
            return false; // an emptied number field sends nothing
        const OptDouble old = _toDouble(stored);
        return !old || *old != now.get<double>();
    }
    case Field::Kind::choice:
        return !now.is_null() && jsonString(now) != storedText(stored);
    case Field::Kind::toggle:
        return !stored.is_boolean() || stored.get<bool>() != now.get<bool>();
    }
    return false;
}

} // namespace

Json FormDialog::createBody() const
{
    Json out = Json::object();
    for (const Described &d : _described) {
        const Json now = currentValue(d.field, textOf(d), d.control);
        if (d.field.onCreate == Send::always || (d.field.onCreate == Send::whenFilled && !now.is_null()))
            out[d.field.key] = now;
    }
    return out;
}

Json FormDialog::editBody() const
{
    Json out = Json::object();
    for (const Described &d : _described) {
        const Json now = currentValue(d.field, textOf(d), d.control);
        if (d.field.onEdit == Send::always
            || (d.field.onEdit == Send::whenChanged && changed(d.field, now, d.stored)))
            out[d.field.key] = now;
    }
    return out;
}

} // namespace ruvo::ui
