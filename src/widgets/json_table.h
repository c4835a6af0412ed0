#pragma once
// Raw records (JSON objects as the server sent them) as a table: one column
// per key named, one row per record, every cell one line of plain text.
// Only the cells in view are asked for and painted, so a table of
// thousands of rows and dozens of columns costs one widget.
//
//   auto *model = new ui::JsonTableModel;
//   model->setColumns({"id", "name"});
//   model->setRecords(rows);              // or appendRecords(page): rows inserted, no reset
//   auto *table = new ui::JsonTable(model);
//
// The model offers setRecords/appendRecords/records like RecordListModel,
// so a PagedLoader keeps it in line (attachModel).

#include "core/json.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <string>
#include <vector>

namespace ruvo::ui {

// What a cell shows for a record's value under a key: "—" when the key is
// missing or its value null, else the value's plain text form (a text
// unquoted, 2.0 stays 2.0, nested values as {key: value} and [a, b]).
QString cellText(const Json &record, const std::string &key);
// The same cut to `chars` characters (a longer one ends in "…"), built
// only that far: a cell of a megabyte costs what it shows.
QString cellText(const Json &record, const std::string &key, qsizetype chars);

class JsonTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit JsonTableModel(QObject *parent = nullptr);

    // The columns shown, in order: the keys read from each record; at
    // most kMaxColumns of them (the first), so a record of 100,000 keys
    // still lays out in a frame.
    static constexpr int kMaxColumns = 200;
    // A cell shows one line of at most JsonTable::kMaxColumnWidth pixels:
    // its text's start (its tooltip a tooltip's length).
    static constexpr qsizetype kCellChars = 500;
    void setColumns(const QStringList &columns);
    const QStringList &columns() const { return _columns; }
    // How many columns were given, shown or not.
    qsizetype givenColumns() const { return _given; }
    void setRecords(QList<Json> records);
    // Further records at the end: rows inserted, the view keeps its place.
    void appendRecords(QList<Json> more);
    const QList<Json> &records() const { return _records; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList _columns;
    qsizetype _given = 0;
    std::vector<std::string> _keys;
    QList<Json> _records;
};

// The table over a JsonTableModel, in the app's look: a heading row on the
// fill colour (12 px semi-bold, textStrong), rows of 13 px text separated
// by dividers, columns as wide as their heading and the first rows need,
// at most kMaxColumnWidth. It scrolls both ways; rows cannot be selected.
// With the focus, the arrow keys move a marked cell and the view follows.
class JsonTable : public QTableView {
    Q_OBJECT
public:
    static constexpr int kMaxColumnWidth = 280;
    static constexpr int kMinColumnWidth = 64;
    static constexpr int kRowHeight = 36;
    static constexpr int kCellPadding = 12;
    // How many rows the column widths are measured on.
    static constexpr int kMeasuredRows = 50;

    explicit JsonTable(JsonTableModel *model, QWidget *parent = nullptr);
    JsonTableModel *tableModel() const { return _model; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void fitColumns();

    JsonTableModel *_model;
};

} // namespace ruvo::ui
