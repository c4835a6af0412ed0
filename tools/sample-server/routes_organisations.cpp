// Organisations: the list the signed-in account may see, and their create,
// update and delete by a superuser.

#include "sample_server.h"

namespace ruvo::sample {

namespace {

// An empty role from roleIn means the user has no place in the organisation, so list leaves it
// out.
bool maySee(SampleState &state, const Json &user, const Json &organisation)
{
    return !roleIn(state, user, member(organisation, "id")).isEmpty();
}

// Reads the writable members; on a create the name is required.
Json organisationFields(const Call &call, bool create)
{
    BodyCheck check(call);
    Json fields = Json::object();
    // An update without a name skips this block, so fields has no name and the stored one survives
    // the merge.
    if (create || check.has("name")) {
        const QString name = check.requiredString("name", 1);
        // Only a name made of blanks, such as "   ", gets this problem; an empty one is left out
        // here.
        if (!name.isEmpty() && name.trimmed().isEmpty()) {
            check.problem(Json::array({"body", "name"}), QStringLiteral("value_error"),
                          QStringLiteral("Value error, Name must not be blank"), name.toStdString());
        }
        // Stored without outer blanks, so " Acme " is also compared as "Acme" by
        // rejectDuplicateName.
        fields["name"] = name.trimmed().toStdString();
    }
    for (const char *key : {"description", "logo_url", "dpp_host"}) {
        // Text is stored and an explicit null clears the member. A missing member becomes null on
        // a create, but on an update it stays out of fields and so keeps its old value.
        bool wasNull = false;
        const auto value = check.optionalString(key, &wasNull);
        if (value)
            fields[key] = value->toStdString();
        else if (wasNull || (create && !check.has(key)))
            fields[key] = nullptr;
    }
    check.done();
    return fields;
}

// Names are compared without regard to case, so "ACME" clashes with "Acme". An update passes its
// own id as exceptId, so that an organisation can be saved under the name it already has.
void rejectDuplicateName(SampleState &state, const Json &fields, const QString &exceptId)
{
    if (!fields.contains("name"))
        return;
    const QString name = jsonString(fields["name"]);
    for (const auto &org : state.collection("organisations")) {
        if (jsonString(member(org, "id")) != exceptId
            && jsonString(member(org, "name")).compare(name, Qt::CaseInsensitive) == 0) {
            fail(400, QStringLiteral("An organisation with this name already exists"));
        }
    }
}

Json *organisationOr404(Call &call)
{
    return &organisationOf(call, call.params.value(0));
}

Reply list(Call &call)
{
    const Json &user = call.user();
    Json items = Json::array();
    for (const auto &org : call.state.collection("organisations")) {
        if (maySee(call.state, user, org))
            items.push_back(publicView(org));
    }
    return Reply::json(listReply(std::move(items)));
}

Reply create(Call &call)
{
    requireSuperuser(call);
    const Json fields = organisationFields(call, true);
    rejectDuplicateName(call.state, fields, QString());
    return Reply::json(publicView(call.state.insert("organisations", fields)));
}

Reply update(Call &call)
{
    requireSuperuser(call);
    Json *org = organisationOr404(call);
    const Json fields = organisationFields(call, false);
    // The body and the name are checked before the merge, so a refused update leaves the stored
    // record as it was.
    rejectDuplicateName(call.state, fields, call.params.value(0));
    org->update(fields);
    (*org)["updated_at"] = SampleState::isoTime(call.state.now()).toStdString();
    return Reply::json(publicView(*org));
}

Reply remove(Call &call)
{
    requireSuperuser(call);
    // Called only for its check; the returned pointer is not needed.
    organisationOr404(call);
    const QString id = call.params.value(0);
    call.state.remove("organisations", id);
    call.state.removeOrganisationData(id); // its tags, readers, catalog, roles...
    return Reply::message(QStringLiteral("Organisation deleted successfully"));
}

} // namespace

void addOrganisationRoutes(RouteTable &routes)
{
    routes.get(QStringLiteral("/organisations/"), list);
    routes.post(QStringLiteral("/organisations/"), create);
    routes.put(QStringLiteral("/organisations/{id}"), update);
    routes.del(QStringLiteral("/organisations/{id}"), remove);
}

} // namespace ruvo::sample
