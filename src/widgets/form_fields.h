#pragma once
// The fields of a form and what the user did to them (FieldSet): the
// form dialog holds one, and so does each inline settings form. An edit
// sends a field only when the user edited its control (see form_dialog.h).
//
//   _form = new ui::FieldSet(this);
//   QLineEdit *window = ui::lineEdit(_form->add({.caption = "Window (seconds)", .key = "window_seconds",
//                                                .kind = Kind::whole, .whole = {.min = 0, .hex = false,
//                                                .message = "Window seconds must be ..."}}));
//   card->addWidget(ui::_field("Window (seconds)", window, "e.g. 300"));
//   _form->fillFrom(settings);                    // on every load and save reply
//   if (auto problem = _form->firstProblem()) ... // the edited fields' checks
//   const Json changes = _form->editBody();       // what the user changed

#include "core/json.h"
#include "core/readers.h"
#include "widgets/form_controls.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ruvo::ui {

using Validator = std::function<std::optional<QString>(const std::optional<QString> &)>;

// A text as every form checks and sends it, one line or more: every
// Unicode blank at both ends gone (spaces, tabs, no-break and ideographic
// spaces, line and paragraph breaks: what QString::trimmed() removes), what
// lies inside (blanks and breaks included) kept as typed. Validators read
// their text through it too.
QString lineValue(const QString &typed);

// When a field's key goes into the body. On an edit, a field the user has
// not edited sends its stored value for `always` (and for `whenFilled`
// when that shows something), never a read-back of its control; a
// whole-number field sends it as the whole number it shows (50.0 and the
// text " 50" as 50), and is checked as a typed one is.
enum class Send {
    whenFilled,  // only when the field holds something (create; also on an edit)
    whenChanged, // edit: only when the user edited it and it differs from the stored value
    always,      // every time (an empty field as null)
    never,
};

// The bounds and the message of a whole-number field. A blank text passes
// (the key is left out); any other text must read as a whole number
// (read::parseWhole: sign, decimal or "0x" hexadecimal, 64 bits; without
// `hex`, read::parseInt: sign and decimal digits only) within the bounds,
// else the message shows.
struct WholeRule {
    std::optional<qint64> min = std::nullopt;
    std::optional<qint64> max = std::nullopt;
    bool hex = true;
    QString message = QStringLiteral("Invalid number");
};
// The whole number a text reads as by that rule (none: not one).
OptInt readWhole(const WholeRule &rule, QStringView text);
// The validator of that rule (the one a whole-number field checks by
// default).
Validator wholeNumber(WholeRule rule);

// One field of a form.
struct Field {
    enum class Kind {
        text,     // trimmed at its ends by lineValue, one line or more; an emptied one is sent as
                  // null on an edit
        number,   // a decimal number (read::parseDouble); an emptied one is not sent (see clearable)
        whole,    // a whole number by `whole`; an emptied one is not sent (see clearable)
        password, // hidden, never prefilled, sent exactly as typed, only when not empty
        choice,   // a drop-down of `choices` (or of loaded ones), optionally after `none`
        toggle,   // a switch
    };
    QString caption;
    std::string key;
    QString hint = {};
    Kind kind = Kind::text;
    int lines = 1; // > 1: a multi-line text
    // Runs on save with the field's text (a choice: its value, "" for none):
    // on a create always, on an edit once the user edited the field (and
    // for an untouched whole number that is sent again). A whole-number
    // field without one checks `whole`.
    Validator validate = {};
    std::vector<Dropdown::Choice> choices = {}; // Kind::choice
    // A create's starting value (null: empty / the first entry / off); a
    // choice shown as radios also selects it for a stored none.
    Json initial = {};
    // When the key goes into a create's body and an edit's. An untouched
    // field on an edit sends its stored value for `always`, and for
    // `whenFilled` when it shows something; nothing otherwise.
    Send onCreate = Send::whenFilled;
    Send onEdit = Send::whenChanged;
    WholeRule whole = {}; // Kind::whole
    // Kind::choice: a first entry standing for no choice (kNoneChoice,
    // "— Any —"). A stored none shows as it; picking it on an edit sends
    // null when the stored value was not none; on a create it sends
    // nothing. Any other stored value the choices lack (a blank one, one
    // not offered, a none without such an entry, shown as kNoneChoice) is
    // an extra entry, selected, and is sent only when the user picks
    // another entry.
    std::optional<QString> none = std::nullopt;
    // Kind::choice: radio buttons in place of a drop-down (a stored value
    // they lack selects none of them).
    bool radios = false;
    // Kind::toggle: the switch before its caption rather than after it.
    bool switchFirst = false;
    // Kind::number and Kind::whole on an edit: emptying a field that held a
    // value sends null (clears it). By default an emptied number is not sent.
    bool clearable = false;
    // One-line fields: at most this many characters can be typed (0: no
    // limit). A longer stored text is kept whole: it cannot grow, and it is
    // sent only when the user edits it.
    int maxLength = 0;
};

// The fields of one form and what the user did to them: the controls, the
// value each was filled with, and whether the user has edited each since.
// The form dialog holds one, and so does each inline settings form; the
// caller lays the controls out.
class FieldSet : public QObject {
    Q_OBJECT
public:
    explicit FieldSet(QObject *parent = nullptr);
    ~FieldSet() override;

    // Adds a field, its control showing `stored`: a record's value
    // (record true: an edit) or a create's starting value. Returns the
    // control: a QLineEdit, a QPlainTextEdit, a Dropdown, a Switch or, for
    // radios, a column of QRadioButtons (each named key + "_" + value).
    QWidget *add(const Field &field, const Json &stored, bool record = true);
    // Shows a newly stored value (a load, a save's reply) and forgets the
    // user's edits of the field; a key the form lacks is ignored. Null is
    // read as fillFrom reads it.
    void fill(const std::string &key, const Json &stored);
    // Fills every field from the record's key. A present value other than
    // null is kept as it came (1 stays 1, an unknown text stays); a missing
    // key and a null alike are what the field then shows (its starting
    // value, a switch off, an empty field), and an untouched key that must
    // go sends that.
    void fillFrom(const Json &record);
    // Replaces a choice field's entries (loaded ones), keeping its stored
    // value (an edit) or its starting value; not an edit by the user.
    void setChoices(const std::string &key, const std::vector<Dropdown::Choice> &choices);

    size_t size() const { return _items.size(); }
    int indexOf(const std::string &key) const;
    const Field &field(size_t at) const;
    QWidget *control(size_t at) const;
    QWidget *control(const std::string &key) const;
    const Json &stored(const std::string &key) const;
    // Whether the user edited the field since it was filled.
    bool touched(const std::string &key) const;
    bool touched(size_t at) const;
    // The field's text as its validator reads it (a choice: its value, ""
    // for none; a switch: none).
    std::optional<QString> text(size_t at) const;
    // The value the field would send now (null: none or empty).
    Json value(const std::string &key) const;
    Json value(size_t at) const;
    // Whether the field is checked on save: always on a create, on an edit
    // once the user edited it, or when it is an untouched whole number that
    // is sent again.
    bool checked(size_t at) const;
    // The validator's message of a field that is checked, else none.
    std::optional<QString> problem(size_t at) const;
    // The first such message in field order, or none.
    std::optional<QString> firstProblem() const;
    // The bodies the fields give now, in field order.
    Json createBody() const;
    Json editBody() const;

Q_SIGNALS:
    // The user edited a field (typed, picked, flipped).
    void edited(const std::string &key);

private:
    struct Item;
    Item &item(size_t at) { return *_items[at]; }
    const Item &item(size_t at) const { return *_items[at]; }
    void show(Item &it, const Json &stored);
    void showValue(Item &it, const Json &stored);
    void markTouched(Item &it);
    std::vector<std::unique_ptr<Item>> _items;
    bool _filling = false;
};

// JSON of optional record values, for getters.
inline Json jsonOf(const std::optional<QString> &v) { return v ? Json(*v) : Json(); }
inline Json jsonOf(const std::optional<double> &v) { return v ? Json(*v) : Json(); }
inline Json jsonOf(const std::optional<qint64> &v) { return v ? Json(*v) : Json(); }
inline Json jsonOf(const QString &v) { return Json(v); }
inline Json jsonOf(bool v) { return Json(v); }

// The text a number field starts with: the shortest decimal form that
// reads back as the same value, never in exponent form, a whole number with
// ".0" (20 as "20.0", 100000 as "100000.0", 0.0001 as "0.0001").
QString numberText(double value);

} // namespace ruvo::ui
