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
    column->addStretch(1);
    scroll->setWidget(form);
    // The dialog's surface shows through (setWidget turns the fill on).
    form->setAutoFillBackground(false);
    contentLayout()->addWidget(scroll, 1);
    // The red line stands above the buttons, out of the scrolling form: in
    // view together with whichever field the form scrolls to.
    _errorGap = new QWidget;
    _errorGap->setObjectName(QStringLiteral("formErrorBox"));
    auto *errorColumn = new QVBoxLayout(_errorGap);
    errorColumn->setContentsMargins(24, 16 - kFocusRoom, 24, 0);
    _errorLine = new TextLabel({}, appFont(13), QColor::fromRgba(brand::red));
    _errorLine->setObjectName(QStringLiteral("formError"));
    _errorLine->setWordWrap(true);
    markAlert(_errorLine);
    errorColumn->addWidget(_errorLine);
    contentLayout()->addWidget(_errorGap);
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
        _entries.push_back({error, field, box, std::move(validate)});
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

void FormDialog::setError(std::optional<QString> error) { showError(std::move(error), nullptr); }

void FormDialog::showError(std::optional<QString> error, const FieldEntry *field)
{
    const bool shown = _errorLine->isVisible();
    _error = std::move(error);
    _errorLine->setText(_error.value_or(QString()));
    _errorLine->setVisible(_error.has_value());
    _errorGap->setVisible(_error.has_value());
    // Each failure answers a press: one already on screen, the same text
    // included, is told again.
    if (_error && shown)
        alert(_errorLine);
    if (isVisible())
        fitHeight();
    if (_error && field)
        revealField(*field);
}

void FormDialog::revealField(const FieldEntry &field)
{
    // The keyboard goes to what needs correcting, at once (keys typed next
    // land there).
    if (QWidget *target = keyboardTarget(field.control))
        target->setFocus(Qt::OtherFocusReason);
    // Scrolled once the form has its new height and the view its new size
    // (a red line that just appeared takes room from the view).
    QTimer::singleShot(0, this, [this, box = QPointer<QWidget>(field.box)] {
        if (!box || !box->isVisible())
            return;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QScrollBar *bar = _scroll->verticalScrollBar();
        const int view = _scroll->viewport()->height();
        // Its focus ring too.
        const int top = box->mapTo(_form, QPoint(0, 0)).y() - kFocusRoom;
        const int bottom = top + box->height() + 2 * kFocusRoom;
        int at = bar->value();
        if (top < at || bottom - top > view)
            at = top; // the caption first, when not all of it fits
        else if (bottom > at + view)
            at = bottom - view;
        bar->setValue(at);
    });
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
    const FieldEntry *first = nullptr;
    for (const FieldEntry &e : _entries) {
        std::optional<QString> text = ok || !_validationInErrorLine ? e.validate() : std::nullopt;
        if (_validationInErrorLine) {
            e.errorLabel->hide();
            describeField(e.control, text && ok ? text : std::nullopt);
            if (text && ok)
                showError(text, &e);
        } else {
            // A message shown already is told again: this save failed too.
            const bool again = text && e.errorLabel->isVisible();
            e.errorLabel->setText(text.value_or(QString()));
            e.errorLabel->setVisible(text.has_value());
            describeField(e.control, text);
            if (again)
                alert(e.errorLabel);
            if (text && !first)
                first = &e;
        }
        ok = ok && !text;
    }
    if (isVisible())
        fitHeight();
    if (first)
        revealField(*first);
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

void FormDialog::setSubmitted(bool inOrganisation, bool answers, Submit submit)
{
    _needsOrganisation = inOrganisation;
    _send = [this, inOrganisation, answers, submit = std::move(submit)](Json body) {
        const std::optional<QString> org = inOrganisation ? kit::currentOrganisation() : std::nullopt;
        auto start = kit::bind(this, [submit, body](ApiClient api, QString id) { return submit(api, id, body); }, org);
        // Closed answering Accepted; busy stays set, the dialog is gone.
        kit::DoneFn<Json> saved = [this, answers](Json answer) {
            if (answers)
                closeWith(std::move(answer));
            else
                QDialog::done(Accepted);
        };
        kit::perform<decltype(start), Json>(QPointer<const QObject>(this), std::move(start), std::move(saved),
                                            [this](std::exception_ptr failure) { _submitFailed(failure); });
    };
}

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
    const int errorHeight = _errorGap->isVisibleTo(this)
                                ? _errorGap->layout()->totalHeightForWidth(std::max(1, width() - m.left() - m.right()))
                                : 0;
    const int frame = m.top() + m.bottom() + _title->heightForWidth(std::max(1, width())) + (20 - kFocusRoom)
                      + errorHeight + (24 - kFocusRoom) + _actions->sizeHint().height();
    const int wanted = frame + formHeight;
    // Never so low that the fields vanish altogether.
    _scroll->setMinimumHeight(std::min(formHeight, 120));
    resize(width(), std::max(std::min(wanted, available), frame + _scroll->minimumHeight()));
}

QWidget *FormDialog::keyboardTarget(QWidget *control) const
{
    if (!control || !control->isVisibleTo(this) || !control->isEnabled())
        return nullptr;
    if (control->focusPolicy() & Qt::TabFocus)
        return control;
    // A row: its first control that takes the keyboard.
    for (QWidget *child : control->findChildren<QWidget *>())
        if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(this) && child->isEnabled())
            return child;
    return nullptr;
}

void FormDialog::focusFirstField()
{
    for (const QPointer<QWidget> &w : _focusable) {
        if (QWidget *target = keyboardTarget(w)) {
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

#include "moc_form_dialog.cpp"
