#pragma once
// A page of cards for settings-like screens: a scroll area over the page
// background with one column of cards, at most a readable width, spaced
// and with room for their shadows. Screens add cards; they never set up
// scroll areas or backgrounds themselves.
//
//   auto *page = new ui::CardPage(this);
//   page->addCard(accountCard);
//   page->addCard(connectionCard);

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
