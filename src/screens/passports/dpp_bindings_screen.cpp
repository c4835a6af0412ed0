/*
 * Turns one load of tags and templates into a searchable column of reusable rows. A load's answer
 * goes through _loadedNow, which rebuilds the search keys and the shared template list, and then
 * _refresh, which filters the tags into _shown and sets the row count. LiveRows asks _bindRow to
 * fill a row for a place in _shown. What the user picks goes into maps keyed by tag id rather than
 * staying in the row, so it survives scrolling and searching, and _apply reads it from there.
 */
#include "screens/passports/dpp_bindings_screen.h"

#include "theme/app_theme.h"
#include "theme/focus_ring.h"
#include "widgets/form_controls.h"
#include "widgets/icons.h"
#include "widgets/list_controls.h"
#include "widgets/live_rows.h"
#include "widgets/server_text.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QComboBox>

namespace ruvo {

namespace {

constexpr int kBindingRowHeight = 74;

// The two requests run one after the other, tags first, and the result is returned only once both
// lists are in, so tags are never shown with templates still to come. The parameters are taken by
// value because the coroutine goes on after its caller's arguments are gone.
QCoro::Task<DppBindingsScreen::Loaded> fetchBindings(ApiClient api, QString org)
{
    DppBindingsScreen::Loaded loaded;
    auto tags = api.tags(org, DppBindingsScreen::kTagLimit, 0);
    Paginated<Tag> page = co_await std::move(tags);
    loaded.tags = std::move(page.items);
    auto templates = api.passportTemplates(org);
    loaded.templates = co_await std::move(templates);
    co_return loaded;
}

// A template drop-down over the shared list: its width comes from the row,
// never from measuring every template's name.
class TemplateDropdown : public ui::Dropdown {
public:
    QSize sizeHint() const override
    {
        // The height is the taller of the text line and 20, plus 28: a font 17 high gives 20 + 28
        // = 48. The width of 160 is only a starting point, as the layout stretches it.
        const QFontMetrics fm(font());
        return QSize(160, std::max(fm.height(), 20) + 28);
    }
    QSize minimumSizeHint() const override { return QSize(80, sizeHint().height()); }
};

// One tag's row: the price-tag icon, name over EPC, the template, "Locked"
// and "Apply". It shows whatever tag it was last bound to.
class BindingRow : public QWidget {
public:
    TemplateDropdown *choice;
    ui::CheckBox *lock;
    ui::Button *apply;
    ui::TextLabel *name;
    ui::TextLabel *epc;
    // The tag shown at the moment. The row's handlers read it when they fire, because the same row
    // serves other tags later.
    QString tagId;

    explicit BindingRow(QStandardItemModel *choices)
    {
        setObjectName(QStringLiteral("bindingRow"));
        auto *row = new QHBoxLayout(this);
        // The left margin of 50 leaves room for the icon that paintEvent draws: 20 of inset, 18 of
        // icon, 12 of gap. Change both places together.
        row->setContentsMargins(20 + 18 + 12, 14, 20, 14);
        row->setSpacing(12);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        name = new ui::TextLabel({}, appFont(14, 500), Role::text);
        name->setObjectName(QStringLiteral("bindingName"));
        name->setElided(true);
        epc = new ui::TextLabel({}, appMonoFont(12), Role::textMuted);
        epc->setObjectName(QStringLiteral("bindingEpc"));
        epc->setElided(true);
        // Equal stretches above and below keep the two text lines centred in the row.
        text->addStretch(1);
        text->addWidget(name);
        text->addWidget(epc);
        text->addStretch(1);
        row->addLayout(text, 1);
        choice = new TemplateDropdown;
        choice->setObjectName(QStringLiteral("bindingTemplate"));
        choice->setModel(choices);
        row->addWidget(choice, 1);
        lock = new ui::CheckBox(QStringLiteral("Locked"));
        lock->setObjectName(QStringLiteral("bindingLocked"));
        row->addWidget(lock);
        apply = new ui::Button(QStringLiteral("Apply"), ui::Button::Kind::filled);
        apply->setObjectName(QStringLiteral("bindingApply"));
        apply->setPadding(16, 12);
        row->addWidget(apply);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Centred by hand: in a row 74 high the icon starts at (74 - 18) / 2 = 28.
        ui::paintIcon(p, QRectF(20, (height() - 18) / 2.0, 18, 18), QStringLiteral("sell"), vc().textSecondary, 18);
    }
};

} // namespace

// The loader's callback runs _refresh, which uses _count, _body and _rows, so these must be built
// before the first load starts. Rule::many lets several tags be busy at once.
DppBindingsScreen::DppBindingsScreen(QWidget *parent)
    : ui::Screen(parent), _loaded(this, [this] { _refresh(); }),
      _applying(new ui::BusyRows(ui::BusyRows::Rule::many, this)), _choiceModel(new QStandardItemModel(this))
{
    setObjectName(QStringLiteral("dppBindingsScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(0);

    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    _count = new ui::TextLabel(QStringLiteral("0 tag(s)"), appFont(13), Role::textSecondary);
    _count->setObjectName(QStringLiteral("bindingsCount"));
    toolbar->addWidget(_count, 0, Qt::AlignVCenter);
    toolbar->addStretch(1);
    ui::TextField *search = ui::textField(QStringLiteral("Search tags\u2026"));
    search->setObjectName(QStringLiteral("bindingsSearch"));
    search->setFont(appFont(13));
    search->setLeadingIcon(QStringLiteral("search"));
    ui::nameField(search, QStringLiteral("Search tags"));
    _search = search;
    _search->setFixedWidth(260);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) { _setSearch(text); });
    toolbar->addWidget(_search);
    column->addLayout(toolbar);
    column->addSpacing(16);

    auto *card = new ui::VisionCard(nullptr, QMargins(0, 0, 0, 0));
    card->setObjectName(QStringLiteral("bindingsCard"));
    // The first callback builds a row and connects it once; the second fills it for a place in the
    // list, as often as needed. The handlers therefore capture the row, never a tag.
    _rows = new ui::LiveRows(
        kBindingRowHeight, [this]() -> QWidget * {
            auto *row = new BindingRow(_choiceModel);
            // The activated signal comes only from a user's pick, not from the index that _bindRow
            // sets, so binding a row never writes a choice.
            connect(row->choice, &QComboBox::activated, this, [this, row](int index) {
                _choices.insert(row->tagId, _choiceModel->item(index)->data().toString());
            });
            // As above, clicked is not emitted by setChecked, so _locked changes only through the
            // user.
            connect(row->lock, &QAbstractButton::clicked, this, [this, row](bool on) {
                if (on)
                    _locked.insert(row->tagId);
                else
                    _locked.remove(row->tagId);
            });
            // The tag is looked up by id among those held now; if it is not there, the click does
            // nothing.
            connect(row->apply, &QAbstractButton::clicked, this, [this, row] {
                for (const Tag &t : _loaded.get().tags)
                    if (t.id == row->tagId) {
                        _apply(t);
                        return;
                    }
            });
            return row;
        },
        [this](QWidget *row, int at) { _bindRow(row, at); });
    _rows->setObjectName(QStringLiteral("bindingRows"));
    card->contentLayout()->addWidget(_rows, 1);
    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->addWidget(card, 1, Qt::AlignTop);
    _body = new ui::ContentStack(content);
    _body->setObjectName(QStringLiteral("bindingsBody"));
    column->addWidget(_body, 1);

    // Binding the rows again is what starts or stops a spinner, as _bindRow reads the busy state.
    connect(_applying, &ui::BusyRows::changed, this, [this] { _rows->refresh(); });
    followOrganisation([this] { _load(); });
    _refresh();
}

void DppBindingsScreen::_load()
{
    _loaded.start([](ApiClient api, QString org) { return fetchBindings(api, org); },
                  [this](Loaded &) { _loadedNow(); });
}

void DppBindingsScreen::present(Loaded loaded)
{
    // The value must be in place before _loadedNow reads it back, and _refresh comes last because
    // it filters with the keys that _loadedNow builds.
    _loaded.invalidate();
    _loaded.setValue(std::move(loaded), false, false);
    _loadedNow();
    _refresh();
}

void DppBindingsScreen::_loadedNow()
{
    // A new load starts every row afresh.
    _choices.clear();
    _locked.clear();
    _applying->clear();
    const Loaded &l = _loaded.get();
    // Entry i of both key lists belongs to tag i. Lower-casing once per load spares doing it for
    // every tag at each keystroke.
    _names.clear();
    _epcs.clear();
    for (const Tag &t : l.tags) {
        _names << t.name.toLower();
        _epcs << t.epcid.toLower();
    }
    _choiceModel->clear();
    _choiceRow.clear();
    auto *none = new QStandardItem(ui::kNoneChoice);
    // The marker sits in the item's default data role, the one that the drop-down handler reads
    // back. This entry must stay at row 0, where _bindRow expects it.
    none->setData(kNone);
    _choiceModel->appendRow(none);
    for (const PassportTemplate &t : l.templates) {
        // An entry shows the start of a long name; the id is its value.
        auto *item = new QStandardItem(ui::shownLine(t.name));
        item->setData(t.id);
        // Before the append, rowCount is the row that the item will get: 1 for the first template,
        // after the "none" entry. If an id occurs twice, the first row is kept.
        if (!_choiceRow.contains(t.id))
            _choiceRow.insert(t.id, _choiceModel->rowCount());
        _choiceModel->appendRow(item);
    }
}

bool DppBindingsScreen::applyingOf(const QString &tagId) const { return _applying->contains(tagId); }

QList<Tag> DppBindingsScreen::_filtered() const
{
    QList<Tag> out;
    const QList<Tag> &tags = _loaded.get().tags;
    for (int i : _shown)
        out << tags[i];
    return out;
}

// Collects the places of matching tags in their loaded order. The query is trimmed and lower-cased
// like the keys, so " Ab " finds "Cab 7"; a blank query keeps every tag.
void DppBindingsScreen::_filter()
{
    const QString q = _query.trimmed().toLower();
    _shown.clear();
    // The smaller size bounds the loop, so neither list is read past its end while their lengths
    // differ.
    const qsizetype n = std::min(_loaded.get().tags.size(), _names.size());
    for (qsizetype i = 0; i < n; ++i)
        if (q.isEmpty() || _names[i].contains(q) || _epcs[i].contains(q))
            _shown.push_back(int(i));
}

void DppBindingsScreen::_setSearch(const QString &text)
{
    _query = text;
    _refresh();
}

void DppBindingsScreen::actionStateChanged() { _rows->refresh(); }

void DppBindingsScreen::_bindRow(QWidget *widget, int at)
{
    auto *row = static_cast<BindingRow *>(widget);
    // Two steps lead to the tag: with _shown holding 2 and 5, row 1 shows tags[5]. The place must
    // be below the size of _shown, which is why _refresh sets the row count after filtering.
    const Tag &tag = _loaded.get().tags[_shown[size_t(at)]];
    row->tagId = tag.id;
    row->name->setText(tag.name);
    row->epc->setText(tag.epcid);
    const QString choice = choiceOf(tag.id);
    {
        // Blocks the drop-down's own signals while its index follows the stored choice. An id
        // without an entry falls back to row 0.
        const QSignalBlocker block(row->choice);
        row->choice->setCurrentIndex(choice == kNone ? 0 : _choiceRow.value(choice, 0));
    }
    ui::nameField(row->choice, QStringLiteral("Template for ") + tag.name);
    row->lock->setChecked(lockedOf(tag.id));
    row->lock->setAccessibleName(QStringLiteral("Locked for ") + tag.name);
    const bool busy = applyingOf(tag.id);
    row->apply->setBusy(busy);
    row->apply->setAccessibleName(QStringLiteral("Apply binding for ") + tag.name);
}

// Brings the count, filter, message and rows in line with the current state; call it after any
// change to the tags or the query. The count is of all tags held, not of the matches.
void DppBindingsScreen::_refresh()
{
    const Loaded &l = _loaded.get();
    _count->setText(QString::number(l.tags.size()) + QStringLiteral(" tag(s)"));
    _filter();
    ui::StateView::State state;
    state.loading = _loaded.loading();
    state.error = _loaded.error();
    state.onRetry = [this] { _load(); };
    // The order picks the message: with neither tags nor templates it is "No tags", and "No
    // matching tags" appears only when both lists have entries.
    if (l.tags.isEmpty()) {
        state.empty = true;
        state.emptyMessage = QStringLiteral("No tags");
    } else if (l.templates.isEmpty()) {
        state.empty = true;
        state.emptyMessage = QStringLiteral("No passport templates exist. Create one first.");
    } else if (_shown.empty()) {
        state.empty = true;
        state.emptyMessage = QStringLiteral("No matching tags");
    }
    _body->set(state);
    // Asked after the new state is set, so that rows exist only while the content is showing.
    _rows->setCount(_body->showsContent() ? int(_shown.size()) : 0);
}

// Copies the id, name, choice and lock at the click, so later changes in the row don't alter this
// request, and the closing message needs no tag that a reload may have replaced.
void DppBindingsScreen::_apply(const Tag &tag)
{
    const QString tagId = tag.id;
    const QString choice = choiceOf(tagId);
    // The marker becomes an absent template id here, which keeps it out of the request.
    const std::optional<QString> templateId = choice == kNone ? std::nullopt : std::optional<QString>(choice);
    const bool locked = lockedOf(tagId);
    const QString name = tag.name;
    if (!currentOrgId())
        return;
    // After a reload (which frees every row) the same tag may be applied
    // again; the end of the earlier apply releases its own hold only.
    act([tagId, templateId, locked](ApiClient api, QString org) {
            return api.setTagPassportBinding(org, tagId, locked, templateId);
        },
        {.busyRow = {_applying, tagId}},
        [this, name] {
            _snack(QStringLiteral("Binding updated for \"") + ui::isolated(name) + QStringLiteral("\"."));
        });
}

} // namespace ruvo

#include "moc_dpp_bindings_screen.cpp"
