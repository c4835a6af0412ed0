#pragma once
// A tool page: the screen's title row (the back arrow to the hub that lists
// the screen, the title, trailing actions) over its sections, laid out in
// one of three ways:
//
// - cards: the title row and the sections (cards, list sections that fit
//   their rows) in one column that scrolls as a whole;
// - fill: the title row over one section that takes the rest of the
//   height and scrolls its own rows;
// - tabs: the title row over a TabView, one section (or a column of them)
//   per tab;
// - loaded: the title row over the page's load (followLoad): its spinner
//   while it runs, its error with "Retry", "Not available on this server."
//   for a missing feature, and once it has answered the sections in one
//   column that scrolls as a whole, as cards.
//
//   auto *page = new ui::ToolPage(this, QStringLiteral("API Tokens"), kHub, ui::ToolPage::Layout::fill);
//   page->header()->addAction(createButton);
//   page->addSection(_tokens);
//
// The page fills its screen. Its scrolled column is never laid out below the
// height its content needs (a scroll area squeezes a widget that reports
// less), so a long page scrolls instead of overlapping its cards. Tab walks
// the page in reading order, whatever order its parts were made in.

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace ruvo::ui {

class CardPage;
class ContentStack;
class ListSectionBase;
class PageTitleRow;
class TabView;

class ToolPage : public QWidget {
    Q_OBJECT
public:
    enum class Layout { cards, fill, tabs, loaded };

    // `hub`: where the back arrow leads when no page lies below (empty: no
    // back arrow).
    ToolPage(QWidget *screen, const QString &title, const QString &hub, Layout layout = Layout::cards);

    PageTitleRow *header() const { return _header; }
    Layout layout() const { return _layout; }

    // cards, loaded: adds a section under the ones before (16 apart); fill:
    // the one section that fills the page.
    void addSection(QWidget *section);
    // fill: a row above the section (a picker), as tall as it needs, 16
    // above what follows.
    void addAbove(QWidget *row);
    // loaded: the page shows this section's load in place of its sections
    // ("Retry" loads it again); the section (SectionLook::stateOnPage)
    // shows only its rows.
    void followLoad(ListSectionBase *section);
    // loaded: the state area round the sections (null otherwise).
    ContentStack *body() const { return _body; }
    // tabs: adds a tab with its page; gives its index.
    int addTab(const QString &label, QWidget *page);
    TabView *tabs() const { return _tabs; }
    // cards, loaded: the scroll area (null otherwise).
    CardPage *scroll() const { return _scroll; }

protected:
    bool focusNextPrevChild(bool next) override;

private:
    Layout _layout;
    PageTitleRow *_header;
    QVBoxLayout *_column;
    CardPage *_scroll = nullptr;
    TabView *_tabs = nullptr;
    ContentStack *_body = nullptr;
};

} // namespace ruvo::ui
