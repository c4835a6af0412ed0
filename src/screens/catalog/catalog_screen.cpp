/*
 * Supplies the catalog hub with its fixed list of tiles and lets `ui::hubPage` build the page,
 * keeping the grid it returns for `grid()`.
 */
#include "screens/catalog/catalog_screen.h"

namespace ruvo {

// Built on the first call and shared by reference afterwards. Each entry gives the icon name,
// title, description and route in that order; all four are strings, so swapping two would still
// compile.
const std::vector<ui::HubEntry> &CatalogScreen::_catalogEntries()
{
    static const std::vector<ui::HubEntry> entries = {
        {QStringLiteral("dashboard_customize"), QStringLiteral("Templates"),
         QStringLiteral("Reusable tag configurations with thresholds and alerts"), QStringLiteral("/catalog/templates")},
        {QStringLiteral("label"), QStringLiteral("Categories"), QStringLiteral("Group tags by asset category"),
         QStringLiteral("/catalog/categories")},
        {QStringLiteral("qr_code"), QStringLiteral("SKUs"), QStringLiteral("GS1 SKU catalog for tagged assets"),
         QStringLiteral("/catalog/skus")},
        {QStringLiteral("sensors"), QStringLiteral("Tag Types"),
         QStringLiteral("Reference of the supported measurement types"), QStringLiteral("/catalog/types")},
        {QStringLiteral("timeline"), QStringLiteral("Tag States"), QStringLiteral("Reference of the tag lifecycle states"),
         QStringLiteral("/catalog/states")},
    };
    return entries;
}

CatalogScreen::CatalogScreen(QWidget *parent) : ui::Screen(parent)
{
    setObjectName(QStringLiteral("catalogScreen"));
    // `_grid` has no default value, so nothing may call `grid()` before this assignment.
    _grid = ui::hubPage(this, {.title = QStringLiteral("Taxonomy & catalog"),
                               .subtitle = QStringLiteral("Manage tag templates, categories and SKUs, and review "
                                                          "the tag type and state reference."),
                               .entries = _catalogEntries()});
}

} // namespace ruvo

#include "moc_catalog_screen.cpp"
