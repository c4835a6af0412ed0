/*
 * Builds a hub page out of a fixed table of tiles. The constructor passes the table from
 * _adminEntries() to ui::hubPage along with the title and subtitle, and keeps the grid it gets
 * back for grid() to hand out. Beyond that pointer the screen has no state of its own, and it
 * starts no request.
 */
#include "screens/admin/admin_screen.h"

namespace ruvo {

const std::vector<ui::HubEntry> &AdminScreen::_adminEntries()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid. The
    // four strings are positional (icon name, label, description, location): two swapped ones
    // would still compile.
    static const std::vector<ui::HubEntry> entries = {
        {QStringLiteral("business"), QStringLiteral("Organisations"),
         QStringLiteral("Manage tenant organisations and their settings"), QStringLiteral("/admin/organisations")},
        {QStringLiteral("group"), QStringLiteral("Users"),
         QStringLiteral("Manage user accounts and per-organisation permissions"), QStringLiteral("/admin/users")},
        {QStringLiteral("sensors"), QStringLiteral("Readers"), QStringLiteral("Manage RFID readers and their configuration"),
         QStringLiteral("/readers")},
        // The tag catalog hub, not the tag list.
        {QStringLiteral("sell"), QStringLiteral("Tags"),
         QStringLiteral("Tag catalog: templates, categories, SKUs, types and states"), QStringLiteral("/catalog")},
        {QStringLiteral("settings_suggest"), QStringLiteral("System Administration"),
         QStringLiteral("Database, backup, audit, branding, demo, IP bans and more"),
         QStringLiteral("/admin/system-administration")},
        {QStringLiteral("qr_code"), QStringLiteral("Digital Product Passport"),
         QStringLiteral("Manufacturers, representatives, DPP records, templates and bindings"),
         QStringLiteral("/admin/dpp")},
    };
    return entries;
}

AdminScreen::AdminScreen(QWidget *parent) : ui::Screen(parent)
{
    setObjectName(QStringLiteral("adminScreen"));
    // _grid has no initial value in the class, so grid() means nothing before this assignment.
    _grid = ui::hubPage(this, {.title = QStringLiteral("Administration"),
                               .subtitle = QStringLiteral("Manage organisations, user accounts and access permissions."),
                               .entries = _adminEntries()});
}

} // namespace ruvo

#include "moc_admin_screen.cpp"
