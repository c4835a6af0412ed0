/*
 * Decides which location a session may stand on and pairs each location with the code that builds
 * its screen. RuvoApp passes both to its Router: the table as a value, the rule inside a lambda
 * that reads the session status anew on each call. The two do not consult each other: the rule
 * compares plain path strings, and the table knows nothing of the status. The strings "/splash",
 * "/login" and "/" stand in both and have to change together.
 */
#include "app/routes.h"
#include "screens/system/admin_audit_screen.h"
#include "screens/system/admin_demo_screen.h"
#include "screens/system/admin_ip_bans_screen.h"
#include "screens/admin/admin_screen.h"
#include "screens/system/admin_system_screen.h"
#include "screens/system/admin_two_sv_screen.h"
#include "screens/system/api_explorer_screen.h"
#include "screens/system/api_tokens_screen.h"
#include "screens/system/backup_screen.h"
#include "screens/system/branding_screen.h"
#include "screens/catalog/catalog_screen.h"
#include "screens/system/command_history_screen.h"
#include "screens/tags/dashboard_screen.h"
#include "screens/system/data_browser_screen.h"
#include "screens/passports/dpp_bindings_screen.h"
#include "screens/passports/dpp_records_screen.h"
#include "screens/passports/dpp_screen.h"
#include "screens/passports/dpp_templates_screen.h"
#include "screens/tags/events_screen.h"
#include "screens/system/licenses_screen.h"
#include "screens/account/login_screen.h"
#include "screens/admin/organisations_screen.h"
#include "screens/passports/parties_screen.h"
#include "screens/readers/reader_detail_screen.h"
#include "screens/readers/readers_screen.h"
#include "screens/account/settings_screen.h"
#include "screens/account/splash_screen.h"
#include "screens/system/system_administration_screen.h"
#include "screens/catalog/tag_categories_screen.h"
#include "screens/tags/tag_detail_screen.h"
#include "screens/tags/tag_map_screen.h"
#include "screens/catalog/tag_references_screen.h"
#include "screens/catalog/tag_skus_screen.h"
#include "screens/catalog/tag_templates_screen.h"
#include "screens/tags/tags_screen.h"
#include "screens/admin/user_permissions_screen.h"
#include "screens/admin/users_screen.h"

namespace ruvo {

// An empty result means the path may stay; otherwise it names where to go instead. Each target is
// accepted under the same status, so asking again about the answer ends at once: signed out,
// "/tags" gives "/login", and "/login" gives nothing. A new case has to keep this, or two targets
// could send the location back and forth. The path asked for is not remembered: "/tags" under
// unknown becomes "/splash", which a later signedIn turns into "/".
std::optional<QString> redirectFor(AuthStatus status, const QString &path)
{
    switch (status) {
    case AuthStatus::unknown:
        // The target is spelled as std::optional<QString> because std::nullopt and a bare QString
        // share no type the conditional operator could settle on.
        return path == QLatin1String("/splash") ? std::nullopt : std::optional<QString>(QStringLiteral("/splash"));
    case AuthStatus::signedIn:
        if (path == QLatin1String("/login") || path == QLatin1String("/splash"))
            return QStringLiteral("/");
        // A path the table does not list passes here too, as the rule never looks it up.
        return std::nullopt;
    case AuthStatus::signedOut:
        return path == QLatin1String("/login") ? std::nullopt : std::optional<QString>(QStringLiteral("/login"));
    }
    // Reached only by a status value that no case names, since each case returns.
    return std::nullopt;
}

// Builds only the list, no screen: each row holds a factory to be called later. A factory gives
// its new screen no parent, so the caller has to take ownership. The splash and login factories
// capture state as a bare pointer, so the AppState must outlive the list; the others capture
// nothing.
QList<Route> routeTable(AppState *state)
{
    // With ":id" standing for one segment, no path fits two rows, so their order does not decide a
    // match. A fixed row such as "/readers/new" would end that, as it would also fit
    // "/readers/:id".
    return {
        {QStringLiteral("/splash"), [state](const RouteArgs &) { return new SplashScreen(state); }, false},
        {QStringLiteral("/login"), [state](const RouteArgs &) { return new LoginScreen(state); }, false},
        {QStringLiteral("/"), [](const RouteArgs &) { return new DashboardScreen; }},
        {QStringLiteral("/readers"), [](const RouteArgs &) { return new ReadersScreen; }},
        {QStringLiteral("/readers/:id"),
         [](const RouteArgs &args) { return new ReaderDetailScreen(args.id, args.attachedAs<Reader>()); }},
        {QStringLiteral("/tags"), [](const RouteArgs &) { return new TagsScreen; }},
        {QStringLiteral("/tags/:id"),
         [](const RouteArgs &args) { return new TagDetailScreen(args.id, args.attachedAs<Tag>()); }},
        {QStringLiteral("/catalog"), [](const RouteArgs &) { return new CatalogScreen; }},
        {QStringLiteral("/catalog/templates"), [](const RouteArgs &) { return new TagTemplatesScreen; }},
        {QStringLiteral("/catalog/categories"), [](const RouteArgs &) { return new TagCategoriesScreen; }},
        {QStringLiteral("/catalog/skus"), [](const RouteArgs &) { return new TagSkusScreen; }},
        {QStringLiteral("/catalog/types"), [](const RouteArgs &) { return new TagTypesScreen; }},
        {QStringLiteral("/catalog/states"), [](const RouteArgs &) { return new TagStatesScreen; }},
        {QStringLiteral("/admin"), [](const RouteArgs &) { return new AdminScreen; }},
        {QStringLiteral("/admin/system-administration"),
         [](const RouteArgs &) { return new SystemAdministrationScreen; }},
        {QStringLiteral("/admin/branding"), [](const RouteArgs &) { return new BrandingScreen; }},
        {QStringLiteral("/admin/backup"), [](const RouteArgs &) { return new BackupScreen; }},
        {QStringLiteral("/admin/organisations"), [](const RouteArgs &) { return new OrganisationsScreen; }},
        {QStringLiteral("/admin/users"), [](const RouteArgs &) { return new UsersScreen; }},
        {QStringLiteral("/admin/api-tokens"), [](const RouteArgs &) { return new ApiTokensScreen; }},
        {QStringLiteral("/admin/debug"), [](const RouteArgs &) { return new CommandHistoryScreen; }},
        {QStringLiteral("/admin/data-browser"), [](const RouteArgs &) { return new DataBrowserScreen; }},
        {QStringLiteral("/admin/licenses"), [](const RouteArgs &) { return new LicensesScreen; }},
        {QStringLiteral("/admin/api-explorer"), [](const RouteArgs &) { return new ApiExplorerScreen; }},
        {QStringLiteral("/admin/demo"), [](const RouteArgs &) { return new AdminDemoScreen; }},
        {QStringLiteral("/admin/ip-bans"), [](const RouteArgs &) { return new AdminIpBansScreen; }},
        {QStringLiteral("/admin/2sv"), [](const RouteArgs &) { return new AdminTwoSvScreen; }},
        {QStringLiteral("/admin/audit"), [](const RouteArgs &) { return new AdminAuditScreen; }},
        {QStringLiteral("/admin/system"), [](const RouteArgs &) { return new AdminSystemScreen; }},
        {QStringLiteral("/admin/dpp"), [](const RouteArgs &) { return new DppScreen; }},
        {QStringLiteral("/admin/dpp/manufacturers"), [](const RouteArgs &) { return new ManufacturersScreen; }},
        {QStringLiteral("/admin/dpp/representatives"), [](const RouteArgs &) { return new RepresentativesScreen; }},
        {QStringLiteral("/admin/dpp/records"), [](const RouteArgs &) { return new DppRecordsScreen; }},
        {QStringLiteral("/admin/dpp/templates"), [](const RouteArgs &) { return new PassportTemplatesScreen; }},
        {QStringLiteral("/admin/dpp/bindings"), [](const RouteArgs &) { return new DppBindingsScreen; }},
        {QStringLiteral("/admin/users/:id/permissions"),
         [](const RouteArgs &args) { return new UserPermissionsScreen(args.id, args.attachedAs<UserPublic>()); }},
        {QStringLiteral("/tag-map"), [](const RouteArgs &) { return new TagMapScreen; }},
        {QStringLiteral("/events"), [](const RouteArgs &) { return new EventsScreen; }},
        {QStringLiteral("/settings"), [](const RouteArgs &) { return new SettingsScreen; }},
    };
}

} // namespace ruvo
