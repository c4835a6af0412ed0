#pragma once
// The form dialog of every create and edit, its form description, the
// form controls, and the field set that both the dialog and the inline
// settings forms (the auto-ban, two-step verification and demo settings
// cards) are built on.
//
// A form is described once per record: each field's caption, key, getter
// and validator. The dialog fills its controls from the record, validates
// on save, and writes the create body (the fields that are filled) or the
// edit body, then sends it through the operation it was given:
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
// An edit never rewrites what the user left alone. Whether a field goes
// into an edit body is decided by whether the user edited its control
// (typed into it, picked another entry, flipped it), never by reading the
// control back and comparing it with the stored value: a control cannot
// always show a stored value exactly (line breaks, no-break spaces, 300.0,
// a value outside its choices), so a read-back would send it changed. A
// field the user left alone sends nothing (an untouched save sends {}),
// is not validated, and a key that must always go sends the stored JSON
// value exactly as it came (1 stays 1, null stays null). A field the user
// edited sends what it shows, when that differs from the stored value
// (texts exactly, numbers by value, whole numbers on 64 bits).
//
// Field kinds (Field::Kind), each one line of a FormSpec:
//
//   text      {.caption = "Notes", .key = "notes", .lines = 3}
//   number    {.caption = "CO2e (kg)", .key = "co2e_kg", .kind = Kind::number, .validate = ui::_optionalNumber}
//   whole     {.caption = "Max tags", .key = "max_tags", .kind = Kind::whole,
//              .whole = {.min = 0, .message = "Max tags must be a non-negative integer."}}
//   password  {.caption = "Password", .key = "password", .kind = Kind::password}
//   choice    {.caption = "Manufacturer", .key = "product_manufacturer_id", .kind = Kind::choice,
//              .none = ui::kNoneChoice}                  // choices fixed here or loaded, see below
//   toggle    {.caption = "Enabled", .key = "enabled", .kind = Kind::toggle, .switchFirst = true}
//
// Choices the dialog loads itself, once, when it opens (one after another;
// "Loading…" under each caption meanwhile, a failure's text in its place;
// saving is never held up by them):
//
//   dialog->loadChoices({
//       ui::choicesFrom("product_manufacturer_id",
//                       [](ApiClient api, QString org) { return api.manufacturers(org); },
//                       [](const Manufacturer &m) { return ui::Dropdown::Choice{m.id, m.name}; }),
//       ui::choicesFrom("product_representative_id", ...)});
//
// A dialog without an operation only collects: a save that passes the
// checks closes it with the body as its answer (a licence decision).
//
// A save whose operation answers a value (a created token) closes the
// dialog with that value, and the opener receives it:
//
//   dialog->setSubmit([](ApiClient api, Json body) { return api.createApiToken(body); });
//   openDialog(dialog, [this](Json reply) { _showToken(reply); }); // screen_kit.h
//
// The save flow: validators run only on save; a failing one shows its text
// under its field (or, with setValidationInErrorLine, the first failure in
// the red line), the first failing field takes the focus and scrolls into
// view with its caption, and nothing is sent; an organisation operation
// without a selected organisation shows "No organisation selected." in the
// red line; then the precheck; otherwise the dialog turns busy (the accent
// button shows a white spinner, both buttons are disabled, Escape, a click
// outside and closing do nothing), sends, and closes answering Accepted on
// success; a failure clears busy and shows the action error text in the red
// line (always in view above the buttons), keeping what the user typed.
// Every message is read out on each failed save, the same one again too.
//
// Keys: Enter in a one-line field or on a drop-down saves; Enter on a
// focused button presses that button ("Cancel" cancels); Escape cancels
// unless a save runs. The first field has the focus when the dialog opens.
//
// An inline settings form holds its fields in a FieldSet and lays the
// controls out itself:
//
//   _form = new ui::FieldSet(this);
//   QLineEdit *window = ui::lineEdit(_form->add({.caption = "Window (seconds)", .key = "window_seconds",
//                                                .kind = Kind::whole, .whole = {.min = 0, .hex = false,
//                                                .message = "Window seconds must be ..."}}));
//   card->addWidget(ui::_field("Window (seconds)", window, "e.g. 300"));
//   _form->fillFrom(settings);                    // on every load and save reply
//   if (auto problem = _form->firstProblem()) ... // the edited fields' checks
//   const Json changes = _form->editBody();       // what the user changed

#include "core/readers.h"
#include "widgets/dialog_base.h"
#include "widgets/error_texts.h"
#include "widgets/form_fields.h"
#include "widgets/kit_await.h"
#include "widgets/vision_widgets.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <variant>
#include <vector>

class QBoxLayout;
class QButtonGroup;
class QPlainTextEdit;
class QScrollArea;

namespace ruvo::ui {

// A field with its getter: the record's stored value as JSON (null for
// none). Without a getter the field shows its initial value also on an
// edit (a field the record does not hold: "Extend by (days)").
namespace kit {
// A request's answer as JSON, for one awaiting place of every answer type:
// null when it answers nothing or a value JSON cannot hold.
template <typename X> QCoro::Task<Json> answerOf(QCoro::Task<X> task)
{
    if constexpr (std::is_void_v<X>) {
        co_await std::move(task);
        co_return Json();
    } else if constexpr (std::is_constructible_v<Json, X>) {
        X answer = co_await std::move(task);
        co_return Json(std::move(answer));
    } else {
        co_await std::move(task);
        co_return Json();
    }
}
} // namespace kit

template <typename T> struct FieldDef {
    Field field;
    std::function<Json(const T &)> get = {};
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
// The items of a form of records of type T. A form without a record (a
// create nothing prefills, a decision) is a FormSpec<> of plain fields, each
// showing its initial value:
//
//   const ui::FormSpec<> form{{ui::Field{.caption = QStringLiteral("Device ID"), .key = "device_id"},
//                              ui::Field{.caption = QStringLiteral("Product"), .key = "product",
//                                        .initial = Json("RuvoDroid")}}};
//   describe(form);
template <typename T> struct FormItemOf {
    using type = std::variant<FieldDef<T>, FieldPair<T>, FormHeading>;
};
template <> struct FieldPair<void> {
    Field left;
    Field right;
};
template <> struct FormItemOf<void> {
    using type = std::variant<Field, FieldPair<void>, FormHeading>;
};
template <typename T> using FormItem = typename FormItemOf<T>::type;
template <typename T = void> struct FormSpec {
    std::vector<FormItem<T>> items;
};

// The texts of a loaded choice field while its entries load, and when none
// exist (empty: the drop-down shows, holding only its none entry).
struct LoadedChoiceTexts {
    QString loading = QStringLiteral("Loading\u2026");
    QString empty = {};
};

// One load of a choice field's entries (see FormDialog::loadChoices).
struct ChoiceLoad {
    std::string key;
    LoadedChoiceTexts texts;
    bool needsOrganisation = false;
    // Starts the request for `owner`; done gets the entries in the
    // server's order.
    std::function<void(const QObject *owner, std::optional<QString> org,
                        std::function<void(std::vector<Dropdown::Choice>)> done, kit::FailedFn failed)>
        start;
};

// The entries of the field `key`: the operation ((ApiClient, QString org)
// or (ApiClient)) gives a list, toChoice makes each element an entry.
template <typename Op, typename ToChoice>
ChoiceLoad choicesFrom(std::string key, Op op, ToChoice toChoice, LoadedChoiceTexts texts = {})
{
    ChoiceLoad load;
    load.key = std::move(key);
    load.texts = std::move(texts);
    load.needsOrganisation = kit::isOrgOp<Op>;
    load.start = [op = std::move(op), toChoice = std::move(toChoice)](
                     const QObject *owner, std::optional<QString> org,
                     std::function<void(std::vector<Dropdown::Choice>)> done, kit::FailedFn failed) {
        auto starter = kit::bind(owner, op, std::move(org));
        using List = typename std::invoke_result_t<decltype(starter)>::value_type;
        kit::perform<decltype(starter), List>(
            QPointer<const QObject>(owner), std::move(starter),
            [done = std::move(done), toChoice](List list) {
                std::vector<Dropdown::Choice> entries;
                for (const auto &element : list)
                    entries.push_back(toChoice(element));
                done(std::move(entries));
            },
            std::move(failed));
    };
    return load;
}

// ---- the dialog ----

class FormDialog : public AppDialog {
    Q_OBJECT
public:
    // kind: the record's noun ("organisation"): titles "New <kind>" and
    // "Edit <kind>", button "Create <kind>" or "Save changes". width: the
    // dialog's, its insets of 24 included; narrower when the window is.
    //
    // The title stays at the top, the actions and the red line above them
    // at the bottom, always in view; the fields scroll between them when
    // the window is too low for all of it.
    FormDialog(QWidget *parent, const QString &kind, bool isEdit, int width = 480);

    // Titles that do not follow the noun (e.g. "New DPP record" with
    // "Create record"): AppDialog::setTitle.
    void setCreateLabel(const QString &label);
    // At most this tall (the form scrolls inside); 0: as tall as the screen
    // allows.
    void setMaxFormHeight(int height);
    // Fits the dialog's height to the form again after a part of it changed
    // size (it grows and shrinks with its messages by itself).
    void fitToContent();

    // Adds a captioned text field; the validator runs on save.
    QLineEdit *addTextField(const QString &caption, const QString &hint, const QString &text = {},
                            Validator validator = {});
    // Builds the form from its description, filled from the record (none:
    // a create, with each field's initial value).
    template <typename T> void describe(const FormSpec<T> &form, const std::optional<T> &record)
    {
        auto stored = [&record](const FieldDef<T> &f) {
            return record && f.get ? f.get(*record) : f.field.initial;
        };
        for (const FormItem<T> &item : form.items) {
            if (const auto *f = std::get_if<FieldDef<T>>(&item)) {
                addDescribed(f->field, stored(*f), record.has_value());
            } else if (const auto *pair = std::get_if<FieldPair<T>>(&item)) {
                addDescribedPair(pair->left.field, stored(pair->left), pair->right.field, stored(pair->right),
                                 record.has_value());
            } else if (const auto *heading = std::get_if<FormHeading>(&item)) {
                addHeading(heading->text);
            }
        }
    }
    // A form without a record: every field starts from its initial value.
    void describe(const FormSpec<> &form);
    void addDescribed(const Field &field, const Json &stored, bool edit);
    void addDescribedPair(const Field &left, const Json &leftStored, const Field &right,
                          const Json &rightStored, bool edit);
    void addHeading(const QString &text);
    // The control of a described field (QLineEdit, QPlainTextEdit,
    // Dropdown or Switch), null for an unknown key.
    QWidget *control(const std::string &key) const;
    // The value a described field would send now (null: none or empty).
    Json value(const std::string &key) const;
    // The bodies the described fields give now (see FieldSet).
    Json createBody() const;
    Json editBody() const;
    // The described fields.
    FieldSet *fields() const { return _set; }
    Json body() const { return _edit ? editBody() : createBody(); }

    // Fills described choice fields from loads the dialog runs once, one
    // after another, when it is first shown (see choicesFrom). Until all
    // have answered each field shows its loading text under its caption;
    // a failure shows its text there instead (the stored values stay and
    // nothing is sent for them); without a selected organisation an
    // organisation load shows "No organisation selected.". Once loaded, an
    // edit shows its stored value (a value the list lacks as an extra
    // entry, sent only when the user picks another), a create its initial
    // value or else the first entry.
    void loadChoices(std::vector<ChoiceLoad> loads);
    // Whether choices are still loading.
    bool choicesLoading() const { return _choicesLoading; }

    // The request of the save, given the body: (ApiClient, Json) for a
    // server-wide record, (ApiClient, QString org, Json) for one of the
    // selected organisation (the dialog refuses to send without one). An
    // operation that answers JSON (a created token's reply) closes the
    // dialog with that answer (AppDialog::answer), for the opener.
    template <typename Op> void setSubmit(Op op)
    {
        // Held as one function type for every operation: the save's
        // request and its answer are awaited in one place, compiled once.
        constexpr bool inOrganisation = std::is_invocable_v<Op, ApiClient, QString, Json>;
        using Task = std::conditional_t<inOrganisation, std::invoke_result<Op, ApiClient, QString, Json>,
                                        std::invoke_result<Op, ApiClient, Json>>;
        using T = typename Task::type::value_type;
        constexpr bool answers = !std::is_void_v<T> && std::is_constructible_v<Json, T>;
        if constexpr (inOrganisation)
            setSubmitted(true, answers, [op = std::move(op)](ApiClient api, QString org, Json body) {
                return kit::answerOf(op(api, org, body));
            });
        else
            setSubmitted(false, answers, [op = std::move(op)](ApiClient api, QString, Json body) {
                return kit::answerOf(op(api, body));
            });
    }
    // The request of the save, its answer as JSON (null when it answers
    // none or one the opener does not read).
    using Submit = std::function<QCoro::Task<Json>(ApiClient, QString org, Json body)>;
    // As setSubmit: `answers` closes the dialog with the request's answer.
    void setSubmitted(bool inOrganisation, bool answers, Submit submit);
    // A custom body in place of the described one (e.g. extra keys).
    void setBodyBuilder(std::function<Json()> build) { _bodyBuilder = std::move(build); }
    // The order of the keys in the described bodies when it is not the
    // order of the fields on screen (two fields side by side whose keys
    // stand apart in the body); keys not named follow in field order.
    void setKeyOrder(std::vector<std::string> keys) { _keyOrder = std::move(keys); }

    // Adds any captioned control; validate (optional) runs on save and gives
    // the text to show under it.
    void addField(const QString &caption, QWidget *field,
                  std::function<std::optional<QString>()> validate = {});
    // Adds a control without caption (a switch row, a note).
    void addRow(QWidget *row);

    // Validators run in field order and the first failure shows in the red
    // line, in place of the texts under the fields (dialogs whose checks
    // read as sentences: "Max tags must be a non-negative integer.").
    void setValidationInErrorLine(bool inErrorLine) { _validationInErrorLine = inErrorLine; }

    bool _isEdit() const { return _edit; }
    bool busy() const { return _busy; }
    std::optional<QString> error() const { return _error; }
    // Sets or clears the red line (above the buttons, always in view).
    void setError(std::optional<QString> error);

    // A check after the validators and the organisation: a text stops the
    // save and shows in the red line; an empty text closes the dialog
    // answering Rejected without sending (a blank input that means "never
    // mind").
    void setPrecheck(std::function<std::optional<QString>()> check) { _precheck = std::move(check); }

    Button *submitButton() const { return _submitButton; }
    Button *cancelButton() const { return _cancel; }

public Q_SLOTS:
    void _cancelForm();
    // Validates, saves and closes (see the save flow above).
    void _submit();

Q_SIGNALS:
    // The loaded choices arrived or failed.
    void choicesLoaded();

protected:
    virtual std::optional<QString> precheck();
    // Ends a failed save by the action error rule.
    void _submitFailed(std::exception_ptr failure);

    void setVisible(bool visible) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct FieldEntry {
        TextLabel *errorLabel;
        QWidget *control; // described by the message while it shows
        QWidget *box;     // the caption, the control and the message
        std::function<std::optional<QString>()> validate;
    };
    struct LoadedField {
        size_t described;
        LoadedChoiceTexts texts;
        QWidget *loading;
        TextLabel *failure;
        TextLabel *empty;
        std::vector<Dropdown::Choice> entries;
    };
    QWidget *fieldBox(const QString &caption, QWidget *control, std::function<std::optional<QString>()> validate);
    void addDescribedTo(QBoxLayout *layout, const Field &field, const Json &stored, bool edit, int stretch);
    bool validateAll();
    // The red line's text, read out each time; the field it is about (if
    // any) brought into view with the focus.
    void showError(std::optional<QString> error, const FieldEntry *field);
    // Gives a failing field the focus and scrolls its box, caption first,
    // into view once the form is laid out with its messages.
    void revealField(const FieldEntry &field);
    int formWidth() const;
    void fitHeight();
    void setBusy(bool busy);
    void placeField(const QString &caption, QWidget *field, std::function<std::optional<QString>()> validate);
    void noteFocusable(QWidget *control);
    // What takes the keyboard for a field's control (itself, or a row's
    // first control that does), if it can now.
    QWidget *keyboardTarget(QWidget *control) const;
    void focusFirstField();
    void runChoiceLoads();
    void runChoiceLoad(size_t at);
    void choicesFailed(const QString &text);
    void applyLoadedChoices();
    void showLoadState();

    bool _edit;
    QString _kind;
    QString _createLabel;
    bool _busy = false;
    std::optional<QString> _error;
    TextLabel *_title;
    QScrollArea *_scroll;
    QWidget *_form;
    QWidget *_actions;
    QVBoxLayout *_fields;
    TextLabel *_errorLine;
    QWidget *_errorGap; // holds the red line above the buttons, the gap above it included
    Button *_cancel;
    Button *_submitButton;
    std::vector<FieldEntry> _entries;
    std::function<std::optional<QString>()> _precheck;
    FieldSet *_set;
    std::vector<QWidget *> _boxes; // per described field: its caption, control and message
    std::vector<QPointer<QWidget>> _focusable; // the fields in form order
    bool _needsOrganisation = false;
    std::function<void(Json)> _send;
    std::function<Json()> _bodyBuilder;
    std::vector<std::string> _keyOrder;
    Json ordered(Json body) const;
    int _maxHeight = 0;
    bool _validationInErrorLine = false;
    bool _shownOnce = false;
    std::vector<ChoiceLoad> _choiceLoads;
    std::vector<LoadedField> _loadedFields;
    bool _choicesLoading = false;
    bool _choicesAsked = false;
    std::optional<QString> _choicesFailure;
};

} // namespace ruvo::ui
