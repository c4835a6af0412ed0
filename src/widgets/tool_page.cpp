/*
 * Builds a screen's page in the constructor and afterwards routes sections into it. The chosen
 * layout decides which of the scroll area, tabs and load state exist, and the later calls depend
 * on that: adding a section switches on the layout, while the calls meant for one layout do
 * nothing in the others.
 */
#include "widgets/tool_page.h"

#include "widgets/card_page.h"
#include "widgets/layout_util.h"
#include "widgets/list_section.h"
#include "widgets/page_title_row.h"
#include "widgets/tab_view.h"

#include <QVBoxLayout>

namespace ruvo::ui {

ToolPage::ToolPage(QWidget *screen, const QString &title, const QString &hub, Layout layout)
    : QWidget(screen), _layout(layout)
{
    setObjectName(QStringLiteral("toolPage"));
    auto *fill = new QVBoxLayout(screen);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(this);

    _header = new PageTitleRow(title);
    if (!hub.isEmpty())
        _header->setBackToHub(hub);
    if (layout == Layout::cards) {
        _scroll = new CardPage(this, QWIDGETSIZE_MAX);
        _column = _scroll->column();
        _column->setSpacing(CardPage::kSpacing);
        _column->addWidget(_header);
        _scroll->addStretch();
        return;
    }
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _column->addWidget(_header);
    _column->addSpacing(layout == Layout::tabs ? 12 : 16);
    if (layout == Layout::loaded) {
        auto *host = new QWidget;
        _scroll = new CardPage(host);
        _body = new ContentStack(host);
        _column->addWidget(_body, 1);
        // From here _column is the scrolled column, so sections land inside the load state and the
        // header stays above it.
        _column = _scroll->column();
        _scroll->addStretch();
        return;
    }
    if (layout == Layout::tabs) {
        _tabs = new TabView(nullptr, 16);
        _tabs->setObjectName(QStringLiteral("toolTabs"));
        _column->addWidget(_tabs, 1);
    }
}

void ToolPage::addSection(QWidget *section)
{
    switch (_layout) {
    case Layout::cards:
    case Layout::loaded:
        // Before the closing stretch.
        _column->insertWidget(_column->count() - 1, section);
        break;
    case Layout::fill:
        _column->addWidget(section, 1);
        break;
    case Layout::tabs:
        // The section's objectName becomes the tab's label, so it has to be set before this call.
        addTab(section->objectName(), section);
        break;
    }
}

void ToolPage::addAbove(QWidget *row)
{
    if (_layout != Layout::fill)
        return;
    // Appended at the end, so the row stands above the section only when added first.
    _column->addWidget(row);
    _column->addSpacing(16);
}

void ToolPage::followLoad(ListSectionBase *section)
{
    if (!_body)
        return;
    // The retry callback handed to _body can outlive the section, so both lambdas check a guarded
    // pointer.
    QPointer<ListSectionBase> followed(section);
    auto show = [this, followed] {
        if (followed)
            _body->set(kit::viewOf(followed->state(), false, {}, [followed] {
                if (followed)
                    followed->reload();
            }));
    };
    connect(section, &ListSectionBase::changed, this, show);
    // The signal reports only later changes, so the present state is shown once here.
    show();
}

int ToolPage::addTab(const QString &label, QWidget *page)
{
    if (!_tabs)
        return -1;
    return _tabs->addTab(label, page);
}

bool ToolPage::focusNextPrevChild(bool next)
{
    // Chained anew before each move, so sections added since the last one are covered.
    chainInReadingOrder(this);
    return QWidget::focusNextPrevChild(next);
}

} // namespace ruvo::ui

#include "moc_tool_page.cpp"
