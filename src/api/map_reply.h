#pragma once
// The tag map's reply read straight into its records, without a JSON tree.
//
// The map asks for up to 120,000 tags at once (about 25 MB); building the
// ordered tree for it, only to throw it away, was most of the decode's time
// and memory. This reader walks the text once, checks all of it as strictly
// as parseJson does, and keeps only the members a MapTag reads. It ends
// exactly as the tree reader would (parseJson, the list rule, then
// MapTag::fromJson for each element): the same records, or the same failure
// with the same text.

#include "api/body_pipe.h"
#include "models/models.h"

#include <QList>
#include <string_view>

namespace ruvo::reply {

// The map reply's records from its UTF-8 text (already checked as UTF-8;
// an empty text is a null reply). Records without a usable position are
// left out.
QList<MapTag> mapTags(std::string_view utf8);

// The same for a success reply's body read from the pipe as it arrives, on
// a thread of its own (the pipe begun): the records, or the failure
// successText and mapTags give the whole body. Only what is still needed of
// the text is kept. Throws http::BodyAbandoned when the exchange ended
// without the whole body.
QList<MapTag> mapTags(http::BodyPipe &pipe);

// The same through the tree: parseJson, the list rule, MapTag::fromJson.
// Kept as the reference the streaming reader is compared with.
QList<MapTag> mapTagsThroughTree(std::string_view utf8);

} // namespace ruvo::reply
