/*
 * Turns failures into text short enough to show.
 */
#include "core/errors.h"

namespace ruvo {

QString readableText(QString text)
{
    if (text.size() <= kReadableTextLength)
        return text;
    // One place is left for the ellipsis: 301 characters become 299 plus it, 300 in all.
    qsizetype keep = kReadableTextLength - 1;
    if (text.at(keep - 1).isHighSurrogate())
        --keep; // never half a character
    text.truncate(keep);
    return text + u'\u2026';
}

QString errorText(const std::exception &e)
{
    if (auto *own = dynamic_cast<const RuvoError *>(&e))
        return own->text();
    return readableText(QString::fromLocal8Bit(e.what()));
}

} // namespace ruvo
