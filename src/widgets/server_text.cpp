#include "widgets/server_text.h"

#include <QStringView>
#include <algorithm>

namespace ruvo::ui {
namespace {

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopIsolate = 0x2069;

bool opensIsolate(char16_t c) { return c >= 0x2066 && c <= 0x2068; } // LRI, RLI, FSI
bool isEmbeddingOrOverride(char16_t c) { return c >= 0x202A && c <= 0x202E; } // LRE, RLE, PDF, LRO, RLO

// A line with a chance to wrap at least every kToolTipRun characters: a
// zero-width space in every longer run without a blank, so a label that
// wraps at word boundaries never grows wider than the screen.
constexpr qsizetype kToolTipRun = 60;
QString withBreakChances(QStringView line)
{
    QString out;
    out.reserve(line.size() + line.size() / kToolTipRun + 1);
    qsizetype run = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line.at(i);
        if (ch.isSpace()) {
            run = 0;
        } else if (run >= kToolTipRun && !ch.isLowSurrogate() && !ch.isMark()) {
            out += QChar(0x200B);
            run = 0;
        }
        out += ch;
        ++run;
    }
    return out;
}

} // namespace

QString directionSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    int open = 0;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (isEmbeddingOrOverride(c))
            continue;
        if (opensIsolate(c)) {
            ++open;
        } else if (c == kPopIsolate) {
            if (open == 0)
                continue; // would close an isolate around it
            --open;
        }
        out.append(ch);
    }
    for (; open > 0; --open)
        out.append(QChar(kPopIsolate));
    return out;
}

QString isolated(const QString &text)
{
    if (text.isEmpty())
        return text;
    return QChar(kFirstStrongIsolate) + directionSafe(text) + QChar(kPopIsolate);
}

QString spokenText(const QString &text)
{
    const auto directional = [](QChar ch) {
        const char16_t c = ch.unicode();
        return isEmbeddingOrOverride(c) || opensIsolate(c) || c == kPopIsolate || c == 0x200E || c == 0x200F
            || c == 0x061C;
    };
    if (std::none_of(text.cbegin(), text.cend(), directional))
        return text; // shared, not copied
    QString out = text;
    out.removeIf(directional);
    return out;
}

namespace {

// Where a text's shown start ends: the text's size when it is at most
// `chars` characters in at most kShownLines lines; else before the line
// break that would begin line kShownLines + 1, or after chars - 1
// characters (room for the "…"), whichever comes first. A text cut once
// is never cut again.
qsizetype shownEnd(const QString &text, qsizetype chars)
{
    qsizetype end = text.size() > chars ? std::max<qsizetype>(0, chars - 1) : text.size();
    const QStringView head = QStringView(text).left(std::min(text.size(), chars));
    qsizetype from = 0;
    for (int lines = 1; lines <= kShownLines; ++lines) {
        const qsizetype newline = head.indexOf(u'\n', from);
        if (newline < 0)
            break;
        if (lines == kShownLines) {
            if (newline + 1 < text.size()) // more than a last line break
                end = std::min(end, newline);
            break;
        }
        from = newline + 1;
    }
    if (end < text.size() && end > 0 && text.at(end - 1).isHighSurrogate())
        --end; // never half a character
    return end;
}

} // namespace

bool isCutForShowing(const QString &text, qsizetype chars) { return shownEnd(text, chars) < text.size(); }

QString shownText(const QString &text, qsizetype chars)
{
    const qsizetype end = shownEnd(text, chars);
    if (end == text.size())
        return text;
    QString out;
    out.reserve(end + 1);
    out.append(QStringView(text).left(end));
    out.append(QChar(0x2026));
    return out;
}

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Only the start is looked at: a megabyte of server text costs no more
    // than a screenful.
    qsizetype end = std::min(text.size(), kToolTipChars);
    if (end < text.size() && text.at(end - 1).isHighSurrogate())
        --end; // never half a character
    const QStringView head = QStringView(text).left(end);
    bool cut = end < text.size();
    QString out;
    out.reserve(end + 64);
    qsizetype from = 0;
    for (int lines = 0;; ++lines) {
        if (lines == kToolTipLines) {
            cut = true;
            break;
        }
        const qsizetype newline = head.indexOf(u'\n', from);
        const QStringView line = head.sliced(from, (newline < 0 ? head.size() : newline) - from);
        if (lines > 0)
            out += u'\n';
        // A line stands alone: in its own order, none of its marks reaching
        // into the next, but not isolated (the program's own tooltips are
        // read out as written).
        out += directionSafe(withBreakChances(line));
        if (newline < 0)
            break;
        from = newline + 1;
        if (from == head.size() && !cut)
            break; // a last line break, nothing after it
    }
    if (cut)
        out += QChar(0x2026);
    return out;
}

} // namespace ruvo::ui
