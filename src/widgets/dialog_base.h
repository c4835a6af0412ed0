#pragma once
// The frame of the app's modal dialogs and the way to wait for one.
//
//   auto *dialog = new TagFormDialog(this, tag);   // parented to the screen
//   const bool saved = co_await ui::execDialog(dialog) == QDialog::Accepted;
//
// execDialog opens the dialog modally without a nested event loop, deletes
// it when it closes and gives its result; a dialog destroyed while open
// (its screen went away) gives Rejected.

#include <QDialog>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace ruvo::ui {

// A dialog on the palette's surface colour with rounded corners, without a
// window frame. Content goes into contentLayout() (inset 24).
class AppDialog : public QDialog {
    Q_OBJECT
public:
    explicit AppDialog(QWidget *parent = nullptr, int radius = 20);
    QVBoxLayout *contentLayout() const { return _content; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QVBoxLayout *_content;
    int _radius;
};

QCoro::Task<int> execDialog(QDialog *dialog);

} // namespace ruvo::ui
