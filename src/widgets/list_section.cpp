#include "widgets/list_section.h"

#include "widgets/layout_util.h"
#include "widgets/vision_widgets.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace ruvo::ui {

Reload ListSectionBase::reloadStep()
{
    QPointer<ListSectionBase> self(this);
    return {[self] {
                if (self)
                    self->reload();
            },
            [self](std::function<void()> then) {
                if (self)
                    self->whenSettled(std::move(then));
            }};
}

void ListSectionBase::build(RecordModelBase *model, const SectionLook &look)
{
    _busy = new BusyRows(BusyRows::Rule::one, this);
    _list = new RecordList(model);
    _list->setBusyRows(_busy);
    _list->setRowHeight(look.rowHeight);
    _list->setRowPadding(look.rowPadding);
    if (!look.activatable)
        _list->setRowsActivatable(false, true);
    QWidget *shown = _list;
    if (look.card) {
        _card = new VisionCard(nullptr, QMargins(0, 0, 0, 0));
        _card->contentLayout()->setSpacing(0);
        _card->contentLayout()->addWidget(_list, 1);
        shown = _card;
    }
    QWidget *content = shown;
    if (look.fitsRows) {
        _list->setFitsRows(true);
    } else {
        auto *fit = new FitToContent(shown);
        _fit = [fit] { fit->fit(); };
        content = fit;
    }
    _views = new QStackedWidget;
    _views->addWidget(content);
    _body = new ContentStack(_views);
    auto *column = new QVBoxLayout(this);
    // Room below a card for its shadow.
    column->setContentsMargins(0, 0, 0, look.card ? 4 : 0);
    column->setSpacing(0);
    column->addWidget(_body);
}

void ListSectionBase::setNames(const QString &list, const QString &body, const QString &card)
{
    _list->setObjectName(list);
    _body->setObjectName(body);
    if (_card && !card.isEmpty())
        _card->setObjectName(card);
}

void ListSectionBase::addView(QWidget *view) { _views->addWidget(view); }

void ListSectionBase::showView(int index)
{
    _views->setCurrentIndex(index);
    if (_fit)
        _fit();
}

void ListSectionBase::present(const StateView::State &state)
{
    if (!_body)
        return;
    _body->set(state);
    if (_fit)
        _fit();
    _list->viewport()->update();
    Q_EMIT changed();
}

} // namespace ruvo::ui
