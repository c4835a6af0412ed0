/*
 * Builds the cells and stock actions that row descriptions are made of, and cuts a finished
 * description's texts to display length. RecordModelBase::rowSpec and cardSpec pass each
 * description through shownRow or shownCard, so the describe callbacks can hand over whole texts.
 */
#include "widgets/row_content.h"

#include "widgets/server_text.h"

#include <algorithm>

namespace ruvo::ui {

// ---- cells and actions ----

Cell Cell::textCell(QString text, QString secondary, int weight)
{
    Cell c;
    c.text = std::move(text);
    c.secondary = std::move(secondary);
    c.weight = weight;
    return c;
}

Cell Cell::badge(QString label, QColor color, int weight)
{
    Cell c;
    c.kind = Kind::badge;
    c.text = std::move(label);
    c.badgeColor = color;
    c.weight = weight;
    return c;
}

Cell Cell::spacer(int width)
{
    Cell c;
    c.kind = Kind::empty;
    // Weight 0 claims no share of the row, so the width comes from fixed alone.
    c.weight = 0;
    c.fixed = width;
    return c;
}

RowAction editAction()
{
    return {QStringLiteral("edit"), QStringLiteral("edit"), QStringLiteral("Edit")};
}

RowAction deleteAction()
{
    return {QStringLiteral("delete"), QStringLiteral("delete"), QStringLiteral("Delete"),
            QColor::fromRgba(brand::red)};
}

RowSpec shownRow(RowSpec row)
{
    // Every text is one line cut with an ellipsis, or a few wrapped ones.
    for (Cell &c : row.cells) {
        // With maxLines 3 the limit is 3 * kLineChars; 0 or less counts as one line, so the limit
        // never falls to zero.
        c.text = shownText(c.text, kLineChars * std::max(1, c.maxLines));
        c.secondary = shownLine(c.secondary);
        c.third = shownLine(c.third);
        c.trailing = shownLine(c.trailing);
    }
    for (RowAction &a : row.actions)
        a.label = shownLine(a.label);
    return row;
}

CardSpec shownCard(CardSpec card)
{
    card.title = shownLine(card.title);
    card.subtitle = shownLine(card.subtitle);
    card.badge = shownLine(card.badge);
    for (CardLine &l : card.lines)
        l.text = shownLine(l.text);
    // Only the label is cut; the action's other fields pass through unchanged.
    for (RowAction &a : card.actions)
        a.label = shownLine(a.label);
    return card;
}

} // namespace ruvo::ui
