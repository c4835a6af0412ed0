/*
 * Shows label and value pairs as cards in a tile grid. The constructor fixes the column rule, and
 * setFacts builds the cards and fills them in. _tiles keeps the two labels of each card in the
 * order of the facts, so later calls can rewrite the texts without new widgets.
 */
#include "widgets/facts_grid.h"

#include "theme/app_theme.h"
#include "widgets/vision_widgets.h"

#include <QVBoxLayout>

namespace ruvo::ui {

FactsGrid::FactsGrid(QWidget *parent) : TileGrid(clamped(kMinTileWidth, kMaxColumns), parent)
{
    setObjectName(QStringLiteral("factsGrid"));
    // 4 columns of 220 give a preferred width of 880.
    setPreferredWidth(kMaxColumns * kMinTileWidth);
}

void FactsGrid::setFacts(const std::vector<Fact> &facts)
{
    // Only a changed count rebuilds the cards; a valueLabel pointer should not be kept across such
    // a call.
    if (_tiles.size() != facts.size()) {
        clear();
        _tiles.clear();
        for (size_t i = 0; i < facts.size(); ++i) {
            auto *card = new ui::VisionCard(nullptr, QMargins(16, 16, 16, 16));
            card->setObjectName(QStringLiteral("factTile"));
            auto *label = new TextLabel({}, appFont(11, 600, 0.8), Role::textSecondary);
            label->setObjectName(QStringLiteral("factLabel"));
            label->setElided(true);
            auto *value = new TextLabel({}, appFont(14, 600), Role::text);
            value->setObjectName(QStringLiteral("factValue"));
            value->setElided(true);
            card->contentLayout()->setSpacing(6);
            card->contentLayout()->addWidget(label);
            card->contentLayout()->addWidget(value);
            addTile(card);
            _tiles.push_back({label, value});
        }
    }
    for (size_t i = 0; i < facts.size(); ++i) {
        _tiles[i].label->setText(facts[i].first.toUpper());
        _tiles[i].value->setText(facts[i].second);
        // The label cuts a long value short, so the tooltip carries it whole.
        _tiles[i].value->setToolTip(facts[i].second); // any text: shown through plainToolTip
    }
}

TextLabel *FactsGrid::valueLabel(int index) const
{
    // The sign is tested before the cast, since -1 as size_t would be a huge number.
    return index >= 0 && size_t(index) < _tiles.size() ? _tiles[size_t(index)].value : nullptr;
}

} // namespace ruvo::ui

#include "moc_facts_grid.cpp"
