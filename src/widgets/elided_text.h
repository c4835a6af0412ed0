#pragma once
// One line of text measured and cut to a width, remembered: the views that
// paint rows and cards ask again for the same texts on every paint (a
// hover, a spinner's turn, a scroll), and shaping a line costs with its
// length, up to a thousand characters of server text (ui::shownLine), for
// what ends up as a few dozen drawn. What comes back is exactly what
// QFontMetrics gives for the font; it is looked up by the text itself, so
// a changed record never shows a stale line.
//
//   p.drawText(r, flags, ui::isolated(ui::elidedLine(cell.text, font, r.width())));

#include <QFont>
#include <QString>
#include <QStringList>

namespace ruvo::ui {

// QFontMetrics(font).elidedText(text, Qt::ElideRight, width).
QString elidedLine(const QString &text, const QFont &font, int width);
// QFontMetrics(font).horizontalAdvance(text).
int lineAdvance(const QString &text, const QFont &font);
// A text broken into at most maxLines lines of the width at its break
// chances, the last one taking the rest cut with an ellipsis (trailing
// blanks of a broken line left out).
QStringList wrappedLines(const QString &text, const QFont &font, int width, int maxLines);

// How many lines are held now (for tests: a bounded number, whatever was
// painted).
qsizetype elidedLinesHeld();
inline constexpr qsizetype kElidedLinesHeld = 4096;

} // namespace ruvo::ui
