#include "widgets/server_text.h"

#include <QStringList>

namespace ruvo::ui {
namespace {

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopIsolate = 0x2069;

bool opensIsolate(char16_t c) { return c >= 0x2066 && c <= 0x2068; } // LRI, RLI, FSI
bool isEmbeddingOrOverride(char16_t c) { return c >= 0x202A && c <= 0x202E; } // LRE, RLE, PDF, LRO, RLO

} // namespace

QString isolated(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out;
    out.reserve(text.size() + 2);
    out.append(QChar(kFirstStrongIsolate));
    int open = 0;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (isEmbeddingOrOverride(c))
            continue;
        if (opensIsolate(c)) {
            ++open;
        } else if (c == kPopIsolate) {
            if (open == 0)
                continue; // would close ours
            --open;
        }
        out.append(ch);
    }
    for (; open > 0; --open)
        out.append(QChar(kPopIsolate));
    out.append(QChar(kPopIsolate));
    return out;
}

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Each line is a paragraph of its own, so each is isolated apart.
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = isolated(line).toHtmlEscaped();
    return QStringLiteral("<p style='white-space:pre-wrap'>") + lines.join(QStringLiteral("<br>"))
        + QStringLiteral("</p>");
}

} // namespace ruvo::ui
