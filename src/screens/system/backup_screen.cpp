/*
 * Builds a page with two cards, one saving the server's backup to a fixed path and one restoring
 * from a typed path. A click checks that a session exists and that the same task is not running,
 * asks first where data would be lost, and then hands the work to the ScreenContext. The context
 * reports back through the two callbacks given to onBackups(). _refresh() turns the session's
 * running flags and _savedPath into widget state. It uses the cards' widgets without null checks,
 * so both cards must exist before it first runs.
 */
#include "screens/system/backup_screen.h"
#include "screens/system/system_hub.h"

#include "api/private_files.h"
#include "theme/app_theme.h"
#include "widgets/card_page.h"
#include "widgets/server_text.h"
#include "widgets/form_dialog.h"
#include "widgets/page_title_row.h"
#include "widgets/tinted_box.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStandardPaths>
#include <QVBoxLayout>

#ifndef RUVO_BUNDLE_ID
// Applies only when the build defines no id. The value becomes a folder name in _backupPath(), so
// changing it moves the place where an earlier backup is looked for.
#define RUVO_BUNDLE_ID "com.ruvo.dashboard"
#endif

namespace ruvo {

namespace {

// One name for every export: a second export meets the file the first one left, which is why
// _export() has to ask.
const QString kFileName = QStringLiteral("ruvo_backup.zip");

// Builds the part both cards share. The layout's own spacing is set to 0, so a caller that appends
// to contentLayout() adds each gap itself with addSpacing().
ui::VisionCard *toolCard(const QString &title, const QString &description, const QString &name)
{
    auto *card = new ui::VisionCard(nullptr, QMargins(22, 22, 22, 22));
    card->setObjectName(name);
    QVBoxLayout *content = card->contentLayout();
    content->setSpacing(0);
    content->addWidget(new ui::TextLabel(title, appFont(16, 600), Role::textStrong));
    content->addSpacing(12);
    auto *words = new ui::TextLabel(description, appFont(13), Role::textSecondary);
    words->setWordWrap(true);
    content->addWidget(words);
    return card;
}

} // namespace

QString BackupScreen::_backupPath()
{
    // An unset variable reads as a null string, so one isEmpty() test covers both unset and empty.
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home + QStringLiteral("/Library/Containers/") + QStringLiteral(RUVO_BUNDLE_ID)
            + QStringLiteral("/Data/Documents/") + kFileName;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without this return the join below would give "/RUVO Dashboard/ruvo_backup.zip" at the root.
    // _export() takes the empty path as "nowhere to save" and stops.
    if (documents.isEmpty())
        return {};
    return documents + QStringLiteral("/RUVO Dashboard/") + kFileName;
}

BackupScreen::BackupScreen(QWidget *parent) : ui::Screen(parent)
{
    setObjectName(QStringLiteral("backupScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *header = new ui::PageTitleRow(QStringLiteral("Backup"));
    header->setBackToHub(systemHub());
    column->addWidget(header);
    // The title row stays in the outer column, outside the card page; the stretch of 1 gives the
    // page the remaining height.
    auto *host = new QWidget;
    auto *page = new ui::CardPage(host);
    page->setObjectName(QStringLiteral("backupPage"));
    page->addCard(_exportCard());
    page->addCard(_restoreCard());
    page->addStretch();
    column->addWidget(host, 1);
    // Subscribed after the cards are built, because both callbacks end in their widgets. Without a
    // session the page still shows, and the click handlers return early.
    if (ui::ScreenContext *session = context())
        session->onBackups(this, [this] { _refresh(); }, [this](const BackupEnd &end) { _ended(end); });
    // Hides the "Backup saved" box, as _savedPath starts empty, and shows a task that is already
    // running from an earlier visit as busy.
    _refresh();
}

QWidget *BackupScreen::_exportCard()
{
    ui::VisionCard *card = toolCard(QStringLiteral("Export"),
                                    QStringLiteral("Download a database backup ZIP to this app\u2019s documents folder."),
                                    QStringLiteral("exportCard"));
    QVBoxLayout *content = card->contentLayout();
    content->addSpacing(8);
    _readings = new QCheckBox(QStringLiteral("Include tag readings"));
    _readings->setObjectName(QStringLiteral("includeReadings"));
    _readings->setFont(appFont(13));
    content->addWidget(_readings, 0, Qt::AlignLeft);
    // Kept in a field that _export() copies at the click; toggling the box afterwards does not
    // change an export already asked for.
    connect(_readings, &QCheckBox::toggled, this, [this](bool on) { _includeReadings = on; });
    content->addSpacing(8);
    _exportButton = new ui::Button(QStringLiteral("Export backup"), ui::Button::Kind::filled);
    _exportButton->setObjectName(QStringLiteral("exportButton"));
    _exportButton->setIconName(QStringLiteral("download"));
    content->addWidget(_exportButton, 0, Qt::AlignLeft);
    connect(_exportButton, &QAbstractButton::clicked, this, [this] { _export(); });

    auto *saved = new ui::TintedBox(QColor::fromRgba(brand::green), 0x1F, 0x59, QMargins(12, 12, 12, 12));
    saved->setObjectName(QStringLiteral("savedBox"));
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    auto *icon = new ui::IconBox({.icon = QStringLiteral("check_circle"),
                                  .size = 16,
                                  .background = ui::Tint(QColor(Qt::transparent)),
                                  .iconColor = ui::Tint(QColor::fromRgba(brand::green)),
                                  .iconSize = 16});
    title->addWidget(icon);
    title->addWidget(new ui::TextLabel(QStringLiteral("Backup saved"), appFont(13, 600), Role::textStrong));
    title->addStretch(1);
    saved->contentLayout()->addLayout(title);
    saved->contentLayout()->addSpacing(6);
    _savedText = new ui::TextLabel({}, appFont(12), Role::textSecondary);
    _savedText->setObjectName(QStringLiteral("savedPath"));
    _savedText->setWordWrap(true);
    _savedText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    saved->contentLayout()->addWidget(_savedText);
    // The wrapper carries the 16 pixel gap above the box as its own margin, so hiding _savedBox
    // removes the gap together with the box.
    _savedBox = new QWidget;
    auto *savedColumn = new QVBoxLayout(_savedBox);
    savedColumn->setContentsMargins(0, 16, 0, 0);
    savedColumn->addWidget(saved);
    content->addWidget(_savedBox);
    return card;
}

QWidget *BackupScreen::_restoreCard()
{
    ui::VisionCard *card = toolCard(QStringLiteral("Restore"),
                                    QStringLiteral("Restore the database from a backup ZIP file (destructive)."),
                                    QStringLiteral("restoreCard"));
    QVBoxLayout *content = card->contentLayout();
    content->addSpacing(12);
    content->addWidget(new ui::TextLabel(QStringLiteral("Backup file path"), appFont(12), Role::textSecondary));
    content->addSpacing(6);
    _pathField = ui::textField(QStringLiteral("/absolute/path/to/ruvo_backup.zip"));
    _pathField->setObjectName(QStringLiteral("restorePath"));
    ui::nameField(_pathField, QStringLiteral("Backup file path"));
    content->addWidget(_pathField);
    content->addSpacing(16);
    _restoreButton = new ui::Button(QStringLiteral("Restore"), ui::Button::Kind::outlined,
                                    QColor::fromRgba(brand::red));
    _restoreButton->setObjectName(QStringLiteral("restoreButton"));
    _restoreButton->setIconName(QStringLiteral("upload"));
    content->addWidget(_restoreButton, 0, Qt::AlignLeft);
    // The button and Enter share one handler. Only the button is disabled during a restore, so the
    // check for a running one has to sit in the handler.
    connect(_restoreButton, &QAbstractButton::clicked, this, [this] { _confirmRestore(); });
    connect(_pathField, &QLineEdit::returnPressed, this, [this] { _confirmRestore(); });
    return card;
}

// Asks the session each time instead of keeping a flag here, since a run can outlive the screen
// that started it. Without a session the answer is false.
bool BackupScreen::exporting() const
{
    const ui::ScreenContext *session = context();
    return session && session->exportingBackup();
}

bool BackupScreen::restoring() const
{
    const ui::ScreenContext *session = context();
    return session && session->restoringBackup();
}

// Settles path and options first, then either starts at once or leaves the start to the
// confirmation. It is public, so it checks for a running export itself and does not count on the
// disabled button.
void BackupScreen::_export()
{
    if (!context() || exporting())
        return;
    const QString path = _backupPath();
    if (path.isEmpty()) {
        _snack(QStringLiteral("No documents folder to save the backup in."));
        return;
    }
    const bool readings = _includeReadings;
    // Path and option are captured by value, so the download uses what the question named. The
    // session is looked up again, since the question may be answered much later; if there is none
    // by then, nothing starts.
    auto start = [this, readings, path] {
        if (ui::ScreenContext *session = context())
            session->exportBackup(readings, path);
    };
    // Only a file there is a backup to ask about: a folder fails at once,
    // with its own text. Through a link, the question names the file the
    // link leads to, since that is what is lost.
    const QString replaced = files::writeTarget(path);
    // Tests the link's target, not the link. With nothing there yet the export starts without a
    // question.
    if (!QFileInfo(replaced).isFile()) {
        start();
        return;
    }
    // The paths are the user's and the disk's: quoted isolated.
    ui::Confirmation ask{.title = QStringLiteral("Replace backup"),
                         .message = QStringLiteral("A backup already exists at \"%1\". Replace it with a new one?"),
                         .action = QStringLiteral("Replace"),
                         .color = QColor::fromRgba(brand::red),
                         .subject = path};
    // The text keeps its %1 for the subject, the path itself, and the link's target is joined in
    // separately. For a path a.zip leading to b.zip the question therefore names both files.
    if (replaced != path)
        ask.message = QStringLiteral("The backup path \"%1\" is a link to \"") + ui::isolated(replaced)
                      + QStringLiteral("\". Replace that file with a new backup?");
    ui::kit::confirmThen(this, ask, std::move(start));
}

void BackupScreen::_confirmRestore()
{
    if (!context() || restoring())
        return; // also Enter in the path field while one runs
    // Read once, before the question: editing the field while it is open does not change which
    // file is uploaded.
    const QString path = ui::lineValue(_pathField->text());
    if (path.isEmpty()) {
        _snack(QStringLiteral("Enter the absolute path of a backup file."));
        return;
    }
    ui::kit::confirmThen(this,
                         {.title = QStringLiteral("Restore database"),
                          .message = QStringLiteral("Restore the database from this backup? This overwrites "
                                                    "existing data and cannot be undone."),
                          .action = QStringLiteral("Restore")},
                         [this, path] {
                             // Checked after the confirmation, as the upload starts.
                             if (!QFileInfo(path).isFile()) {
                                 // A folder ends here too, since isFile() holds only for a regular
                                 // file or a link to one.
                                 _snack(QStringLiteral("File not found: ") + path);
                                 return;
                             }
                             if (ui::ScreenContext *session = context())
                                 session->restoreBackup(path);
                         });
}

// Receives the end of either task. Only a successful export is shown in the page itself; a failed
// export and both ends of a restore become a transient message.
void BackupScreen::_ended(const BackupEnd &end)
{
    // A saved export shows its box; every other end says so.
    if (end.task == BackupEnd::Task::exported && !end.failure) {
        // Set before _refresh(), which shows the box from it. _refresh() also clears it while
        // exporting() is true, so the session must have ended the export before it calls this.
        _savedPath = end.path;
        _refresh();
        return;
    }
    _snack(ui::backupEndText(end));
}

// Can run at any time and any number of times, as it derives everything from the session and
// _savedPath. Export and restore are read separately, so one running leaves the other's button
// usable.
void BackupScreen::_refresh()
{
    const bool exportRuns = exporting();
    const bool restoreRuns = restoring();
    // The "Backup saved" box of an earlier export goes when this one starts.
    if (exportRuns)
        _savedPath.reset();
    _readings->setEnabled(!exportRuns);
    _exportButton->setBusy(exportRuns);
    _exportButton->setEnabled(!exportRuns);
    // Whether a path is held decides, not its text; the label is emptied when there is none.
    _savedBox->setVisible(_savedPath.has_value());
    _savedText->setText(_savedPath.value_or(QString()));
    _restoreButton->setBusy(restoreRuns);
    _restoreButton->setEnabled(!restoreRuns);
}

} // namespace ruvo

#include "moc_backup_screen.cpp"
