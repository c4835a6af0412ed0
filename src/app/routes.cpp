#include "app/routes.h"
#include "screens/admin_system_screen.h"
#include "screens/branding_screen.h"

#include "screens/dashboard_screen.h"
#include "screens/events_screen.h"
#include "screens/login_screen.h"
#include "screens/placeholder_screen.h"
#include "screens/reader_detail_screen.h"
#include "screens/readers_screen.h"
#include "screens/settings_screen.h"
#include "screens/splash_screen.h"
#include "screens/tag_detail_screen.h"
#include "screens/tag_map_screen.h"
#include "screens/tags_screen.h"

namespace ruvo {

std::optional<QString> redirectFor(AuthStatus status, const QString &path)
{
    switch (status) {
    case AuthStatus::unknown:
        return path == QLatin1String("/splash") ? std::nullopt : std::optional<QString>(QStringLiteral("/splash"));
    case AuthStatus::signedIn:
        if (path == QLatin1String("/login") || path == QLatin1String("/splash"))
            return QStringLiteral("/");
        return std::nullopt;
    case AuthStatus::signedOut:
        return path == QLatin1String("/login") ? std::nullopt : std::optional<QString>(QStringLiteral("/login"));
    }
    return std::nullopt;
}

namespace {

// A route whose screen is not built yet.
Route placeholder(const char *pattern, const char *title, bool inShell = true)
{
    const QString t = QString::fromLatin1(title);
    return {QString::fromLatin1(pattern), [t](const RouteArgs &) { return new PlaceholderScreen(t); }, inShell};
}

} // namespace

QList<Route> routeTable(AppState *state)
{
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
        placeholder("/catalog", "Catalog"),
        placeholder("/catalog/templates", "Tag templates"),
        placeholder("/catalog/categories", "Tag categories"),
        placeholder("/catalog/skus", "GS1 SKU catalog"),
        placeholder("/catalog/types", "Tag types"),
        placeholder("/catalog/states", "Tag states"),
        placeholder("/admin", "Administration"),
        placeholder("/admin/system-administration", "System administration"),
        {QStringLiteral("/admin/branding"), [](const RouteArgs &) { return new BrandingScreen; }},
        placeholder("/admin/backup", "Backup and restore"),
        placeholder("/admin/organisations", "Organisations"),
        placeholder("/admin/users", "Users"),
        placeholder("/admin/api-tokens", "API tokens"),
        placeholder("/admin/debug", "Reader command history"),
        placeholder("/admin/data-browser", "Database browser"),
        placeholder("/admin/licenses", "Licences"),
        placeholder("/admin/api-explorer", "API explorer"),
        placeholder("/admin/demo", "Demo mode"),
        placeholder("/admin/ip-bans", "IP bans"),
        placeholder("/admin/2sv", "Two-step verification"),
        placeholder("/admin/audit", "Sign-in audit"),
        {QStringLiteral("/admin/system"), [](const RouteArgs &) { return new AdminSystemScreen; }},
        placeholder("/admin/dpp", "Product passports"),
        placeholder("/admin/dpp/manufacturers", "Manufacturers"),
        placeholder("/admin/dpp/representatives", "Representatives"),
        placeholder("/admin/dpp/records", "Passport records"),
        placeholder("/admin/dpp/templates", "Passport templates"),
        placeholder("/admin/dpp/bindings", "Template bindings"),
        placeholder("/admin/users/:id/permissions", "User roles"),
        {QStringLiteral("/tag-map"), [](const RouteArgs &) { return new TagMapScreen; }},
        {QStringLiteral("/events"), [](const RouteArgs &) { return new EventsScreen; }},
        {QStringLiteral("/settings"), [](const RouteArgs &) { return new SettingsScreen; }},
    };
}

} // namespace ruvo
