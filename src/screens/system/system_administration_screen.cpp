/*
 * Draws the hub page from one fixed table of tiles. The constructor hands that table, the title
 * texts and the back location to ui::hubPage() and keeps the grid it returns for grid(). No
 * request is made here, so adding or removing a tool means editing the table alone.
 */
#include "screens/system/system_administration_screen.h"

namespace ruvo {

// The list is a function-local static: it is built on the first call, not at program start, and
// the returned reference stays valid from then on.
const std::vector<ui::HubEntry> &SystemAdministrationScreen::_sysEntries()
{
    // Position gives each string its meaning: icon name, title, description, location. All four
    // are plain strings, so two swapped ones would still compile and show up only on screen.
    static const std::vector<ui::HubEntry> entries = {
        {QStringLiteral("table_chart"), QStringLiteral("Database"), QStringLiteral("Browse raw database tables and rows"),
         QStringLiteral("/admin/data-browser")},
        {QStringLiteral("api"), QStringLiteral("API Explorer"),
         QStringLiteral("Run arbitrary API requests and inspect raw responses"), QStringLiteral("/admin/api-explorer")},
        {QStringLiteral("key"), QStringLiteral("API Tokens"),
         QStringLiteral("Issue and revoke programmatic API access tokens"), QStringLiteral("/admin/api-tokens")},
        {QStringLiteral("backup"), QStringLiteral("Backup"), QStringLiteral("Export and restore the database"),
         QStringLiteral("/admin/backup")},
        {QStringLiteral("fact_check"), QStringLiteral("Audit"),
         QStringLiteral("Inspect authentication events and active user sessions"), QStringLiteral("/admin/audit")},
        {QStringLiteral("palette"), QStringLiteral("Branding"), QStringLiteral("Set the current organisation's logo"),
         QStringLiteral("/admin/branding")},
        {QStringLiteral("science"), QStringLiteral("Demo Mode"),
         QStringLiteral("Control the public demo sandbox, purges and visitor cap"), QStringLiteral("/admin/demo")},
        {QStringLiteral("block"), QStringLiteral("IP Bans"),
         QStringLiteral("Review and manage banned IPs and auto-ban thresholds"), QStringLiteral("/admin/ip-bans")},
        {QStringLiteral("verified_user"), QStringLiteral("Two-Step Verification"),
         QStringLiteral("Configure the 2SV policy and reset user enrollment"), QStringLiteral("/admin/2sv")},
        {QStringLiteral("vpn_key"), QStringLiteral("Licenses"),
         QStringLiteral("Mint, edit and revoke licenses and review pending requests"), QStringLiteral("/admin/licenses")},
        {QStringLiteral("dns"), QStringLiteral("System Info"),
         QStringLiteral("API health, server endpoint and build information"), QStringLiteral("/admin/system")},
        {QStringLiteral("terminal"), QStringLiteral("Debug"),
         QStringLiteral("Inspect the MQTT command history for a reader"), QStringLiteral("/admin/debug")},
    };
    return entries;
}

SystemAdministrationScreen::SystemAdministrationScreen(QWidget *parent) : ui::Screen(parent)
{
    setObjectName(QStringLiteral("systemAdministrationScreen"));
    // _grid has no value until this call returns. The back location is one level up, "/admin",
    // while systemHub() gives the location of this page itself, for the tools below it. Designated
    // initialisers must keep the order in which the fields are declared.
    _grid = ui::hubPage(this, {.title = QStringLiteral("System Administration"),
                               .subtitle = QStringLiteral("Database, backup, audit, branding, demo mode, IP bans, "
                                                          "licenses and developer tooling."),
                               .entries = _sysEntries(),
                               .back = QStringLiteral("/admin")});
}

} // namespace ruvo

#include "moc_system_administration_screen.cpp"
