// The tag map's streaming reader must end exactly as the tree reader does
// on any reply text: the same records or the same failure; and so must it
// when the body arrives in pieces, charset check included.

#include "api/body_pipe.h"
#include "api/map_reply.h"
#include "api/reply.h"
#include "map_outcome.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    // The body in pieces of 1 to 16 bytes, as the first byte says.
    const size_t piece = size ? size_t(data[0] % 16) + 1 : 1;
    http::BodyPipe pipe(piece);
    pipe.begin(QByteArrayLiteral("application/json"));
    for (size_t at = 0; at < size; at += piece)
        pipe.push(body.constData() + at, std::min(piece, size - at));
    pipe.finish();
    pipe.waitBegun();
    const QString fed = test::mapOutcome([&] { return reply::mapTags(pipe); });

    QByteArray text;
    try {
        text = reply::toUtf8(body, reply::Charset::Utf8);
    } catch (const RuvoError &e) {
        // Both readers only ever see checked text; the fed one checks it.
        if (fed != QStringLiteral("FormatError: ") + e.text()) {
            std::fprintf(stderr, "fed:      %s\n", qPrintable(fed));
            std::abort();
        }
        return 0;
    }
    const std::string_view view(text.constData(), size_t(text.size()));
    const QString streamed = test::mapOutcome([&] { return reply::mapTags(view); });
    const QString tree = test::mapOutcome([&] { return reply::mapTagsThroughTree(view); });
    if (streamed != tree || fed != tree) {
        std::fprintf(stderr, "streamed: %s\nfed:      %s\ntree:     %s\n", qPrintable(streamed), qPrintable(fed),
                     qPrintable(tree));
        std::abort();
    }
    return 0;
}
