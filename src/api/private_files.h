#pragma once
// Files only their owner may read: a database backup is a full dump of the
// server's data, so neither it nor a folder made for it is left readable
// by the other users of the machine.

#include <QIODevice>
#include <QString>

class QSaveFile;

namespace ruvo::files {

// The file that writing to `path` replaces: where the symbolic links at
// `path` lead in the end (an absolute path), else `path` itself.
QString writeTarget(const QString &path);

// Creates `folder` with every missing parent, each new one for its owner
// alone (0700); folders already there are left as they are.
bool makeFolders(const QString &folder);

// Opens `file` for writing in `mode` (QIODevice::WriteOnly and flags) so
// that the file it creates, and the one it replaces on commit(), is its
// owner's alone (0600) from its first byte.
bool openPrivately(QSaveFile &file, QIODevice::OpenMode mode);

} // namespace ruvo::files
