#include "widgets/card_page.h"

#include "widgets/accessibility.h"
#include "widgets/vision_widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ruvo::ui {

TextLabel *sectionTitle(const QString &title)
{
    auto *label = new TextLabel(title, type::titleMedium(), Role::textStrong);
    label->setObjectName(QStringLiteral("sectionTitle"));
    markHeading(label);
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

LabelValueRow::LabelValueRow(const QString &label, const QString &value, Look look, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("labelValueRow"));
    _caption = new TextLabel(label, look.captionFont, Role::textSecondary);
    _caption->setObjectName(QStringLiteral("rowCaption"));
    _caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _value = new TextLabel(value, look.valueFont, Role::text);
    _value->setObjectName(QStringLiteral("rowValue"));
    _value->setWordWrap(true);
    _value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _value->setCursor(Qt::IBeamCursor);
    // A selectable label would take keyboard focus; the row is read, not
    // operated, so Tab passes it by.
    _value->setFocusPolicy(Qt::ClickFocus);
    _value->setAccessibleDescription(label);
    if (look.below) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(_caption);
        column->addWidget(_value);
    } else {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        _caption->setFixedWidth(look.labelWidth);
        _caption->setWordWrap(true);
        row->addWidget(_caption, 0, Qt::AlignTop);
        row->addWidget(_value, 1);
    }
}

void LabelValueRow::setValue(const QString &value) { _value->setText(value); }

QString LabelValueRow::value() const { return _value->text(); }

LabelValueRow *addLabelValueRow(VisionCard *card, const QString &label, const QString &valueName,
                                const QString &value, LabelValueRow::Look look)
{
    auto *row = new LabelValueRow(label, value, std::move(look));
    row->valueLabel()->setObjectName(valueName);
    card->contentLayout()->addWidget(row);
    return row;
}

namespace {

// The scrolled content. Its height is the layout's height for the width it
// has (the scroll area asks for it): a word-wrapped label's minimum is its
// height at its narrowest, and taking those minimums would leave empty
// space below the last card. Without wrapped text the minimum is the
// layout's own, so the scroll area never squeezes the cards into less.
class PageContent : public QWidget {
public:
    QSize minimumSizeHint() const override
    {
        if (!layout())
            return {};
        const QSize least = layout()->totalMinimumSize();
        return QSize(least.width(), layout()->hasHeightForWidth() ? 0 : least.height());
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

#include "moc_card_page.cpp"
