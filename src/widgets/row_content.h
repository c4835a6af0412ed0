#pragma once
// What a row of a RecordList and a card of a RecordGrid show: plain
// descriptions a screen builds from its records, apart from the views that
// paint them.
//
//   ui::RowSpec{.cells = {ui::Cell::textCell(s.value, s.label)},
//               .actions = {ui::editAction(), ui::deleteAction()}};

#include "widgets/icons.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>
#include <vector>

namespace ruvo::ui {

// One cell of a row.
struct Cell {
    enum class Kind { text, badge, empty };
    Kind kind = Kind::text;
    QString text;
    QString secondary;            // a second, muted line under the text
    std::optional<QFont> font;    // default 14 px medium
    Tint tint = Role::textStrong; // the text's colour
    QString icon;                 // a leading icon
    Tint iconTint = Role::textSecondary;
    int iconSize = 18;
    std::optional<QColor> badgeColor; // Kind::badge: the pill's colour
    int weight = 1;                   // share of the free width
    int fixed = 0;                    // > 0: a fixed width instead of a share
    std::optional<QFont> secondaryFont = std::nullopt; // default 12 px
    QString third;                    // a third muted line (12 px) under the second
    // > 0: the icon sits on a square tile of this side in the IconBox look
    // (the palette's fill, corners of 0.32 × side).
    int tile = 0;
    Qt::Alignment align = Qt::AlignLeft; // the text's place across the cell
    // > 1: a text without a secondary line wraps onto at most this many
    // lines, the last one cut with an ellipsis.
    int maxLines = 1;
    std::optional<QColor> dot = std::nullopt; // a filled circle 8 across, 8 before the text
    // Colour squares 18 across (corners 5, a 1 px border), 6 apart, each
    // slot kept empty when its colour is none; give the cell a fixed width
    // of swatchesWidth(n).
    std::vector<std::optional<QColor>> swatches = {};

    static constexpr int kSwatchSide = 18;
    static constexpr int kSwatchGap = 6;
    static constexpr int swatchesWidth(int n) { return n > 0 ? n * kSwatchSide + (n - 1) * kSwatchGap : 0; }
    // A short text right after the main one on its line, in textMuted (a
    // token's prefix after its name); the main text gives way to it.
    QString trailing = {};
    std::optional<QFont> trailingFont = std::nullopt; // default 12 px
    // Set: the trailing text is a StatusBadge pill of this colour instead
    // (a status right after a title).
    std::optional<QColor> trailingBadge = std::nullopt;

    static Cell textCell(QString text, QString secondary = {}, int weight = 1);
    static Cell badge(QString label, QColor color, int weight = 1);
    static Cell spacer(int width);
};

// An icon action at the end of a row (28 × 28, its tooltip on hover), or
// with a label an outlined text button: the label in the colour, the
// outline at 40 % of it ("Revoke", "Delete" in red).
struct RowAction {
    QString id;
    QString icon;
    QString tooltip;
    std::optional<QColor> color = std::nullopt; // default textSecondary
    QString label = {};
    // false: shown muted, it cannot be pressed (a "Reset" with nothing to
    // reset).
    bool enabled = true;
    // A label action filled with its colour, the label in white ("Approve").
    bool filled = false;
};
RowAction editAction();
RowAction deleteAction();

// What one row shows.
struct RowSpec {
    std::vector<Cell> cells;
    std::vector<RowAction> actions; // hidden in select mode
    bool chevron = false;           // a chevron after the actions
    // A leading icon (kLeadIcon, textSecondary, kLeadGap before the cells)
    // outside select mode; in select mode the check box takes its place.
    // For lists without column captions (a ListHeader does not allow for it).
    QString lead = {};
    // While the row's request runs (BusyRows): one spinner (16 px, line 2,
    // the accent, 12 px either side) stands in place of all its actions and
    // the row takes no clicks, as a decision's "Approve" and "Reject" give
    // way together. By default the running action spins in its own place
    // and the others are muted.
    bool spinnerForActions = false;
};

// One icon-and-text line at the foot of a card.
struct CardLine {
    QString icon;
    QString text;
};

// What one card of a RecordGrid shows: a header row of a gradient icon tile
// (a check box in select mode), the title with a second line under it and a
// badge at the end; at the foot, icon-and-text lines, the last one ending
// with the card's icon actions (32 × 32, hidden in select mode).
struct CardSpec {
    QString icon;
    QString title;
    QString subtitle;
    Tint subtitleTint = Role::textSecondary;
    QString badge; // empty: none
    std::optional<Tint> badgeTint = std::nullopt; // default textMuted
    std::vector<CardLine> lines;
    std::vector<RowAction> actions;
};

// A column of a ListHeader.
struct Column {
    QString caption;
    int weight = 1;
    int fixed = 0;
    int sortKey = -1; // >= 0: a click asks to sort by it
};

// The texts of a description as they are shown: each one through
// ui::shownText (server_text.h), so no row or card lays out more than the
// start of a megabyte of server text.
RowSpec shownRow(RowSpec row);
CardSpec shownCard(CardSpec card);

} // namespace ruvo::ui
