#pragma once
// Text the server sent, on its way to the screen where no label does the
// work: painted rows and cards, elided titles and tooltips.
//
//   p.drawText(r, flags, ui::isolated(fm.elidedText(name, Qt::ElideRight, w)));
//   label->setToolTip(tag.name); // any text: every tooltip shows through plainToolTip

#include <QString>

namespace ruvo::ui {

// The text as one isolated run in its own order: a first-strong isolate
// around it (U+2068 ... U+2069), so its direction never spills into what
// is drawn beside it, with the directional overrides and embeddings inside
// it (U+202A..U+202E) left out, so a name cannot turn itself round, and its
// own isolates balanced, so none reaches past its end. Empty stays empty.
QString isolated(const QString &text);

// What a tooltip shows of a text: its start, at most kToolTipChars
// characters in at most kToolTipLines lines (a longer text ends in "…"),
// each line isolated, with a zero-width space wherever it runs on for
// long without a blank (so it wraps). Every tooltip of the program passes through it on
// its way to the screen, where it shows as plain text (widgets/tooltip_guard.h):
// callers hand tooltips over as they are, server text included. Empty
// stays empty (no tooltip).
QString plainToolTip(const QString &text);
inline constexpr qsizetype kToolTipChars = 3000;
inline constexpr int kToolTipLines = 40;

} // namespace ruvo::ui
