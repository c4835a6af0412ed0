#pragma once
// The tag list, and the colour of each tag lifecycle state, which the tag
// detail screen, the tag map and the tag state reference use too.

#include <QColor>
#include <QString>
#include <optional>

namespace ruvo {

// The colour of a lifecycle state in the palette in force (read it at
// paint time). Exact and case-sensitive: "logging" is not "LOGGING".
QColor stateColor(const std::optional<QString> &state);

} // namespace ruvo
