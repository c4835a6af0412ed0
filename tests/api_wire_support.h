/*
 * Turns each kind of operation result into one line of text, so a table of wire tests can hold
 * plain expected strings. run() drives a task to its end and hands the value to the summary()
 * overload for its type; lists and pages call summary() again for their items, and missing
 * optional fields go through opt(). The overloads stand before the templates that call them,
 * because unqualified lookup from a template does not find later functions in this namespace for
 * the API's types.
 */
#pragma once
// Short text summaries of operation results, so wire tests can compare
// what an operation returned with one string per case.

#include "api/api_client.h"
#include "support/test_util.h"

#include <QStringList>
#include <type_traits>

namespace ruvo::test {

// A present but empty text stays an empty string, which tells it apart from a missing one.
inline QString opt(const OptText &t) { return t ? *t : QStringLiteral("none"); }
inline QString opt(const OptInt &v) { return v ? QString::number(*v) : QStringLiteral("none"); }
// QString::number keeps six significant digits by default: 12.3456789 gives "12.3457".
inline QString opt(const OptDouble &v) { return v ? QString::number(*v) : QStringLiteral("none"); }

inline QString summary(const Json &v) { return toJsonText(v); }
inline QString summary(const QString &s) { return s; }
inline QString summary(const std::optional<QString> &s) { return opt(s); }
inline QString summary(qint64 n) { return QStringLiteral("wrote ") + QString::number(n); }
// A plain C string would land here too, since pointer to bool beats the conversion to QString;
// pass a QString.
inline QString summary(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
inline QString summary(const QByteArray &b) { return QStringLiteral("bytes ") + QString::fromLatin1(b.toHex()); }
// Preferred to the QList template for a list of strings, so these join with "," and not ", ".
inline QString summary(const QStringList &l) { return u'[' + l.join(u',') + u']'; }
inline QString summary(const LoginResult &r)
{
    if (const auto *mfa = std::get_if<LoginMfaRequired>(&r))
        return QStringLiteral("mfa ") + mfa->mfaToken;
    return QStringLiteral("success ") + std::get<LoginSuccess>(r).token;
}
inline QString summary(const RawResponse &r)
{
    // Stays "none" when the reply holds neither JSON nor text, as in "204 none".
    QString body = QStringLiteral("none");
    if (const Json *j = r.json())
        body = QStringLiteral("json ") + toJsonText(*j);
    else if (const QString *t = r.text())
        body = QStringLiteral("text ") + *t;
    return QString::number(r.statusCode) + u' ' + body;
}
inline QString summary(const DemoBanner &b)
{
    return QStringLiteral("banner ") + summary(b.enabled) + u' ' + opt(b.purgeIntervalHours);
}
inline QString summary(const UserPublic &u) { return QStringLiteral("user ") + u.id + u' ' + u.email; }
inline QString summary(const TagSku &s) { return QStringLiteral("sku ") + s.id + u' ' + s.value + u' ' + opt(s.label); }
inline QString summary(const DppRecord &r) { return QStringLiteral("dpp ") + r.id + u' ' + r.gs1Sku; }
inline QString summary(const TagReading &r) { return QStringLiteral("reading ") + QString::number(r.value); }
inline QString summary(const TagAlert &a) { return QStringLiteral("alert ") + a.id + u' ' + opt(a.severity); }
inline QString summary(const TagEvent &e) { return QStringLiteral("event ") + e.tagId + u' ' + e.event; }
inline QString summary(const RecentActivity &a) { return QStringLiteral("recent ") + a.name + u' ' + opt(a.value); }
inline QString summary(const MapTag &m)
{
    return QStringLiteral("map ") + m.id + u' ' + QString::number(m.lat) + u' ' + QString::number(m.lon);
}
// Every other model: its id and name.
template <typename M>
    requires requires(const M &m) { m.id; m.name; }
// The overloads above win over this template for their own types, even where those also have an id
// and a name.
QString summary(const M &m)
{
    // Both texts go in with one arg() call, so a "%2" inside an id is not taken for a placeholder.
    return QStringLiteral("%1 %2").arg(m.id, m.name);
}
template <typename M> QString summary(const QList<M> &items)
{
    QStringList parts;
    for (const M &m : items)
        parts.append(summary(m));
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}
template <typename M> QString summary(const Paginated<M> &page)
{
    // The total comes from the reply, not from the items: "page 12 [a A, b B]" is two items out of
    // twelve.
    return QStringLiteral("page %1 ").arg(page.total) + summary(page.items);
}

// Runs an operation to its end: its summary, "api <status> <message>" for
// an ApiException, else "error <kind>".
template <typename T> QString run(QCoro::Task<T> task)
{
    try {
        // A void task has no value to pass to summary(), so that call must not even be compiled
        // for it.
        if constexpr (std::is_void_v<T>) {
            runSync(std::move(task));
            return QStringLiteral("done");
        } else {
            return summary(runSync(std::move(task)));
        }
    } catch (const ApiException &e) {
        return QStringLiteral("api %1 %2").arg(e.statusCode).arg(e.message);
    } catch (...) {
        return QStringLiteral("error ") + kindOf(std::current_exception());
    }
}

} // namespace ruvo::test
