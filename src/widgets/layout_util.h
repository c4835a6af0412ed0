#pragma once
// Emptying a layout whose rows are built again from a new answer (a list of
// rows, a legend):
//
//   ui::clearLayout(_rowsLayout);
//   for (const Row &row : rows)
//       _rowsLayout->addWidget(_row(row));
//
// Every item goes, nested layouts with their widgets included. The widgets
// are hidden and taken out of the window at once (findChild no longer sees
// them) and deleted from the event loop, so a row's own button may clear
// the list it sits in.

#include <QRect>
#include <QWidget>

#include <vector>

class QLayout;

namespace ruvo::ui {

void clearLayout(QLayout *layout);

// A control that takes Tab, and where it lies in its page.
struct ReadingStop {
    QWidget *widget;
    QRect box; // in the page's coordinates
};

// Chains the visible controls of `root` that take Tab in reading order:
// line by line from the top (controls whose heights overlap by half share
// a line), left to right along a line. For pages whose controls are made
// in another order than they show (a toolbar's search set after its
// buttons, chips built when the data comes). Returns them in that order.
std::vector<ReadingStop> chainInReadingOrder(QWidget *root);

// Focuses the first enabled stop of `order` reading after `spot` (next) or
// the last one before it; false when there is none.
bool focusBeside(const std::vector<ReadingStop> &order, const QRect &spot, bool next);

// Holds one widget (a list's card) as tall as it wants to be while that
// fits, else the whole height with the widget scrolling its own rows: a
// short list makes a short card.
class FitToContent : public QWidget {
public:
    explicit FitToContent(QWidget *content);
    // Sizes the content anew (after its rows changed).
    void fit();

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_content;
};

} // namespace ruvo::ui
