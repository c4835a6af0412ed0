// The page pieces of the screen kit, used as a user meets them: the hub
// grid and its page (columns by width, taps and keys that replace the
// location, the two-line description), the tab view (mouse and keys), the
// title row, label/value rows, the text view of large answers, emptying a
// layout from one of its own buttons, and the readers of raw records.

#include "core/readers.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "theme/focus_ring.h"
#include "widgets/card_page.h"
#include "widgets/clamped_label.h"
#include "widgets/hub_grid.h"
#include "widgets/layout_util.h"
#include "widgets/page_title_row.h"
#include "widgets/screen_kit.h"
#include "widgets/tab_view.h"
#include "widgets/text_view.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

const std::vector<ui::HubEntry> kCatalog = {
    {"dashboard_customize", "Templates", "Reusable tag configurations with thresholds and alerts", "/catalog/templates"},
    {"label", "Categories", "Group tags by asset category", "/catalog/categories"},
    {"qr_code", "SKUs", "GS1 SKU catalog for tagged assets", "/catalog/skus"},
    {"sensors", "Tag Types", "Reference of the supported measurement types", "/catalog/types"},
    {"timeline", "Tag States", "Reference of the tag lifecycle states", "/catalog/states"},
};

// A hub screen as the hub developers build theirs.
class HubScreen : public ui::Screen {
public:
    explicit HubScreen(std::optional<QString> back = std::nullopt, std::vector<ui::HubEntry> entries = kCatalog)
    {
        setObjectName(QStringLiteral("hubScreen"));
        grid = ui::hubPage(this, {.title = QStringLiteral("Taxonomy & catalog"),
                                  .subtitle = QStringLiteral("Manage tag templates, categories and SKUs, and "
                                                             "review the tag type and state reference."),
                                  .entries = std::move(entries),
                                  .back = back});
    }
    ui::HubGrid *grid;
};

// The tiles' rows, as the user sees them: the titles by their top edge.
QList<QStringList> rowsOf(ui::HubGrid *grid)
{
    QMap<int, QStringList> rows;
    for (int i = 0; i < grid->count(); ++i)
        rows[grid->tileAt(i)->y()] << grid->tileAt(i)->entry().title;
    return rows.values();
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

} // namespace

class PageKitTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ScreenFixture> f;

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
        f->signIn();
    }
    void cleanup() { f.reset(); }

    // ---- the hub grid ----

    void hubColumnsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("300") << 300 << 1;
        QTest::newRow("639") << 639 << 1;
        QTest::newRow("640") << 640 << 2;
        QTest::newRow("959") << 959 << 2;
        QTest::newRow("960") << 960 << 3;
        QTest::newRow("2000") << 2000 << 3;
    }
    void hubColumnsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        auto *grid = f->show(new ui::HubGrid(kCatalog), QSize(width, 900));
        settle();
        QCOMPARE(grid->width(), width);
        const QList<QStringList> rows = rowsOf(grid);
        QCOMPARE(rows.first().size(), columns);
        // The table's order, row by row; every tile 150 high and as wide as
        // its column, 16 apart; the grid as tall as its rows.
        QStringList order;
        for (const QStringList &row : rows)
            order << row;
        QCOMPARE(order, QStringList({"Templates", "Categories", "SKUs", "Tag Types", "Tag States"}));
        const int tileW = (width - (columns - 1) * 16) / columns;
        for (int i = 0; i < grid->count(); ++i) {
            const QRect r = grid->tileAt(i)->geometry();
            QCOMPARE(r.size(), QSize(tileW, 150));
            QCOMPARE(r.topLeft(), QPoint((i % columns) * (tileW + 16), (i / columns) * (150 + 16)));
        }
        const int rowCount = int(rows.size());
        QCOMPARE(grid->heightForWidth(width), rowCount * 150 + (rowCount - 1) * 16);
    }

    void hubPageTapsAndKeysReplaceTheLocation()
    {
        auto *screen = f->show(new HubScreen, QSize(1000, 760));
        settle();
        QCOMPARE(f->text("pageTitle"), "Taxonomy & catalog");
        QVERIFY(!f->tryFind("backButton"));
        // Three columns at 1000: the second row holds two tiles.
        QCOMPARE(rowsOf(screen->grid), QList<QStringList>({{"Templates", "Categories", "SKUs"},
                                                           {"Tag Types", "Tag States"}}));
        // By keyboard: Tab reaches the tiles in order, with the focus ring;
        // Enter and Space open the focused one.
        screen->activateWindow();
        if (QWidget *first = QApplication::focusWidget())
            first->clearFocus();
        QTest::keyClick(screen, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), f->find("hubTile:/catalog/templates"));
        QCOMPARE(FocusRing::target(), QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f->find("hubTile:/catalog/categories"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(f->navigator.log, QStringList({"go /catalog/templates", "go /catalog/categories"}));
        QTest::mouseClick(f->find("hubTile:/catalog/skus"), Qt::LeftButton, {}, QPoint(30, 120));
        // A tap replaces the location: nothing is pushed.
        QCOMPARE(f->navigator.log, QStringList({"go /catalog/templates", "go /catalog/categories", "go /catalog/skus"}));
        QCOMPARE(f->navigator.depth, 1);


        // To assistive technology a tile is a button named by its title.
        QAccessibleInterface *tile = QAccessible::queryAccessibleInterface(f->find("hubTile:/catalog/types"));
        QCOMPARE(tile->role(), QAccessible::Button);
        QCOMPARE(tile->text(QAccessible::Name), "Tag Types");
        tile->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(f->navigator.log.last(), "go /catalog/types");
    }

    void aHubBelowAnotherHasABackArrow()
    {
        f->show(new HubScreen(QStringLiteral("/admin")), QSize(700, 700));
        settle();
        QTest::mouseClick(f->find("backButton"), Qt::LeftButton);
        QCOMPARE(f->navigator.log, QStringList({"go /admin"}));
        // With a page below it, the arrow goes back to that page instead.
        f->navigator.depth = 2;
        QTest::mouseClick(f->find("backButton"), Qt::LeftButton);
        QCOMPARE(f->navigator.log.last(), "pop");
    }

    void aLongDescriptionEndsInAnEllipsis()
    {
        std::vector<ui::HubEntry> entries = kCatalog;
        entries[0].description = QStringLiteral("Reusable tag configurations with thresholds and alerts, ").repeated(6);
        auto *screen = f->show(new HubScreen(std::nullopt, entries), QSize(1000, 760));
        settle();
        ui::ClampedLabel *description = screen->grid->tileAt(0)->descriptionLabel();
        const QStringList lines = description->shownLines(description->width());
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QStringLiteral("…")));
        QCOMPARE(screen->grid->tileAt(0)->height(), 150);
        // A short one is shown whole, on one line.
        ui::ClampedLabel *shortOne = screen->grid->tileAt(1)->descriptionLabel();
        QCOMPARE(shortOne->shownLines(shortOne->width()), QStringList({"Group tags by asset category"}));
        QCOMPARE(description->accessibleName(), entries[0].description);
    }

    void hubLooks()
    {
        std::vector<ui::HubEntry> twelve;
        for (int i = 0; i < 12; ++i)
            twelve.push_back(kCatalog[size_t(i % 5)]);
        twelve[4].description = QStringLiteral("A description long enough to need a second line and then a third "
                                               "one that is cut");
        auto *screen = f->show(new HubScreen(QStringLiteral("/admin"), twelve), QSize(1100, 800));
        settle();
        grabToPng(screen, "hub-wide-dark");
        ThemeController::instance().setMode(ThemeMode::light, false);
        grabToPng(screen, "hub-wide-light");
        screen->resize(520, 800);
        settle();
        grabToPng(screen, "hub-narrow-light");
        // The page scrolls as a whole; the grid itself does not.
        QVERIFY(screen->findChild<QScrollArea *>(QStringLiteral("hubPage")));
        QCOMPARE(screen->grid->height(), 12 * 150 + 11 * 16);
    }

    // ---- tabs ----

    void tabsByMouseAndKeys()
    {
        auto *screen = f->show(new QWidget, QSize(800, 400));
        auto *column = new QVBoxLayout(screen);
        auto *before = new QPushButton(QStringLiteral("Before"));
        column->addWidget(before);
        auto *tabs = new ui::TabView;
        auto *events = new QLabel(QStringLiteral("events page"));
        auto *sessions = new QLabel(QStringLiteral("sessions page"));
        tabs->addTab(QStringLiteral("Auth events"), events);
        tabs->addTab(QStringLiteral("Sessions"), sessions);
        column->addWidget(tabs, 1);
        settle();
        QSignalSpy changed(tabs, &ui::TabView::currentChanged);
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(events->isVisible() && !sessions->isVisible());
        // Each tab as wide as its label, aligned to the start.
        ui::TabBar *bar = tabs->bar();
        QCOMPARE(bar->tabRect(0).left(), 0);
        QVERIFY(bar->tabRect(1).width() < bar->tabRect(0).width());

        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QVERIFY(sessions->isVisible() && !events->isVisible());
        QCOMPARE(changed.size(), 1);

        // Tab reaches the bar; Left and Right switch; the ring follows the
        // selected tab.
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(bar));
        QCOMPARE(FocusRing::target(), static_cast<QWidget *>(bar));
        QCOMPARE(FocusRing::shapeRect(bar).toRect().adjusted(-2, -4, 2, ui::TabBar::kIndicator + 5), bar->tabRect(1));
        QTest::keyClick(bar, Qt::Key_Left);
        QVERIFY(events->isVisible());
        QCOMPARE(FocusRing::shapeRect(bar).toRect().adjusted(-2, -4, 2, ui::TabBar::kIndicator + 5), bar->tabRect(0));
        QTest::keyClick(bar, Qt::Key_End);
        QCOMPARE(tabs->currentIndex(), 1);
        QTest::keyClick(bar, Qt::Key_Home);
        QCOMPARE(tabs->currentIndex(), 0);
        // The wheel over the bar never switches tabs.
        QWheelEvent wheel(bar->tabRect(0).center(), bar->mapToGlobal(bar->tabRect(0).center()), {}, {0, -120},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &wheel);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(changed.size(), 4);
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(bar);
        QCOMPARE(access->role(), QAccessible::PageTabList);
        QCOMPARE(access->child(1)->text(QAccessible::Name), "Sessions");

        grabToPng(screen, "tabs-dark");
        ThemeController::instance().setMode(ThemeMode::light, false);
        grabToPng(screen, "tabs-light");
    }

    // ---- title row ----

    void titleRowPlacesItsParts()
    {
        auto *row = f->show(new ui::PageTitleRow(QStringLiteral("Licenses")), QSize(700, 60));
        auto *badge = new ui::StatusBadge(QStringLiteral("ACTIVE"), QColor::fromRgba(brand::green));
        auto *action = new ui::Button(QStringLiteral("Mint license"), ui::Button::Kind::filled);
        row->setBackToHub(QStringLiteral("/admin/system-administration"));
        row->addBesideTitle(badge);
        row->addAction(action);
        settle();
        QWidget *back = f->find("backButton");
        // The arrow, 4 px, the title; the badge right after the title; the
        // action at the far right.
        QCOMPARE(row->title()->x(), back->geometry().right() + 1 + 4);
        QCOMPARE(badge->x(), row->title()->geometry().right() + 1 + 12);
        QCOMPARE(action->geometry().right(), row->width() - 1);
        QVERIFY(!row->subtitle()->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(f->navigator.log, QStringList({"go /admin/system-administration"}));
        grabToPng(row, "title-row-dark");
    }

    // ---- label/value rows ----

    void labelValueRowsShowServerTextAsItIs()
    {
        auto *page = f->show(new QWidget, QSize(600, 300));
        auto *column = new QVBoxLayout(page);
        auto *card = ui::titledCard(QStringLiteral("Endpoint"), QStringLiteral("endpointCard"));
        ui::LabelValueRow *server = ui::addLabelValueRow(card, QStringLiteral("API server"), QStringLiteral("serverValue"));
        ui::LabelValueRow *below = ui::addLabelValueRow(card, QStringLiteral("Notes"), QStringLiteral("notesValue"),
                                                        QStringLiteral("<b>bold?</b>"), {.below = true});
        column->addWidget(card);
        column->addStretch(1);
        server->setValue(QStringLiteral("https://api.example.com/<script>"));
        settle();
        QCOMPARE(f->text("serverValue"), "https://api.example.com/<script>");
        QCOMPARE(f->find<QLabel>("notesValue")->textFormat(), Qt::PlainText);
        // Beside: the value starts after the 140 wide caption; below: under
        // the caption, at its left edge.
        QCOMPARE(server->valueLabel()->x(), 140 + 12);
        QCOMPARE(below->valueLabel()->x(), below->caption()->x());
        QVERIFY(below->valueLabel()->y() > below->caption()->geometry().bottom());
        grabToPng(page, "label-value-dark");
    }

    // A selectable text is measured on a document of the label's own; its
    // sizes, like those of a text that is not selectable, are exactly what
    // QLabel gives for the same label, at every width a layout asks, and
    // they follow a change of text or wrapping.
    void selectableTextsMeasureAsQLabelDoes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("indent");
        QTest::addColumn<int>("minimumWidth");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("interaction");
        const int selectable = int(Qt::TextSelectableByMouse);
        const QString paragraph = QStringLiteral("checked ").repeated(120).trimmed();
        const int topLeft = int(Qt::AlignLeft | Qt::AlignTop);
        QTest::newRow("short") << QStringLiteral("Cold store B") << true << 0 << -1 << 0 << topLeft << selectable;
        QTest::newRow("paragraph") << paragraph << true << 0 << -1 << 0 << topLeft << selectable;
        QTest::newRow("a few words") << QStringLiteral("vaccine ").repeated(12) << true << 0 << -1 << 0 << topLeft << selectable;
        QTest::newRow("lines") << QStringLiteral("first line\nsecond, a little longer\n\nfourth") << true << 0 << -1
                               << 0 << topLeft << selectable;
        QTest::newRow("one long word") << QStringLiteral("x").repeated(300) << true << 0 << -1 << 0 << topLeft << selectable;
        QTest::newRow("right to left") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ").repeated(20)
                                       << true << 0 << -1 << 0 << topLeft << selectable;
        QTest::newRow("empty") << QString() << true << 0 << -1 << 0 << topLeft << selectable;
        QTest::newRow("not wrapped") << paragraph.left(200) << false << 0 << -1 << 0 << topLeft << selectable;
        QTest::newRow("margin and indent") << paragraph << true << 3 << 7 << 0 << topLeft << selectable;
        QTest::newRow("minimum width") << paragraph << true << 0 << -1 << 260 << topLeft << selectable;
        QTest::newRow("centred") << paragraph << true << 0 << 5 << 0 << int(Qt::AlignCenter) << selectable;
        // QLabel's default: links by mouse, which a plain text has none of.
        QTest::newRow("not selectable") << paragraph << true << 0 << -1 << 0 << topLeft
                                        << int(Qt::LinksAccessibleByMouse);
        QTest::newRow("by keyboard") << paragraph << true << 0 << -1 << 0 << topLeft
                                     << int(Qt::TextSelectableByKeyboard);
    }

    void selectableTextsMeasureAsQLabelDoes()
    {
        QFETCH(QString, text);
        QFETCH(bool, wrap);
        QFETCH(int, margin);
        QFETCH(int, indent);
        QFETCH(int, minimumWidth);
        QFETCH(int, alignment);
        QFETCH(int, interaction);
        auto *host = f->show(new QWidget, QSize(600, 300));
        auto *column = new QVBoxLayout(host);
        auto *ours = new ui::TextLabel(text, appFont(14, 500), Role::text);
        auto *theirs = new QLabel;
        theirs->setTextFormat(Qt::PlainText);
        theirs->setFont(ours->font());
        theirs->setText(ours->text());
        for (QLabel *label : {static_cast<QLabel *>(ours), theirs}) {
            label->setWordWrap(wrap);
            label->setMargin(margin);
            label->setIndent(indent);
            label->setContentsMargins(2, 1, 4, 3);
            label->setMinimumWidth(minimumWidth);
            label->setAlignment(Qt::Alignment(alignment));
            label->setTextInteractionFlags(Qt::TextInteractionFlags(interaction));
            column->addWidget(label);
        }
        settle();
        auto compare = [&](const char *when) {
            QVERIFY2(ours->sizeHint() == theirs->sizeHint(), qPrintable(QStringLiteral("%1: %2x%3 against %4x%5").arg(when).arg(ours->sizeHint().width()).arg(ours->sizeHint().height()).arg(theirs->sizeHint().width()).arg(theirs->sizeHint().height())));
            QVERIFY2(ours->minimumSizeHint() == theirs->minimumSizeHint(), when);
            for (int width : {0, 1, 60, 140, 258, 457, 599, 948, 2000, QWIDGETSIZE_MAX})
                QVERIFY2(ours->heightForWidth(width) == theirs->heightForWidth(width),
                         qPrintable(QStringLiteral("%1, width %2: %3 against %4")
                                        .arg(when)
                                        .arg(width)
                                        .arg(ours->heightForWidth(width))
                                        .arg(theirs->heightForWidth(width))));
        };
        compare("first");
        ours->setText(text + QStringLiteral(" and more"));
        theirs->setText(ours->text());
        compare("new text");
        ours->setWordWrap(!wrap);
        theirs->setWordWrap(!wrap);
        compare("wrapping changed");
        QCOMPARE(ours->height(), theirs->height());
    }

    // ---- the text view ----

    void textViewShownForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("longest");
        const QString longLine(2500, QLatin1Char('x'));
        QTest::newRow("short") << "{\n  \"a\": 1\n}" << false << "{\n  \"a\": 1\n}" << 8;
        QTest::newRow("line endings") << "a\r\nb\rc" << false << "a\nb\nc" << 1;
        QTest::newRow("a long line in pieces") << longLine << false << QString(1000, QLatin1Char('x')) + "\n" << 1000;
        QTest::newRow("over the limit, in lines")
            << QString("0123456789abcdefghi\n").repeated(10'000) << true << "0123456789abcdefghi\n" << 19;
        QTest::newRow("over the limit, one line") << QString(300'000, QChar(0x200B)) << true << QString(1000, QChar(0x200B))
                                                  << 1000;
    }
    void textViewShownForm()
    {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        QFETCH(QString, start);
        QFETCH(int, longest);
        bool wasCut = false;
        qsizetype kept = 0;
        const QString shown = ui::TextView::shownForm(text, &wasCut, &kept);
        QCOMPARE(wasCut, cut);
        QVERIFY(shown.startsWith(start));
        QVERIFY(kept <= ui::TextView::kShownChars);
        QCOMPARE(cut ? kept < text.size() : kept == text.size(), true);
        int most = 0;
        for (const QString &line : shown.split(u'\n'))
            most = std::max(most, int(line.size()));
        QCOMPARE(most, longest);
        // Nothing is lost but the end: without the breaks it is the start.
        QString joined = shown;
        joined.remove(u'\n');
        QString original = text.left(kept);
        original.remove(u'\n').remove(u'\r');
        QCOMPARE(joined, original);
    }

    void textViewKeepsCharacterPairsWhole()
    {
        // A pair may not be split by a piece break nor by the cut.
        const QString pair = QString::fromUcs4(U"\U0001F600");
        const QString text = QString(999, QLatin1Char('a')) + pair + QString(ui::TextView::kShownChars, QLatin1Char('b'));
        const QString shown = ui::TextView::shownForm(text);
        QCOMPARE(shown.mid(999, 3), pair + "\n");
        const QString atTheCut = QString(ui::TextView::kShownChars - 1, QLatin1Char('a')) + pair;
        QVERIFY(!ui::TextView::shownForm(atTheCut).back().isHighSurrogate());
    }

    // A long answer goes into the box in pieces, one turn each: the first
    // lines at once, and in the end exactly the shown text, no piece lost
    // or doubled at its seams; a new text while pieces are still going in
    // replaces them all, and the box stays at its start.
    void textViewFillsInPieces()
    {
        auto *page = f->show(new QWidget, QSize(700, 500));
        auto *column = new QVBoxLayout(page);
        auto *view = new ui::TextView;
        column->addWidget(view);
        settle();
        Json rows = Json::array();
        for (int i = 0; i < 20'000; ++i)
            rows.push_back({{"id", i}, {"name", numbered("row ", i)}});
        const QString first = ui::_pretty(rows);
        const QString second = QStringLiteral("x\u200B").repeated(40'000) + QStringLiteral("\nend");
        QTextEdit *editor = view->editor();

        view->setText(first);
        QVERIFY(!view->isFilled());
        QVERIFY(editor->toPlainText().size() > 0);
        QVERIFY(editor->toPlainText().size() < view->shownText().size());
        QCOMPARE(view->shownText(), ui::TextView::shownForm(first));
        QCoreApplication::processEvents(); // one more piece, not all of them
        view->setText(second);
        QTRY_VERIFY(view->isFilled());
        QCOMPARE(editor->toPlainText(), ui::TextView::shownForm(second));
        QCOMPARE(view->lineCount(), 81);
        QCOMPARE(editor->textCursor().position(), 0);
        QCOMPARE(editor->verticalScrollBar()->value(), 0);

        view->setText(first);
        QTRY_VERIFY(view->isFilled());
        QCOMPARE(editor->toPlainText(), ui::TextView::shownForm(first));
        // Every block keeps the line height of the first.
        for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next())
            QCOMPARE(block.blockFormat().lineHeight(), view->lineStep());
    }

    // However the pieces fall, the box ends as the text set at once would
    // leave it: its lines, their size, the scroll bars. And the lines in
    // are never laid out again while the rest goes in: the room beside
    // them (the vertical bar shown or not) stays as it was from the first
    // piece on, also on a page the view takes the free height of.
    void textViewPiecesEndAsTheWholeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fillsPage");
        Json rows = Json::array();
        for (int i = 0; i < 3'000; ++i)
            rows.push_back({{"id", i}, {"name", numbered("row ", i)}});
        QString mixed;
        for (int i = 0; i < 120; ++i)
            mixed += (i % 4 == 0 ? QStringLiteral("x\u200By").repeated(700) : QStringLiteral("short %1").arg(i)) + u'\n';
        const std::pair<const char *, QString> texts[] = {
            {"zero-width spaces, cut", QStringLiteral("ab\u200B").repeated(350'000)},
            {"many short lines", ui::_pretty(rows)},
            {"lines of the piece length", (QString(ui::TextView::kLineChars, u'x') + u'\n').repeated(60)},
            {"long and short lines", mixed},
            {"a few long lines that fit", QStringLiteral("a\u200Bb").repeated(1'500)},
        };
        for (const auto &[name, text] : texts)
            for (bool fills : {false, true})
                QTest::addRow("%s%s", name, fills ? ", on a page" : "") << text << fills;
    }
    void textViewPiecesEndAsTheWholeText()
    {
        QFETCH(QString, text);
        QFETCH(bool, fillsPage);
        auto *window = f->show(new QWidget, QSize(700, 500));
        auto *outer = new QVBoxLayout(window);
        outer->setContentsMargins(0, 0, 0, 0);
        auto *view = new ui::TextView;
        QScrollArea *area = nullptr;
        if (fillsPage) {
            area = new QScrollArea;
            area->setWidgetResizable(true);
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            column->addWidget(new QLabel(QStringLiteral("Above the view")));
            column->addWidget(view);
            column->addStretch(1);
            area->setWidget(content);
            outer->addWidget(area);
            view->setFillsPage(true);
        } else {
            outer->addWidget(view);
            outer->addStretch(1);
        }
        settle();
        QTextEdit *editor = view->editor();
        view->setText(text);
        // On a page the height is settled in the next turn.
        if (fillsPage)
            QCoreApplication::processEvents();
        const int room = editor->viewport()->width();
        const int pageWidth = editor->document()->pageSize().width();
        QDeadlineTimer deadline(30'000);
        while (!view->isFilled() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QCOMPARE(editor->viewport()->width(), room);
            QCOMPARE(editor->document()->pageSize().width(), pageWidth);
        }
        QVERIFY(view->isFilled());
        settle();
        QCOMPARE(editor->viewport()->width(), room);

        QTextDocument whole;
        whole.setDefaultFont(editor->document()->defaultFont());
        whole.setDefaultTextOption(editor->document()->defaultTextOption());
        whole.setDocumentMargin(editor->document()->documentMargin());
        QTextCursor cursor(&whole);
        QTextBlockFormat lines;
        lines.setLineHeight(view->lineStep(), QTextBlockFormat::FixedHeight);
        cursor.setBlockFormat(lines);
        cursor.insertText(view->shownText());
        QCOMPARE(editor->toPlainText(), whole.toPlainText());
        QCOMPARE(editor->document()->blockCount(), view->lineCount());
        QCOMPARE(editor->document()->size(), whole.size());
        // The bars as the editor decides them for the whole text.
        QScrollBar *up = editor->verticalScrollBar();
        QCOMPARE(editor->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QCOMPARE(up->isVisible(), qRound(whole.size().height()) > editor->viewport()->height());
        QCOMPARE(up->maximum(), std::max(0, qRound(whole.size().height()) - editor->viewport()->height()));
        QCOMPARE(editor->horizontalScrollBar()->isVisible(), qRound(whole.size().width()) > editor->viewport()->width());
        // Every line shows while they fit in the box's most; else the box
        // scrolls.
        if (!fillsPage)
            QCOMPARE(view->visibleLines(), std::min(view->lineCount(), view->maxVisibleLines()));
        // On a page it takes the room left, and the page itself does not
        // scroll (the cut note included).
        else
            QVERIFY(!area->verticalScrollBar()->isVisible());
    }

    // The view draws a long line by the part in view: what shows is what
    // the editor itself draws, at the start, in the middle and at the end
    // of the lines, with a selection and without, for texts whose lines
    // change fonts at every few characters, carry accents, run right to
    // left or hold tabs.
    void textViewDrawsAsTheEditorDraws_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("across"); // 0 start, 1 middle, 2 end
        QTest::addColumn<bool>("select");
        QString zeroWidth, accents, mixed, rightToLeft, tabs;
        for (int i = 0; i < 40; ++i) {
            zeroWidth += QStringLiteral("ab\u200B").repeated(330) + QString::number(i) + u'\n';
            accents += QStringLiteral("word e\u0301 ").repeated(120) + QString::number(i) + u'\n';
            mixed += (i % 3 == 0 ? QStringLiteral("short %1").arg(i) : QStringLiteral("x\u200By\u0301z").repeated(240))
                + u'\n';
            rightToLeft += QStringLiteral("abc \u05E9\u05DC\u05D5\u05DD ").repeated(100) + u'\n';
            tabs += QStringLiteral("a\tbb\tccc\t").repeated(120) + u'\n';
        }
        const std::pair<const char *, QString> texts[] = {
            {"zero-width spaces", zeroWidth}, {"accents", accents}, {"short and long lines", mixed},
            {"right to left", rightToLeft}, {"tabs", tabs}};
        for (const auto &[name, text] : texts)
            for (int across = 0; across < 3; ++across)
                for (bool select : {false, true})
                    QTest::addRow("%s, %s%s", name, across == 0 ? "start" : across == 1 ? "middle" : "end",
                                  select ? ", selected" : "")
                        << text << across << select;
    }
    void textViewDrawsAsTheEditorDraws()
    {
        QFETCH(QString, text);
        QFETCH(int, across);
        QFETCH(bool, select);
        auto *page = f->show(new QWidget, QSize(700, 500));
        auto *column = new QVBoxLayout(page);
        auto *view = new ui::TextView;
        column->addWidget(view);
        view->setText(text);
        QTRY_VERIFY(view->isFilled());
        settle();
        QTextEdit *editor = view->editor();
        // A plain editor set up alike, over a copy of the same document, in
        // the same window (each has the keyboard in turn).
        QTextEdit &reference = *new QTextEdit(page);
        reference.setDocument(editor->document()->clone(&reference));
        reference.setFont(editor->font());
        reference.setPalette(editor->palette());
        reference.setReadOnly(true);
        reference.setLineWrapMode(QTextEdit::NoWrap);
        reference.setWordWrapMode(QTextOption::NoWrap);
        reference.setTextInteractionFlags(editor->textInteractionFlags());
        reference.setFrameShape(QFrame::NoFrame);
        reference.setVerticalScrollBarPolicy(editor->verticalScrollBarPolicy());
        reference.setHorizontalScrollBarPolicy(editor->horizontalScrollBarPolicy());
        reference.viewport()->setAutoFillBackground(false);
        reference.setGeometry(QRect(QPoint(0, 0), editor->size()));
        reference.show();
        QTRY_COMPARE(reference.viewport()->size(), editor->viewport()->size());
        QTRY_COMPARE(reference.horizontalScrollBar()->maximum(), editor->horizontalScrollBar()->maximum());
        QVERIFY(editor->horizontalScrollBar()->maximum() > 2 * editor->viewport()->width());
        for (QTextEdit *e : {editor, &reference}) {
            QScrollBar *bar = e->horizontalScrollBar();
            bar->setValue(across == 0 ? 0 : across == 1 ? bar->maximum() / 2 + 37 : bar->maximum());
            e->verticalScrollBar()->setValue(across * 7);
            if (select) {
                QTextCursor cursor(e->document());
                cursor.setPosition(1500);
                cursor.setPosition(4200, QTextCursor::KeepAnchor);
                e->setTextCursor(cursor);
            }
        }
        settle();
        const auto drawn = [](QTextEdit *e) { return e->viewport()->grab().toImage(); };
        // Neither with the keyboard, then each with it (the caret, the
        // selection in the active colours).
        page->setFocus();
        QTRY_VERIFY(!editor->hasFocus() && !reference.hasFocus());
        QCOMPARE(drawn(editor), drawn(&reference));
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        const QImage focused = drawn(editor);
        reference.setFocus();
        QTRY_VERIFY(reference.hasFocus());
        QCOMPARE(focused, drawn(&reference));
    }

    void textViewCopiesTheWholeText()
    {
        auto *page = f->show(new QWidget, QSize(700, 500));
        auto *column = new QVBoxLayout(page);
        auto *view = new ui::TextView;
        ui::Button *copy = view->copyButton(QStringLiteral("Copy response"), QStringLiteral("Response copied to clipboard."));
        column->addWidget(copy, 0, Qt::AlignRight);
        column->addWidget(view);
        column->addStretch(1);
        view->setText(QStringLiteral("short answer"));
        settle();
        QVERIFY(!view->cutNote()->isVisible());
        // A few lines: the view is about as tall as they are.
        QVERIFY(view->height() < 80);
        grabToPng(page, "text-view-short-dark");

        const QString big = ui::_pretty(Json{{"rows", Json(std::vector<int>(200'000, 7))}});
        view->setText(big);
        settle();
        QVERIFY(view->cutNote()->isVisible());
        QVERIFY(view->cutNote()->text().contains(QLocale(QLocale::English, QLocale::UnitedStates).toString(qlonglong(big.size()))));
        QVERIFY(view->shownText().size() <= ui::TextView::kShownChars);
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), big);
        QCOMPARE(f->snack(), "Response copied to clipboard.");
        // Read-only, yet selectable by keyboard; Tab leaves it.
        QTextEdit *editor = view->editor();
        QVERIFY(editor->isReadOnly());
        QVERIFY(editor->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        QVERIFY(editor->tabChangesFocus());
        grabToPng(page, "text-view-cut-dark");
        ThemeController::instance().setMode(ThemeMode::light, false);
        grabToPng(page, "text-view-cut-light");
    }

    void prettyKeepsOrderAndFractions()
    {
        QCOMPARE(ui::_pretty(parseJson(QByteArray(R"({"b":1,"a":[],"c":{},"d":45.0,"e":[1,"x"]})"))),
                 "{\n  \"b\": 1,\n  \"a\": [],\n  \"c\": {},\n  \"d\": 45.0,\n  \"e\": [\n    1,\n    \"x\"\n  ]\n}");
        QCOMPARE(ui::_pretty(Json()), "null");
    }

    // ---- emptying a layout ----

    void aRowMayEmptyTheLayoutItSitsIn()
    {
        auto *page = f->show(new QWidget, QSize(300, 300));
        auto *rows = new QVBoxLayout(page);
        auto *inner = new QHBoxLayout;
        inner->addWidget(new QLabel(QStringLiteral("nested")));
        rows->addLayout(inner);
        auto *button = new QPushButton(QStringLiteral("Clear"));
        button->setObjectName(QStringLiteral("clearButton"));
        rows->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, page, [rows] { ui::clearLayout(rows); });
        settle();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(rows->count(), 0);
        // Gone from the page at once, deleted from the event loop.
        QVERIFY(page->findChildren<QPushButton *>().isEmpty());
        QVERIFY(page->findChildren<QLabel *>().isEmpty());
        QPointer<QPushButton> gone(button);
        QTRY_VERIFY(!gone);
    }

    // ---- raw records ----

    void rawRecordTexts_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the first key") << QByteArray(R"({"email":"a@b.c","user_id":"u1"})") << "a@b.c";
        QTest::newRow("null counts as missing") << QByteArray(R"({"email":null,"user_id":"u1"})") << "u1";
        QTest::newRow("neither") << QByteArray(R"({"ip":"1.2.3.4"})") << "\u2014";
        QTest::newRow("a whole number") << QByteArray(R"({"user_id":50})") << "50";
        QTest::newRow("a fraction") << QByteArray(R"({"user_id":10.5})") << "10.5";
        QTest::newRow("a whole float keeps its point") << QByteArray(R"({"user_id":45.0})") << "45.0";
        QTest::newRow("a boolean") << QByteArray(R"({"email":false})") << "false";
        QTest::newRow("an empty text is present") << QByteArray(R"({"email":"","user_id":"u1"})") << "";
        QTest::newRow("an object stays compact JSON") << QByteArray(R"({"email":{"a":[1,2]}})") << R"({"a":[1,2]})";
        QTest::newRow("not an object") << QByteArray(R"([1,2])") << "\u2014";
    }
    void rawRecordTexts()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, shown);
        const Json r = parseJson(record);
        QCOMPARE(read::shown(r, "email", "user_id"), shown);
        QCOMPARE(read::firstText(r, "email", "user_id").has_value(), shown != "\u2014");
    }

    void formTexts()
    {
        QCOMPARE(read::_nullIfEmpty(QStringLiteral("  Acme \t")), OptText("Acme"));
        QCOMPARE(read::_nullIfEmpty(QStringLiteral(" \n\t ")), OptText());
        QCOMPARE(read::_nullIfEmpty(OptText()), OptText());
        QCOMPARE(read::_tagTypeCodes(), QStringList({"TEMPERATURE", "TEMPERATURE_DATALOGGER", "SENSOR_TAG", "HUMIDITY",
                                                     "GENERIC", "NFC"}));
        QCOMPARE(read::plainText(parseJson(QByteArray(R"({"a":[1,"x",null],"b":{"c":true}})"))), "{a: [1, x, null], b: {c: true}}");
    }
};

QTEST_MAIN(PageKitTest)
#include "tst_page_kit.moc"
