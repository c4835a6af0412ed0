#pragma once
// Text the server sent, on its way to the screen where no label does the
// work: painted rows and cards, elided titles and tooltips.
//
//   p.drawText(r, flags, ui::isolated(fm.elidedText(name, Qt::ElideRight, w)));
//   label->setToolTip(ui::plainToolTip(tag.name));

#include <QString>

namespace ruvo::ui {

// The text as one isolated run in its own order: a first-strong isolate
// around it (U+2068 ... U+2069), so its direction never spills into what
// is drawn beside it, with the directional overrides and embeddings inside
// it (U+202A..U+202E) left out, so a name cannot turn itself round, and its
// own isolates balanced, so none reaches past its end. Empty stays empty.
QString isolated(const QString &text);

// A tooltip that shows the text exactly as it is: Qt takes a tooltip for
// rich text when it merely looks like markup, and would then show tags,
// load <img> sources from disk and the like. Lines are kept, long ones
// wrap. Empty stays empty (no tooltip).
QString plainToolTip(const QString &text);

} // namespace ruvo::ui
