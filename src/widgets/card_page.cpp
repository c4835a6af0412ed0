#include "widgets/card_page.h"

#include "widgets/vision_widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ruvo::ui {

TextLabel *sectionTitle(const QString &title)
{
    auto *label = new TextLabel(title, type::titleMedium(), Role::textStrong);
    label->setObjectName(QStringLiteral("sectionTitle"));
    return label;
}

ui::VisionCard *titledCard(const QString &title, const QString &objectName)
{
    auto *card = new ui::VisionCard(nullptr, QMargins(22, 22, 22, 22));
    card->setObjectName(objectName);
    card->contentLayout()->setSpacing(10);
    card->contentLayout()->addWidget(sectionTitle(title));
    card->contentLayout()->addSpacing(4);
    return card;
}

QWidget *sectionHeading(const QString &title, QWidget *trailing)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("sectionHeading"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(sectionTitle(title), 0, Qt::AlignVCenter);
    layout->addStretch(1);
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

namespace {

// The scrolled content. Its height is the layout's height for the width it
// has: a word-wrapped label's minimum is its height at its narrowest, and
// taking those minimums would leave empty space below the last card.
class PageContent : public QWidget {
public:
    QSize minimumSizeHint() const override
    {
        return layout() ? QSize(layout()->minimumSize().width(), 0) : QSize();
    }
};

} // namespace

CardPage::CardPage(QWidget *screen, int maxWidth) : QScrollArea(screen)
{
    setObjectName(QStringLiteral("cardPage"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus); // Tab goes to the controls on the cards, not the page

    auto *content = new PageContent;
    auto *row = new QHBoxLayout(content);
    row->setSizeConstraint(QLayout::SetNoConstraint);
    // Room below the last card for its shadow.
    row->setContentsMargins(0, 0, 0, 24);
    row->setSpacing(0);
    _columnWidget = new QWidget;
    _columnWidget->setObjectName(QStringLiteral("cardColumn"));
    _columnWidget->setMaximumWidth(maxWidth);
    _column = new QVBoxLayout(_columnWidget);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(kSpacing);
    row->addWidget(_columnWidget, 1);
    row->addStretch(0);
    setWidget(content);
    // The page background is the shell's: nothing here paints over it.
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);

    auto *fill = new QVBoxLayout(screen);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(this);
}

void CardPage::addCard(QWidget *card) { _column->addWidget(card); }

void CardPage::addStretch() { _column->addStretch(1); }

} // namespace ruvo::ui
