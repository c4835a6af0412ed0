// Helpers of the resource files: body fields by kind, organisation access by
// role, list and page replies, and the list/create/update/delete pattern of
// organisation-scoped resources.

#include "sample_server.h"

#include <cmath>

namespace ruvo::sample {

namespace {

// Reads and checks request bodies, decides what a caller may do in an organisation, and builds
// list replies. addOrgResource() ties these together: its handlers find the organisation first,
// then the record, then check the right to write, and only then read the body and touch the shared
// state. readFields() drives the two kind helpers, hasKind() deciding and kindProblem() wording
// the refusal. A failed check leaves through an exception, so later lines can rely on what earlier
// ones established.
bool hasKind(const Json &value, Kind kind)
{
    switch (kind) {
    case Kind::Text: return value.is_string();
    case Kind::Number: return value.is_number();
    case Kind::Integer:
        // JSON clients may send whole numbers as floats: 3.0 equals its floor and passes, 3.5 does
        // not.
        return value.is_number_integer()
               || (value.is_number_float() && std::floor(value.get<double>()) == value.get<double>());
    case Kind::Flag: return value.is_boolean();
    case Kind::Object: return value.is_object();
    case Kind::List: return value.is_array();
    case Kind::Any: return true;
    }
    return false;
}

std::pair<const char *, const char *> kindProblem(Kind kind)
{
    switch (kind) {
    case Kind::Text: return {"string_type", "Input should be a valid string"};
    case Kind::Number: return {"float_type", "Input should be a valid number"};
    case Kind::Integer: return {"int_type", "Input should be a valid integer"};
    case Kind::Flag: return {"bool_type", "Input should be a valid boolean"};
    case Kind::Object: return {"dict_type", "Input should be a valid dictionary"};
    case Kind::List: return {"list_type", "Input should be a valid list"};
    case Kind::Any: break;
    }
    return {"value_error", "Invalid value"};
}

} // namespace

// Copies only the listed keys, so other keys in the body are ignored. With create set, a left-out
// optional field becomes null and the record gets every key; without it, left-out fields stay out
// of the result, so merging it into a record changes only what was sent. Problems are noted field
// by field and settled by done() after the loop, so one reply can cover several fields.
Json readFields(const Call &call, const std::vector<Field> &fields, bool create)
{
    BodyCheck check(call);
    Json out = Json::object();
    for (const Field &field : fields) {
        if (!check.has(field.key)) {
            if (create && field.required)
                check.problem(Json::array({"body", field.key}), QStringLiteral("missing"),
                              QStringLiteral("Field required"), check.body());
            else if (create)
                out[std::string(field.key)] = nullptr;
            continue;
        }
        const Json &value = check.body()[std::string(field.key)];
        // Null clears an optional field. For a required one it falls through to the kind check,
        // which refuses it for every kind but Any.
        if (value.is_null() && !field.required) {
            out[std::string(field.key)] = nullptr;
            continue;
        }
        if (!hasKind(value, field.kind)) {
            const auto [type, msg] = kindProblem(field.kind);
            check.problem(Json::array({"body", field.key}), QString::fromLatin1(type), QString::fromLatin1(msg), value);
            continue;
        }
        // Blank text such as "   " trims to nothing and counts as too short when required; an
        // optional text may be empty.
        if (field.required && field.kind == Kind::Text && jsonString(value).trimmed().isEmpty()) {
            check.problem(Json::array({"body", field.key}), QStringLiteral("string_too_short"),
                          QStringLiteral("String should have at least 1 character"), value);
            continue;
        }
        // Text is stored trimmed, other kinds as received, so a 3.0 accepted as an integer stays a
        // float here.
        out[std::string(field.key)] = field.kind == Kind::Text ? Json(jsonString(value).trimmed().toStdString()) : value;
    }
    check.done();
    return out;
}

bool isSuperuser(const Json &user)
{
    // Only a JSON true matches; a 1 or the text "true" does not.
    return member(user, "is_superuser") == true;
}

void requireSuperuser(const Call &call)
{
    if (!isSuperuser(call.user()))
        fail(403, QStringLiteral("The user doesn't have enough privileges"));
}

// An empty result means no access, which organisationOf() and requireWriter() test for. A
// superuser is admin everywhere without needing a grant; for others the first matching grant
// decides.
QString roleIn(SampleState &state, const Json &user, const Json &organisationId)
{
    if (isSuperuser(user))
        return QStringLiteral("admin");
    for (const auto &grant : state.collection("permissions")) {
        if (member(grant, "user_id") == member(user, "id") && member(grant, "organisation_id") == organisationId)
            return jsonString(member(grant, "role"));
    }
    return {};
}

// An unknown organisation and one the caller has no role in give the same 404, so the reply does
// not reveal which ids exist.
Json &organisationOf(Call &call, const QString &id)
{
    Json *org = call.state.find("organisations", id);
    if (!org || roleIn(call.state, call.user(), member(*org, "id")).isEmpty())
        fail(404, QStringLiteral("Organisation not found"));
    return *org;
}

void requireWriter(Call &call, const Json &organisationId)
{
    const QString role = roleIn(call.state, call.user(), organisationId);
    // Every role other than "readonly" may write, so a newly added role can write unless it is
    // named here.
    if (role.isEmpty() || role == QLatin1String("readonly"))
        fail(403, QStringLiteral("The user doesn't have enough privileges"));
}

Json listReply(Json items, std::optional<size_t> total)
{
    // The size must be taken before the next line moves items away. A total is passed when items
    // is just one page: 100 of 250 records still report a count of 250.
    const size_t count = total.value_or(items.size());
    return {{"data", std::move(items)}, {"count", count}};
}

// The fallback serves only a missing parameter; "abc" and "-1" both end in a 422. Callers can
// therefore count on a result of zero or more.
qint64 queryInt(const Call &call, const QString &name, qint64 fallback)
{
    const auto text = call.queryValue(name);
    if (!text)
        return fallback;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    if (!ok || value < 0) {
        throw HttpError{422, Json::array({{{"type", "int_parsing"},
                                           {"loc", Json::array({"query", name.toStdString()})},
                                           {"msg", "Input should be a valid integer, unable to parse string as an integer"},
                                           {"input", text->toStdString()}}})};
    }
    return value;
}

// With 5 items, skip 3 and limit 10 the page holds items 3 and 4 and the count is 5. A skip past
// the end gives an empty page. Neither number may be negative, as skip is used directly as an
// index.
Json pageOf(const Json &items, qint64 skip, qint64 limit)
{
    Json out = Json::array();
    const qint64 n = qint64(items.size());
    for (qint64 i = skip; i < n && i < skip + limit; ++i)
        out.push_back(publicView(items[size_t(i)]));
    return listReply(std::move(out), items.size());
}

// The result holds copies, so changing them does not change the stored records.
Json ofOrganisation(SampleState &state, std::string_view collection, const QString &organisationId)
{
    Json out = Json::array();
    const std::string key = organisationId.toStdString();
    for (const auto &record : state.collection(collection)) {
        if (member(record, "organisation_id") == key)
            out.push_back(record);
    }
    return out;
}

void addOrgResource(RouteTable &routes, const OrgResource &r)
{
    const QString collectionPath = QStringLiteral("/organizations/{org}/") + r.path + QLatin1Char('/');
    const QString recordPath = collectionPath + QStringLiteral("{id}");
    // The handlers run after this function has returned, so r is captured by value instead of by
    // reference. Parameter 0 is the organisation, parameter 1 the record.
    const auto recordOr404 = [r](Call &call) -> Json & {
        organisationOf(call, call.params.value(0));
        Json *record = call.state.find(r.collection, call.params.value(1));
        // The record must belong to the organisation in the path; otherwise a member of one
        // organisation could reach another's records by id.
        if (!record || member(*record, "organisation_id") != call.params.value(0).toStdString())
            fail(404, r.noun + QStringLiteral(" not found"));
        return *record;
    };
    routes.get(collectionPath, [r](Call &call) {
        organisationOf(call, call.params.value(0));
        const Json items = ofOrganisation(call.state, r.collection, call.params.value(0));
        return Reply::json(pageOf(items, queryInt(call, QStringLiteral("skip"), 0),
                                  queryInt(call, QStringLiteral("limit"), 1000)));
    });
    routes.post(collectionPath, [r](Call &call) {
        const Json &org = organisationOf(call, call.params.value(0));
        // A stranger has already got a 404 above; a readonly member gets a 403 here, before the
        // body is read.
        requireWriter(call, member(org, "id"));
        Json fields = readFields(call, r.fields, true);
        // Set from the organisation in the path, after the body was read, so this value is the one
        // that is stored.
        fields["organisation_id"] = member(org, "id");
        return Reply::json(publicView(call.state.insert(r.collection, std::move(fields))));
    });
    routes.put(recordPath, [r, recordOr404](Call &call) {
        Json &record = recordOr404(call);
        requireWriter(call, member(record, "organisation_id"));
        // The body is read in full before the merge starts, so an exception from it leaves the
        // record unchanged.
        record.update(readFields(call, r.fields, false));
        record["updated_at"] = SampleState::isoTime(call.state.now()).toStdString();
        return Reply::json(publicView(record));
    });
    routes.del(recordPath, [r, recordOr404](Call &call) {
        const Json &record = recordOr404(call);
        requireWriter(call, member(record, "organisation_id"));
        // The record reference must not be used after this call, which is why the reply is built
        // from r.noun alone.
        call.state.remove(r.collection, call.params.value(1));
        return Reply::message(r.noun + QStringLiteral(" deleted successfully"));
    });
}

} // namespace ruvo::sample
