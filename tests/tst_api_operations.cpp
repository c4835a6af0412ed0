// Every REST operation on the wire: one row per operation with the request
// it must send and the result it must make of a scripted reply, through
// real HTTP against the fake server. Expected values come from the
// operation tables, not from the client code.

#include "api/api_client.h"
#include "api_wire_support.h"
#include "support/fake_server.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QSet>
#include <functional>
#include <vector>

// Drives ApiClient against a local FakeServer and checks both what goes over the wire and what
// comes back. The case functions build WireCase rows, allCases() joins them into one static table,
// and wire() replays them by index: queue the scripted reply, make the call, compare the result
// text, then compare the recorded request. The remaining tests cover reply shapes, escaping and
// failures that one row per operation does not reach. They follow the same order, because a reply
// has to be queued before the call that consumes it. Declaring Scripted as a metatype lets replies
// be QTest data columns.
Q_DECLARE_METATYPE(ruvo::test::Scripted)

using namespace ruvo;
using namespace ruvo::test;

namespace {

using Call = std::function<QString(const ApiClient &)>;

// One operation with its input, expected request, scripted reply and expected result. Rows are
// filled by position, so a new field belongs at the end with a default, as bare does; inserted in
// the middle it would shift the values of the existing rows.
struct WireCase {
    // Doubles as the QTest row name and as the key that tableIsComplete() uses to find duplicates.
    const char *name;
    // Runs the operation on the client it is given and returns the text that run() makes of the
    // result, so operations with different result types fit in one table.
    Call call;
    QByteArray method;
    QByteArray path;
    QByteArray query;       // without "?", empty for none
    QByteArray body;        // exact bytes; empty for none
    // A value ending in "boundary=" is the exception to the exact match: wire() then treats it as
    // a prefix and puts the boundary the client chose in place of the word BOUNDARY in body.
    QByteArray contentType; // exact value; empty when the header must be absent
    Scripted reply;
    QString expected;       // summary of the result (api_wire_support.h)
    bool bare = false;      // no Accept and no Authorization either
};

// Serves as the expected Content-Type of JSON bodies and as the expected Accept header. The
// comparison is exact, so an added charset parameter would fail the rows.
const QByteArray kJson = "application/json";

// Sign-in, session and two-step rows. The POSTs differ in how they send no payload: visitorSession
// has neither body nor Content-Type, while twoSvSetup sends the JSON text null. The organisations
// row mixes the ids "o1" and 7 to show that a numeric id is read as text.
std::vector<WireCase> sessionCases()
{
    // Expected bodies and JSON summaries are compared as text, so the order of the keys matters as
    // much as their values.
    return {
        {"login", [](const ApiClient &a) { return run(a.login("ann@example.com", "pw")); },
         "POST", "/api/v1/login/access-token", "",
         "username=ann%40example.com&password=pw&grant_type=password",
         "application/x-www-form-urlencoded",
         Scripted::json({{"access_token", "T1"}, {"token_type", "bearer"}}), "success T1", true},
        {"verify2sv", [](const ApiClient &a) { return run(a.verify2sv("M1", "123456")); },
         "POST", "/api/v1/login/2sv-verify", "", R"({"mfa_token":"M1","code":"123456"})", kJson,
         Scripted::json({{"access_token", "T2"}}), "T2"},
        {"visitorSession", [](const ApiClient &a) { return run(a.visitorSession()); },
         "POST", "/api/v1/demo/visitor-session", "", "", "",
         Scripted::json({{"access_token", "V1"}}), "V1"},
        {"demoBanner", [](const ApiClient &a) { return run(a.demoBanner()); },
         "GET", "/api/v1/demo/banner", "", "", "",
         Scripted::json({{"enabled", true}, {"purge_interval_hours", 24.0}}), "banner true 24"},
        {"me", [](const ApiClient &a) { return run(a.me()); },
         "GET", "/api/v1/users/me", "", "", "",
         Scripted::json({{"id", "u1"}, {"email", "ann@example.com"}}), "user u1 ann@example.com"},
        {"serverVersion", [](const ApiClient &a) { return run(a.serverVersion()); },
         "GET", "/api/v1/utils/version", "", "", "", Scripted::json({{"version", "1.4.2"}}), "1.4.2"},
        {"organisations", [](const ApiClient &a) { return run(a.organisations()); },
         "GET", "/api/v1/organisations/", "", "", "",
         Scripted::json({{"data", {{{"id", "o1"}, {"name", "Acme"}}, {{"id", 7}, {"name", "Beta"}}}}}),
         "[o1 Acme, 7 Beta]"},
        {"twoSvStatus", [](const ApiClient &a) { return run(a.twoSvStatus()); },
         "GET", "/api/v1/2sv/status", "", "", "",
         Scripted::json({{"enabled", true}, {"recovery_codes_remaining", 8}}),
         R"({"enabled":true,"recovery_codes_remaining":8})"},
        {"twoSvSetup", [](const ApiClient &a) { return run(a.twoSvSetup()); },
         "POST", "/api/v1/2sv/setup", "", "null", kJson,
         Scripted::json({{"secret", "S"}, {"otpauth_uri", "otpauth://totp/x"}}),
         R"({"secret":"S","otpauth_uri":"otpauth://totp/x"})"},
        {"twoSvEnable", [](const ApiClient &a) { return run(a.twoSvEnable("654321")); },
         "POST", "/api/v1/2sv/enable", "", R"({"code":"654321"})", kJson,
         Scripted::json({{"recovery_codes", {"a", "b"}}}), R"({"recovery_codes":["a","b"]})"},
        {"twoSvDisable", [](const ApiClient &a) { return run(a.twoSvDisable()); },
         "POST", "/api/v1/2sv/disable", "", R"({"code":null})", kJson, Scripted::empty(204), "done"},
    };
}

// Rows for tags and readers. The paths spell "organizations" with a z here, while the organisation
// records themselves live under "organisations" with an s; both spellings are expected. DELETE
// rows have no body yet still expect the JSON Content-Type. In the tagsMap row, point b at 0,0 is
// dropped, but c at 0,7.5 stays, so a single zero coordinate is still a position.
std::vector<WireCase> tagCases()
{
    // Used in the expected path, the reply and the summary, which shows that the hyphens go out
    // unescaped.
    const QString uuid = QStringLiteral("3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c");
    // The reply record shared by the reader rows. Sent as a bare array it gives "page 1", the
    // number of elements; sent beside a count of 40 it gives "page 40".
    const Json reader = {{"id", "r1"}, {"name", "Dock"}};
    // The argument order differs between paged calls: tags("o1", 50, 100) means limit 50 and skip
    // 100, whereas the last argument of events() is the skip and its limit is fixed at 50. The
    // recentActivity row has a null tag_name, so the summary must fall back to name and show X. An
    // empty 202 reply to readerRestart becomes JSON null, not "done".
    return {
        {"tags", [](const ApiClient &a) { return run(a.tags("o1", 50, 100)); },
         "GET", "/api/v1/organizations/o1/tags/paginated", "skip=100&limit=50", "", "",
         Scripted::json({{"data", {{{"id", "t1"}, {"name", "A"}}}}, {"count", 120}}), "page 120 [t1 A]"},
        {"tag", [uuid](const ApiClient &a) { return run(a.tag("o1", uuid)); },
         "GET", "/api/v1/organizations/o1/tags/3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c", "", "", "",
         Scripted::json({{"id", uuid}, {"name", "A"}}), uuid + " A"},
        {"tagsMap", [](const ApiClient &a) { return run(a.tagsMap("o1")); },
         "GET", "/api/v1/organizations/o1/tags/map", "limit=120000", "", "",
         Scripted::json(Json::array({{{"id", "a"}, {"last_lat", 52.1}, {"last_lon", 4.3}},
                                     {{"id", "b"}, {"last_lat", 0}, {"last_lon", 0}},
                                     {{"id", "c"}, {"last_lat", 0}, {"last_lon", 7.5}}})),
         "[map a 52.1 4.3, map c 0 7.5]"},
        {"createTag",
         [](const ApiClient &a) {
             // The caller passes organisation X, but the body must carry o1 from the first
             // argument. The value is replaced where it stands, so organisation_id stays between
             // name and epcid in the expected bytes.
             return run(a.createTag("o1", {{"name", "A"}, {"organisation_id", "X"}, {"epcid", "E"}}));
         },
         "POST", "/api/v1/organizations/o1/tags/", "", R"({"name":"A","organisation_id":"o1","epcid":"E"})",
         kJson, Scripted::json(201, {{"id", "t9"}, {"name", "A"}}), "t9 A"},
        {"updateTag", [](const ApiClient &a) { return run(a.updateTag("o1", "t1", {{"name", "B"}, {"notes", nullptr}})); },
         "PUT", "/api/v1/organizations/o1/tags/t1", "", R"({"name":"B","notes":null})", kJson,
         Scripted::json({{"id", "t1"}, {"name", "B"}}), "t1 B"},
        {"deleteTag", [](const ApiClient &a) { return run(a.deleteTag("o1", "t1")); },
         "DELETE", "/api/v1/organizations/o1/tags/t1", "", "", kJson, Scripted::empty(204), "done"},
        {"bulkDeleteTags", [](const ApiClient &a) { return run(a.bulkDeleteTags("o1", {"t1", "t2"})); },
         "POST", "/api/v1/organizations/o1/tags/bulk-delete", "", R"(["t1","t2"])", kJson,
         Scripted::json({{"deleted", 2}}), "done"},
        {"tagReadings", [](const ApiClient &a) { return run(a.tagReadings("t1", 500)); },
         "GET", "/api/v1/tags/t1/readings", "skip=0&limit=500", "", "",
         Scripted::json(Json::array({{{"value", 21.5}, {"timestamp", "2026-01-01T00:00:00Z"}}})), "[reading 21.5]"},
        {"tagAlerts", [](const ApiClient &a) { return run(a.tagAlerts("t1")); },
         "GET", "/api/v1/tags/t1/alerts", "", "", "",
         Scripted::json({{"data", {{{"id", "al1"}, {"severity", "high"}}}}}), "[alert al1 high]"},
        {"acknowledgeAlert", [](const ApiClient &a) { return run(a.acknowledgeAlert("t1")); },
         "POST", "/api/v1/tags/t1/alerts/acknowledge", "", "{}", kJson,
         Scripted::json({{"acknowledged", 1}}), R"({"acknowledged":1})"},
        {"tagEvents", [](const ApiClient &a) { return run(a.tagEvents("o1", "t1")); },
         "GET", "/api/v1/organizations/o1/tags/t1/events", "skip=0&limit=50", "", "",
         Scripted::json(Json::array({{{"tag_id", "t1"}, {"event", "moved"}}})), "[event t1 moved]"},
        {"events", [](const ApiClient &a) { return run(a.events("o1", "door a&b", 50)); },
         "GET", "/api/v1/organizations/o1/tags/events/paginated", "skip=50&limit=50&search=door+a%26b", "", "",
         Scripted::json({{"data", {{{"tag_id", "t1"}, {"event", "seen"}}}}}), "page 1 [event t1 seen]"},
        {"recentActivity", [](const ApiClient &a) { return run(a.recentActivity("o1")); },
         "GET", "/api/v1/organizations/o1/tags/recent-activity", "minutes=60&limit=10", "", "",
         Scripted::json(Json::array({{{"tag_name", nullptr}, {"name", "X"}, {"temperature", 4.5}}})),
         "[recent X 4.5]"},
        {"readers", [](const ApiClient &a) { return run(a.readers("o1", 100)); },
         "GET", "/api/v1/organizations/o1/readers/paginated", "skip=0&limit=100", "", "",
         Scripted::json(Json::array({reader})), "page 1 [r1 Dock]"},
        {"allReaders", [](const ApiClient &a) { return run(a.allReaders()); },
         "GET", "/api/v1/readers/paginated", "skip=0&limit=200", "", "",
         Scripted::json({{"data", {reader}}, {"count", 40}}), "page 40 [r1 Dock]"},
        {"getReader", [](const ApiClient &a) { return run(a.getReader("o1", "r1")); },
         "GET", "/api/v1/organizations/o1/readers/r1", "", "", "", Scripted::json(reader), "r1 Dock"},
        {"createReader", [](const ApiClient &a) { return run(a.createReader("o1", {{"name", "Dock"}, {"mac_address", nullptr}})); },
         "POST", "/api/v1/readers/", "", R"({"name":"Dock","mac_address":null,"organisation_id":"o1"})", kJson,
         Scripted::json(reader), "r1 Dock"},
        {"updateReader", [](const ApiClient &a) { return run(a.updateReader("r1", {{"name", "Gate"}})); },
         "PUT", "/api/v1/readers/r1", "", R"({"name":"Gate"})", kJson,
         Scripted::json({{"id", "r1"}, {"name", "Gate"}}), "r1 Gate"},
        {"deleteReader", [](const ApiClient &a) { return run(a.deleteReader("r1")); },
         "DELETE", "/api/v1/readers/r1", "", "", kJson, Scripted::empty(204), "done"},
        {"readerInventory", [](const ApiClient &a) { return run(a.readerInventory("o1", "r1", true)); },
         "POST", "/api/v1/organizations/o1/readers/r1/inventory", "details=true&timeout=30", "null", kJson,
         Scripted::json({{"tags", Json::array()}}), R"({"tags":[]})"},
        {"readerStatus", [](const ApiClient &a) { return run(a.readerStatus("o1", "r1")); },
         "GET", "/api/v1/organizations/o1/readers/r1/status", "", "", "",
         Scripted::json({{"state", "running"}}), R"({"state":"running"})"},
        {"readerConfig", [](const ApiClient &a) { return run(a.readerConfig("o1", "r1")); },
         "GET", "/api/v1/organizations/o1/readers/r1/config", "", "", "",
         Scripted::json(Json::array({1, 2})), "[1,2]"},
        {"readerRestart", [](const ApiClient &a) { return run(a.readerRestart("o1", "r1")); },
         "POST", "/api/v1/organizations/o1/readers/r1/reboot", "", "null", kJson, Scripted::empty(202), "null"},
        {"readerCommands", [](const ApiClient &a) { return run(a.readerCommands("o1", "r1", 50)); },
         "GET", "/api/v1/organizations/o1/readers/r1/commands", "skip=50&limit=50", "", "",
         Scripted::json({{"data", {{{"id", "c1"}, {"command", "reboot"}}}}}), R"([{"id":"c1","command":"reboot"}])"},
    };
}

// The list, create, update and delete of one record kind of the catalog.
struct PatternCalls {
    // Row names for the four operations, each paired with the call of the same role below.
    const char *list, *create, *update, *remove;
    // These calls are stored in the static table and run long after the function that made them
    // has returned, so whatever they capture must be captured by value.
    Call listCall, createCall, updateCall, removeCall;
};

// Appends four rows that share one collection path. The collection must end in a slash because the
// id x1 is appended directly. The expected bodies are fixed here, so the create call has to pass
// {"name":"N"} for organisation o1, and the update call {"name":"M"} for id x1. The record is only
// the scripted reply and need not match those names.
void addPattern(std::vector<WireCase> &out, PatternCalls calls, const QByteArray &collection,
                const QByteArray &listQuery, const Json &record, const QString &recordSummary)
{
    // The list reply is a bare array of one record, so its summary is the record's own summary in
    // brackets: "x1 Cold" becomes "[x1 Cold]".
    out.push_back({calls.list, calls.listCall, "GET", collection, listQuery, "", "",
                   Scripted::json(Json::array({record})), u'[' + recordSummary + u']'});
    // The caller passes only the name; the client is expected to add organisation_id after it.
    out.push_back({calls.create, calls.createCall, "POST", collection, "",
                   R"({"name":"N","organisation_id":"o1"})", kJson, Scripted::json(201, record), recordSummary});
    // Unlike create, an update must not add organisation_id to the body, since the path already
    // names the organisation.
    out.push_back({calls.update, calls.updateCall, "PUT", collection + "x1", "", R"({"name":"M"})", kJson,
                   Scripted::json(record), recordSummary});
    // A delete has an empty body but still carries the JSON Content-Type, and its empty 204 reply
    // counts as success.
    out.push_back({calls.remove, calls.removeCall, "DELETE", collection + "x1", "", "", kJson,
                   Scripted::empty(204), "done"});
}

// Rows for the catalog: five record kinds go through addPattern(), and tag categories, SKUs and
// the passport binding are written out because their arguments or queries differ from that
// pattern.
std::vector<WireCase> catalogCases()
{
    // Has to match the create body written out in addPattern(). The lambdas below copy it with
    // [=], because this local is gone by the time wire() runs them.
    const Json create = {{"name", "N"}};
    // Has to match the update body in addPattern(), and is captured by copy for the same reason.
    const Json update = {{"name", "M"}};
    std::vector<WireCase> out;
    // The one kind among the five whose list sends paging parameters: the 500 passed to
    // tagTemplates() becomes the limit, with skip=0 in front. The other four expect an empty
    // query.
    addPattern(out,
               {"tagTemplates", "createTagTemplate", "updateTagTemplate", "deleteTagTemplate",
                [](const ApiClient &a) { return run(a.tagTemplates("o1", 500)); },
                [=](const ApiClient &a) { return run(a.createTagTemplate("o1", create)); },
                [=](const ApiClient &a) { return run(a.updateTagTemplate("o1", "x1", update)); },
                [](const ApiClient &a) { return run(a.deleteTagTemplate("o1", "x1")); }},
               "/api/v1/organizations/o1/tag-templates/", "skip=0&limit=500",
               {{"id", "x1"}, {"name", "Cold"}, {"tag_type", "temperature"}}, "x1 Cold");
    // This record has no name, so its summary is built from gs1_sku instead. The leading zero of
    // 04012345000017 has to survive, which it does because the value stays text.
    addPattern(out,
               {"dppRecords", "createDppRecord", "updateDppRecord", "deleteDppRecord",
                [](const ApiClient &a) { return run(a.dppRecords("o1")); },
                [=](const ApiClient &a) { return run(a.createDppRecord("o1", create)); },
                [=](const ApiClient &a) { return run(a.updateDppRecord("o1", "x1", update)); },
                [](const ApiClient &a) { return run(a.deleteDppRecord("o1", "x1")); }},
               "/api/v1/organizations/o1/dpp-records/", "", {{"id", "x1"}, {"gs1_sku", "04012345000017"}},
               "dpp x1 04012345000017");
    addPattern(out,
               {"manufacturers", "createManufacturer", "updateManufacturer", "deleteManufacturer",
                [](const ApiClient &a) { return run(a.manufacturers("o1")); },
                [=](const ApiClient &a) { return run(a.createManufacturer("o1", create)); },
                [=](const ApiClient &a) { return run(a.updateManufacturer("o1", "x1", update)); },
                [](const ApiClient &a) { return run(a.deleteManufacturer("o1", "x1")); }},
               "/api/v1/organizations/o1/manufacturers/", "", {{"id", "x1"}, {"name", "Maker"}}, "x1 Maker");
    addPattern(out,
               {"representatives", "createRepresentative", "updateRepresentative", "deleteRepresentative",
                [](const ApiClient &a) { return run(a.representatives("o1")); },
                [=](const ApiClient &a) { return run(a.createRepresentative("o1", create)); },
                [=](const ApiClient &a) { return run(a.updateRepresentative("o1", "x1", update)); },
                [](const ApiClient &a) { return run(a.deleteRepresentative("o1", "x1")); }},
               "/api/v1/organizations/o1/representatives/", "", {{"id", "x1"}, {"name", "Rep"}}, "x1 Rep");
    addPattern(out,
               {"passportTemplates", "createPassportTemplate", "updatePassportTemplate", "deletePassportTemplate",
                [](const ApiClient &a) { return run(a.passportTemplates("o1")); },
                [=](const ApiClient &a) { return run(a.createPassportTemplate("o1", create)); },
                [=](const ApiClient &a) { return run(a.updatePassportTemplate("o1", "x1", update)); },
                [](const ApiClient &a) { return run(a.deletePassportTemplate("o1", "x1")); }},
               "/api/v1/organizations/o1/passport-templates/", "", {{"id", "x1"}, {"name", "Plain"}}, "x1 Plain");

    // Sent inside a data object by the list row and alone by the create row, so both reply shapes
    // are read into the same summary.
    const Json category = {{"id", "c1"}, {"name", "Food"}};
    // The reply record for the SKU rows. The list row sends it in a bare array, where the category
    // list uses a data object.
    const Json sku = {{"id", "s1"}, {"value", "04012345000017"}, {"label", "Milk"}};
    // Categories and SKUs are created from plain arguments instead of a JSON object, and here
    // organisation_id comes first in the body. In updateTagSku the std::nullopt leaves value out
    // of the body altogether, so only the label is sent. The binding body puts template_id before
    // locked, the reverse of the argument order.
    std::vector<WireCase> rest = {
        {"tagCategories", [](const ApiClient &a) { return run(a.tagCategories("o1")); },
         "GET", "/api/v1/organizations/o1/tag-categories/", "limit=500", "", "",
         Scripted::json({{"data", {category}}}), "[c1 Food]"},
        {"createTagCategory", [](const ApiClient &a) { return run(a.createTagCategory("o1", "Food")); },
         "POST", "/api/v1/organizations/o1/tag-categories/", "", R"({"organisation_id":"o1","name":"Food"})", kJson,
         Scripted::json(201, category), "c1 Food"},
        {"updateTagCategory", [](const ApiClient &a) { return run(a.updateTagCategory("o1", "c1", "Fresh")); },
         "PUT", "/api/v1/organizations/o1/tag-categories/c1", "", R"({"name":"Fresh"})", kJson,
         Scripted::json({{"id", "c1"}, {"name", "Fresh"}}), "c1 Fresh"},
        {"deleteTagCategory", [](const ApiClient &a) { return run(a.deleteTagCategory("o1", "c1")); },
         "DELETE", "/api/v1/organizations/o1/tag-categories/c1", "", "", kJson, Scripted::empty(204), "done"},
        {"tagSkus", [](const ApiClient &a) { return run(a.tagSkus("o1")); },
         "GET", "/api/v1/organizations/o1/tag-skus-catalog/", "limit=500", "", "",
         Scripted::json(Json::array({sku})), "[sku s1 04012345000017 Milk]"},
        {"createTagSku", [](const ApiClient &a) { return run(a.createTagSku("o1", "04012345000017", "Milk")); },
         "POST", "/api/v1/organizations/o1/tag-skus-catalog/", "",
         R"({"organisation_id":"o1","value":"04012345000017","label":"Milk"})", kJson, Scripted::json(201, sku),
         "sku s1 04012345000017 Milk"},
        {"updateTagSku", [](const ApiClient &a) { return run(a.updateTagSku("o1", "s1", std::nullopt, OptText("Milk"))); },
         "PUT", "/api/v1/organizations/o1/tag-skus-catalog/s1", "", R"({"label":"Milk"})", kJson,
         Scripted::json(sku), "sku s1 04012345000017 Milk"},
        {"deleteTagSku", [](const ApiClient &a) { return run(a.deleteTagSku("o1", "s1")); },
         "DELETE", "/api/v1/organizations/o1/tag-skus-catalog/s1", "", "", kJson, Scripted::empty(204), "done"},
        {"setTagPassportBinding", [](const ApiClient &a) { return run(a.setTagPassportBinding("o1", "t1", true, "p1")); },
         "POST", "/api/v1/organizations/o1/tags/t1/passport-binding", "", R"({"template_id":"p1","locked":true})",
         kJson, Scripted::json({{"ok", true}}), "done"},
    };
    // Goes after the pattern rows. The position in the table has no meaning beyond serving as the
    // row index in wire().
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// Rows for organisations, users, tokens and administration. Null fields given by the caller, such
// as logo_url or full_name, must go out as null and not be dropped. The settings of the IP bans
// share a path prefix with single addresses, so an address is always the last segment after
// ip-bans/.
std::vector<WireCase> accessCases()
{
    // Returned for both create and update, so those two rows test how the reply is read and not
    // whether the server applied the change.
    const Json org = {{"id", "o1"}, {"name", "Acme"}};
    // Shared by the user rows. The list row sends it beside a count of 31, and the summary must
    // report 31 although only one user is in the page.
    const Json user = {{"id", "u1"}, {"email", "ann@example.com"}};
    // The permission list is handed back as plain JSON, so the expected text repeats these keys in
    // this order.
    const Json grant = {{"user_id", "u1"}, {"role", "admin"}};
    return {
        {"createOrganisation", [](const ApiClient &a) { return run(a.createOrganisation({{"name", "Acme"}})); },
         "POST", "/api/v1/organisations/", "", R"({"name":"Acme"})", kJson, Scripted::json(201, org), "o1 Acme"},
        {"updateOrganisation",
         [](const ApiClient &a) { return run(a.updateOrganisation("o1", {{"name", "Acme"}, {"logo_url", nullptr}})); },
         "PUT", "/api/v1/organisations/o1", "", R"({"name":"Acme","logo_url":null})", kJson, Scripted::json(org),
         "o1 Acme"},
        {"deleteOrganisation", [](const ApiClient &a) { return run(a.deleteOrganisation("o1")); },
         "DELETE", "/api/v1/organisations/o1", "", "", kJson, Scripted::empty(204), "done"},
        {"users", [](const ApiClient &a) { return run(a.users()); },
         "GET", "/api/v1/users/", "skip=0&limit=200", "", "", Scripted::json({{"data", {user}}, {"count", 31}}),
         "page 31 [user u1 ann@example.com]"},
        {"createUser",
         [](const ApiClient &a) { return run(a.createUser({{"email", "ann@example.com"}, {"password", "pw"}})); },
         "POST", "/api/v1/users/", "", R"({"email":"ann@example.com","password":"pw"})", kJson,
         Scripted::json(201, user), "user u1 ann@example.com"},
        {"updateUser", [](const ApiClient &a) { return run(a.updateUser("u1", {{"full_name", nullptr}})); },
         "PUT", "/api/v1/users/u1", "", R"({"full_name":null})", kJson, Scripted::json(user),
         "user u1 ann@example.com"},
        {"deleteUser", [](const ApiClient &a) { return run(a.deleteUser("u1")); },
         "DELETE", "/api/v1/users/u1", "", "", kJson, Scripted::empty(204), "done"},
        {"orgPermissions", [](const ApiClient &a) { return run(a.orgPermissions("o1")); },
         "GET", "/api/v1/organisations/o1/permissions", "", "", "", Scripted::json(Json::array({grant})),
         R"([{"user_id":"u1","role":"admin"}])"},
        {"setupUserPermissions", [](const ApiClient &a) { return run(a.setupUserPermissions("o1", "u1", "viewer")); },
         "POST", "/api/v1/organisations/o1/setup-user-permissions", "", R"({"user_id":"u1","role":"viewer"})", kJson,
         Scripted::json({{"ok", true}}), "done"},
        {"apiTokens", [](const ApiClient &a) { return run(a.apiTokens()); },
         "GET", "/api/v1/api-tokens/", "", "", "", Scripted::json({{"data", {{{"id", "k1"}}}}}), R"([{"id":"k1"}])"},
        {"createApiToken", [](const ApiClient &a) { return run(a.createApiToken({{"name", "ci"}, {"expires_in_days", 30}})); },
         "POST", "/api/v1/api-tokens/", "", R"({"name":"ci","expires_in_days":30})", kJson,
         Scripted::json(201, {{"id", "k2"}, {"token", "secret"}}), R"({"id":"k2","token":"secret"})"},
        {"revokeApiToken", [](const ApiClient &a) { return run(a.revokeApiToken("k1")); },
         "DELETE", "/api/v1/api-tokens/k1", "", "", kJson, Scripted::empty(204), "done"},
        {"twoSvSettings", [](const ApiClient &a) { return run(a.twoSvSettings()); },
         "GET", "/api/v1/admin/2sv/settings", "", "", "",
         Scripted::json({{"enabled", true}, {"enforcement", "optional"}}), R"({"enabled":true,"enforcement":"optional"})"},
        {"updateTwoSvSettings", [](const ApiClient &a) { return run(a.updateTwoSvSettings(true, "required")); },
         "PUT", "/api/v1/admin/2sv/settings", "", R"({"enabled":true,"enforcement":"required"})", kJson,
         Scripted::json({{"enabled", true}, {"enforcement", "required"}}), R"({"enabled":true,"enforcement":"required"})"},
        {"twoSvUsers", [](const ApiClient &a) { return run(a.twoSvUsers()); },
         "GET", "/api/v1/admin/2sv/users", "", "", "",
         Scripted::json(Json::array({{{"user_id", "u1"}, {"enabled", false}}})), R"([{"user_id":"u1","enabled":false}])"},
        {"resetUserTwoSv", [](const ApiClient &a) { return run(a.resetUserTwoSv("u1")); },
         "POST", "/api/v1/admin/2sv/users/u1/reset", "", "null", kJson, Scripted::empty(204), "done"},
        {"ipBans", [](const ApiClient &a) { return run(a.ipBans()); },
         "GET", "/api/v1/admin/ip-bans", "limit=100", "", "",
         Scripted::json(Json::array({{{"ip_address", "203.0.113.9"}}})), R"([{"ip_address":"203.0.113.9"}])"},
        {"banIp", [](const ApiClient &a) { return run(a.banIp({{"ip_address", "203.0.113.9"}, {"reason", "spam"}})); },
         "POST", "/api/v1/admin/ip-bans", "", R"({"ip_address":"203.0.113.9","reason":"spam"})", kJson,
         Scripted::json(201, {{"id", "b1"}}), R"({"id":"b1"})"},
        {"unbanIp", [](const ApiClient &a) { return run(a.unbanIp("2001:db8::1")); },
         "DELETE", "/api/v1/admin/ip-bans/2001:db8::1", "", "", kJson, Scripted::empty(204), "done"},
        {"ipBanSettings", [](const ApiClient &a) { return run(a.ipBanSettings()); },
         "GET", "/api/v1/admin/ip-bans/settings", "", "", "", Scripted::json({{"auto_ban_enabled", true}}),
         R"({"auto_ban_enabled":true})"},
        {"updateIpBanSettings", [](const ApiClient &a) { return run(a.updateIpBanSettings({{"threshold", 5}})); },
         "PUT", "/api/v1/admin/ip-bans/settings", "", R"({"threshold":5})", kJson, Scripted::json({{"threshold", 5}}),
         R"({"threshold":5})"},
        {"authEvents", [](const ApiClient &a) { return run(a.authEvents(100)); },
         "GET", "/api/v1/admin/auth-events", "skip=100&limit=50", "", "",
         Scripted::json({{"data", {{{"event", "login_failed"}}}}}), R"([{"event":"login_failed"}])"},
        {"adminSessions", [](const ApiClient &a) { return run(a.adminSessions(true, 50)); },
         "GET", "/api/v1/admin/sessions", "skip=50&limit=50&active_only=true", "", "",
         Scripted::json(Json::array({{{"id", "s1"}}})), R"([{"id":"s1"}])"},
        {"revokeSession", [](const ApiClient &a) { return run(a.revokeSession("s1")); },
         "POST", "/api/v1/admin/sessions/s1/revoke", "", "null", kJson, Scripted::empty(204), "done"},
    };
}

// A small backup file a few folders deep, made once per run.
QString backupFile()
{
    // Static so that the folder lasts until the program ends; QTemporaryDir deletes its folder
    // when it is destroyed. It is declared before path because the lambda below reads it.
    static QTemporaryDir dir;
    // Initialising a static from a lambda writes the file on the first call, and later calls just
    // return the stored path.
    static const QString path = [] {
        // The nested folders give the path parts that must not show up in the upload: the
        // restoreBackup row expects the filename "backup.zip" alone.
        QDir(dir.path()).mkpath(QStringLiteral("exports/2026"));
        const QString p = dir.path() + QStringLiteral("/exports/2026/backup.zip");
        // Closed by its destructor when the lambda returns, which flushes the bytes to disk before
        // a caller can open the path.
        QFile f(p);
        // The length is given because the data holds a zero byte: measured as a C string it would
        // end after four of the six bytes. Failure aborts the whole run, as the backup rows mean
        // nothing without the file.
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray("PK\x03\x04\x00\xff", 6)) != 6)
            qFatal("cannot write the test backup file");
        return p;
    }();
    return path;
}

// Rows for health, the data browser, backups, licences and demo mode. The rawRequest row passes
// "get" and "users/me" and expects the upper-case method and the /api/v1/ prefix to be added. When
// a dataBrowserTables reply has both tables and data, tables is the one used, and its number 3 is
// turned into text.
std::vector<WireCase> systemCases()
{
    // The explicit 6 keeps the zero byte and what follows it. The same bytes serve as the download
    // reply and as the file part of the upload, so a client that cut binary data at a zero would
    // report fewer than "wrote 6" or send a short body.
    const QByteArray zip("PK\x03\x04\x00\xff", 6);
    return {
        {"healthCheck", [](const ApiClient &a) { return run(a.healthCheck()); },
         "GET", "/api/v1/utils/health-check/", "", "", "", Scripted::json({{"status", "ok"}}), "true"},
        {"dataBrowserTables", [](const ApiClient &a) { return run(a.dataBrowserTables()); },
         "GET", "/api/v1/admin/data-browser/tables", "", "", "",
         Scripted::json({{"tables", {"users", 3}}, {"data", {"other"}}}), "[users,3]"},
        {"dataBrowserRows", [](const ApiClient &a) { return run(a.dataBrowserRows("tags", 100, "o1")); },
         "GET", "/api/v1/admin/data-browser/tables/tags", "limit=50&offset=100&organisation_id=o1", "", "",
         Scripted::json({{"rows", Json::array()}, {"total", 0}}), R"({"rows":[],"total":0})"},
        {"rawRequest", [](const ApiClient &a) { return run(a.rawRequest("get", "users/me")); },
         "GET", "/api/v1/users/me", "", "", "", Scripted::json({{"id", "u1"}}), R"(200 json {"id":"u1"})"},
        {"exportBackup",
         [](const ApiClient &a) {
             // The download goes into the temporary folder next to the backup file and is removed
             // with it. backupFile() is called when the row runs, so building the table writes
             // nothing to disk.
             return run(a.exportBackup(true, QFileInfo(backupFile()).path() + QStringLiteral("/download.zip")));
         },
         "GET", "/api/v1/admin/backup/export", "include_readings=true", "", "",
         Scripted::raw(200, zip, "application/zip"), "wrote 6"},
        {"restoreBackup", [](const ApiClient &a) { return run(a.restoreBackup(backupFile())); },
         "POST", "/api/v1/admin/backup/restore", "",
         "--BOUNDARY\r\nContent-Type: application/octet-stream\r\n"
         "Content-Disposition: form-data; name=\"file\"; filename=\"backup.zip\"\r\n\r\n"
             + zip + "\r\n--BOUNDARY--\r\n",
         "multipart/form-data; boundary=", Scripted::json({{"restored", true}}), R"({"restored":true})"},
        {"licenses", [](const ApiClient &a) { return run(a.licenses(100)); },
         "GET", "/api/v1/licenses/", "skip=100&limit=100", "", "",
         Scripted::json(Json::array({{{"id", "l1"}}})), R"([{"id":"l1"}])"},
        {"mintLicense", [](const ApiClient &a) { return run(a.mintLicense({{"licensee", "Acme"}, {"seats", 5}})); },
         "POST", "/api/v1/licenses/", "", R"({"licensee":"Acme","seats":5})", kJson,
         Scripted::json(201, {{"id", "l2"}, {"key", "K-1"}}), R"({"id":"l2","key":"K-1"})"},
        {"updateLicense", [](const ApiClient &a) { return run(a.updateLicense("l1", {{"seats", 10}})); },
         "PATCH", "/api/v1/licenses/l1", "", R"({"seats":10})", kJson, Scripted::json({{"id", "l1"}, {"seats", 10}}),
         R"({"id":"l1","seats":10})"},
        {"deleteLicense", [](const ApiClient &a) { return run(a.deleteLicense("l1")); },
         "DELETE", "/api/v1/licenses/l1", "", "", kJson, Scripted::empty(204), "done"},
        {"licenseRequests", [](const ApiClient &a) { return run(a.licenseRequests()); },
         "GET", "/api/v1/licenses/requests", "status_filter=pending", "", "",
         Scripted::json({{"data", {{{"id", "q1"}}}}}), R"([{"id":"q1"}])"},
        {"approveLicenseRequest", [](const ApiClient &a) { return run(a.approveLicenseRequest("q1")); },
         "POST", "/api/v1/licenses/requests/q1/approve", "", "{}", kJson, Scripted::json({{"license_id", "l3"}}),
         R"({"license_id":"l3"})"},
        {"rejectLicenseRequest",
         [](const ApiClient &a) { return run(a.rejectLicenseRequest("q1", Json{{"reason", "no seats"}})); },
         "POST", "/api/v1/licenses/requests/q1/reject", "", R"({"reason":"no seats"})", kJson, Scripted::empty(204),
         "null"},
        {"demoSettings", [](const ApiClient &a) { return run(a.demoSettings()); },
         "GET", "/api/v1/admin/demo", "", "", "", Scripted::json({{"enabled", false}, {"purge_interval_hours", 24}}),
         R"({"enabled":false,"purge_interval_hours":24})"},
        {"updateDemoSettings", [](const ApiClient &a) { return run(a.updateDemoSettings({{"purge_interval_hours", 12}})); },
         "PUT", "/api/v1/admin/demo", "", R"({"purge_interval_hours":12})", kJson,
         Scripted::json({{"purge_interval_hours", 12}}), R"({"purge_interval_hours":12})"},
        {"demoEnable", [](const ApiClient &a) { return run(a.demoEnable()); },
         "POST", "/api/v1/admin/demo/enable", "", "null", kJson, Scripted::json({{"enabled", true}}), "done"},
        {"demoDisable", [](const ApiClient &a) { return run(a.demoDisable()); },
         "POST", "/api/v1/admin/demo/disable", "", "null", kJson, Scripted::empty(204), "done"},
        {"demoPurgeLog", [](const ApiClient &a) { return run(a.demoPurgeLog()); },
         "GET", "/api/v1/admin/demo/purge-log", "limit=50", "", "",
         Scripted::json(Json::array({{{"purged_at", "2026-12-01T00:00:00Z"}}})), R"([{"purged_at":"2026-12-01T00:00:00Z"}])"},
        {"demoPurgeNow", [](const ApiClient &a) { return run(a.demoPurgeNow()); },
         "POST", "/api/v1/admin/demo/purge-now", "", "null", kJson, Scripted::json({{"purged", 12}}), "done"},
    };
}

// Gives wire_data() and wire() the same table, which is what makes an index from one valid in the
// other.
const std::vector<WireCase> &allCases()
{
    // Built once on first use and kept for the whole run, so references to its elements stay valid
    // between tests.
    static const std::vector<WireCase> cases = [] {
        std::vector<WireCase> all;
        // Each part is a temporary copied into the table; the order of the list fixes the order of
        // the rows.
        for (auto part : {sessionCases(), tagCases(), catalogCases(), accessCases(), systemCases()})
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }();
    return cases;
}

// A port on this host where nothing listens.
QString deadBaseUrl()
{
    QTcpServer probe;
    // Port 0 asks the system for a free port, so the test does not depend on a fixed number being
    // unused.
    probe.listen(QHostAddress::LocalHost, 0);
    // Read while the socket is still listening, because the port is no longer available from it
    // once it is closed.
    const quint16 port = probe.serverPort();
    // After this, a connection to the port meets no listener, which is how the tests get a
    // transport failure without a FakeServer.
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

} // namespace

// QTest runs the private slots as tests, and a slot named like a test plus _data fills its rows
// first. Each test function creates its own FakeServer or dead address, so no recorded request or
// queued reply carries over from one row to the next.
class ApiOperationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Only the index goes into the QTest column, so WireCase with its std::function needs no
    // metatype. The row still carries the operation's name, so a failure names the operation.
    void wire_data()
    {
        QTest::addColumn<int>("index");
        const auto &cases = allCases();
        // The cast to int matches the column type; QFETCH needs the type that addColumn()
        // declared.
        for (int i = 0; i < int(cases.size()); ++i)
            QTest::newRow(cases[size_t(i)].name) << i;
    }

    // Plays one table row. QCOMPARE returns from the function on the first mismatch, so a wrong
    // result is reported before the request is looked at.
    void wire()
    {
        QFETCH(int, index);
        // A reference is enough because allCases() keeps its table for the whole run.
        const WireCase &c = allCases()[size_t(index)];
        FakeServer server;
        // Queued before the call so that the answer is ready when the request arrives.
        server.enqueue(c.reply);
        // The client has a token for all rows, login included. That makes the login row
        // meaningful: its missing Authorization header shows that login leaves the token out, not
        // that there was none.
        const ApiClient api(server.baseUrl(), QStringLiteral("tok"));

        QCOMPARE(c.call(api), c.expected);

        // Exactly one request per operation: a retry, a redirect or an extra lookup would fail
        // here even if the result were right.
        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest r = server.last();
        QCOMPARE(r.method, c.method);
        QCOMPARE(r.path, c.path);
        QCOMPARE(r.query, c.query);
        // An absent header becomes an empty array, which is how a row states that no Content-Type
        // may be sent.
        const QByteArray contentType = r.header("Content-Type").value_or(QByteArray());
        // Taken by the restoreBackup row, whose expected value stops where the boundary begins.
        if (c.contentType.endsWith("boundary=")) {
            // A multipart body: the boundary is the client's to choose.
            QVERIFY2(contentType.startsWith(c.contentType), contentType);
            // Whatever follows the expected prefix is the boundary. With "multipart/form-data;
            // boundary=abc" this leaves "abc".
            QByteArray boundary = contentType.mid(c.contentType.size());
            // A MIME boundary may be quoted in the header but appears without quotes in the body,
            // so the quotes have to go before the two are compared. For "abc" in quotes, five
            // characters, mid(1, 3) leaves abc.
            if (boundary.startsWith('"') && boundary.endsWith('"'))
                boundary = boundary.mid(1, boundary.size() - 2);
            // An empty boundary would turn the placeholders into nothing, and a body with bare
            // dashes could then match.
            QVERIFY(!boundary.isEmpty());
            // Replaces both placeholders, the opening and the closing one, in a copy, because
            // replace() changes the array it is called on and the table is const.
            QCOMPARE(r.body, QByteArray(c.body).replace("BOUNDARY", boundary));
        } else {
            // Exact bytes, so spacing, key order and an unexpected body on a GET all count as
            // differences.
            QCOMPARE(r.body, c.body);
            QCOMPARE(contentType, c.contentType);
        }
        // An expected nullopt means that the header must be absent, which differs from being
        // present with an empty value. Only login is marked bare.
        QCOMPARE(r.header("Accept"), c.bare ? std::nullopt : std::optional<QByteArray>(kJson));
        QCOMPARE(r.header("Authorization"),
                 c.bare ? std::nullopt : std::optional<QByteArray>("Bearer tok"));
    }

    // Every operation is in the table once.
    void tableIsComplete()
    {
        // The set drops repeated names, so a duplicate makes it smaller than the table.
        QSet<QByteArray> names;
        for (const auto &c : allCases())
            names.insert(c.name);
        // Fails on a duplicated name. The cast gives QCOMPARE the same type on both sides.
        QCOMPARE(names.size(), qsizetype(allCases().size()));
        // The five parts give 11 + 24 + 29 + 24 + 19 = 107 rows. Adding or removing an operation
        // means changing this number too, which keeps a row from vanishing unnoticed.
        QCOMPARE(names.size(), 107);
    }

    // ---- sign-in ----

    void loginFormEncoding()
    {
        FakeServer server;
        server.enqueue(Scripted::json({{"access_token", "T"}}));
        // Holds the characters that break a form body when left unescaped: a space, the separators
        // & and =, a literal plus, and a non-ASCII letter that takes two bytes in UTF-8.
        const QString password = QStringLiteral("a b&c=d+é");
        QCOMPARE(run(ApiClient(server.baseUrl()).login("x y@z", password)), QStringLiteral("success T"));
        // In form encoding a space becomes + and a real plus becomes %2B, so "d+é" goes out as
        // d%2B%C3%A9 while "a b" goes out as a+b.
        QCOMPARE(server.last().body,
                 QByteArray("username=x+y%40z&password=a+b%26c%3Dd%2B%C3%A9&grant_type=password"));
        // What a form parser makes of it is the password as typed.
        QUrlQuery parsed(QString::fromUtf8(server.last().body).replace(u'+', u' '));
        // QUrlQuery takes + as a plain plus, so the body's + signs are turned into spaces before
        // parsing. The typed plus is still %2B at that point and is decoded here, so it is not
        // mistaken for a space.
        QCOMPARE(parsed.queryItemValue("password", QUrl::FullyDecoded), password);
        QCOMPARE(parsed.queryItemValue("username", QUrl::FullyDecoded), QStringLiteral("x y@z"));
    }

    // Rows for the rules that pick the login result. An mfa result needs mfa_required to be the
    // JSON value true and a usable mfa_token; otherwise the access token decides, and without one
    // the reply is a type error. Numeric tokens are accepted and turned into text.
    void loginOutcome_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mfa") << QByteArray(R"({"mfa_required":true,"mfa_token":"M"})") << "mfa M";
        QTest::newRow("mfa numeric token") << QByteArray(R"({"mfa_required":true,"mfa_token":42})") << "mfa 42";
        // The null token cannot carry the second step, so the reply falls through to its access
        // token.
        QTest::newRow("mfa without token")
            << QByteArray(R"({"mfa_required":true,"mfa_token":null,"access_token":"T"})") << "success T";
        // The text "true" does not count as true, so this is a plain success even though an
        // mfa_token is present.
        QTest::newRow("mfa_required as text")
            << QByteArray(R"({"mfa_required":"true","mfa_token":"M","access_token":"T"})") << "success T";
        QTest::newRow("mfa_required false")
            << QByteArray(R"({"mfa_required":false,"mfa_token":"M","access_token":"T"})") << "success T";
        QTest::newRow("numeric access token") << QByteArray(R"({"access_token":12345})") << "success 12345";
        // A 200 reply without a token must be reported as a type error and not as a success with
        // an empty token; the next rows check the same for null and for mfa without a token.
        QTest::newRow("no access token") << QByteArray(R"({"token_type":"bearer"})") << "error type";
        QTest::newRow("null access token") << QByteArray(R"({"access_token":null})") << "error type";
        QTest::newRow("mfa without any token") << QByteArray(R"({"mfa_required":true})") << "error type";
        QTest::newRow("not an object") << QByteArray(R"(["T"])") << "error type";
    }

    // Sends the reply bytes as written in the row, so the parser sees precisely that JSON text.
    void loginOutcome()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        FakeServer server;
        server.enqueue(Scripted::raw(200, reply, "application/json"));
        QCOMPARE(run(ApiClient(server.baseUrl()).login("u", "p")), expected);
    }

    // The message comes from the detail field of the error body and is reported together with the
    // status.
    void loginRejected()
    {
        FakeServer server;
        server.enqueue(Scripted::json(400, {{"detail", "Incorrect email or password"}}));
        QCOMPARE(run(ApiClient(server.baseUrl()).login("u", "p")),
                 QStringLiteral("api 400 Incorrect email or password"));
    }

    // verify2sv and visitorSession read their token as login does.
    void tokenReplies_data()
    {
        QTest::addColumn<bool>("visitor");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        // Gives both operations the same four replies, eight rows in all, with names such as
        // "verify null" and "visitor null".
        for (bool visitor : {false, true}) {
            const char *who = visitor ? "visitor " : "verify ";
            QTest::addRow("%snumeric", who) << visitor << QByteArray(R"({"access_token":7})") << "7";
            QTest::addRow("%smissing", who) << visitor << QByteArray(R"({})") << "error type";
            QTest::addRow("%snull", who) << visitor << QByteArray(R"({"access_token":null})") << "error type";
            QTest::addRow("%sarray", who) << visitor << QByteArray(R"([])") << "error type";
        }
    }

    // Both calls return the same kind of result, so one comparison serves them and the visitor
    // flag only picks the operation.
    void tokenReplies()
    {
        QFETCH(bool, visitor);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        FakeServer server;
        server.enqueue(Scripted::raw(200, reply, "application/json"));
        const ApiClient api(server.baseUrl());
        QCOMPARE(visitor ? run(api.visitorSession()) : run(api.verify2sv("M", "1")), expected);
    }

    // A wrong code comes back as a normal API error with the server's text, distinct from the type
    // error of a reply that cannot be read.
    void verifyRejected()
    {
        FakeServer server;
        server.enqueue(Scripted::json(401, {{"detail", "Invalid code"}}));
        QCOMPARE(run(ApiClient(server.baseUrl()).verify2sv("M", "000000")),
                 QStringLiteral("api 401 Invalid code"));
    }

    // The counterpart of the bare login row: with no token set, the header must be missing
    // entirely and not sent as an empty "Bearer ".
    void tokenlessClientSendsNoAuthorization()
    {
        FakeServer server;
        server.enqueue(Scripted::json({{"access_token", "V"}}));
        // Replies are used in the order they were queued, so this one belongs to demoBanner(), the
        // second call. It has no purge interval, which the summary shows as "none".
        server.enqueue(Scripted::json({{"enabled", false}}));
        const ApiClient api(server.baseUrl());
        QCOMPARE(run(api.visitorSession()), QStringLiteral("V"));
        QCOMPARE(run(api.demoBanner()), QStringLiteral("banner false none"));
        // visitorSession is a POST, but without a body it must not announce a Content-Type either.
        for (const auto &r : server.requests()) {
            QVERIFY(!r.hasHeader("Authorization"));
            QVERIFY(!r.hasHeader("Content-Type"));
        }
    }

    // ---- tags and readers ----

    void pageForms_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<Scripted>("reply");
        QTest::addColumn<QString>("expected");
        const Json two = Json::array({{{"id", "a"}, {"name", "A"}}, {{"id", "b"}, {"name", "B"}}});
        const Json events = Json::array({{{"tag_id", "a"}, {"event", "x"}}});
        QTest::newRow("tags bare array") << 0 << Scripted::json(two) << "error type";
        // Without a count the page reports the number of records it holds, here 2.
        QTest::newRow("tags without count") << 0 << Scripted::json({{"data", two}}) << "page 2 [a A, b B]";
        // A fractional count is cut off and not rounded: 7.9 gives 7.
        QTest::newRow("tags fractional count") << 0 << Scripted::json({{"data", two}, {"count", 7.9}})
                                               << "page 7 [a A, b B]";
        // A count sent as text is a type error and is not parsed, although the coordinate "52.1"
        // in the last row is accepted as a number.
        QTest::newRow("tags count as text") << 0 << Scripted::json({{"data", two}, {"count", "7"}}) << "error type";
        // A null data field reads as an empty list, so the page is empty with a count of 0. An
        // entirely empty body, in the next row, is an error.
        QTest::newRow("tags data null") << 0 << Scripted::json({{"data", nullptr}}) << "page 0 []";
        QTest::newRow("tags empty body") << 0 << Scripted::empty() << "error type";
        QTest::newRow("events bare array") << 1 << Scripted::json(events) << "error type";
        QTest::newRow("readers bare array") << 2 << Scripted::json(two) << "page 2 [a A, b B]";
        QTest::newRow("readers data and count") << 2 << Scripted::json({{"data", two}, {"count", 120}})
                                                << "page 120 [a A, b B]";
        // One element of the wrong type fails the whole reply; it is not skipped as a point at 0,0
        // is.
        QTest::newRow("map element not object") << 3 << Scripted::json(Json::array({1})) << "error type";
        QTest::newRow("map in data, text coordinate")
            << 3 << Scripted::json({{"data", {{{"id", "a"}, {"last_lat", "52.1"}, {"last_lon", 4}}}}})
            << "[map a 52.1 4]";
    }

    // Maps op to a call, with any value other than 0, 1 or 2 going to tagsMap(), so a new
    // operation needs its own branch as well as its rows.
    void pageForms()
    {
        QFETCH(int, op);
        QFETCH(Scripted, reply);
        QFETCH(QString, expected);
        FakeServer server;
        server.enqueue(reply);
        const ApiClient api(server.baseUrl(), QStringLiteral("t"));
        const QString got = op == 0 ? run(api.tags("o", 50))
            : op == 1               ? run(api.events("o", {}, 0))
            : op == 2               ? run(api.allReaders())
                                    : run(api.tagsMap("o"));
        QCOMPARE(got, expected);
    }

    // A null search text must leave the parameter out of the query, not send an empty "search=".
    void eventsWithoutSearch()
    {
        FakeServer server;
        server.enqueue(Scripted::json({{"data", Json::array()}}));
        QCOMPARE(run(ApiClient(server.baseUrl()).events("o1", QString(), 0)), QStringLiteral("page 0 []"));
        QCOMPARE(server.last().query, QByteArray("skip=0&limit=50"));
    }

    // A server-issued value is always exactly one path segment.
    void pathSegments_data()
    {
        // Selects where the value is placed: 0 is the tag id, 1 the organisation id in the middle
        // of a path, 2 the reader id of a delete.
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("path"); // empty: refused before anything is sent
        // An escaped slash stays inside its segment; left as it is, it would add a level to the
        // path and address something else.
        QTest::newRow("slash") << 0 << "a/b" << QByteArray("/api/v1/organizations/o1/tags/a%2Fb");
        QTest::newRow("query and fragment") << 0 << "a?x=1#y" << QByteArray("/api/v1/organizations/o1/tags/a%3Fx%3D1%23y");
        // The id already contains text that looks like an escape. Its percent sign is escaped to
        // %25, giving %252F, so one round of decoding returns "%2F" as given and not a slash.
        QTest::newRow("space and percent") << 0 << "a b%2F" << QByteArray("/api/v1/organizations/o1/tags/a%20b%252F");
        QTest::newRow("non-ascii") << 0 << "é" << QByteArray("/api/v1/organizations/o1/tags/%C3%A9");
        // Escaping cannot help with "." and "..": dots are unreserved in a URL, and normalising
        // the path would drop or climb a level. They are refused, as is an empty value, which
        // would leave the segment out.
        QTest::newRow("dot-dot") << 0 << ".." << QByteArray();
        QTest::newRow("dot") << 0 << "." << QByteArray();
        QTest::newRow("empty") << 0 << "" << QByteArray();
        // Refusal applies to a value that is exactly dots. With more text around them, as in
        // "../admin", escaping the slash is enough.
        QTest::newRow("org slash") << 1 << "../admin" << QByteArray("/api/v1/organizations/..%2Fadmin/readers/r1/status");
        QTest::newRow("reader delete") << 2 << "r/../../users" << QByteArray("/api/v1/readers/r%2F..%2F..%2Fusers");
    }

    // Checks the refused values by their error and by the server having seen nothing, and the
    // others by the path that arrived.
    void pathSegments()
    {
        QFETCH(int, op);
        QFETCH(QString, id);
        QFETCH(QByteArray, path);
        FakeServer server;
        // Queued for the refused rows too; it is simply left unused when the client sends nothing.
        server.enqueue(Scripted::json({{"id", "x"}}));
        const ApiClient api(server.baseUrl(), QStringLiteral("t"));
        const QString got = op == 0 ? run(api.tag("o1", id))
            : op == 1               ? run(api.readerStatus(id, "r1"))
                                    : run(api.deleteReader(id));
        // An empty expected path marks a refusal. The request count matters as much as the error,
        // since an error reported after sending would be too late for a delete.
        if (path.isEmpty()) {
            QCOMPARE(got, QStringLiteral("error argument"));
            QCOMPARE(server.requests().size(), 0);
        } else {
            // Checked before last() is read, because the path can only be compared if a request
            // arrived.
            QCOMPARE(server.requests().size(), 1);
            QCOMPARE(server.last().path, path);
        }
    }

    // createTag() has to put its own organisation into the body without writing it back into the
    // caller's object.
    void createLeavesCallerFieldsAlone()
    {
        FakeServer server;
        server.enqueue(Scripted::json({{"id", "t1"}}));
        const Json fields = {{"organisation_id", "X"}, {"name", "A"}};
        QCOMPARE(run(ApiClient(server.baseUrl()).createTag("O", fields)), QStringLiteral("t1 Tag"));
        QCOMPARE(server.last().body, QByteArray(R"({"organisation_id":"O","name":"A"})"));
        // The caller's object still says X after the wire carried O, so the same fields can be
        // reused for another organisation.
        QCOMPARE(toJsonText(fields), QStringLiteral(R"({"organisation_id":"X","name":"A"})"));
    }

    // ---- catalog ----

    void catalogBodies_data()
    {
        // The op numbers match the switch in catalogBodies(), where 4 is the default branch.
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("body");
        // An omitted label is left out of the body. In an update, absent and null are different
        // requests, as the following rows show.
        QTest::newRow("sku without label") << 0 << QByteArray(R"({"organisation_id":"o1","value":"V"})");
        QTest::newRow("sku update, value only") << 1 << QByteArray(R"({"value":"V"})");
        // With both values left alone the client still sends a request, with an empty object as
        // its body.
        QTest::newRow("sku update, nothing") << 2 << QByteArray("{}");
        // An OptText without text is a value that was given and is empty, so label goes out as
        // null and is cleared. std::nullopt in the same position means leave the label as it is.
        QTest::newRow("sku update, label cleared") << 5 << QByteArray(R"({"label":null})");
        // Without a template the key stays in the body as an explicit null, unlike the omitted
        // label above.
        QTest::newRow("binding without template") << 3 << QByteArray(R"({"template_id":null,"locked":false})");
        // The caller's "other" is replaced by o1 in its original place, and the null email is
        // kept.
        QTest::newRow("manufacturer with organisation")
            << 4 << QByteArray(R"({"organisation_id":"o1","name":"M","email":null})");
    }

    // Looks only at the body that was sent; the results of run() are dropped on purpose, since the
    // one reply {"id":"x"} serves operations that return different things.
    void catalogBodies()
    {
        QFETCH(int, op);
        QFETCH(QByteArray, body);
        FakeServer server;
        server.enqueue(Scripted::json({{"id", "x"}}));
        const ApiClient api(server.baseUrl());
        switch (op) {
        case 0: run(api.createTagSku("o1", "V")); break;
        case 1: run(api.updateTagSku("o1", "s1", "V", std::nullopt)); break;
        case 2: run(api.updateTagSku("o1", "s1", std::nullopt, std::nullopt)); break;
        case 5: run(api.updateTagSku("o1", "s1", std::nullopt, OptText())); break;
        case 3: run(api.setTagPassportBinding("o1", "t1", false)); break;
        default: run(api.createManufacturer("o1", {{"organisation_id", "other"}, {"name", "M"}, {"email", nullptr}}));
        }
        // Confirms that the request went out, so the body compared next comes from this call.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.last().body, body);
    }

    // ---- administration ----

    void usersPageForms_data()
    {
        QTest::addColumn<Scripted>("reply");
        QTest::addColumn<QString>("expected");
        const Json two = Json::array({{{"id", "a"}, {"email", "a@x"}}, {{"id", "b"}, {"email", "b@x"}}});
        QTest::newRow("bare array") << Scripted::json(two) << "page 2 [user a a@x, user b b@x]";
        QTest::newRow("data and count") << Scripted::json({{"data", two}, {"count", 9}})
                                        << "page 9 [user a a@x, user b b@x]";
        // A JSON string is valid JSON but neither of the accepted shapes.
        QTest::newRow("text") << Scripted::json("users") << "error type";
    }

    // Feeds each reply shape through users() and checks the summary, including where the page
    // count comes from.
    void usersPageForms()
    {
        QFETCH(Scripted, reply);
        QFETCH(QString, expected);
        FakeServer server;
        server.enqueue(reply);
        QCOMPARE(run(ApiClient(server.baseUrl(), QStringLiteral("t")).users()), expected);
    }

    // IP addresses and ranges as the last path segment. Colons are allowed in a segment and stay
    // as they are, whereas the slash of a range and the percent sign of a zone must be escaped.
    void addressesAsPathSegments_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("ipv4") << "203.0.113.9" << QByteArray("/api/v1/admin/ip-bans/203.0.113.9");
        QTest::newRow("ipv6") << "2001:db8::1" << QByteArray("/api/v1/admin/ip-bans/2001:db8::1");
        // The % that starts the zone name becomes %25; left alone, "%et" would be read as a broken
        // escape.
        QTest::newRow("ipv6 zone") << "fe80::1%eth0" << QByteArray("/api/v1/admin/ip-bans/fe80::1%25eth0");
        QTest::newRow("cidr") << "10.0.0.0/8" << QByteArray("/api/v1/admin/ip-bans/10.0.0.0%2F8");
        // Unescaped, the question mark would cut the path to ip-bans/settings and turn the delete
        // towards the settings address.
        QTest::newRow("settings lookalike") << "settings?x" << QByteArray("/api/v1/admin/ip-bans/settings%3Fx");
    }

    void addressesAsPathSegments()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, path);
        FakeServer server;
        server.enqueue(Scripted::empty(204));
        QCOMPARE(run(ApiClient(server.baseUrl(), QStringLiteral("t")).unbanIp(address)), QStringLiteral("done"));
        QCOMPARE(server.last().path, path);
        // An empty query proves that nothing of the address was split off as parameters.
        QCOMPARE(server.last().query, QByteArray());
    }

    // A false flag must be sent as active_only=false and not left out, so the choice does not
    // depend on the server's default.
    void sessionsAllFlag()
    {
        FakeServer server;
        server.enqueue(Scripted::json(Json::array()));
        QCOMPARE(run(ApiClient(server.baseUrl()).adminSessions(false, 0)), QStringLiteral("[]"));
        QCOMPARE(server.last().query, QByteArray("skip=0&limit=50&active_only=false"));
    }

    // ---- the operations that never fail ----

    void demoBannerDefaults_data()
    {
        QTest::addColumn<Scripted>("reply");
        QTest::newRow("404") << Scripted::json(404, {{"detail", "Not Found"}});
        QTest::newRow("array") << Scripted::json(Json::array({1, 2}));
        // One unreadable field discards the whole reply: enabled is true here, yet the expected
        // banner is false.
        QTest::newRow("purge hours as text") << Scripted::json({{"enabled", true}, {"purge_interval_hours", "24"}});
        QTest::newRow("html") << Scripted::raw(200, "<html>", "text/html");
        QTest::newRow("empty") << Scripted::empty();
        // The server closes the connection without an answer, so this row exercises the transport
        // failure and not the parser.
        QTest::newRow("dropped") << Scripted::closeConnection();
    }

    // All rows share one expected text, so a caller cannot tell a failed banner from a disabled
    // one.
    void demoBannerDefaults()
    {
        QFETCH(Scripted, reply);
        FakeServer server;
        server.enqueue(reply);
        QCOMPARE(run(ApiClient(server.baseUrl()).demoBanner()), QStringLiteral("banner false none"));
    }

    // Replies that must give no version at all. The number 2 is not turned into text, unlike
    // numeric ids and tokens elsewhere in these tests.
    void serverVersionNone_data()
    {
        QTest::addColumn<Scripted>("reply");
        QTest::newRow("number") << Scripted::json({{"version", 2}});
        QTest::newRow("null") << Scripted::json({{"version", nullptr}});
        QTest::newRow("array") << Scripted::json(Json::array({"1.0"}));
        // The body holds a usable version, but the error status takes precedence and it is
        // ignored.
        QTest::newRow("500") << Scripted::json(500, {{"version", "1.0"}});
        QTest::newRow("html") << Scripted::raw(200, "<html>", "text/html");
    }

    // "none" is the summary of a missing version, so these failures stay quiet and do not surface
    // as errors.
    void serverVersionNone()
    {
        QFETCH(Scripted, reply);
        FakeServer server;
        server.enqueue(reply);
        QCOMPARE(run(ApiClient(server.baseUrl(), QStringLiteral("t")).serverVersion()), QStringLiteral("none"));
    }

    // Runs the two quiet operations against an address with no listener, then me() against the
    // same address. The transport error from me() shows that the connection really fails and that
    // the first two hide it.
    void neverFailingWithoutServer()
    {
        const ApiClient api(deadBaseUrl());
        QCOMPARE(run(api.demoBanner()), QStringLiteral("banner false none"));
        QCOMPARE(run(api.serverVersion()), QStringLiteral("none"));
        QCOMPARE(run(api.me()), QStringLiteral("error transport"));
    }
};

// Supplies main() with a QCoreApplication, enough for the event loop that networking needs, and no
// display is required. The .moc include has to follow because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(ApiOperationsTest)
#include "tst_api_operations.moc"
