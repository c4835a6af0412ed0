#pragma once
// Text the server sent, on its way to the screen where no label does the
// work: painted rows and cards, elided titles and tooltips.
//
//   p.drawText(r, flags, ui::isolated(fm.elidedText(name, Qt::ElideRight, w)));
//   label->setToolTip(tag.name); // any text: every tooltip shows through plainToolTip
//
// Shaping and eliding cost grows with the whole text, not with what fits:
// a megabyte in a name took seconds per row. So every place that shows
// server text takes it through ui::shownText first (the kit's row and card
// descriptions, TextLabel, ClampedLabel, badges, drop-downs, table cells):
// a screen hands any text over, and only its start is ever laid out. The
// record keeps the whole text; a form's field holds it whole.

#include <QString>

namespace ruvo::ui {

// The text as one isolated run in its own order: a first-strong isolate
// around it (U+2068 ... U+2069), so its direction never spills into what
// is drawn beside it, with the directional overrides and embeddings inside
// it (U+202A..U+202E) left out, so a name cannot turn itself round, and its
// own isolates balanced, so none reaches past its end. Empty stays empty.
QString isolated(const QString &text);
// The same without the isolate around it: for a text that stands alone
// (a tooltip's line), not inside a sentence of the program's.
QString directionSafe(const QString &text);
// What assistive technology is given of a text (an accessible name or
// description): without any directional mark, isolate, embedding or
// override, which a reader would spell out or show in braille.
QString spokenText(const QString &text);

// What a tooltip shows of a text: its start, at most kToolTipChars
// characters in at most kToolTipLines lines (a longer text ends in "…"),
// each line direction-safe (not isolated), with a zero-width space wherever it runs on for
// long without a blank (so it wraps). Every tooltip of the program passes through it on
// its way to the screen, where it shows as plain text (widgets/tooltip_guard.h):
// callers hand tooltips over as they are, server text included. Empty
// stays empty (no tooltip).
QString plainToolTip(const QString &text);
inline constexpr qsizetype kToolTipChars = 3000;
inline constexpr int kToolTipLines = 40;

// What a label, a title or a wrapped description shows of a text: the
// text itself when it is at most `chars` characters in at most kShownLines
// lines (shared, not copied), else its start ending in "…", as many
// characters in all, never half a character; a text once cut stays as it
// is. Cheap for a short text; bounded for any.
inline constexpr qsizetype kShownChars = kToolTipChars;
inline constexpr int kShownLines = kToolTipLines;
QString shownText(const QString &text, qsizetype chars = kShownChars);
// The same for one line cut with an ellipsis (a row's cell, a card's line,
// a badge, a drop-down's entry, a table cell): no line of any width shows
// more than this, and each is elided on every paint.
inline constexpr qsizetype kLineChars = 1000;
inline QString shownLine(const QString &text) { return shownText(text, kLineChars); }
// Whether shownText cuts the text.
bool isCutForShowing(const QString &text, qsizetype chars = kShownChars);

} // namespace ruvo::ui
