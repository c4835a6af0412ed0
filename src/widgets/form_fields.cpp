#include "widgets/form_fields.h"

#include "core/readers.h"
#include "widgets/radio_group.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace ruvo::ui {

QString lineValue(const QString &typed) { return typed.trimmed(); }

Validator wholeNumber(WholeRule rule)
{
    return [rule = std::move(rule)](const std::optional<QString> &text) -> std::optional<QString> {
        const QString trimmed = lineValue(text.value_or(QString()));
        if (trimmed.isEmpty())
            return std::nullopt;
        const OptInt v = readWhole(rule, trimmed);
        if (!v || (rule.min && *v < *rule.min) || (rule.max && *v > *rule.max))
            return rule.message;
        return std::nullopt;
    };
}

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

// A stored float that holds a whole number of 64 bits (300.0), as that.
OptInt wholeFloat(const Json &stored)
{
    if (!stored.is_number_float())
        return std::nullopt;
    const double d = stored.get<double>();
    if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
        return qint64(d);
    return std::nullopt;
}

// A stored whole number in whole digits (300.0 as "300"); a fraction keeps
// its point, a text stays as it is.
QString wholeText(const Json &stored)
{
    if (const OptInt whole = wholeFloat(stored))
        return QString::number(*whole);
    if (stored.is_number_float())
        return numberText(stored.get<double>());
    return storedText(stored);
}

QString numberFieldText(const Json &stored)
{
    return stored.is_number_float() ? numberText(stored.get<double>()) : storedText(stored);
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
    if (const OptInt whole = wholeFloat(stored))
        return *whole == value;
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
    return !stored.is_string() || !lineValue(jsonString(stored)).isEmpty();
}

// What an untouched field sends of its stored value: the value exactly as
// it came (1 stays 1, null stays null), except that a whole-number field
// sends the whole number it shows (50.0 shows as 50 and goes as 50; a
// stored text " 60" as 60, the check having passed it; a blank one as
// null, as the empty field it shows).
Json storedToSend(const Field &field, const Json &stored)
{
    if (field.kind != Field::Kind::whole)
        return stored;
    if (const OptInt whole = wholeFloat(stored))
        return Json(*whole);
    if (stored.is_string()) {
        const QString text = lineValue(jsonString(stored));
        if (text.isEmpty())
            return Json();
        if (const OptInt whole = readWhole(field.whole, text))
            return Json(*whole);
    }
    return stored;
}

// Whether a field the user left alone goes into an edit's body, as its
// stored value.
bool sendsStored(const Field &field, const Json &stored)
{
    return field.onEdit == Send::always || (field.onEdit == Send::whenFilled && showsSomething(field, stored));
}

// What a field holds for a key the server never sent, or sent as null (a
// missing key and a null count alike): the value it then shows (a switch
// off, a choice its starting value, an empty field), so that it goes back
// as that and never as a null.
Json missingValue(const Field &field)
{
    if (!field.initial.is_null())
        return field.initial;
    if (field.kind == Field::Kind::toggle)
        return Json(false);
    return Json();
}

// A raw record's value for a field, null as missing.
Json recordValue(const Field &field, const Json &stored) { return stored.is_null() ? missingValue(field) : stored; }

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
        show(item(size_t(at)), recordValue(item(size_t(at)).field, stored));
}

void FieldSet::fillFrom(const Json &record)
{
    for (auto &it : _items) {
        const bool present = record.is_object() && record.contains(it->field.key);
        show(*it, recordValue(it->field, present ? record[it->field.key] : Json()));
    }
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
    const QString trimmed = lineValue(text(at).value_or(QString()));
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

bool FieldSet::checked(size_t at) const
{
    const Item &it = item(at);
    if (!it.record || it.touched)
        return true;
    // An untouched whole number that goes again goes as the number its
    // text reads as: a stored text that reads as none is refused as a
    // typed one would be.
    return it.field.kind == Field::Kind::whole && sendsStored(it.field, it.stored);
}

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
            // Left alone: what the server holds, as it came, for a key
            // that must go; nothing otherwise.
            if (sendsStored(field, it.stored))
                out[field.key] = storedToSend(field, it.stored);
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

} // namespace ruvo::ui

#include "moc_form_fields.cpp"
