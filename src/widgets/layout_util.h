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

class QLayout;

namespace ruvo::ui {

void clearLayout(QLayout *layout);

} // namespace ruvo::ui
