#include "widgets/page_title_row.h"

#include "theme/app_theme.h"
#include "widgets/accessibility.h"
#include "widgets/list_controls.h"
#include "widgets/screen_helpers.h"
#include "widgets/vision_widgets.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace ruvo::ui {

namespace {

int spacingOf(PageTitleRow::Look look) { return look == PageTitleRow::Look::page ? 12 : 14; }

} // namespace

PageTitleRow::PageTitleRow(const QString &title, Look look, QWidget *parent) : QWidget(parent), _look(look)
{
    setObjectName(QStringLiteral("pageTitleRow"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const int gap = spacingOf(look);
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);

    _lead = new QHBoxLayout;
    _lead->setSpacing(14);
    _row->addLayout(_lead);
    _leadGap = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    _row->addItem(_leadGap);

    _titleColumn = new QVBoxLayout;
    _titleColumn->setSpacing(2);
    const bool page = look == Look::page;
    _title = new TextLabel(title, page ? appFont(20, 700) : appFont(22, 700), Role::textStrong);
    _title->setObjectName(QStringLiteral("pageTitle"));
    _title->setElided(true);
    markHeading(_title);
    // As wide as the text when there is room, so a badge stands beside it.
    _title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _subtitle = new TextLabel({}, page ? appFont(13) : appFont(12), page ? Role::textSecondary : Role::textMuted);
    _subtitle->setObjectName(QStringLiteral("pageSubtitle"));
    _subtitle->setElided(true);
    _subtitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A detail header always has its second line (an EPC, a model), even
    // while it is empty; a page title's line shows once it has a text.
    _subtitle->setVisible(look == Look::detail);
    _titleColumn->addWidget(_title);
    _titleColumn->addWidget(_subtitle);
    _row->addLayout(_titleColumn, 1);

    _beside = new QHBoxLayout;
    _beside->setSpacing(gap);
    _row->addLayout(_beside);
    _fill = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    _row->addItem(_fill);
    _actions = new QHBoxLayout;
    _actions->setSpacing(gap);
    _row->addLayout(_actions);
    relayout();
}

QWidget *PageTitleRow::setBackToHub(const QString &hub)
{
    // The row lies inside the screen, so it finds the screen's navigator.
    QPointer<PageTitleRow> self(this);
    return setBackAction([self, hub] {
        if (self)
            _goBack(self, hub);
    });
}

QWidget *PageTitleRow::setBackAction(std::function<void()> onBack)
{
    delete _back;
    auto *back = _cardIconAction(QStringLiteral("arrow_back"), QStringLiteral("Back"), std::move(onBack));
    back->setObjectName(QStringLiteral("backButton"));
    _back = back;
    _lead->insertWidget(0, back, 0, Qt::AlignVCenter);
    relayout();
    return back;
}

void PageTitleRow::setLeading(QWidget *leading)
{
    delete _leading;
    _leading = leading;
    if (leading)
        _lead->addWidget(leading, 0, Qt::AlignVCenter);
    relayout();
}

void PageTitleRow::setTitle(const QString &title) { _title->setText(title); }

void PageTitleRow::setSubtitle(const QString &subtitle)
{
    _subtitle->setText(subtitle);
    if (_look == Look::page)
        _subtitle->setVisible(!subtitle.isEmpty());
}

void PageTitleRow::addBesideTitle(QWidget *widget)
{
    _beside->addWidget(widget, 0, Qt::AlignVCenter);
    relayout();
}

void PageTitleRow::addAction(QWidget *widget)
{
    _actions->addWidget(widget, 0, Qt::AlignVCenter);
    relayout();
}

void PageTitleRow::relayout()
{
    const int gap = spacingOf(_look);
    // The arrow sits 4 px before a page title; a detail header keeps its
    // items 14 apart.
    const bool lead = _lead->count() > 0;
    const int leadGap = !lead ? 0 : (_look == Look::page && !_leading ? 4 : 14);
    _leadGap->changeSize(leadGap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    _beside->setContentsMargins(_beside->count() > 0 ? gap : 0, 0, 0, 0);
    _actions->setContentsMargins(_actions->count() > 0 ? gap : 0, 0, 0, 0);
    // Without anything beside it the title takes the free width (its
    // ellipsis comes last); with a badge beside it the space lies after
    // the badge, so the badge stays next to the title.
    const bool beside = _beside->count() > 0;
    _row->setStretchFactor(_titleColumn, beside ? 0 : 1);
    _fill->changeSize(0, 0, beside ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Minimum);
    _row->invalidate();
}

} // namespace ruvo::ui

#include "moc_page_title_row.cpp"
