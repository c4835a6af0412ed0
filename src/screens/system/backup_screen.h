#pragma once
// Database backup and restore ("/admin/backup"): the export downloads the
// server's backup ZIP into one fixed file, the restore uploads a ZIP from a
// path the user types. The app moves the bytes only; it never opens the
// ZIP. Export and restore are independent and may run at once.
//
// Both run on the session, not on this screen (ScreenContext::exportBackup):
// leaving the screen lets them finish, and their end then shows as a
// transient message on whatever is shown. A sign-out lets them finish too,
// but nothing of them shows after it (AppState::logout). The screen shows
// what runs, also when it was started from an earlier visit or session.
//
// An existing backup is never replaced silently: the export asks first,
// naming the file a link at the path leads to, and the download goes to
// disk as it arrives (ApiClient::exportBackup), so a failed download or
// write leaves the earlier file whole.

#include "widgets/screen_kit.h"

#include <optional>

class QCheckBox;
class QLineEdit;

namespace ruvo {

class BackupScreen : public ui::Screen {
    Q_OBJECT
public:
    explicit BackupScreen(QWidget *parent = nullptr);

    // Where the export writes: with HOME set, HOME +
    // "/Library/Containers/<bundle id>/Data/Documents/ruvo_backup.zip";
    // with HOME unset or empty, the user's documents folder +
    // "/RUVO Dashboard/ruvo_backup.zip" (never the drive's root, where a
    // database dump could be readable by every user of the machine).
    static QString _backupPath();

    void _export();
    void _confirmRestore();

    bool exporting() const;
    bool restoring() const;
    const std::optional<QString> &savedPath() const { return _savedPath; }

private:
    void _refresh();
    void _ended(const BackupEnd &end);
    QWidget *_exportCard();
    QWidget *_restoreCard();

    bool _includeReadings = false;
    std::optional<QString> _savedPath;

    QCheckBox *_readings = nullptr;
    ui::Button *_exportButton = nullptr;
    QWidget *_savedBox = nullptr;
    ui::TextLabel *_savedText = nullptr;
    QLineEdit *_pathField = nullptr;
    ui::Button *_restoreButton = nullptr;
};

} // namespace ruvo
