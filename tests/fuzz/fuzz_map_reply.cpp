// The tag map's streaming reader must end exactly as the tree reader does
// on any reply text: the same records or the same failure.

#include "api/map_reply.h"
#include "api/reply.h"
#include "map_outcome.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray text;
    try {
        text = reply::toUtf8(body, reply::Charset::Utf8);
    } catch (const RuvoError &) {
        return 0; // both readers only ever see checked text
    }
    const std::string_view view(text.constData(), size_t(text.size()));
    const QString streamed = test::mapOutcome([&] { return reply::mapTags(view); });
    const QString tree = test::mapOutcome([&] { return reply::mapTagsThroughTree(view); });
    if (streamed != tree) {
        std::fprintf(stderr, "streamed: %s\ntree:     %s\n", qPrintable(streamed), qPrintable(tree));
        std::abort();
    }
    return 0;
}
