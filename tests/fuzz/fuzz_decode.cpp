// Fuzzes the whole path of a reply: charset, strict JSON, status judgement,
// the reply forms and every model reader. Any input must end in a value or
// in one of our own error types.

#include "core/errors.h"
#include "api/reply.h"
#include "models/models.h"

#include <cstddef>
#include <cstdint>

using namespace ruvo;

namespace {

const char *const kContentTypes[] = {
    nullptr,
    "application/json",
    "application/json; charset=utf-8",
    "text/plain",
    "application/json; charset=us-ascii",
    "text/html; charset=\"latin1\"",
    "application/json; charset=bogus",
    "application/json;charset=",
};

template <typename M> void readAll(const Json &value)
{
    try {
        (void)reply::listOf<M>(value);
    } catch (const RuvoError &) {
    }
    try {
        (void)reply::objectAs<M>(value);
    } catch (const RuvoError &) {
    }
}

void readMapTags(const Json &value)
{
    try {
        for (const Json &item : reply::list(value)) {
            if (item.is_object())
                (void)MapTag::fromJson(item);
        }
    } catch (const RuvoError &) {
    }
}

// The raw viewers read what the tree reads: the same texts are accepted,
// the reply's indented text reads back to the same value, and the kept
// digits survive the indenting.
void rawViewers(const HttpResponse &response)
{
    const QByteArray utf8 = reply::toUtf8(response.body, reply::charsetOf(response.header("content-type")));
    if (utf8.isEmpty())
        return;
    const std::string_view text(utf8.constData(), size_t(utf8.size()));
    try {
        const Json kept = parseJsonKeepingDigits(text);
        const QByteArray indented = indentedJsonText(text).toUtf8();
        if (parseJson(indented) != parseJson(utf8))
            __builtin_trap();
        const std::string_view again(indented.constData(), size_t(indented.size()));
        if (toJsonText(parseJsonKeepingDigits(again)) != toJsonText(kept))
            __builtin_trap();
    } catch (const RuvoError &) {
        __builtin_trap(); // parseJson took this text, so these must too
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    HttpResponse response;
    const char *type = kContentTypes[data[0] % (sizeof kContentTypes / sizeof *kContentTypes)];
    if (type)
        response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(type)));
    response.status = data[1] < 128 ? 200 : 200 + data[1]; // 200 .. 455
    response.body = QByteArray(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    Json value;
    try {
        value = reply::decode(response);
    } catch (const RuvoError &) {
        return 0;
    }
    try {
        (void)reply::pageEither<Reader>(value);
    } catch (const RuvoError &) {
    }
    try {
        (void)reply::pageObject<TagEvent>(value);
    } catch (const RuvoError &) {
    }
    try {
        (void)reply::rawList(value);
    } catch (const RuvoError &) {
    }
    readAll<Tag>(value);
    readAll<TagReading>(value);
    readAll<TagAlert>(value);
    readAll<RecentActivity>(value);
    readAll<TagTemplate>(value);
    readAll<TagCategory>(value);
    readAll<TagSku>(value);
    readAll<Organisation>(value);
    readAll<UserPublic>(value);
    readAll<Manufacturer>(value);
    readAll<Representative>(value);
    readAll<DppRecord>(value);
    readAll<PassportTemplate>(value);
    readAll<DemoBanner>(value);
    readMapTags(value);
    (void)toIndentedJson(value);
    rawViewers(response);
    return 0;
}
