#include "widgets/facts_grid.h"

#include "theme/app_theme.h"
#include "widgets/server_text.h"
#include "widgets/vision_widgets.h"

#include <QVBoxLayout>
#include <algorithm>

namespace ruvo::ui {

FactsGrid::FactsGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("factsGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int FactsGrid::columnsFor(int width) { return std::clamp(width / kMinTileWidth, 1, 4); }

void FactsGrid::setFacts(const std::vector<Fact> &facts)
{
    while (_tiles.size() > facts.size()) {
        delete _tiles.back().card;
        _tiles.pop_back();
    }
    while (_tiles.size() < facts.size()) {
        auto *card = new ui::VisionCard(nullptr, QMargins(16, 16, 16, 16), false, {}, this);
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
        card->show();
        _tiles.push_back({card, label, value});
    }
    for (size_t i = 0; i < facts.size(); ++i) {
        _tiles[i].label->setText(facts[i].first.toUpper());
        _tiles[i].value->setText(facts[i].second);
        _tiles[i].value->setToolTip(plainToolTip(facts[i].second));
    }
    updateGeometry();
    place();
}

TextLabel *FactsGrid::valueLabel(int index) const
{
    return index >= 0 && size_t(index) < _tiles.size() ? _tiles[size_t(index)].value : nullptr;
}

int FactsGrid::tileHeight() const
{
    return _tiles.empty() ? 0 : _tiles.front().card->sizeHint().height();
}

int FactsGrid::heightForWidth(int width) const
{
    if (_tiles.empty())
        return 0;
    const int columns = columnsFor(width);
    const int rows = int((_tiles.size() + size_t(columns) - 1) / size_t(columns));
    return rows * tileHeight() + (rows - 1) * kGap;
}

QSize FactsGrid::sizeHint() const { return QSize(4 * kMinTileWidth, heightForWidth(4 * kMinTileWidth)); }

QSize FactsGrid::minimumSizeHint() const { return QSize(kMinTileWidth / 2, heightForWidth(kMinTileWidth / 2)); }

void FactsGrid::resizeEvent(QResizeEvent *) { place(); }

void FactsGrid::place()
{
    const int w = width();
    const int columns = columnsFor(w);
    const int tileW = std::max(0, (w - (columns - 1) * kGap) / columns);
    const int tileH = tileHeight();
    for (size_t i = 0; i < _tiles.size(); ++i) {
        const int row = int(i) / columns;
        const int col = int(i) % columns;
        _tiles[i].card->setGeometry(col * (tileW + kGap), row * (tileH + kGap), tileW, tileH);
    }
}

} // namespace ruvo::ui
