#pragma once
// The form dialog of every create and edit, its form description, and the
// form controls.
//
// A form is described once per record: each field's caption, key, getter
// and validator. The dialog fills its controls from the record, validates
// on save, and writes the create body (the fields that are filled) or the
// edit body (only what changed: an emptied text as null, an emptied number
// not at all), then sends it through the operation it was given:
//
//   struct OrganisationForm {
//       static ui::FormSpec<Organisation> form() {
//           return {{ui::FieldDef<Organisation>{{.caption = "Name", .key = "name", .hint = "Acme Ltd",
//                                                .validate = ui::_nameRequired},
//                                               [](const Organisation &o) { return Json(o.name); }}}};
//       }
//   };
//   auto *dialog = new ui::FormDialog(parent, "organisation", org.has_value());
//   dialog->describe(OrganisationForm::form(), org);
//   if (org)
//       dialog->setSubmit([id = org->id](ApiClient api, Json body) { return api.updateOrganisation(id, body); });
//   else
//       dialog->setSubmit([](ApiClient api, Json body) { return api.createOrganisation(body); });
//
// The save flow: validators run only on save; a failing one shows its text
// under its field and nothing is sent; an organisation operation without a
// selected organisation shows "No organisation selected." in the red line;
// otherwise the dialog turns busy (the accent button shows a white spinner,
// both buttons are disabled, Escape and closing do nothing), sends, and
// closes answering Accepted on success; a failure clears busy and shows the
// action error text in the red line, keeping what the user typed.

#include "widgets/dialog_base.h"
#include "widgets/error_texts.h"
#include "widgets/kit_await.h"
#include "widgets/vision_widgets.h"

#include <QComboBox>
#include <QLineEdit>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <variant>
#include <vector>

namespace ruvo::ui {

using Validator = std::function<std::optional<QString>(const std::optional<QString> &)>;

// ---- form controls ----

// The caption above a form field: upper-cased, 11 px, weight 600, letter
// spacing 0.6, textSecondary, 6 px of space below it.
TextLabel *_label(const QString &caption);

// A bordered drop-down: fill colour, 1 px border, corner radius 12, inset 12
// across, an expand-more chevron in textSecondary; its menu on the surface.
class Dropdown : public QComboBox {
    Q_OBJECT
public:
    struct Choice {
        QString value;
        QString label;
    };
    explicit Dropdown(QWidget *parent = nullptr);
    void setChoices(const std::vector<Choice> &choices, const QString &selected);
    QString value() const { return currentData().toString(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
};
// A drop-down with the value selected; choosing a choice runs onChange with
// its value.
Dropdown *_dropdown(const QString &value, const std::vector<Dropdown::Choice> &choices,
                    std::function<void(const QString &)> onChange);

// An on/off switch whose track is the accent when on.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(44, 24); }

protected:
    void paintEvent(QPaintEvent *) override;
};
// A labelled switch row: the label (14 px, text colour) taking the free
// width and the switch; flipping it runs onChange with the new value. The
// switch is the row's child named "switch".
QWidget *_switch(const QString &label, bool value, std::function<void(bool)> onChange);

// A captioned numeric text field: the caption (12 px, textSecondary), 6 px,
// and the field with the hint; asks for a numeric keyboard, filters nothing.
QWidget *_field(const QString &caption, QLineEdit *field, const QString &hint);

// A text field in the app's look (the app style draws it).
QLineEdit *textField(const QString &hint = {}, const QString &text = {});

// ---- the form description ----

// When a field's key goes into the body.
enum class Send {
    whenFilled,  // create: only when the field holds something
    whenChanged, // edit: only when it differs from the stored value
    always,      // every time (an empty text as null)
    never,
};

// One field of a form.
struct Field {
    enum class Kind { text, number, integer, choice, toggle };
    QString caption;
    std::string key;
    QString hint = {};
    Kind kind = Kind::text;
    int lines = 1; // > 1: a multi-line text
    Validator validate = {};
    std::vector<Dropdown::Choice> choices = {}; // Kind::choice
    Json initial = {};                          // a create's starting value (null: empty / first choice / off)
    Send onCreate = Send::whenFilled;
    Send onEdit = Send::whenChanged;
};

// A field with its getter: the record's stored value as JSON (null for
// none).
template <typename T> struct FieldDef {
    Field field;
    std::function<Json(const T &)> get;
};
// Two fields side by side, equal widths.
template <typename T> struct FieldPair {
    FieldDef<T> left;
    FieldDef<T> right;
};
// A small upper-case heading between fields.
struct FormHeading {
    QString text;
};
template <typename T> using FormItem = std::variant<FieldDef<T>, FieldPair<T>, FormHeading>;
template <typename T> struct FormSpec {
    std::vector<FormItem<T>> items;
};

// JSON of optional record values, for getters.
inline Json jsonOf(const std::optional<QString> &v) { return v ? Json(*v) : Json(); }
inline Json jsonOf(const std::optional<double> &v) { return v ? Json(*v) : Json(); }
inline Json jsonOf(const std::optional<qint64> &v) { return v ? Json(*v) : Json(); }
inline Json jsonOf(const QString &v) { return Json(v); }
inline Json jsonOf(bool v) { return Json(v); }

// The text a number field starts with: the shortest decimal form that
// reads back as the same value, a whole number with ".0" (20 as "20.0").
QString numberText(double value);

// ---- the dialog ----

class FormDialog : public AppDialog {
    Q_OBJECT
public:
    // kind: the record's noun ("organisation"): titles "New <kind>" and
    // "Edit <kind>", button "Create <kind>" or "Save changes".
    FormDialog(QWidget *parent, const QString &kind, bool isEdit, int maxWidth = 480);

    // Titles that do not follow the noun (e.g. "New DPP record" with
    // "Create record").
    void setTitle(const QString &title);
    void setCreateLabel(const QString &label);
    // At most this tall (the form scrolls inside); 0: as tall as the screen
    // allows.
    void setMaxFormHeight(int height);
    // Fits the dialog's height to the form again after a part of it changed
    // size (a loaded choice replacing its spinner).
    void fitToContent();

    // Adds a captioned text field; the validator runs on save.
    QLineEdit *addTextField(const QString &caption, const QString &hint, const QString &text = {},
                            Validator validator = {});
    // Builds the form from its description, filled from the record (none:
    // a create, with each field's initial value).
    template <typename T> void describe(const FormSpec<T> &form, const std::optional<T> &record)
    {
        for (const FormItem<T> &item : form.items) {
            if (const auto *f = std::get_if<FieldDef<T>>(&item)) {
                addDescribed(f->field, record ? f->get(*record) : f->field.initial, record.has_value());
            } else if (const auto *pair = std::get_if<FieldPair<T>>(&item)) {
                addDescribedPair(pair->left.field, record ? pair->left.get(*record) : pair->left.field.initial,
                                 pair->right.field, record ? pair->right.get(*record) : pair->right.field.initial,
                                 record.has_value());
            } else if (const auto *heading = std::get_if<FormHeading>(&item)) {
                addHeading(heading->text);
            }
        }
    }
    void addDescribed(const Field &field, const Json &stored, bool edit);
    void addDescribedPair(const Field &left, const Json &leftStored, const Field &right,
                          const Json &rightStored, bool edit);
    void addHeading(const QString &text);
    // The control of a described field (QLineEdit, QPlainTextEdit,
    // Dropdown or Switch), null for an unknown key.
    QWidget *control(const std::string &key) const;
    // The bodies the described fields give now.
    Json createBody() const;
    Json editBody() const;
    Json body() const { return _edit ? editBody() : createBody(); }

    // The request of the save, given the body: (ApiClient, Json) for a
    // server-wide record, (ApiClient, QString org, Json) for one of the
    // selected organisation (the dialog refuses to send without one).
    template <typename Op> void setSubmit(Op op)
    {
        if constexpr (std::is_invocable_v<Op, ApiClient, QString, Json>) {
            _needsOrganisation = true;
            _send = [this, op = std::move(op)](Json body) {
                const std::optional<QString> org = kit::currentOrganisation();
                auto start = kit::bind(this, [op, body](ApiClient api, QString id) { return op(api, id, body); }, org);
                _perform(std::move(start));
            };
        } else {
            _needsOrganisation = false;
            _send = [this, op = std::move(op)](Json body) {
                auto start = kit::bind(this, [op, body](ApiClient api) { return op(api, body); }, std::nullopt);
                _perform(std::move(start));
            };
        }
    }
    // A custom body in place of the described one (e.g. extra keys).
    void setBodyBuilder(std::function<Json()> build) { _bodyBuilder = std::move(build); }

    // Adds any captioned control; validate (optional) runs on save and gives
    // the text to show under it.
    void addField(const QString &caption, QWidget *field,
                  std::function<std::optional<QString>()> validate = {});
    // Adds a control without caption (a switch row, a note).
    void addRow(QWidget *row);

    bool _isEdit() const { return _edit; }
    bool busy() const { return _busy; }
    std::optional<QString> error() const { return _error; }
    void setError(std::optional<QString> error);

    // A check before the request: a text stops the save and shows in the
    // red line.
    void setPrecheck(std::function<std::optional<QString>()> check) { _precheck = std::move(check); }

    Button *submitButton() const { return _submitButton; }
    Button *cancelButton() const { return _cancel; }

public Q_SLOTS:
    void _cancelForm();
    // Validates, saves and closes (see the save flow above).
    void _submit();

protected:
    virtual std::optional<QString> precheck();
    // Ends a failed save by the action error rule.
    void _submitFailed(std::exception_ptr failure);

    void reject() override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct FieldEntry {
        TextLabel *errorLabel;
        std::function<std::optional<QString>()> validate;
    };
    struct Described {
        Field field;
        Json stored;
        QWidget *control;
    };
    template <typename Start> void _perform(Start start)
    {
        using T = typename std::invoke_result_t<Start>::value_type;
        kit::DoneFn<T> saved;
        // Closed answering Accepted; busy stays set, the dialog is gone.
        if constexpr (std::is_void_v<T>)
            saved = [this] { QDialog::done(Accepted); };
        else
            saved = [this](T) { QDialog::done(Accepted); };
        kit::perform<Start, T>(QPointer<const QObject>(this), std::move(start), std::move(saved),
                               [this](std::exception_ptr failure) { _submitFailed(failure); });
    }
    QWidget *makeControl(const Field &field, const Json &stored, bool edit);
    QWidget *fieldBox(const QString &caption, QWidget *control, std::function<std::optional<QString>()> validate);
    std::optional<QString> textOf(const Described &d) const;
    bool validateAll();
    void fitHeight();
    void setBusy(bool busy);
    void placeField(const QString &caption, QWidget *field, std::function<std::optional<QString>()> validate);

    bool _edit;
    QString _kind;
    QString _createLabel;
    bool _busy = false;
    std::optional<QString> _error;
    TextLabel *_title;
    QWidget *_form;
    QVBoxLayout *_fields;
    TextLabel *_errorLine;
    QWidget *_errorGap;
    Button *_cancel;
    Button *_submitButton;
    std::vector<FieldEntry> _entries;
    std::function<std::optional<QString>()> _precheck;
    std::vector<Described> _described;
    bool _needsOrganisation = false;
    std::function<void(Json)> _send;
    std::function<Json()> _bodyBuilder;
    int _maxHeight = 0;
};

} // namespace ruvo::ui
