/*
 * Supplies the template grid with its data calls, dialog and card layout, all passed to the list
 * screen base in the constructor. A record is drawn by _card, which asks _thresholds for the range
 * line and prefixLine for the discovery line. _card and _thresholds are static and work from the
 * template they are given, so a card can be described without a screen.
 */
#include "screens/catalog/tag_templates_screen.h"

#include "screens/catalog/tag_template_dialog.h"
#include "theme/app_theme.h"
#include "widgets/error_texts.h"
#include "widgets/looks.h"
#include "widgets/server_text.h"

namespace ruvo {

namespace {

// "Prefix: " and the prefix. A card's line shows no more than its first
// ui::kLineChars characters (the kit cuts it there, ellipsis and all), so
// only that much of the prefix is joined: a whole megabyte was copied on
// every paint for a line that shows a few dozen characters.
QString prefixLine(const QString &prefix)
{
    QString line = QStringLiteral("Prefix: ");
    // The view cuts without copying, and left() returns the whole text when it is shorter than the
    // limit.
    line.append(QStringView(prefix).left(ui::kLineChars));
    return line;
}

} // namespace

QString TagTemplatesScreen::_thresholds(const TagTemplate &t)
{
    // Tests whether a value is stored, not its size, so a threshold of 0 counts as one. The unit
    // is added further down, past this return, so a template with a unit but neither end still
    // reads "No thresholds".
    if (!t.minThreshold && !t.maxThreshold)
        return QStringLiteral("No thresholds");
    auto end = [](const OptDouble &v) { return v ? ui::numberText(*v) : ui::kDash; };
    QString text = end(t.minThreshold) + QStringLiteral(" \u2026 ") + end(t.maxThreshold);
    if (t.unit && !t.unit->isEmpty())
        text += QLatin1Char(' ') + *t.unit;
    return text;
}

ui::CardSpec TagTemplatesScreen::_card(const TagTemplate &t)
{
    const ui::Tint accent = ui::meaningTint(ui::Meaning::accent);
    // An empty prefix counts as none, so the card says so instead of showing a bare "Prefix: ".
    const bool prefixed = t.autoDiscoveryNamePrefix && !t.autoDiscoveryNamePrefix->isEmpty();
    return ui::CardSpec{
        .icon = QStringLiteral("dashboard_customize"),
        .title = t.name,
        .subtitle = t.isDefault ? QStringLiteral("Default") : QString(),
        .subtitleTint = accent,
        .badge = t.tagType && !t.tagType->isEmpty() ? *t.tagType : ui::kDash,
        .badgeTint = accent,
        .lines = {{QStringLiteral("thermostat"), _thresholds(t)},
                  {QStringLiteral("sell"), prefixed ? prefixLine(*t.autoDiscoveryNamePrefix)
                                                    : QStringLiteral("No auto-discovery prefix")}},
        .actions = {ui::editAction(), ui::deleteAction()},
    };
}

TagTemplatesScreen::TagTemplatesScreen(QWidget *parent)
    : ListScreen(
          {
              .noun = QStringLiteral("template(s)"),
              .createLabel = QStringLiteral("New template"),
              .emptyText = QStringLiteral("No templates"),
              .deleteTitle = QStringLiteral("Delete template"),
              .subject = [](const TagTemplate &t) { return t.name; },
              .list = [](ApiClient api, QString org) { return api.tagTemplates(org, kLimit); },
              .remove = [](ApiClient api, QString org, QString id) { return api.deleteTagTemplate(org, id); },
              .form = [](QWidget *parent, std::optional<TagTemplate> t) -> QDialog * {
                  return new TagTemplateFormDialog(parent, std::move(t));
              },
              .card = &TagTemplatesScreen::_card,
          },
          parent)
{
    setObjectName(QStringLiteral("tagTemplatesScreen"));
    _refresh();
}

} // namespace ruvo

#include "moc_tag_templates_screen.cpp"
