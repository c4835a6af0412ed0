#pragma once
// The one decoded JSON value of the program: member order kept, integers
// kept apart from floating-point numbers, top-level scalars accepted.
// Objects keep their members in order and find them through a hash index
// (core/json_object.h), so reading a reply costs time linear in its size
// whatever the shape of its objects.

#include "core/json_object.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

namespace ruvo {

using Json = nlohmann::basic_json<json_detail::OrderedObject>;
} // namespace ruvo

// The JSON type's members are compiled once, in json.cpp, not in every file
// that uses them.
extern template class nlohmann::basic_json<ruvo::json_detail::OrderedObject>;

namespace ruvo {

// Strict parse: anything that is not one JSON text (white space alone
// included) throws FormatError. The input must already be UTF-8.
Json parseJson(const QByteArray &utf8);
Json parseJson(std::string_view utf8);
// Whether a text is one JSON text as parseJson reads it, without building
// the value (so without parseJson's nesting limit).
bool isJsonText(std::string_view utf8);

// Deepest nesting of arrays and objects parseJson accepts.
constexpr int kMaxJsonDepth = 512;
// The failure parseJson gives a text it refuses: "nested too deeply" when
// its nesting passes the limit, else "not valid JSON". For readers of their
// own that must fail exactly as parseJson does.
[[noreturn]] void failJsonText(std::string_view utf8);

// The nesting rule over a text read in pieces: fed every piece in order,
// it ends as the check over the whole text would. A reader that stops
// part-way can start one at that point, with the containers open there.
struct JsonNesting {
    int depth = 0;
    bool inString = false;
    bool escaped = false; // the last piece ended inside a string, after a backslash
    bool tooDeep = false;

    void feed(std::string_view piece);
};
// failJsonText for a text whose nesting was followed piece by piece.
[[noreturn]] void failJsonText(const JsonNesting &nesting);

// parseJson for the raw viewers (table rows, command results): an integer
// too large for 64 bits keeps the digits the server wrote, as a big-integer
// value that the writers below write back as those digits (parseJson reads
// it as the nearest double, which would show 100000000000000000000 as
// 1e+20). The model readers take numbers from parseJson.
Json parseJsonKeepingDigits(std::string_view utf8);
// A big-integer value of parseJsonKeepingDigits, and its digits.
bool isBigInteger(const Json &value);
QString bigIntegerDigits(const Json &value);

// A JSON text indented by two spaces a level, every string and number kept
// as written (escapes, exponents, digits beyond 64 bits). The text must be
// valid JSON (parsed before); white space between tokens is replaced.
QString indentedJsonText(std::string_view utf8);

// Compact JSON text (no spaces), non-ASCII written as it is.
QByteArray toJsonBytes(const Json &value);
QString toJsonText(const Json &value);
// Two-space indented JSON text, for screens that show raw JSON.
QString toIndentedJson(const Json &value);

// A member of an object, or null when the value is no object or has no such
// member. Never throws.
const Json &member(const Json &object, std::string_view key);

// The text of a JSON string value (empty for any other kind).
QString jsonString(const Json &value);

} // namespace ruvo

// QString converts to and from JSON strings, so bodies can be built as
// Json{{"name", name}}.
namespace nlohmann {
template <> struct adl_serializer<QString> {
    template <typename BasicJson> static void to_json(BasicJson &j, const QString &s) { j = s.toStdString(); }
    template <typename BasicJson> static void from_json(const BasicJson &j, QString &s)
    {
        s = QString::fromStdString(j.template get<std::string>());
    }
};
} // namespace nlohmann
