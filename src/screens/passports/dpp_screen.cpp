/*
 * Shows a hub page whose entries lead to the passport sections. The constructor hands a fixed
 * table to hubPage, which builds the page on this screen; nothing is loaded from the server here.
 */
#include "screens/passports/dpp_screen.h"

namespace ruvo {

// The table is built at the first call and lives until the program ends, so the returned reference
// stays valid. Each entry gives an icon name, a title, a description and a route, in that order;
// as all four are strings, the compiler won't notice two that are swapped.
const std::vector<ui::HubEntry> &DppScreen::_dppEntries()
{
    static const std::vector<ui::HubEntry> entries = {
        {QStringLiteral("factory"), QStringLiteral("Manufacturers"),
         QStringLiteral("Companies that produce the tracked products"), QStringLiteral("/admin/dpp/manufacturers")},
        {QStringLiteral("contact_mail"), QStringLiteral("Representatives"),
         QStringLiteral("Authorised EU representatives for products"), QStringLiteral("/admin/dpp/representatives")},
        {QStringLiteral("description"), QStringLiteral("DPP Records"),
         QStringLiteral("Digital Product Passport records keyed by GS1 SKU"), QStringLiteral("/admin/dpp/records")},
        {QStringLiteral("style"), QStringLiteral("Passport Templates"),
         QStringLiteral("Branding and layout templates for public passports"), QStringLiteral("/admin/dpp/templates")},
        {QStringLiteral("link"), QStringLiteral("Tag Bindings"), QStringLiteral("Bind passport templates to individual tags"),
         QStringLiteral("/admin/dpp/bindings")},
    };
    return entries;
}

DppScreen::DppScreen(QWidget *parent) : ui::Screen(parent)
{
    setObjectName(QStringLiteral("dppScreen"));
    _grid = ui::hubPage(this, {.title = QStringLiteral("Digital Product Passport"),
                               .subtitle = QStringLiteral("Manage manufacturers, representatives, DPP records, "
                                                          "passport templates and tag bindings."),
                               .entries = _dppEntries()});
}

} // namespace ruvo

#include "moc_dpp_screen.cpp"
