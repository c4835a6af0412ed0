#include "api/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace ruvo::files {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// While it lives, what this process creates on POSIX gets no permission
// for group and others (the file-creation mask 077): QSaveFile makes its
// file with the mode 0666 before any code of ours could narrow it. Another
// thread creating a file meanwhile makes it private too; nothing becomes
// more open.
class OwnerOnlyCreation {
public:
#ifdef Q_OS_UNIX
    OwnerOnlyCreation() : _saved(::umask(077)) {}
    ~OwnerOnlyCreation() { ::umask(_saved); }

private:
    mode_t _saved;
#endif
};

} // namespace

QString writeTarget(const QString &path)
{
    QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    // A loop of links is left to the write, which names it.
    for (int hops = 0; info.isSymLink() && hops < 40; ++hops)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.absoluteFilePath();
}

bool makeFolders(const QString &folder)
{
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(absolute).isDir())
        return true;
    // The missing folders, from the outermost in.
    QStringList missing;
    QString at = absolute;
    while (!QFileInfo(at).exists()) {
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    for (const QString &dir : std::as_const(missing)) {
        // Made by another program meanwhile: fine, if it is a folder.
        if (!QDir().mkdir(dir, kOwnerOnly | QFileDevice::ExeOwner) && !QFileInfo(dir).isDir())
            return false;
    }
    return QFileInfo(absolute).isDir();
}

bool openPrivately(QSaveFile &file, QIODevice::OpenMode mode)
{
    {
        const OwnerOnlyCreation privately;
        if (!file.open(mode))
            return false;
    }
    // Replacing a file, QSaveFile gives its own file that file's mode as
    // it opens (nothing is written yet): narrowed again here.
    return file.setPermissions(kOwnerOnly);
}

} // namespace ruvo::files
