#pragma once
// The frame of the app's modal dialogs and the way to wait for one.
//
//   auto *dialog = new TagFormDialog(this, tag);   // parented to the screen
//   openDialog(dialog, [this] { _load(); });      // a screen, through the kit
//   auto shown = ui::execDialog(dialog);           // or, inside the kit's own code,
//   const int result = co_await std::move(shown);  // a named task
//
// execDialog opens the dialog without a nested event loop, deletes it when
// it closes and gives its result; a dialog destroyed while open (its screen
// went away) gives Rejected.
//
// While a dialog with a parent is open, a translucent scrim dims the
// parent's window and takes every click on it: the window behind cannot be
// used, and a click outside the dialog closes it answering no where the
// dialog asks for that (confirmations do). The dialog is an opaque window
// that paints its rounded corners over a picture of what lies behind them,
// so the corners look right with or without a compositing window manager.
//
// A dialog may close with a value for its opener (a created token's reply,
// a licence decision's entries): closeWith(value) answers Accepted, and the
// opener reads answer() (ui::openDialog hands it to a callback taking Json).
// A dialog that must not be lost by accident (the once-only display of a
// new token) closes only by its own buttons: setClosesOnlyByButtons(true).

#include "core/json.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace ruvo::ui {

class TextLabel;

// A dialog on the palette's surface colour with rounded corners, without a
// window frame, centred on its parent's window. Content goes into
// contentLayout() (inset 24).
class AppDialog : public QDialog {
    Q_OBJECT
public:
    explicit AppDialog(QWidget *parent = nullptr, int radius = 20);
    ~AppDialog() override;
    QVBoxLayout *contentLayout() const { return _content; }
    int radius() const { return _radius; }

    // The dialog's title: the heading it shows (made by titleLabel, placed
    // by the dialog) and its window title, which assistive technology
    // reads as the dialog's name.
    TextLabel *titleLabel(const QString &title, int pixelSize = 20);
    void setTitle(const QString &title);
    QString title() const { return windowTitle(); }

    // Whether a click on the scrim, outside the dialog, rejects it (off by
    // default: a form keeps what was typed).
    void setClosesOnOutsideClick(bool closes) { _closesOnOutsideClick = closes; }
    bool closesOnOutsideClick() const { return _closesOnOutsideClick; }
    // The scrim over the parent's window while the dialog is open, or null.
    QWidget *scrim() const { return _scrim; }
    // The dialog's width, narrower while the window it opens over is
    // narrower (that window's width less 48, so a margin shows either side).
    void setPreferredWidth(int width);
    int preferredWidth() const { return _preferredWidth; }

    // Closes answering Accepted with a value for the opener.
    void closeWith(Json answer);
    // The value it closed with, or none.
    const std::optional<Json> &answer() const { return _answer; }

    // Only the dialog's own buttons (which call done()) close it: not
    // Escape, not a click outside, not the window's close.
    void setClosesOnlyByButtons(bool only) { _onlyByButtons = only; }
    bool closesOnlyByButtons() const { return _onlyByButtons; }
    // While held (a form's request runs) the same holds for the moment.
    void setClosingHeld(bool held) { _held = held; }
    bool closingHeld() const { return _held; }

    // Escape, a click outside and the window's close end here; ignored
    // while held or when only the buttons close the dialog.
    void reject() override;

    // Opens the dialog in front of its parent's window, behind which the
    // scrim stops every input (not Qt's window modality, which would hide
    // clicks on the scrim).
    void open() override;
    void setVisible(bool visible) override;

    // The scrim's opacity over the window in each look.
    static constexpr int scrimAlphaLight = 0x59;
    static constexpr int scrimAlphaDark = 0x8C;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void closeEvent(QCloseEvent *event) override;
    // A button disabled while focused (a save starts) leaves the focus on
    // the dialog.
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class DialogScrim;
    void scrimClicked();
    void showScrim();
    void removeScrim();
    void placeOverHost();
    void captureBackdrop();

    QVBoxLayout *_content;
    QPointer<TextLabel> _titleLabel;
    int _radius;
    int _preferredWidth = 0;
    bool _closesOnOutsideClick = false;
    bool _onlyByButtons = false;
    bool _held = false;
    std::optional<Json> _answer;
    QPointer<QWidget> _host;    // the parent's window while open
    QPointer<QWidget> _scrim;
    QImage _backdrop;           // what lies behind the dialog, scrim included
};

QCoro::Task<int> execDialog(QDialog *dialog);

// Opens a dialog modally (it is deleted when it closes). When it closes
// Accepted, `answered` runs with its answer (null when it gave none), while
// `owner` exists; `closed` runs after it closed in any way.
//
//   openDialog(this, dialog, [this](Json reply) { _showToken(reply); }, [this] { _load(); });
void openDialog(QWidget *owner, QDialog *dialog, std::function<void(Json)> answered,
                std::function<void()> closed = {});

} // namespace ruvo::ui
