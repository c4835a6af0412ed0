#pragma once
// A page of cards for settings-like screens: a scroll area over the page
// background with one column of cards, at most a readable width, spaced
// and with room for their shadows. Screens add cards; they never set up
// scroll areas or backgrounds themselves. The cards are built from a few
// helpers: a titled card, a heading row, label/value rows.
//
//   auto *page = new ui::CardPage(this);
//   auto *endpoint = ui::titledCard(QStringLiteral("Endpoint"), QStringLiteral("endpointCard"));
//   _server = ui::addLabelValueRow(endpoint, QStringLiteral("API server"), QStringLiteral("serverValue"));
//   page->addCard(endpoint);
//   ...
//   _server->setValue(context()->baseUrl());

#include "theme/app_theme.h"

#include <QFont>
#include <QScrollArea>

class QVBoxLayout;

namespace ruvo::ui {

class TextLabel;
class VisionCard;

// The heading of a card (objectName "sectionTitle").
TextLabel *sectionTitle(const QString &title);
// A card with inner spacing 22 that starts with its heading.
ui::VisionCard *titledCard(const QString &title, const QString &objectName);
// A heading row: the title at the left and, at its right, an element (a
// count, a button; may be null), vertically centred.
QWidget *sectionHeading(const QString &title, QWidget *trailing);

// One row of a settings-like card: a caption at the left in a column of
// its own (small secondary text) and the value beside it (small
// medium-weight text, wrapping in the rest of the width), or under the
// caption for long values. The value is plain text (server texts are shown
// as they are) and can be selected and copied.
struct LabelValueLook {
    int labelWidth = 140;
    bool below = false; // the value under the caption, across the row
    QFont captionFont = appFont(13);
    QFont valueFont = appFont(13, 500);
};
class LabelValueRow : public QWidget {
    Q_OBJECT
public:
    using Look = LabelValueLook;
    LabelValueRow(const QString &label, const QString &value = {}, Look look = {}, QWidget *parent = nullptr);
    LabelValueRow(const QString &label, const QString &value, QWidget *parent)
        : LabelValueRow(label, value, Look{}, parent)
    {
    }

    void setValue(const QString &value);
    QString value() const;
    TextLabel *caption() const { return _caption; }
    // objectNames "rowCaption" and "rowValue" (addLabelValueRow renames the
    // value).
    TextLabel *valueLabel() const { return _value; }

private:
    TextLabel *_caption;
    TextLabel *_value;
};
// Adds a row to a card's content column; the value label is named
// valueName. Gives the row.
LabelValueRow *addLabelValueRow(VisionCard *card, const QString &label, const QString &valueName,
                                const QString &value = {}, LabelValueRow::Look look = {});

class CardPage : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 880;
    static constexpr int kSpacing = 16;

    // Fills `screen` (the page becomes its only child, edge to edge).
    explicit CardPage(QWidget *screen, int maxWidth = kMaxWidth);

    void addCard(QWidget *card);
    // Space that grows at the end, so short pages keep their cards on top.
    void addStretch();
    QVBoxLayout *column() const { return _column; }
    QWidget *columnWidget() const { return _columnWidget; }

private:
    QWidget *_columnWidget;
    QVBoxLayout *_column;
};

} // namespace ruvo::ui
