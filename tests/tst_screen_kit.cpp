// The screen kit driven as a user would, against the fake server: the list
// screen's load rule (first show, organisation switch, newest load wins),
// selection, single and bulk deletes, the row view's mouse and keyboard,
// the form description's bodies, and the card page.

#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/card_page.h"
#include "widgets/detail_screen.h"
#include "widgets/list_screen.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// A list screen of the catalog family, written as every such screen is.
class SkuList : public ui::ListScreen<TagSku> {
public:
    SkuList()
        : ListScreen({
              .noun = QStringLiteral("SKU(s)"),
              .createLabel = QStringLiteral("New SKU"),
              .emptyText = QStringLiteral("No SKUs"),
              .deleteTitle = QStringLiteral("Delete SKU"),
              .subject = [](const TagSku &s) { return s.value; },
              .list = [](ApiClient api, QString org) { return api.tagSkus(org); },
              .remove = [](ApiClient api, QString org, QString id) { return api.deleteTagSku(org, id); },
              .row = [](const TagSku &s) {
                  return ui::RowSpec{.cells = {ui::Cell::textCell(s.value, s.label.value_or(QString()))},
                                     .actions = {ui::editAction(), ui::deleteAction()}};
              },
          })
    {
    }
    QStringList shown() const
    {
        QStringList out;
        for (const TagSku &s : model()->records())
            out << s.value;
        return out;
    }
};

// A detail screen of one tag.
class TagView : public ui::DetailScreen<Tag> {
public:
    TagView(QString id, std::optional<Tag> attached, bool refetch)
        : DetailScreen(std::move(id), std::move(attached),
                       {.load = [](ApiClient api, QString org, QString id) { return api.tag(org, id); },
                        .refetchAttached = refetch})
    {
        _name = new ui::TextLabel;
        _name->setObjectName("tagName");
        _state = new ui::StateView;
        _state->setObjectName("tagState");
        auto *column = new QVBoxLayout(this);
        column->addWidget(_name);
        column->addWidget(_state);
        _refresh();
    }

protected:
    void _refresh() override
    {
        _name->setText(record().hasValue() ? record().value()->name : QString());
        _state->set(record().view(false, {}, [this] { _load(); }));
    }

private:
    ui::TextLabel *_name;
    ui::StateView *_state;
};

Json skus(const QStringList &values)
{
    Json list = Json::array();
    for (const QString &v : values)
        list.push_back({{"id", v.toLower()}, {"value", v}});
    return list;
}

const QByteArray kSkusA = "/organizations/o1/tag-skus-catalog/";
const QByteArray kSkusB = "/organizations/o2/tag-skus-catalog/";

// A record for the form tests.
struct Thing {
    QString id;
    QString name;
    OptText note;
    OptDouble limit;
    OptText mode;
    bool on = false;
};

ui::FormSpec<Thing> thingForm()
{
    using F = ui::Field;
    return {{
        ui::FieldDef<Thing>{{.caption = "Name", .key = "name", .validate = ui::_nameRequired},
                            [](const Thing &t) { return ui::jsonOf(t.name); }},
        ui::FieldDef<Thing>{{.caption = "Note", .key = "note", .lines = 3},
                            [](const Thing &t) { return ui::jsonOf(t.note); }},
        ui::FieldDef<Thing>{{.caption = "Limit", .key = "limit", .kind = F::Kind::number,
                             .validate = ui::_optionalNumber},
                            [](const Thing &t) { return ui::jsonOf(t.limit); }},
        ui::FieldDef<Thing>{{.caption = "Mode", .key = "mode", .kind = F::Kind::choice,
                             .choices = {{"A", "Mode A"}, {"B", "Mode B"}}, .initial = "A"},
                            [](const Thing &t) { return ui::jsonOf(t.mode); }},
        ui::FieldDef<Thing>{{.caption = "Enabled", .key = "on", .kind = F::Kind::toggle, .initial = true},
                            [](const Thing &t) { return ui::jsonOf(t.on); }},
    }};
}

void retype(QWidget *field, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, text);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
        plain->selectAll();
        QTest::keyClick(plain, Qt::Key_Delete);
        QTest::keyClicks(plain, text);
    }
}

} // namespace

class ScreenKitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    SkuList *open(QSize size = QSize(1000, 700)) { return f->show(new SkuList, size); }
    ui::RecordList *list() { return f->find<ui::RecordList>("recordList"); }
    void clickRow(int row, QPoint at = {}) { clickItem(list(), row, at); }
    void clickCheck(int row) { test::clickCheck(list(), row); }
    void clickAction(int row, int action) { test::clickAction(list(), row, action); }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    void cleanup() { f.reset(); }

    void loadsOnShowAndOnEveryOrganisationChange()
    {
        f->server.on("GET", kSkusA, Scripted::json(skus({"A-1", "A-2"})));
        f->server.on("GET", kSkusB, Scripted::json(skus({"B-1"})));
        f->signIn();
        SkuList *screen = open();
        QTRY_COMPARE(screen->shown(), QStringList({"A-1", "A-2"}));
        QCOMPARE(f->text("listCount"), "2 SKU(s)");
        QVERIFY(f->visible("selectButton"));
        // A theme switch notifies but keeps the organisation: no load.
        runSync(f->state()->toggleTheme());
        QTest::qWait(50);
        QCOMPARE(countLines(f->screenRequests(), "GET /api/v1" + kSkusA), 1);
        f->selectOrganisation("o2");
        QTRY_COMPARE(screen->shown(), QStringList({"B-1"}));
        QCOMPARE(f->screenRequests(), QList<QByteArray>({"GET /api/v1" + kSkusA + "?limit=500",
                                                          "GET /api/v1" + kSkusB + "?limit=500"}));
        grabToPng(screen, "kit-list-light");
    }

    void newestLoadWins()
    {
        f->server.on("GET", kSkusA, Scripted::json(skus({"A-1"})).after(400));
        f->server.on("GET", kSkusB, Scripted::json(skus({"B-1"})));
        f->signIn();
        SkuList *screen = open();
        QVERIFY(f->server.waitForRequests(f->server.requests().size() + 1));
        f->selectOrganisation("o2");
        QTRY_COMPARE(screen->shown(), QStringList({"B-1"}));
        // The slow answer for the organisation left behind arrives and is dropped.
        QTest::qWait(600);
        QCOMPARE(screen->shown(), QStringList({"B-1"}));
        QCOMPARE(f->text("listCount"), "1 SKU(s)");
    }

    void withoutOrganisationShowsItsTextAndRetries()
    {
        f->serveAccount({}, Json::array());
        f->signIn();
        open();
        QTRY_COMPARE(f->find<ui::StateView>("")->shown(), ui::StateView::Shown::error);
        QCOMPARE(f->text("stateErrorText"), ui::kNoOrganisationText);
        QVERIFY(f->visible("stateRetry"));
        QVERIFY(f->screenRequests().isEmpty());
    }

    void failedLoadShowsTextAndRetryLoadsAgain()
    {
        f->server.enqueue(Scripted::json(500, {{"detail", "Database down"}}));
        f->signIn();
        f->server.on("GET", kSkusA, [n = 0](const RecordedRequest &) mutable {
            return ++n == 1 ? Scripted::json(500, {{"detail", "Database down"}}) : Scripted::json(skus({"A-1"}));
        });
        SkuList *screen = open();
        QTRY_COMPARE(f->text("stateErrorText"), "Database down");
        QTest::mouseClick(f->find("stateRetry"), Qt::LeftButton);
        QTRY_COMPARE(screen->shown(), QStringList({"A-1"}));
    }

    void aReloadPrunesTheSelectionAndRetryKeepsIt()
    {
        Json list = skus({"A-1", "A-2", "A-3"});
        int status = 200;
        f->server.on("GET", kSkusA, [&list, &status](const RecordedRequest &) {
            return status == 200 ? Scripted::json(list) : Scripted::json(status, {{"detail", "Database down"}});
        });
        f->signIn();
        SkuList *screen = open();
        QTRY_COMPARE(screen->shown().size(), 3);
        QTest::mouseClick(f->find("selectButton"), Qt::LeftButton);
        QVERIFY(f->visible("bulkDeleteButton"));
        QVERIFY(!f->find("bulkDeleteButton")->isEnabled());
        clickCheck(0);
        clickCheck(2);
        QCOMPARE(f->text("selectedCount"), "2 selected");
        QCOMPARE(screen->selection().ids(), QStringList({"a-1", "a-3"}));
        grabToPng(screen, "kit-list-select");
        // A reload (a saved dialog) that no longer lists A-3 drops it.
        list = skus({"A-1", "A-2"});
        screen->_load();
        QTRY_COMPARE(screen->shown(), QStringList({"A-1", "A-2"}));
        QCOMPARE(f->text("selectedCount"), "1 selected");
        // A failed reload keeps the count of the last list and the selection;
        // "Retry" brings the rows back with it.
        status = 500;
        screen->_load();
        QTRY_COMPARE(f->text("stateErrorText"), "Database down");
        QCOMPARE(f->text("listCount"), "2 SKU(s)");
        QCOMPARE(f->text("selectedCount"), "1 selected");
        status = 200;
        QTest::mouseClick(f->find("stateRetry"), Qt::LeftButton);
        QTRY_VERIFY(f->find<ui::ContentStack>("listBody")->showsContent());
        QCOMPARE(screen->selection().ids(), QStringList({"a-1"}));
        QTest::mouseClick(f->find("cancelSelectButton"), Qt::LeftButton);
        QVERIFY(!f->visible("bulkDeleteButton"));
        QVERIFY(f->visible("selectButton"));
        QVERIFY(screen->selection().isEmpty());
    }

    void anOrganisationChangeEndsTheSelectionAtOnce_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("the new load still runs") << false;
        QTest::newRow("the new load fails") << true;
    }
    void anOrganisationChangeEndsTheSelectionAtOnce()
    {
        QFETCH(bool, fails);
        f->server.on("GET", kSkusA, Scripted::json(skus({"A-1", "A-2", "A-3"})));
        f->server.on("GET", kSkusB, fails ? Scripted::json(500, {{"detail", "Database down"}})
                                          : Scripted::json(skus({"A-1"})).after(1000));
        f->signIn();
        SkuList *screen = open();
        QTRY_COMPARE(screen->shown().size(), 3);
        QTest::mouseClick(f->find("selectButton"), Qt::LeftButton);
        clickCheck(0);
        clickCheck(1);
        QCOMPARE(f->text("selectedCount"), "2 selected");
        f->selectOrganisation("o2");
        // At once, before the new load has ended: no select mode, no selection.
        QVERIFY(!f->visible("bulkDeleteButton"));
        QVERIFY(!f->visible("selectedCount"));
        QVERIFY(!f->visible("cancelSelectButton"));
        QVERIFY(f->visible("selectButton"));
        QVERIFY(f->visible("createButton"));
        QVERIFY(!list()->selectMode());
        QVERIFY(screen->selection().isEmpty());
        if (fails) {
            QTRY_COMPARE(f->text("stateErrorText"), "Database down");
            QCOMPARE(f->text("listCount"), "3 SKU(s)");
        } else {
            QTRY_COMPARE(screen->shown(), QStringList({"A-1"}));
        }
        grabToPng(screen, fails ? "kit-list-switched-failed" : "kit-list-switched");
        // Nothing of the first organisation is left to delete.
        QTest::mouseClick(f->find("selectButton"), Qt::LeftButton);
        QCOMPARE(f->text("selectedCount"), "0 selected");
        QVERIFY(!f->find("bulkDeleteButton")->isEnabled());
    }

    void aLatePageFollowsTheOrganisation()
    {
        // A page built after its screen was shown (a tab page) follows too.
        class LatePage : public ui::Screen {
        public:
            void follow()
            {
                followOrganisation([this] {
                    _skus.start([](ApiClient api, QString org) { return api.tagSkus(org); });
                });
            }
            ui::Loader<QList<TagSku>> _skus{this, {}};
        };
        f->server.on("GET", kSkusA, Scripted::json(skus({"A-1"})));
        f->server.on("GET", kSkusB, Scripted::json(skus({"B-1"})));
        f->signIn();
        auto *page = f->show(new LatePage);
        page->follow();
        QTRY_VERIFY(!page->_skus.loading());
        f->selectOrganisation("o2");
        QTRY_COMPARE(page->_skus.get().size(), 1);
        QTRY_COMPARE(page->_skus.get().first().value, "B-1");
        runSync(f->state()->toggleTheme());
        QTest::qWait(50);
        QCOMPARE(f->screenRequests(), QList<QByteArray>({"GET /api/v1" + kSkusA + "?limit=500",
                                                          "GET /api/v1" + kSkusB + "?limit=500"}));
    }

    void singleDelete_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<int>("loads");
        QTest::newRow("deleted, reloads") << true << 204 << "" << 2;
        QTest::newRow("cancelled") << false << 204 << "" << 1;
        QTest::newRow("refused") << true << 403 << ui::kPermissionText << 1;
        QTest::newRow("not found") << true << 404 << "Not Found" << 1;
    }
    void singleDelete()
    {
        QFETCH(bool, yes);
        QFETCH(int, status);
        QFETCH(QString, snack);
        QFETCH(int, loads);
        f->server.on("GET", kSkusA, Scripted::json(skus({"A-1", "A-2"})));
        f->server.on("DELETE", kSkusA + "a-2",
                     status == 204 ? Scripted::empty(204) : Scripted::json(status, {{"detail", "Not Found"}}));
        f->signIn();
        SkuList *screen = open();
        QTRY_COMPARE(screen->shown().size(), 2);
        clickAction(1, 1);
        QString title, message;
        QVERIFY(f->answerConfirmation(yes, &title, &message));
        QCOMPARE(title, "Delete SKU");
        QCOMPARE(message, "Delete \"A-2\"? This cannot be undone.");
        if (yes)
            QTRY_COMPARE(countLines(f->screenRequests(), "DELETE"), 1);
        QTRY_COMPARE(countLines(f->screenRequests(), "GET"), loads);
        QTest::qWait(50);
        QCOMPARE(countLines(f->screenRequests(), "GET"), loads);
        QCOMPARE(countLines(f->screenRequests(), "DELETE"), yes ? 1 : 0);
        QCOMPARE(f->snack(), snack);
    }

    void bulkDeleteEachInTurn_data()
    {
        QTest::addColumn<QList<int>>("statuses"); // per selected record
        QTest::addColumn<QString>("snack");
        QTest::newRow("all deleted") << QList<int>{204, 204, 204, 204, 204} << "";
        QTest::newRow("two fail") << QList<int>{204, 500, 204, 500, 204} << "Failed to delete 2 SKU(s).";
        QTest::newRow("one refused") << QList<int>{204, 500, 403, 204, 204} << ui::kPermissionText;
    }
    void bulkDeleteEachInTurn()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(QString, snack);
        const QStringList values{"S-1", "S-2", "S-3", "S-4", "S-5"};
        f->server.on("GET", kSkusA, Scripted::json(skus(values)));
        for (int i = 0; i < values.size(); ++i)
            f->server.on("DELETE", kSkusA + values[i].toLower().toUtf8(),
                         statuses[i] == 204 ? Scripted::empty(204).after(20) : Scripted::json(statuses[i], {}));
        f->signIn();
        SkuList *screen = open();
        QTRY_COMPARE(screen->shown().size(), 5);
        QTest::mouseClick(f->find("selectButton"), Qt::LeftButton);
        for (int row : {4, 0, 1, 2, 3})
            clickCheck(row);
        QTest::mouseClick(f->find("bulkDeleteButton"), Qt::LeftButton);
        QString title, message;
        QVERIFY(f->answerConfirmation(true, &title, &message));
        QCOMPARE(title, "Delete 5 SKU(s)");
        QCOMPARE(message, "Delete the 5 selected SKU(s)? This cannot be undone.");
        QTRY_VERIFY(screen->bulkBusy());
        QVERIFY(f->find<ui::Button>("bulkDeleteButton")->isBusy());
        QVERIFY(!f->find("cancelSelectButton")->isEnabled());
        QTRY_COMPARE(countLines(f->screenRequests(), "GET"), 2);
        // One after another, in the order they were picked.
        QList<QByteArray> deletes;
        for (const QByteArray &l : f->screenRequests())
            if (l.startsWith("DELETE"))
                deletes << l.mid(l.lastIndexOf('/') + 1);
        QCOMPARE(deletes, QList<QByteArray>({"s-5", "s-1", "s-2", "s-3", "s-4"}));
        QVERIFY(!screen->selectMode());
        QVERIFY(screen->selection().isEmpty());
        QCOMPARE(f->snack(), snack);
    }

    void rowsByMouseAndKeyboard()
    {
        Json many = Json::array();
        for (int i = 0; i < 300; ++i)
            many.push_back({{"id", numbered("s", i)}, {"value", numbered("SKU-", i)}});
        f->server.on("GET", kSkusA, Scripted::json(many));
        f->signIn();
        SkuList *screen = open(QSize(900, 500));
        QTRY_COMPARE(screen->shown().size(), 300);
        QAbstractItemModelTester tester(list()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // One widget for all rows.
        QVERIFY(screen->findChildren<QLabel *>().size() < 30);
        QSignalSpy activated(list(), &ui::RecordList::rowActivated);
        QSignalSpy actions(list(), &ui::RecordList::actionTriggered);
        list()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list(), Qt::Key_Down);
        QTest::keyClick(list(), Qt::Key_Down);
        QTest::keyClick(list(), Qt::Key_Return);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.at(0).at(0).toInt(), 2);
        QTest::keyClick(list(), Qt::Key_End);
        QCOMPARE(list()->currentIndex().row(), 299);
        QVERIFY(list()->verticalScrollBar()->value() > 0);
        grabToPng(screen, "kit-list-keyboard");
        QTest::keyClick(list(), Qt::Key_Home);
        clickAction(0, 0);
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.at(0).at(1).toString(), "edit");
        // A press on one row released on another is no click.
        const QRect r0 = list()->visualRect(list()->model()->index(0, 0));
        const QRect r1 = list()->visualRect(list()->model()->index(1, 0));
        QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, r0.center());
        QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, r1.center());
        QCOMPARE(activated.size(), 1);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, r1.center());
        QCOMPARE(activated.size(), 2);
    }

    void closedScreenAbortsItsRequests()
    {
        // The list load and a delete, both left hanging by the server.
        f->server.on("GET", kSkusA, [n = 0](const RecordedRequest &) mutable {
            return ++n == 1 ? Scripted::json(skus({"A-1"})) : Scripted::stall();
        });
        f->server.on("DELETE", kSkusA + "a-1", Scripted::stall());
        f->signIn();
        SkuList *screen = open();
        QTRY_COMPARE(screen->shown().size(), 1);
        clickAction(0, 1);
        QVERIFY(f->answerConfirmation(true));
        QTRY_COMPARE(countLines(f->screenRequests(), "DELETE"), 1);
        QCOMPARE(f->server.openConnections(), 1);
        f->close();
        // The caller is gone: its connection closes at once, nothing follows.
        QVERIFY(f->server.waitForAllClosed(1000));
        QTest::qWait(50);
        QCOMPARE(countLines(f->screenRequests(), "GET"), 1);
    }

    void detailShowsTheAttachedRecordFirst_data()
    {
        QTest::addColumn<bool>("attached");
        QTest::addColumn<bool>("refetch");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("requests");
        QTest::newRow("attached, fetched again") << true << true << "From the list" << "From the server" << 1;
        QTest::newRow("attached, shown as it came") << true << false << "From the list" << "From the list" << 0;
        QTest::newRow("nothing attached") << false << true << "" << "From the server" << 1;
    }
    void detailShowsTheAttachedRecordFirst()
    {
        QFETCH(bool, attached);
        QFETCH(bool, refetch);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(int, requests);
        f->server.on("GET", "/organizations/o1/tags/t1",
                     Scripted::json({{"id", "t1"}, {"name", "From the server"}, {"epcid", "E1"}}).after(100));
        f->signIn();
        std::optional<Tag> tag;
        if (attached)
        {
            tag.emplace();
            tag->id = "t1";
            tag->name = "From the list";
            tag->epcid = "E1";
        }
        f->show(new TagView("t1", tag, refetch));
        QCOMPARE(f->text("tagName"), first);
        QTRY_COMPARE(f->text("tagName"), last);
        QTest::qWait(150);
        QCOMPARE(f->screenRequests().size(), requests);
        // The detail screen does not follow the organisation.
        f->selectOrganisation("o2");
        QTest::qWait(50);
        QCOMPARE(f->screenRequests().size(), requests);
    }

    void formBodies_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QStringList>("typed"); // key=value, applied in order
        QTest::addColumn<Json>("body");
        QTest::newRow("create sends what is filled")
            << false << QStringList{"name=  Probe  ", "limit= 4.5 "}
            << Json{{"name", "Probe"}, {"limit", 4.5}, {"mode", "A"}, {"on", true}};
        QTest::newRow("create leaves empty fields out")
            << false << QStringList{"name=Probe"} << Json{{"name", "Probe"}, {"mode", "A"}, {"on", true}};
        QTest::newRow("edit without changes sends an empty body") << true << QStringList{} << Json::object();
        QTest::newRow("edit: a trimmed equal text is no change")
            << true << QStringList{"name=  Probe 7 "} << Json::object();
        QTest::newRow("edit: emptied text is null") << true << QStringList{"note="} << Json{{"note", nullptr}};
        QTest::newRow("edit: numbers compare as numbers")
            << true << QStringList{"limit=20"} << Json::object();
        QTest::newRow("edit: changed number") << true << QStringList{"limit=20.5"} << Json{{"limit", 20.5}};
        QTest::newRow("edit: emptied number is not sent") << true << QStringList{"limit="} << Json::object();
        QTest::newRow("edit: toggled") << true << QStringList{"on=flip"} << Json{{"on", true}};
    }
    void formBodies()
    {
        QFETCH(bool, edit);
        QFETCH(QStringList, typed);
        QFETCH(Json, body);
        f->server.on("POST", "/organisations/", Scripted::json(201, {{"id", "n"}, {"name", "x"}}));
        f->server.on("PUT", "/organisations/t1", Scripted::json({{"id", "t1"}, {"name", "x"}}));
        f->signIn();
        std::optional<Thing> thing;
        if (edit)
            thing = Thing{"t1", "Probe 7", QStringLiteral("old note"), 20.0, QStringLiteral("B"), false};
        auto *dialog = new ui::FormDialog(nullptr, QStringLiteral("thing"), edit);
        dialog->describe(thingForm(), thing);
        if (edit)
            dialog->setSubmit([](ApiClient api, Json b) { return api.updateOrganisation(QStringLiteral("t1"), b); });
        else
            dialog->setSubmit([](ApiClient api, Json b) { return api.createOrganisation(b); });
        auto result = ui::execDialog(dialog);
        if (edit)
            QCOMPARE(static_cast<QLineEdit *>(dialog->control("limit"))->text(), "20.0");
        for (const QString &t : typed) {
            const QString key = t.section('=', 0, 0);
            const QString value = t.section('=', 1);
            QWidget *control = dialog->control(key.toStdString());
            if (value == "flip")
                QTest::mouseClick(control, Qt::LeftButton);
            else
                retype(control, value);
        }
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Accepted));
        QCOMPARE(f->server.last().json(), body);
    }

    void formKeepsAnUnknownChoice()
    {
        f->server.on("PUT", "/organisations/t1", Scripted::json({{"id", "t1"}, {"name", "x"}}));
        f->signIn();
        auto *dialog = new ui::FormDialog(nullptr, QStringLiteral("thing"), true);
        dialog->describe(thingForm(), std::optional<Thing>(Thing{"t1", "Probe", {}, {}, QStringLiteral("LEGACY"), true}));
        auto *mode = static_cast<ui::Dropdown *>(dialog->control("mode"));
        QCOMPARE(mode->currentText(), "LEGACY");
        QCOMPARE(mode->count(), 3);
        QCOMPARE(dialog->editBody(), Json::object());
        mode->setCurrentIndex(mode->findData("B"));
        QCOMPARE(dialog->editBody(), Json({{"mode", "B"}}));
        delete dialog;
    }

    void formValidatesOnSaveOnly()
    {
        f->signIn();
        auto *dialog = new ui::FormDialog(nullptr, QStringLiteral("thing"), false);
        dialog->describe(thingForm(), std::optional<Thing>());
        dialog->setSubmit([](ApiClient api, QString org, Json b) { return api.createTagTemplate(org, b); });
        auto result = ui::execDialog(dialog);
        QTest::keyClicks(static_cast<QLineEdit *>(dialog->control("limit")), "inf");
        QVERIFY(dialog->findChildren<QLabel *>("fieldError").size() >= 2);
        for (auto *l : dialog->findChildren<QLabel *>("fieldError"))
            QVERIFY(!l->isVisibleTo(dialog));
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QStringList shown;
        for (auto *l : dialog->findChildren<QLabel *>("fieldError"))
            if (l->isVisibleTo(dialog))
                shown << l->text();
        QCOMPARE(shown, QStringList({"Name is required", "Invalid number"}));
        QVERIFY(f->screenRequests().isEmpty());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
    }

    void cardPageKeepsAReadableColumn()
    {
        auto *screen = new QWidget;
        auto *page = new ui::CardPage(screen);
        for (int i = 0; i < 3; ++i) {
            auto *card = new ui::VisionCard;
            card->setMinimumHeight(120);
            page->addCard(card);
        }
        page->addStretch();
        f->show(screen, QSize(2200, 900));
        QCOMPARE(page->columnWidget()->width(), ui::CardPage::kMaxWidth);
        QCOMPARE(page->columnWidget()->x(), 0);
        grabToPng(screen, "kit-card-page");
    }
};

QTEST_MAIN(ScreenKitTest)
#include "tst_screen_kit.moc"
