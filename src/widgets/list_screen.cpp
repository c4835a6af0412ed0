#include "widgets/list_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ruvo::ui {

namespace kit {

bool isRefusal(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return e.statusCode == 403;
    } catch (...) {
        return false;
    }
}

} // namespace kit

namespace {

// Holds the list card: as tall as its rows when they fit, so a short list
// makes a short card, else the whole height with the rows scrolling.
class FitToRows : public QWidget {
public:
    void fit()
    {
        const int wanted = _card->sizeHint().height();
        _card->setGeometry(0, 0, width(), std::min(height(), std::max(wanted, 0)));
    }

    explicit FitToRows(QWidget *card) : _card(card)
    {
        card->setParent(this);
        card->installEventFilter(this);
    }

protected:
    void resizeEvent(QResizeEvent *) override { fit(); }
    void showEvent(QShowEvent *) override { fit(); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            fit();
        return false;
    }

private:
    QWidget *_card;
};

} // namespace

ListScreenBase::ListScreenBase(QWidget *parent) : Screen(parent) {}

void ListScreenBase::build(RecordModelBase *model, const QString &createLabel)
{
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 4); // room for the card's shadow
    _column->setSpacing(0);

    _toolbar = new QHBoxLayout;
    _toolbar->setSpacing(8);
    _count = new TextLabel({}, appFont(13), Role::textSecondary);
    _count->setObjectName(QStringLiteral("listCount"));
    _lead = _count;
    _toolbar->addWidget(_count, 0, Qt::AlignVCenter);
    _toolbar->addStretch(1);

    _selectedCount = new TextLabel({}, appFont(13, 500), Role::textSecondary);
    _selectedCount->setObjectName(QStringLiteral("selectedCount"));
    _toolbar->addWidget(_selectedCount, 0, Qt::AlignVCenter);
    _deleteButton = new Button(QStringLiteral("Delete"), Button::Kind::outlined, QColor::fromRgba(brand::red));
    _deleteButton->setObjectName(QStringLiteral("bulkDeleteButton"));
    _deleteButton->setIconName(QStringLiteral("delete"));
    _toolbar->addWidget(_deleteButton);
    _cancelButton = new Button(QStringLiteral("Cancel"), Button::Kind::text, Role::textSecondary);
    _cancelButton->setObjectName(QStringLiteral("cancelSelectButton"));
    _toolbar->addWidget(_cancelButton);

    _selectButton = new Button(QStringLiteral("Select"), Button::Kind::outlined, Role::textSecondary);
    _selectButton->setObjectName(QStringLiteral("selectButton"));
    _selectButton->setIconName(QStringLiteral("checklist"));
    _toolbar->addWidget(_selectButton);
    if (!createLabel.isEmpty()) {
        _createButton = new Button(createLabel, Button::Kind::filled);
        _createButton->setObjectName(QStringLiteral("createButton"));
        _createButton->setIconName(QStringLiteral("add"));
        _toolbar->addWidget(_createButton);
        connect(_createButton, &QAbstractButton::clicked, this, [this] { _create(); });
    }
    _column->addLayout(_toolbar);
    _column->addSpacing(16);

    connect(_selectButton, &QAbstractButton::clicked, this, [this] { setSelectMode(true); });
    connect(_cancelButton, &QAbstractButton::clicked, this, [this] {
        _selection.clear();
        setSelectMode(false);
    });
    connect(_deleteButton, &QAbstractButton::clicked, this, [this] { _bulkDelete(); });

    auto *card = new ui::VisionCard(nullptr, QMargins(0, 0, 0, 0));
    card->setObjectName(QStringLiteral("listCard"));
    _card = card->contentLayout();
    _card->setSpacing(0);
    _list = new RecordList(model);
    _list->setObjectName(QStringLiteral("recordList"));
    _list->setSelection(&_selection);
    _card->addWidget(_list, 1);
    auto *fit = new FitToRows(card);
    _fitCard = [fit] { fit->fit(); };
    _body = new ContentStack(fit);
    _body->setObjectName(QStringLiteral("listBody"));
    _column->addWidget(_body, 1);
}

void ListScreenBase::setToolbarLead(QWidget *lead)
{
    delete _toolbar->replaceWidget(_lead, lead); // the old item is ours to free
    _lead->hide();
    _lead = lead;
}

void ListScreenBase::addAboveList(QWidget *row)
{
    const int at = _column->indexOf(_body);
    _column->insertWidget(at, row);
    _column->insertSpacing(at + 1, 16);
}

void ListScreenBase::setFooter(QWidget *footer)
{
    delete _footer;
    _footer = footer;
    _column->addSpacing(12);
    _column->addWidget(footer);
}

ListHeader *ListScreenBase::setColumns(std::vector<Column> columns, int trailing)
{
    _header = new ListHeader(std::move(columns));
    _header->setObjectName(QStringLiteral("listHeader"));
    _header->setTrailingWidth(trailing);
    _list->setTrailingWidth(trailing);
    _card->insertWidget(0, _header);
    return _header;
}

void ListScreenBase::setSelectMode(bool on)
{
    _selectMode = on;
    _list->setSelectMode(on);
    if (_header)
        _header->setSelectMode(on);
    _refresh();
}

void ListScreenBase::toggleSelected(const QString &id)
{
    _selection.toggle(id);
    _list->recordModel()->refreshAll();
    _refresh();
}

void ListScreenBase::_refresh()
{
    if (!_list)
        return;
    _count->setText(countText());
    const bool any = recordCount() > 0;
    _selectButton->setVisible(!_selectMode && any);
    if (_createButton)
        _createButton->setVisible(!_selectMode);
    _selectedCount->setVisible(_selectMode);
    _selectedCount->setText(QString::number(_selection.size()) + QStringLiteral(" selected"));
    _deleteButton->setVisible(_selectMode);
    _deleteButton->setBusy(_bulkBusy);
    _deleteButton->setEnabled(!_selection.isEmpty() && !_bulkBusy);
    _cancelButton->setVisible(_selectMode);
    _cancelButton->setEnabled(!_bulkBusy);
    _list->setSelectMode(_selectMode);
    if (_header)
        _header->setSelectMode(_selectMode);
    _body->set(contentState());
    _fitCard();
    _list->viewport()->update();
    refreshExtras();
}

} // namespace ruvo::ui
