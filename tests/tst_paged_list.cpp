// Lists read page by page and rows with a request of their own, driven as a
// user would against the fake server: "Load more" under the rows (full and
// short pages, the skip sent, rows appended without a reset), the failures
// of the first and of a later page, pages dropped after a restart or kept
// to the organisation of their list, and the busy row of a row action by
// mouse and keyboard.

#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "widgets/paged_loader.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// The same text is the model's row key and the key `_revoke()` marks as busy, so both must come
// from here or the spinner would not find its row.
QString idOf(const Json &j) { return read::textForm(j.value("id", Json())); }

// The sessions of the sign-in audit, written as such a screen is: a switch
// that starts the list again, rows with a "Revoke" action, "Load more".
class Sessions : public ui::Screen {
public:
    // The rule decides what a second revoke does while one is running: `one` moves the busy mark
    // to the newer row, `many` keeps both rows marked.
    explicit Sessions(ui::BusyRows::Rule rule = ui::BusyRows::Rule::one) : _revoking(rule)
    {
        auto *column = new QVBoxLayout(this);
        _active = new QCheckBox(QStringLiteral("Active sessions only"));
        _active->setObjectName("activeOnly");
        column->addWidget(_active);
        _model = new ui::RecordListModel<Json>(
            [](const Json &s) {
                // The email is the text the model returns for the display role. "Revoke" is the
                // row's single action, so tests click it as action 0.
                return ui::RowSpec{.cells = {ui::Cell::textCell(read::textForm(s.value("email", Json())),
                                                                 idOf(s))},
                                   .actions = {{"revoke", {}, "Revoke", QColor::fromRgba(brand::red), "Revoke"}}};
            },
            &idOf, this);
        _list = new ui::RecordList(_model);
        _list->setObjectName("sessionList");
        // The list gets a pointer to the member, so marks set later through `act()` reach it
        // without another call.
        _list->setBusyRows(&_revoking);
        _body = new ui::ContentStack(_list);
        column->addWidget(_body, 1);
        // The loader can fill rows only once it knows the model and the list, so this comes before
        // anything that can start a load.
        _sessions.attach(_model, _list);
        connect(_active, &QCheckBox::toggled, this, [this] { _loadSessions(); });
        // The action's name is ignored because a row has just the one action. The row number is
        // turned into its record at once, while it still matches the model.
        connect(_list, &ui::RecordList::actionTriggered, this,
                [this](int row, const QString &) { _revoke(_model->record(row)); });
        // Left to the end because a load reports through `_refresh()`, which uses `_body`.
        loadWhenShown([this] { _loadSessions(); });
    }

    void _loadSessions()
    {
        // The switch is read once, when the list starts, and captured by value. Later pages call
        // the same function with a higher skip, so they keep the filter their list began with.
        _sessions.start([active = _active->isChecked()](ApiClient api, int skip) {
            return api.adminSessions(active, skip);
        });
    }
    void _revoke(const Json &session)
    {
        // The id is copied into the request, which may outlive the reference to the record. The
        // same id names the busy row, which is released when the request ends, whether it succeeds
        // or fails.
        const QString id = idOf(session);
        act([id](ApiClient api) { return api.revokeSession(id); }, {.busyRow = {&_revoking, id}});
    }

    ui::RecordList *list() const { return _list; }
    ui::RecordListModel<Json> *model() const { return _model; }
    const ui::BusyRows &revoking() const { return _revoking; }
    const ui::PagedLoader<Json> &sessions() const { return _sessions; }

private:
    // Turns the loader's state into what the stack shows: the rows, the "No sessions" text, or the
    // error whose "Retry" starts the list again from the first page.
    void _refresh() { _body->set(_sessions.view("No sessions", [this] { _loadSessions(); })); }

    QCheckBox *_active;
    ui::RecordListModel<Json> *_model;
    ui::RecordList *_list;
    ui::ContentStack *_body;
    ui::BusyRows _revoking;
    // The page size of 50 is sent as the limit and also decides whether "Load more" is offered: a
    // page with fewer records ends the list. The permission rule replaces the server's message on
    // a 403 with the permission text.
    ui::PagedLoader<Json> _sessions{this, [this] { _refresh(); }, 50, ui::LoadRule::permission};
};

// The command history of one reader: pages of the selected organisation.
class Commands : public ui::Screen {
public:
    Commands()
    {
        auto *column = new QVBoxLayout(this);
        _model = new ui::RecordListModel<Json>(
            [](const Json &c) { return ui::RowSpec{.cells = {ui::Cell::textCell(idOf(c))}, .actions = {}}; }, &idOf, this);
        auto *list = new ui::RecordList(_model);
        list->setObjectName("commandList");
        column->addWidget(list);
        _commands.attach(_model, list);
        loadWhenShown([this] {
            // The organisation comes in as an argument instead of being read here, so the loader
            // can hand every page the one its list was started with.
            _commands.start([](ApiClient api, QString org, int skip) {
                return api.readerCommands(org, QStringLiteral("r1"), skip);
            });
        });
    }
    // Counts the loader's own records, not the model's rows.
    int held() const { return int(_commands.records().size()); }

private:
    ui::RecordListModel<Json> *_model;
    ui::PagedLoader<Json> _commands{this, {}, 50, ui::LoadRule::availability};
};

// Ids run on from `from`, so pages join without gaps: `page("s", 50, 20)` gives s50 to s69. With n
// at 0 the result is an empty array, not null.
Json page(const QString &prefix, int from, int n)
{
    Json list = Json::array();
    for (int i = from; i < from + n; ++i)
        list.push_back({{"id", (prefix + QString::number(i)).toStdString()},
                        {"email", (prefix + QString::number(i) + "@ruvo.example").toStdString()}});
    return list;
}

// For "skip=50&limit=50" the first pair matches and the five characters of "skip=" are cut,
// leaving 50. A query without a skip gives -1, which cannot be taken for the first page.
int skipOf(const RecordedRequest &r)
{
    for (const QByteArray &pair : r.query.split('&'))
        if (pair.startsWith("skip="))
            return pair.mid(5).toInt();
    return -1;
}

// Routes are registered without the "/api/v1" prefix, while recorded request lines carry it, so
// `pages()` puts it back before comparing.
const QByteArray kSessions = "/admin/sessions";

} // namespace

// Each test gets a fresh fixture. `init()` only serves the account; a test adds its own routes
// first, then signs in and opens its screen.
class PagedListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    Sessions *open(ui::BusyRows::Rule rule = ui::BusyRows::Rule::one)
    {
        return f->show(new Sessions(rule), QSize(700, 500));
    }
    // Looked up anew on each call, since the button may not exist yet. `moreShown()` counts a
    // missing button as not shown.
    ui::Button *loadMore() { return f->tryFind<ui::Button>("loadMore"); }
    bool moreShown() { return loadMore() && loadMore()->isVisible(); }
    // Scrolls to the end, where the button is, and presses it.
    void pressLoadMore(Sessions *screen)
    {
        QScrollBar *bar = screen->list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        // `mouseClick` delivers to the button wherever it is scrolled to, so this is what proves a
        // user could reach it. A failure here returns from this helper only, not from the calling
        // test.
        QVERIFY(screen->list()->viewport()->rect().contains(
            loadMore()->mapTo(screen->list()->viewport(), loadMore()->rect().center())));
        QTest::mouseClick(loadMore(), Qt::LeftButton);
    }
    // The lines of the session pages asked for.
    QList<QByteArray> pages()
    {
        QList<QByteArray> out;
        // Keeps just the query, from after the "?", so filter, skip and limit can be compared as
        // one text.
        for (const QByteArray &l : f->screenRequests())
            if (l.startsWith("GET /api/v1" + kSessions))
                out << l.mid(l.indexOf('?') + 1);
        return out;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    void cleanup() { f.reset(); }

    void pagesAppendUnderTheRows_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second"); // -1: "Load more" is not offered
        QTest::addColumn<bool>("moreAfter");
        // A first page of exactly 50 has to offer the button, as the client cannot know whether
        // more follow; the empty second page then takes it away. With 49 the end is already known.
        QTest::newRow("full, then short") << 50 << 20 << false;
        QTest::newRow("full, then full") << 50 << 50 << true;
        QTest::newRow("full, then empty") << 50 << 0 << false;
        QTest::newRow("short") << 49 << -1 << false;
        QTest::newRow("none") << 0 << -1 << false;
    }
    void pagesAppendUnderTheRows()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(bool, moreAfter);
        // The answer depends on the skip, and its ids start there. The 100 ms on later pages keep
        // the button busy long enough to be checked and pressed a second time.
        f->server.on("GET", kSessions, [first, second](const RecordedRequest &r) {
            const int skip = skipOf(r);
            return Scripted::json(page("s", skip, skip == 0 ? first : second)).after(skip == 0 ? 0 : 100);
        });
        f->signIn();
        Sessions *screen = open();
        // Watches the model for inconsistent signals and indexes while pages arrive, and reports
        // them as test failures.
        QAbstractItemModelTester tester(screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_VERIFY(!screen->sessions().loading());
        QCOMPARE(screen->model()->rowCount(), first);
        QCOMPARE(moreShown(), second >= 0);
        if (first == 0)
            QCOMPARE(f->text("stateEmpty"), "No sessions");
        if (second < 0) {
            QCOMPARE(pages(), QList<QByteArray>({"skip=0&limit=50&active_only=false"}));
            return;
        }
        grabToPng(screen, "paged-list-more");
        // The user reads on from row 40; the next page keeps the place.
        ui::RecordList *list = screen->list();
        list->setCurrentIndex(screen->model()->index(40));
        // Both spies start after the first page is in, so they count only what the second page
        // does to the model.
        QSignalSpy resets(screen->model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(screen->model(), &QAbstractItemModel::rowsInserted);
        pressLoadMore(screen);
        // Read after the press, with the list at the end of 50 rows. Appending makes the range
        // longer, but the value must stay, or the user would lose their place.
        const int scrolled = list->verticalScrollBar()->value();
        QVERIFY(loadMore()->isBusy()); // its spinner, no second press
        QTest::mouseClick(loadMore(), Qt::LeftButton);
        QTRY_VERIFY(!screen->sessions().loadingMore());
        QCOMPARE(pages(), QList<QByteArray>({"skip=0&limit=50&active_only=false",
                                              "skip=50&limit=50&active_only=false"}));
        QCOMPARE(screen->model()->rowCount(), first + second);
        QCOMPARE(resets.size(), 0);
        // A whole page arrives as one insertion, not one per row, and an empty page must not
        // announce an insertion at all.
        QCOMPARE(inserted.size(), second > 0 ? 1 : 0);
        QCOMPARE(list->currentIndex().row(), 40);
        if (second > 0)
            QCOMPARE(list->verticalScrollBar()->value(), scrolled);
        QCOMPARE(moreShown(), moreAfter);
        if (moreAfter) {
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            grabToPng(screen, "paged-list-end");
        }
        if (second > 0)
            QCOMPARE(screen->model()->data(screen->model()->index(first), Qt::DisplayRole).toString(),
                     QString("s%1@ruvo.example").arg(first));
    }

    void failures_data()
    {
        QTest::addColumn<int>("failing"); // skip of the failing page
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // A 403 shows the permission text on either page, while other failures show the server's
        // detail. The place differs: a first page fails inside the screen, a later one in the
        // snack bar.
        QTest::newRow("first page refused") << 0 << 403 << ui::kPermissionText;
        QTest::newRow("first page broken") << 0 << 500 << "Database down";
        QTest::newRow("later page refused") << 50 << 403 << ui::kPermissionText;
        QTest::newRow("later page missing: its message") << 50 << 404 << "Database down";
    }
    void failures()
    {
        QFETCH(int, failing);
        QFETCH(int, status);
        QFETCH(QString, text);
        f->server.on("GET", kSessions, [failing, status](const RecordedRequest &r) {
            return skipOf(r) == failing ? Scripted::json(status, {{"detail", "Database down"}})
                                        : Scripted::json(page("s", skipOf(r), 50));
        });
        f->signIn();
        Sessions *screen = open();
        if (failing == 0) {
            // The load's error, by the permission rule, with "Retry".
            QTRY_COMPARE(f->text("stateErrorText"), text);
            QVERIFY(f->visible("stateRetry"));
            QVERIFY(!moreShown());
            return;
        }
        QTRY_COMPARE(screen->model()->rowCount(), 50);
        pressLoadMore(screen);
        QTRY_COMPARE(f->snack(), text);
        // What is held stays, and "Load more" is offered again.
        QCOMPARE(screen->model()->rowCount(), 50);
        QVERIFY(moreShown());
        QVERIFY(!loadMore()->isBusy());
        QVERIFY(f->find<ui::ContentStack>("")->showsContent());
    }

    void laterPagesKeepTheOrganisationOfTheirList()
    {
        // Both organisations answer with 50 records, so the count would reach 100 even if the
        // second page went to o2. Only the recorded request lines tell them apart.
        const QByteArray a = "/organizations/o1/readers/r1/commands";
        const QByteArray b = "/organizations/o2/readers/r1/commands";
        f->server.on("GET", a, [](const RecordedRequest &r) { return Scripted::json(page("c", skipOf(r), 50)); });
        f->server.on("GET", b, Scripted::json(page("other", 0, 50)));
        f->signIn();
        auto *screen = f->show(new Commands, QSize(600, 400));
        QTRY_COMPARE(screen->held(), 50);
        // Switched between the two pages: the second request must still go to o1, with skip 50.
        f->selectOrganisation("o2");
        QTest::mouseClick(loadMore(), Qt::LeftButton);
        QTRY_COMPARE(screen->held(), 100);
        QCOMPARE(f->screenRequests(), QList<QByteArray>({"GET /api/v1" + a + "?skip=0&limit=50",
                                                          "GET /api/v1" + a + "?skip=50&limit=50"}));
    }

    void aBusyRowSpinsAndWaits()
    {
        f->server.on("GET", kSessions, Scripted::json(page("s", 0, 5)));
        // The second revoke is slower and starts later, so it is still running when the first
        // ends. That gap is needed to see that the first one's end leaves the newer mark alone.
        f->server.on("POST", "/admin/sessions/s1/revoke", Scripted::json({}).after(300));
        f->server.on("POST", "/admin/sessions/s2/revoke", Scripted::json({}).after(500));
        f->signIn();
        Sessions *screen = open();
        QTRY_COMPARE(screen->model()->rowCount(), 5);
        ui::RecordList *list = screen->list();
        auto revokes = [this] { return countLines(f->screenRequests(), "POST"); };
        clickAction(list, 1, 0);
        QTRY_COMPARE(revokes(), 1);
        QVERIFY(screen->revoking().contains("s1"));
        grabToPng(screen, "paged-list-busy-row");
        // The busy row does nothing, by mouse or keys; its neighbours work.
        clickAction(list, 1, 0);
        // Keys act on the current row of the focused list, so row 1 must be current before Delete
        // and Menu can be tried on it.
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(screen->model()->index(1));
        QTest::keyClick(list, Qt::Key_Delete);
        QTest::keyClick(list, Qt::Key_Menu);
        auto *menu = QApplication::activePopupWidget() ? qobject_cast<QMenu *>(QApplication::activePopupWidget())
                                                       : nullptr;
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), "Revoke");
        QVERIFY(!menu->actions().first()->isEnabled());
        menu->close();
        // Gives a wrongly sent request time to reach the server before counting; without the wait
        // the count could pass too early.
        QTest::qWait(50);
        QCOMPARE(revokes(), 1);
        // One busy row per list: the second revoke takes the spinner over,
        // and the first one's end leaves it there.
        clickAction(list, 2, 0);
        QTRY_COMPARE(revokes(), 2);
        QVERIFY(screen->revoking().contains("s2"));
        QVERIFY(!screen->revoking().contains("s1"));
        QVERIFY(f->server.waitUntilHandled("POST /api/v1/admin/sessions/s1/revoke"));
        QVERIFY(screen->revoking().contains("s2"));
        QTRY_VERIFY(screen->revoking().isEmpty());
        // Idle again: the keyboard reaches the row's action through its menu.
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentIndex().row(), 1);
        QTest::keyClick(list, Qt::Key_Menu);
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QVERIFY(menu->actions().first()->isEnabled());
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_COMPARE(revokes(), 3);
        QCOMPARE(f->server.last().path, "/api/v1/admin/sessions/s1/revoke");
    }

    void severalBusyRowsAtOnce()
    {
        f->server.on("GET", kSessions, Scripted::json(page("s", 0, 3)));
        // Equal delays keep both requests open together, so two ids can be seen at once. One
        // succeeds and one fails, and both rows must be released.
        f->server.on("POST", "/admin/sessions/s0/revoke", Scripted::json({}).after(300));
        f->server.on("POST", "/admin/sessions/s2/revoke", Scripted::json(500, {{"detail", "Nope"}}).after(300));
        f->signIn();
        Sessions *screen = open(ui::BusyRows::Rule::many);
        QTRY_COMPARE(screen->model()->rowCount(), 3);
        clickAction(screen->list(), 0, 0);
        clickAction(screen->list(), 2, 0);
        QTRY_COMPARE(countLines(f->screenRequests(), "POST"), 2);
        QCOMPARE(screen->revoking().ids().size(), 2);
        // Each row ends with its own request, a failure as well.
        QTRY_VERIFY(screen->revoking().isEmpty());
        QCOMPARE(f->snack(), "Nope");
    }
};

QTEST_MAIN(PagedListTest)
#include "tst_paged_list.moc"
