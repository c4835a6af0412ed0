/*
 * Turns colour texts into colours and builds the form that creates or edits a passport template.
 * templateForm() declares the fields, each with a getter for its stored value; the dialog passes
 * them to describe(), then decorates the two colour fields and picks the update or create call by
 * whether a template was given. A Swatch sits inside each colour field and parses the text afresh
 * through parseHexColor() when it changes or repaints, so no parsed colour is kept that could go
 * stale.
 */
#include "screens/passports/dpp_template_dialog.h"

#include "core/readers.h"
#include "theme/app_theme.h"
#include "widgets/error_texts.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>

namespace ruvo {

// The text is narrowed step by step, and each failed step returns none. "#abc" loses its "#",
// doubles to "aabbcc" and gives 0xAABBCC; "#12345" keeps five characters and gives none.
std::optional<QColor> parseHexColor(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Without its blanks a colour is at most "#" and six digits: anything
    // longer is none, told without a copy (a row parses its colours on
    // every paint, and the server may send a megabyte).
    const QStringView bare = QStringView(*text).trimmed();
    if (bare.size() > 7)
        return std::nullopt;
    QString s = bare.toString();
    const qsizetype hash = s.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        s.remove(hash, 1);
    // Doubling comes before blanks and signs are looked at: "# 1f" leaves " 1f", doubles to "
    // 11ff", trims to "11ff" and gives #0011ff, while "+1f" becomes "++11ff" and fails at the
    // second sign.
    if (s.size() == 3) {
        QString doubled;
        for (QChar c : s)
            doubled.append(c).append(c);
        s = doubled;
    }
    // Seven characters without a "#" pass the length check above and are turned away here.
    if (s.size() != 6)
        return std::nullopt;
    // The six characters as one lenient base-16 number.
    QStringView digits = QStringView(s).trimmed();
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == QLatin1Char('+') || digits.front() == QLatin1Char('-'))) {
        negative = digits.front() == QLatin1Char('-');
        digits = digits.mid(1);
    }
    // A sign with nothing but blanks before it, such as "#     +", leaves no digits.
    if (digits.isEmpty())
        return std::nullopt;
    // At most six digits reach the loop, so the value cannot exceed 0xFFFFFF and cannot overflow.
    qint64 value = 0;
    for (QChar c : digits) {
        // isDigit() also accepts digits of other scripts; the bound of 128 keeps them out, because
        // subtracting '0' is right for ASCII digits alone.
        const int d = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                      : (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ? c.unicode() - 'a' + 10
                      : (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ? c.unicode() - 'A' + 10
                                                                          : -1;
        if (d < 0)
            return std::nullopt;
        value = value * 16 + d;
    }
    if (negative)
        value = -value;
    // The mask takes the low 24 bits, so "-00001" is -1 and gives FFFFFF, white.
    return QColor::fromRgb(QRgb(0xFF000000u | (quint32(value) & 0xFFFFFFu)));
}

namespace {

using ui::Field;
using ui::jsonOf;
using TemplateDef = ui::FieldDef<PassportTemplate>;


// The square at the end of a colour field: the colour typed, or clear.
class Swatch : public QWidget {
public:
    static constexpr int kSide = 18;
    static constexpr int kInset = 8;

    // The field is the parent, so it owns the swatch and _field stays valid for as long as the
    // swatch can use it.
    explicit Swatch(QLineEdit *field) : QWidget(field), _field(field)
    {
        setFixedSize(kSide, kSide);
        // Clicks on the square go through to the field, which takes the focus as usual.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        field->installEventFilter(this);
        QMargins m = field->textMargins();
        // Adds 18 + 8 = 26 pixels to the margin the field already has, so typed text never runs
        // under the square.
        m.setRight(m.right() + kSide + kInset);
        field->setTextMargins(m);
        connect(field, &QLineEdit::textChanged, this, [this] { redraw(); });
        // Placed and drawn once by hand, since a prefilled field may see no further text change.
        place();
        redraw();
    }
    std::optional<QColor> colour() const { return parseHexColor(_field->text()); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The swatch is in no layout, so it follows the field's width by watching its resizes;
        // returning false lets the field handle the event too.
        if (event->type() == QEvent::Resize)
            place();
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(vc().border, 1));
        const std::optional<QColor> c = colour();
        p.setBrush(c ? QBrush(*c) : QBrush(Qt::NoBrush));
        // The half-pixel inset centres the one-pixel border on whole pixels and keeps it inside
        // the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }

private:
    // Each keystroke repaints it; the colour it shows is also its
    // "colour" property (invalid: clear), for assistive checks and tests.
    void redraw()
    {
        const std::optional<QColor> c = colour();
        setProperty("colour", c ? *c : QColor());
        // The name is the normalised form, so "#abc" shows as "#aabbcc".
        setToolTip(c ? c->name() : QString()); // any text: shown through plainToolTip
        update();
    }
    // Right-aligned and vertically centred: in a field of 200 by 40 the square lands at x = 200 -
    // 8 - 18 = 174, y = (40 - 18) / 2 = 11.
    void place() { move(_field->width() - kInset - kSide, (_field->height() - kSide) / 2); }

    QLineEdit *_field;
};

// Shorthand for a plain text field: caption, body key, hint and getter are set, and the other
// settings keep their defaults.
TemplateDef templateText(const char *caption, const char *key, const QString &hint, std::function<Json(const PassportTemplate &)> get)
{
    return TemplateDef{{.caption = QString::fromUtf8(caption), .key = key, .hint = hint}, std::move(get)};
}

ui::FormSpec<PassportTemplate> templateForm()
{
    std::vector<ui::Dropdown::Choice> types;
    // The code serves as both the stored value and the shown label.
    for (const QString &code : read::_tagTypeCodes())
        types.push_back({code, code});
    return {{
        TemplateDef{{.caption = QStringLiteral("Name"), .key = "name", .hint = QStringLiteral("Template name"),
             .validate = ui::_nameRequired, .onCreate = ui::Send::always},
            [](const PassportTemplate &t) { return jsonOf(t.name); }},
        templateText("Logo URL", "logo_url", ui::kDash, [](const PassportTemplate &t) { return jsonOf(t.logoUrl); }),
        ui::FieldPair<PassportTemplate>{
            templateText("Primary color", "primary_color", QStringLiteral("#RRGGBB"),
                 [](const PassportTemplate &t) { return jsonOf(t.primaryColor); }),
            templateText("Accent color", "accent_color", QStringLiteral("#RRGGBB"),
                 [](const PassportTemplate &t) { return jsonOf(t.accentColor); })},
        templateText("Font family", "font_family", ui::kDash, [](const PassportTemplate &t) { return jsonOf(t.fontFamily); }),
        TemplateDef{{.caption = QStringLiteral("Auto-bind tag type"),
             .key = "auto_bind_tag_type",
             .kind = Field::Kind::choice,
             .choices = types,
             .none = QStringLiteral("\u2014 Any \u2014")},
            [](const PassportTemplate &t) { return jsonOf(t.autoBindTagType); }},
        templateText("Auto-bind chip manufacturer", "auto_bind_chip_manufacturer", ui::kDash,
             [](const PassportTemplate &t) { return jsonOf(t.autoBindChipManufacturer); }),
        TemplateDef{{.caption = QStringLiteral("Default template"),
             .key = "is_default",
             .kind = Field::Kind::toggle,
             .initial = false,
             .onCreate = ui::Send::always,
             .switchFirst = true},
            [](const PassportTemplate &t) { return jsonOf(t.isDefault); }},
    }};
}

} // namespace

// The base class is initialised before the member, so has_value() is read before tpl is moved
// away; from then on the code must use _template.
PassportTemplateFormDialog::PassportTemplateFormDialog(QWidget *parent, std::optional<PassportTemplate> tpl)
    : ui::FormDialog(parent, QStringLiteral("passport template"), tpl.has_value()), _template(std::move(tpl))
{
    setObjectName(QStringLiteral("passportTemplateFormDialog"));
    setCreateLabel(QStringLiteral("Create template"));
    describe(templateForm(), _template);
    // The body's order differs from the form's: the default flag is shown last but sent before the
    // two auto-bind keys.
    setKeyOrder({"name", "logo_url", "primary_color", "accent_color", "font_family", "is_default",
                 "auto_bind_tag_type", "auto_bind_chip_manufacturer"});
    for (const char *key : {"primary_color", "accent_color"}) {
        // The cast is unchecked, so both keys must stay plain text fields in templateForm(), and
        // describe() must have run.
        auto *field = static_cast<QLineEdit *>(control(key));
        auto *swatch = new Swatch(field);
        swatch->setObjectName(QString::fromLatin1(key) + QStringLiteral("Swatch"));
    }
    if (auto *url = qobject_cast<QLineEdit *>(control("logo_url")))
        url->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    if (_template) {
        // The id is copied into the callback, which then does not depend on the dialog's members.
        const QString id = _template->id;
        setSubmit([id](ApiClient api, QString org, Json body) { return api.updatePassportTemplate(org, id, body); });
    } else {
        setSubmit([](ApiClient api, QString org, Json body) { return api.createPassportTemplate(org, body); });
    }
}

} // namespace ruvo

#include "moc_dpp_template_dialog.cpp"
