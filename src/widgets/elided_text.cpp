/*
 * Answers requests for an elided line, a text's advance or wrapped lines from one shared cache, so
 * a repeated request skips the shaping. Each function builds a Key from its arguments and gives
 * lookUp a function that computes the Held value on a miss. The caller gets its own copy of the
 * field it needs.
 */
#include "widgets/elided_text.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QCache>
#include <QTextLayout>

namespace ruvo::ui {
namespace {

struct Key {
    QString text;
    QFont font;
    int width = 0; // -1: the advance
    int lines = 0; // 0: one elided line
    bool operator==(const Key &o) const
    {
        return width == o.width && lines == o.lines && text == o.text && font == o.font;
    }
};

// Must use the same fields as operator==, as equal keys have to hash alike to be found.
size_t qHash(const Key &k, size_t seed = 0) noexcept
{
    return qHashMulti(seed, k.text, k.font, k.width, k.lines);
}

// A request fills one of the two fields and leaves the other at its default.
struct Held {
    QStringList lines; // or one line
    int advance = 0;
};

// Held for as long as the program's fonts stay: when it is full the least
// recently used go first; all of it goes when the fonts change. Painting
// reads it, so it is the UI thread's alone.
QCache<Key, Held> &held()
{
    static QCache<Key, Held> lines(kElidedLinesHeld);
    // The initialiser runs on the first call only, so the handler is connected once.
    static const bool watching = [] {
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, [] { lines.clear(); });
        return true;
    }();
    Q_UNUSED(watching);
    return lines;
}

// The reference points into the cache and lasts only until a later insert evicts the entry or a
// font change clears it, so callers copy the field out in the same statement.
template <typename Make> const Held &lookUp(Key key, Make make)
{
    QCache<Key, Held> &all = held();
    if (const Held *found = all.object(key))
        return *found;
    // make reads the key before insert moves it away; from then on the cache owns the value.
    auto *value = new Held(make(key));
    all.insert(std::move(key), value); // a cost of one always fits: kept
    return *value;
}

} // namespace

QString elidedLine(const QString &text, const QFont &font, int width)
{
    if (text.isEmpty())
        return text;
    return lookUp(Key{text, font, width, 0}, [](const Key &k) {
               return Held{{QFontMetrics(k.font).elidedText(k.text, Qt::ElideRight, k.width)}, 0};
           })
        .lines.constFirst();
}

int lineAdvance(const QString &text, const QFont &font)
{
    if (text.isEmpty())
        return 0;
    return lookUp(Key{text, font, -1, 0}, [](const Key &k) {
               return Held{{}, QFontMetrics(k.font).horizontalAdvance(k.text)};
           })
        .advance;
}

QStringList wrappedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    // Leaving here for maxLines below 1 keeps 0 in the key's lines field for the single-line
    // requests.
    if (text.isEmpty() || maxLines < 1)
        return {};
    return lookUp(Key{text, font, width, maxLines},
                  [](const Key &k) {
                      const QFontMetrics fm(k.font);
                      QStringList lines;
                      QTextLayout layout(k.text, k.font);
                      layout.beginLayout();
                      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                          // The width decides how much text the line takes, so it is set before
                          // textStart and textLength are read.
                          line.setLineWidth(k.width);
                          // The last allowed line takes all the remaining text, so it is cut only
                          // when that rest is too wide. With maxLines 2, the first pass sees size
                          // 0 and stores a piece; the second sees 1, elides the rest and stops.
                          if (lines.size() == k.lines - 1) {
                              lines << fm.elidedText(k.text.mid(line.textStart()).trimmed(), Qt::ElideRight,
                                                     k.width);
                              break;
                          }
                          QString piece = k.text.mid(line.textStart(), line.textLength());
                          while (!piece.isEmpty() && piece.back().isSpace())
                              piece.chop(1);
                          lines << piece;
                      }
                      layout.endLayout();
                      return Held{lines, 0};
                  })
        .lines;
}

qsizetype elidedLinesHeld() { return held().size(); }

} // namespace ruvo::ui
