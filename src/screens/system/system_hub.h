#pragma once
// Where the system administration tools go back to: the hub that lists them.

#include <QString>

namespace ruvo {

inline QString systemHub() { return QStringLiteral("/admin/system-administration"); }

} // namespace ruvo
