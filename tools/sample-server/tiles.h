#pragma once
// Map tiles for the demo: GET /tiles/{z}/{x}/{y}.png answers a small plain
// PNG (a light fill with a faint grid), cacheable for a week, so the tag
// map has a background without reaching the internet.

#include "support/fake_server.h"

#include <QByteArray>
#include <QString>

namespace ruvo::sample {

bool isTilePath(const QString &path); // under "/tiles/"
// The answer to a request of that path; `ifNoneMatch` is the request's
// If-None-Match header (a matching tag gives 304 without a body).
test::Scripted tileAnswer(const QByteArray &method, const QString &path, const QByteArray &ifNoneMatch);

} // namespace ruvo::sample
