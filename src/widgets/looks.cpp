/*
 * Chooses the label and colour in which a state, a flag, a status word, an HTTP code or a
 * permission mask is shown. The coloured cases name a Meaning, and meaningTint() alone binds it to
 * a brand colour, while the grey cases hand out a palette role. JSON status words first pass
 * through wordOf(), which keeps a null apart so that each look picks its own fallback. badgeCell()
 * then turns a finished look into a cell for a row.
 */
#include "widgets/looks.h"

#include "core/readers.h"
#include "theme/app_theme.h"
#include "widgets/error_texts.h"

#include <cmath>

namespace ruvo::ui {

namespace {


// The text of a status value; none for a missing or null one.
std::optional<QString> wordOf(const Json &status)
{
    if (status.is_null())
        return std::nullopt;
    return read::textForm(status);
}

} // namespace

Tint meaningTint(Meaning meaning)
{
    // With no default case, a compiler that checks enum switches can report a Meaning added later
    // without a colour. Muted leaves the switch for the role below, since it has no brand colour.
    switch (meaning) {
    case Meaning::positive:
        return Tint::rgba(brand::green);
    case Meaning::negative:
        return Tint::rgba(brand::red);
    case Meaning::caution:
        return Tint::rgba(brand::orange);
    case Meaning::running:
        return Tint::rgba(brand::blue);
    case Meaning::accent:
        return Tint::rgba(brand::accent);
    case Meaning::muted:
        break;
    }
    return Role::textMuted;
}

QColor stateColor(const std::optional<QString> &state) { return stateTint(state).color(); }

Tint stateTint(const std::optional<QString> &state)
{
    // Has to come before the dereference below: reading an empty optional is undefined.
    if (!state)
        return Role::textMuted;
    const QString &s = *state;
    if (s == QLatin1String("LOGGING") || s == QLatin1String("ARMED") || s == QLatin1String("READY"))
        return meaningTint(Meaning::positive);
    if (s == QLatin1String("ALERT") || s == QLatin1String("INVALID"))
        return meaningTint(Meaning::negative);
    if (s == QLatin1String("FINISHED"))
        return meaningTint(Meaning::running);
    if (s == QLatin1String("NEW"))
        return meaningTint(Meaning::accent);
    if (s == QLatin1String("SLEEP") || s == QLatin1String("STANDBY") || s == QLatin1String("BAP_MODE"))
        return Role::textSecondary;
    return Role::textMuted;
}

StatusLook onlineLook(const Reader &reader)
{
    return flagLook(reader.isOnline(), QStringLiteral("ONLINE"), QStringLiteral("OFFLINE"));
}

StatusLook flagLook(bool on, const QString &onLabel, const QString &offLabel)
{
    return on ? StatusLook{onLabel, meaningTint(Meaning::positive)} : StatusLook{offLabel, Role::textMuted};
}

StatusLook outcomeLook(bool success)
{
    return success ? StatusLook{QStringLiteral("OK"), meaningTint(Meaning::positive)}
                   : StatusLook{QStringLiteral("FAILED"), meaningTint(Meaning::negative)};
}

StatusLook licenceStatusLook(const Json &status)
{
    const std::optional<QString> word = wordOf(status);
    // An empty text counts as none here, so the badge is not left blank.
    if (!word || word->isEmpty())
        return {kDash, Role::textMuted};
    // Lower case serves the comparison only; the label comes from the word itself. "Trial" matches
    // "trial" and shows as "TRIAL" in orange.
    const QString w = word->toLower();
    Meaning m = Meaning::muted;
    if (w == QLatin1String("active"))
        m = Meaning::positive;
    else if (w == QLatin1String("trial"))
        m = Meaning::caution;
    else if (w == QLatin1String("revoked") || w == QLatin1String("expired"))
        m = Meaning::negative;
    return {word->toUpper(), meaningTint(m)};
}

StatusLook licenceRequestStatusLook(const Json &status)
{
    const std::optional<QString> word = wordOf(status);
    return {word.value_or(QStringLiteral("pending")).toUpper(), meaningTint(Meaning::caution)};
}

StatusLook commandStatusLook(const Json &status)
{
    // Upper-cased once for both the comparison and the label: "timeout" becomes "TIMEOUT" and
    // turns red.
    const QString w = wordOf(status).value_or(QStringLiteral("UNKNOWN")).toUpper();
    Meaning m = Meaning::muted;
    if (w == QLatin1String("COMPLETED"))
        m = Meaning::positive;
    else if (w == QLatin1String("FAILED") || w == QLatin1String("TIMEOUT"))
        m = Meaning::negative;
    else if (w == QLatin1String("RUNNING") || w == QLatin1String("PENDING"))
        m = Meaning::running;
    return {w, meaningTint(m)};
}

Tint httpStatusTint(int status)
{
    if (status >= 200 && status < 300)
        return meaningTint(Meaning::positive);
    if (status >= 400 && status < 500)
        return meaningTint(Meaning::caution);
    if (status >= 500)
        return meaningTint(Meaning::negative);
    return Role::textMuted;
}

Cell badgeCell(const StatusLook &look, int padding)
{
    Cell badge = Cell::badge(look.label, look.tint.color(), 0);
    badge.fixed = badgeWidth(look.label) + padding;
    return badge;
}

const QFont &keyFont()
{
    static const QFont font = appMonoFont(13, 600);
    return font;
}

Cell defaultBadgeCell(int padding)
{
    return badgeCell({QStringLiteral("DEFAULT"), meaningTint(Meaning::accent)}, padding);
}

QString _permissionLabel(const Json &value)
{
    qint64 mask = 0;
    if (value.is_number()) {
        // Compared before any conversion: 1e300 is simply "FULL".
        const double d = std::trunc(value.get<double>());
        // A signed integer is read exactly. Unsigned and fractional numbers take the branches
        // below, where the bounds are tested first because converting a double outside the range
        // of qint64 is undefined. 14.9 is truncated to 14 and ends as "WRITE".
        if (value.is_number_integer() && !value.is_number_unsigned())
            mask = value.get<qint64>();
        else if (d >= 15)
            return QStringLiteral("FULL");
        else if (d < 0)
            return kDash;
        else
            mask = qint64(d);
    } else {
        const std::optional<read::DecimalText> d = read::parseDecimalText(read::textForm(value));
        if (d && !d->negative && d->large)
            return QStringLiteral("FULL");
        // Unreadable text, or a large negative number, leaves the mask at 0 and so ends as the
        // dash.
        if (d && !d->large)
            mask = d->negative ? -d->value : d->value;
    }
    if (mask < 0)
        return kDash; // no bits to read in a negative mask
    if (mask >= 15)
        return QStringLiteral("FULL");
    // Tested before the letters, which would spell 14 (2 + 4 + 8) as "CUD".
    if (mask == 14)
        return QStringLiteral("WRITE");
    // Only 0 to 13 get here: 5 is 1 + 4 and gives "RU", 0 sets no letter and gives the dash.
    QString letters;
    if (mask & 1)
        letters += QLatin1Char('R');
    if (mask & 2)
        letters += QLatin1Char('C');
    if (mask & 4)
        letters += QLatin1Char('U');
    if (mask & 8)
        letters += QLatin1Char('D');
    return letters.isEmpty() ? kDash : letters;
}

} // namespace ruvo::ui
