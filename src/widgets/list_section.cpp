#include "widgets/list_section.h"

#include "widgets/card_page.h"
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

void ListSectionBase::build(RecordModelBase *model, const SectionLook &look, const QString &emptyText)
{
    _model = model;
    _busy = new BusyRows(BusyRows::Rule::one, this);
    _list = new RecordList(model);
    _list->setBusyRows(_busy);
    _list->setRowHeight(look.rowHeight);
    _list->setRowPadding(look.rowPadding);
    _list->setDividers(look.dividers);
    if (!look.activatable)
        _list->setRowsActivatable(false, look.tabStop);
    QWidget *shown = _list;
    if (!look.title.isEmpty()) {
        _card = titledCard(look.title, {});
        _emptyLine = new TextLabel(emptyText, appFont(13), Role::textMuted);
        _emptyLine->setWordWrap(true);
        _emptyLine->hide();
        _card->contentLayout()->addWidget(_emptyLine);
        _card->contentLayout()->addWidget(_list, 1);
        shown = _card;
    } else if (look.card) {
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
    auto *column = new QVBoxLayout(this);
    // Room below a card for its shadow.
    column->setContentsMargins(0, 0, 0, look.card || !look.title.isEmpty() ? 4 : 0);
    column->setSpacing(0);
    _stateOnPage = look.stateOnPage;
    if (_stateOnPage) {
        column->addWidget(_views);
        return;
    }
    _body = new ContentStack(_views);
    column->addWidget(_body);
}

void ListSectionBase::setNames(const QString &list, const QString &body, const QString &card)
{
    _list->setObjectName(list);
    if (_body)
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
    if (!_list)
        return;
    StateView::State shown = state;
    if (_emptyLine) {
        // The empty text is a line in the card; a missing feature still
        // says so in the state view.
        const bool none = _model->rowCount() == 0;
        _emptyLine->setVisible(none);
        _list->setVisible(!none);
        if (!this->state().missing)
            shown.empty = false;
    }
    if (_body)
        _body->set(shown);
    if (_fit)
        _fit();
    _list->viewport()->update();
    Q_EMIT changed();
}

} // namespace ruvo::ui

#include "moc_list_section.cpp"
