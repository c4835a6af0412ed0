/*
 * Builds two fixed reference pages from one set of helpers: referencePage makes the scrolling page
 * with its card, referenceRow an empty named row, and addDivided appends the row to the card. Both
 * constructors lay out their rows once from a static table, and the states page is finished then.
 * The types page also keeps a badge per code: when it follows an organisation, _load counts the
 * templates into _counts, and the loader's callback, _refresh, writes those counts into the badges
 * without rebuilding a row.
 */
#include "screens/catalog/tag_references_screen.h"

#include "core/readers.h"
#include "theme/app_theme.h"
#include "widgets/page_title_row.h"
#include "widgets/list_controls.h"
#include "widgets/looks.h"
#include "widgets/tool_page.h"
#include "widgets/vision_widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ruvo {

namespace {

// The page of a reference: its title, the line under it and one card of
// rows, divided by lines; the whole page scrolls.
QVBoxLayout *referencePage(QWidget *screen, const QString &title, const QString &subtitle)
{
    auto *page = new ui::ToolPage(screen, title, {});
    page->header()->title()->setFont(appFont(18, 700));
    page->header()->title()->setObjectName(QStringLiteral("referenceTitle"));
    page->header()->setSubtitle(subtitle);
    auto *card = new ui::VisionCard(nullptr, QMargins(0, 0, 0, 0));
    card->setObjectName(QStringLiteral("referenceCard"));
    card->contentLayout()->setSpacing(0);
    page->addSection(card);
    return card->contentLayout();
}

QWidget *referenceRow(const QString &code)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("referenceRow:") + code);
    return row;
}

void addDivided(QVBoxLayout *rows, QWidget *row)
{
    // The divider goes in front of a row and is skipped for the first, so the card neither begins
    // nor ends with a line. Three rows become row, divider, row, divider, row: count() is 0, 1 and
    // 3 when each is added.
    if (rows->count() > 0)
        rows->addWidget(ui::_rowDivider());
    rows->addWidget(row);
}

} // namespace

// ---- tag types ----

const QList<ReferenceInfo> &TagTypesScreen::_types()
{
    // What each of the tag type codes measures, in the codes' order.
    static const QStringList meanings{
        QStringLiteral("Single-reading temperature measurement."),
        QStringLiteral("Temperature logger storing a batch of historical readings."),
        QStringLiteral("Multi-sensor tag with rich telemetry."),
        QStringLiteral("Relative humidity measurement."),
        QStringLiteral("Tracking tag with no measurement capability."),
        QStringLiteral("Near-field communication tag."),
    };
    // Codes and meanings are joined by position, so a change in the order of the codes needs the
    // same change in meanings above. value(i) gives an empty string past the end: a seventh code
    // would still get a row, with a blank description. The lambda runs on the first call, and
    // later calls share the list.
    static const QList<ReferenceInfo> types = [] {
        QList<ReferenceInfo> out;
        const QStringList &codes = read::_tagTypeCodes();
        for (qsizetype i = 0; i < codes.size(); ++i)
            out.push_back({codes[i], meanings.value(i)});
        return out;
    }();
    return types;
}

TagTypesScreen::TagTypesScreen(QWidget *parent) : Screen(parent)
{
    setObjectName(QStringLiteral("tagTypesScreen"));
    QVBoxLayout *rows = referencePage(this, QStringLiteral("Tag types"),
                                      QStringLiteral("The measurement types a tag template can declare."));
    for (const ReferenceInfo &info : _types()) {
        QWidget *row = referenceRow(info.code);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(20, 16, 20, 16);
        layout->setSpacing(0);
        layout->addWidget(new ui::IconBox({.icon = QStringLiteral("sensors"), .size = 40, .gradient = true,
                                           .iconColor = ui::Tint(QColor(Qt::white))}),
                          0, Qt::AlignVCenter);
        layout->addSpacing(14);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        auto *code = new ui::TextLabel(info.code, appFont(14, 600), Role::textStrong);
        code->setElided(true);
        text->addWidget(code);
        auto *description = new ui::TextLabel(info.description, appFont(12), Role::textSecondary);
        description->setWordWrap(true);
        text->addWidget(description);
        layout->addLayout(text, 1);
        // Starts empty and hidden, since no count is known until a load has ended; _refresh gives
        // it its text and shows it.
        auto *badge = new ui::StatusBadge({}, ui::meaningTint(ui::Meaning::accent));
        badge->setObjectName(QStringLiteral("typeCount:") + info.code);
        badge->hide();
        layout->addSpacing(12);
        layout->addWidget(badge, 0, Qt::AlignVCenter);
        // The row's layout makes the badge a child of the row, so this map holds plain pointers
        // for lookup and owns nothing.
        _badges.insert(info.code, badge);
        addDivided(rows, row);
    }
    // Comes after the loop because a load's result is drawn by _refresh, which walks _badges; the
    // badges must be in the map by then.
    followOrganisation([this] { _load(); });
}

void TagTypesScreen::_load()
{
    // Silent: no spinner, no error text; the counts of the organisation
    // left behind stay only while the new one's load runs, and go when
    // there is none or its load fails, so no row counts another
    // organisation's templates.
    _templates.start([](ApiClient api, QString org) { return api.tagTemplates(org, kLimit); },
                     [this](QList<TagTemplate> &templates) {
                         // Counted into a fresh map that replaces the old one whole, so a type
                         // whose templates are all gone does not keep its former number. A
                         // template without a type is skipped: TEMPERATURE, none, TEMPERATURE
                         // gives one entry with the value 2.
                         QHash<QString, int> counts;
                         for (const TagTemplate &t : templates)
                             if (t.tagType)
                                 ++counts[*t.tagType];
                         _counts = std::move(counts);
                     },
                     [this] { _counts.clear(); });
}

void TagTypesScreen::_refresh()
{
    // Walks the badges and not the counts: a counted code that has no row is passed over, and a
    // row whose code was not counted reads 0 and hides its badge. After a failed load _counts is
    // empty, so each badge hides.
    for (auto it = _badges.cbegin(); it != _badges.cend(); ++it) {
        const int n = _counts.value(it.key(), 0);
        it.value()->setVisible(n > 0);
        it.value()->setLabel(QString::number(n) + QStringLiteral(" template(s)"));
    }
}

// ---- tag states ----

const QList<ReferenceInfo> &TagStatesScreen::_states()
{
    static const QList<ReferenceInfo> states{
        {QStringLiteral("NEW"), QStringLiteral("Auto-discovered, pending admin review.")},
        {QStringLiteral("SLEEP"), QStringLiteral("Low power mode, minimal communication.")},
        {QStringLiteral("STANDBY"), QStringLiteral("Ready for commands, full communication available.")},
        {QStringLiteral("READY"), QStringLiteral("Configured and ready, awaiting an arm command.")},
        {QStringLiteral("ARMED"), QStringLiteral("Armed and waiting for a trigger condition.")},
        {QStringLiteral("BAP_MODE"), QStringLiteral("Battery-assisted passive mode, optimised power.")},
        {QStringLiteral("LOGGING"), QStringLiteral("Actively recording measurements.")},
        {QStringLiteral("FINISHED"), QStringLiteral("Data collection complete, data available to read.")},
        {QStringLiteral("INVALID"), QStringLiteral("Error state, requires intervention or reset.")},
        {QStringLiteral("ALERT"), QStringLiteral("Alert condition active (threshold exceeded or tamper).")},
    };
    return states;
}

TagStatesScreen::TagStatesScreen(QWidget *parent) : Screen(parent)
{
    setObjectName(QStringLiteral("tagStatesScreen"));
    QVBoxLayout *rows = referencePage(this, QStringLiteral("Tag states"),
                                      QStringLiteral("The lifecycle states a tag can move through."));
    for (const ReferenceInfo &info : _states()) {
        QWidget *row = referenceRow(info.code);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(20, 16, 20, 16);
        layout->setSpacing(0);
        auto *slot = new QWidget;
        // The fixed width lines up the descriptions whatever the length of the code: 20 margin,
        // 110 slot and 14 gap put the start of each at 144 pixels from the row's left edge.
        slot->setFixedWidth(110);
        auto *slotLayout = new QHBoxLayout(slot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        auto *badge = new ui::StatusBadge(info.code, ui::stateTint(info.code));
        badge->setObjectName(QStringLiteral("stateBadge:") + info.code);
        slotLayout->addWidget(badge, 0, Qt::AlignLeft | Qt::AlignVCenter);
        layout->addWidget(slot, 0, Qt::AlignVCenter);
        layout->addSpacing(14);
        auto *description = new ui::TextLabel(info.description, appFont(13), Role::textSecondary);
        description->setWordWrap(true);
        layout->addWidget(description, 1, Qt::AlignVCenter);
        addDivided(rows, row);
    }
}

} // namespace ruvo

#include "moc_tag_references_screen.cpp"
