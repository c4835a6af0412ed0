// Hostile texts from the server, as a user meets them: in the tag detail's
// title and its tooltips, in a fact tile's tooltip and in a row of the tag
// list, and in the sentence of its delete; and in every kind of tooltip: a
// widget's, an item view's (a database cell), a painted row action's.
// Markup shows literally (and an <img> is never loaded), a right-to-left
// override cannot turn a name round, and a megabyte in a tooltip shows its
// start.
//
// Texts of a megabyte (words, one unbroken word, zero-width spaces,
// right-to-left words) in a row, a card, a detail title and a tooltip: each
// shows its start, laid out from no more than that, while the record keeps
// the whole text and a save sends it whole.

#include "screens/system/data_browser_screen.h"
#include "screens/catalog/tag_categories_screen.h"
#include "screens/tags/tag_detail_screen.h"
#include "screens/catalog/tag_templates_screen.h"
#include "screens/admin/users_screen.h"
#include "screens/tags/tags_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "widgets/confirm_dialog.h"
#include "widgets/elided_text.h"
#include "widgets/facts_grid.h"
#include "widgets/json_table.h"
#include "widgets/pull_refresh.h"
#include "widgets/record_grid.h"
#include "widgets/record_list.h"
#include "widgets/server_text.h"
#include "widgets/vision_widgets.h"

#include <QAbstractItemModelTester>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolTip>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>
#include <atomic>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace ruvo;
using namespace ruvo::test;

namespace {

const QByteArray kTag = "/organizations/o1/tags/t1";
const QByteArray kTags = "/organizations/o1/tags/paginated";

const QString kRlo = QString(QChar(0x202E));
const QByteArray kCategories = "/organizations/o1/tag-categories/";
const QByteArray kTemplates = "/organizations/o1/tag-templates/";

Json category(const QString &id, const QString &name)
{
    return {{"id", id}, {"organisation_id", "o1"}, {"name", name.toStdString()}, {"is_default", false}};
}

Json tagTemplate(const QString &id, const QString &name)
{
    return {{"id", id}, {"organisation_id", "o1"}, {"name", name.toStdString()}, {"tag_type", "TEMPERATURE"}};
}

Json prefixed(const QString &id, const QString &prefix)
{
    Json t = tagTemplate(id, QStringLiteral("Fridge"));
    t["auto_discovery_name_prefix"] = prefix.toStdString();
    return t;
}

// What the card's prefix line showed when the whole prefix was joined to
// its caption: the kit's one-line cut of the whole sentence.
QString wholePrefixLine(const QString &prefix) { return ui::shownLine(QStringLiteral("Prefix: ") + prefix); }

// One notch of the wheel up over a view: at its top, two pull it past the
// top, which reloads.
void wheelUp(QAbstractScrollArea *view)
{
    const QPoint at = view->viewport()->rect().center();
    QWheelEvent e(at, view->viewport()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(view->viewport(), &e);
}

// A named pipe nobody writes to: whoever opens it for reading blocks until
// a writer comes. The watcher is that writer, so a read would not hang the
// test; it notes that the pipe was opened and gives an empty read.
class FifoWatch {
public:
    FifoWatch()
    {
#ifdef Q_OS_UNIX
        _path = _dir.filePath(QStringLiteral("tile.png"));
        if (::mkfifo(QFile::encodeName(_path).constData(), 0600) != 0)
            _path.clear();
        else
            _writer = std::thread([this] {
                // Every reader is let through (an image that fails to load
                // is asked for again at the next layout).
                while (!_stopping) {
                    const int fd = ::open(QFile::encodeName(_path).constData(), O_WRONLY);
                    if (!_stopping)
                        _opened = true;
                    if (fd >= 0)
                        ::close(fd);
                }
            });
#endif
    }
    ~FifoWatch()
    {
#ifdef Q_OS_UNIX
        if (_writer.joinable()) {
            // Lets the writer's open return.
            _stopping = true;
            const int fd = ::open(QFile::encodeName(_path).constData(), O_RDONLY | O_NONBLOCK);
            _writer.join();
            if (fd >= 0)
                ::close(fd);
        }
#endif
    }
    QString path() const { return _path; }
    bool opened() const { return _opened; }

private:
    QTemporaryDir _dir;
    QString _path;
    std::thread _writer;
    std::atomic<bool> _stopping = false;
    std::atomic<bool> _opened = false;
};

// The tooltip shown now, if any.
QLabel *shownTooltipLabel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
            return qobject_cast<QLabel *>(w);
    return nullptr;
}

// What the tooltip shown now reads: its label's text, which must be plain
// text (a label that may take it for markup fails every comparison).
QString shownTooltip()
{
    QLabel *tip = shownTooltipLabel();
    if (!tip)
        return QStringLiteral("<no tooltip>");
    if (tip->textFormat() != Qt::PlainText)
        return QStringLiteral("<a label that reads markup>");
    // The isolate marks around server text and its chances to wrap are
    // invisible.
    return tip->text().remove(QChar(0x2068)).remove(QChar(0x2069)).remove(QChar(0x200B));
}

// A label's text without the invisible isolate marks around server text.
QString visibleText(QString text) { return text.remove(QChar(0x2068)).remove(QChar(0x2069)); }

// Asks the widget for its tooltip at a point (its middle), as resting the
// pointer there does.
QString hover(QWidget *widget, QPoint at = {})
{
    if (at.isNull())
        at = widget->rect().center();
    // Gone at once (Qt lets a tooltip fade out), so none is left over.
    if (QLabel *earlier = shownTooltipLabel())
        earlier->hide();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    return shownTooltip();
}

QImage picture(QWidget *w, QRect r = {})
{
    return w->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class HostileTextTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    std::unique_ptr<FifoWatch> fifo;

    // Every table row: the text the server sends, and what the user reads.
    // "{pipe}" stands for the path of the row's named pipe.
    void hostileTexts()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("seen");
        const QString markup = QStringLiteral("<b>Fridge</b> <i>3</i> &amp; <a href='x'>link</a>");
        QTest::newRow("markup") << markup << markup;
#ifdef Q_OS_UNIX
        const QString img = QStringLiteral("<img src='{pipe}'> Fridge 3");
        QTest::newRow("an image from a pipe") << img << img;
#endif
        // Read as markup, an image of /dev/zero never finishes loading.
        const QString zero = QStringLiteral("<img src='/dev/zero'> Fridge 3");
        QTest::newRow("an image of /dev/zero") << zero << zero;
        QTest::newRow("right-to-left override") << kRlo + QStringLiteral("Fridge 3.exe") << QStringLiteral("Fridge 3.exe");
        QTest::newRow("override inside") << QStringLiteral("Fridge ") + kRlo + QStringLiteral("3 gpj.exe")
                                          << QStringLiteral("Fridge 3 gpj.exe");
    }
    // The same, and texts too long to read whole in a tooltip.
    void tooltipTexts()
    {
        hostileTexts();
        const QString megabyte = QStringLiteral("Fridge ") + QString(1 << 20, u'x');
        QTest::newRow("a megabyte") << megabyte << megabyte.left(ui::kToolTipChars) + QChar(0x2026);
        QStringList lines;
        for (int i = 1; i <= 1000; ++i)
            lines << QStringLiteral("line %1").arg(i);
        QTest::newRow("a thousand lines") << lines.join(u'\n')
                                          << lines.mid(0, ui::kToolTipLines).join(u'\n') + QChar(0x2026);
    }

    // Texts of a megabyte, each hard on text layout in its own way.
    void hugeTexts()
    {
        QTest::addColumn<QString>("sent");
        const qsizetype megabyte = qsizetype(1) << 20;
        QTest::newRow("words") << QStringLiteral("word ").repeated(megabyte / 5);
        QTest::newRow("without spaces") << QString(megabyte, u'w');
        QTest::newRow("zero-width spaces") << QString(megabyte, QChar(0x200B));
        QTest::newRow("right-to-left") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD ").repeated(megabyte / 5);
    }

    bool withPipe(QString &sent, QString &seen) const
    {
        if (!sent.contains(QLatin1String("{pipe}")))
            return true;
        if (fifo->path().isEmpty())
            return false;
        sent.replace(QLatin1String("{pipe}"), fifo->path());
        seen.replace(QLatin1String("{pipe}"), fifo->path());
        return true;
    }

private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }
    void init()
    {
        fifo = std::make_unique<FifoWatch>();
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    void cleanup()
    {
        QToolTip::hideText();
        f.reset();
        fifo.reset();
    }

    void tagDetail_data() { hostileTexts(); }
    // The title shows the name in its own order; its tooltip and a fact
    // tile's tooltip read as sent, markup and all, and load nothing.
    void tagDetail()
    {
        QFETCH(QString, sent);
        QFETCH(QString, seen);
        if (!withPipe(sent, seen))
            QSKIP("no named pipe here");
        const Json tag = {{"id", "t1"}, {"name", sent.toStdString()}, {"epcid", "E1"},
                          {"last_seen_by_reader_name", sent.toStdString()}};
        f->server.on("GET", kTag, Scripted::json(tag));
        f->server.on("GET", "/tags/t1/readings", Scripted::json(Json::array()));
        f->server.on("GET", "/tags/t1/alerts", Scripted::json(Json::array()));
        f->server.on("GET", "/organizations/o1/tags/t1/events", Scripted::json(Json::array()));
        f->signIn();
        auto *screen = f->show(new TagDetailScreen(QStringLiteral("t1"), std::nullopt));
        QTRY_VERIFY(screen->record().hasValue());
        auto *title = f->find<ui::TextLabel>("tagName");
        QTRY_COMPARE(title->text(), sent);

        auto *grid = f->find<ui::FactsGrid>("factsGrid");
        QWidget *reader = nullptr;
        for (int i = 0; grid->valueLabel(i); ++i)
            if (grid->valueLabel(i)->text() == sent)
                reader = grid->valueLabel(i);
        QVERIFY(reader);
        const QString titleTip = hover(title);
        const QString readerTip = hover(reader);
        QVERIFY2(!fifo->opened(), "a tooltip opened the file its markup names");
        QCOMPARE(titleTip, seen);
        QCOMPARE(readerTip, seen);

        // The title draws what a label holding the text as seen draws.
        ui::TextLabel reference(seen, title->font(), Role::textStrong, screen);
        reference.setElided(true);
        reference.setGeometry(title->geometry());
        QCOMPARE(picture(title), picture(&reference));
    }

    void databaseCell_data() { tooltipTexts(); }
    // A cell of the database browser: its start drawn as one line, its
    // tooltip (an item view's Qt::ToolTipRole) as sent, up to its length.
    void databaseCell()
    {
        QFETCH(QString, sent);
        QFETCH(QString, seen);
        if (!withPipe(sent, seen))
            QSKIP("no named pipe here");
        f->server.on("GET", "/admin/data-browser/tables", Scripted::json(Json::array({"notes"})));
        f->server.on("GET", "/admin/data-browser/tables/notes",
                     Scripted::json(Json::array({{{"id", 1}, {"note", sent.toStdString()}}})));
        f->signIn();
        f->show(new DataBrowserScreen);
        auto *tables = f->find<ui::Dropdown>("tableDropdown");
        QTRY_COMPARE(tables->count(), 1);
        tables->setFocus();
        QTest::keyClick(tables, Qt::Key_Down);
        auto *table = f->find<ui::JsonTable>("rowsTable");
        QTRY_COMPARE(table->tableModel()->rowCount(), 1);
        // The cell holds the start a one-line cell can show.
        QCOMPARE(table->tableModel()->index(0, 1).data().toString(),
                 ui::shownText(sent, ui::JsonTableModel::kCellChars));
        const QRect cell = table->visualRect(table->tableModel()->index(0, 1));
        QCOMPARE(hover(table->viewport(), cell.center()), seen);
        QVERIFY2(!fifo->opened(), "a tooltip opened the file its markup names");
        if (seen.endsWith(QChar(0x2026))) // how a cut one looks
            grabToPng(shownTooltipLabel(),
                      QStringLiteral("tooltip-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    }

    void rowAction_data() { tooltipTexts(); }
    // A row action painted by the list (no widget of its own): its tooltip
    // reads as given.
    void rowAction()
    {
        QFETCH(QString, sent);
        QFETCH(QString, seen);
        if (!withPipe(sent, seen))
            QSKIP("no named pipe here");
        auto *model = new ui::RecordListModel<QString>(
            [sent](const QString &) {
                return ui::RowSpec{.cells = {ui::Cell::textCell(QStringLiteral("Fridge"))},
                                   .actions = {ui::RowAction{QStringLiteral("open"), QStringLiteral("edit"), sent}}};
            },
            [](const QString &id) { return id; });
        model->setRecords({QStringLiteral("r1")});
        auto *list = f->show(new ui::RecordList(model));
        model->setParent(list);
        QCoreApplication::processEvents();
        const QRect action = list->rowGeometry(0).actions.at(0);
        QCOMPARE(hover(list->viewport(), action.center()), seen);
        // Beside it, no tooltip: the row's own has none.
        QCOMPARE(hover(list->viewport(), QPoint(action.left() - 40, action.center().y())),
                 QStringLiteral("<no tooltip>"));
        QVERIFY(!fifo->opened());
    }

    // Even a tooltip shown past the program's own door, straight through
    // Qt, is plain text.
    void qtsOwnTooltipIsPlain()
    {
        QWidget window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString markup = QStringLiteral("<b>Fridge</b> <img src='/dev/zero'>");
        QToolTip::showText(window.mapToGlobal(QPoint(10, 10)), markup, &window);
        QCOMPARE(shownTooltip(), markup);
    }

    void tagRow_data() { hostileTexts(); }
    // A row of the tag list draws the name as one holding the text as seen.
    void tagRow()
    {
        QFETCH(QString, sent);
        QFETCH(QString, seen);
        if (!withPipe(sent, seen))
            QSKIP("no named pipe here");
        Json tags = Json::array();
        for (const QString &name : {sent, seen})
            tags.push_back({{"id", name == sent ? "t1" : "t2"}, {"name", name.toStdString()}, {"epcid", "E1"},
                            {"reading_count", 1}});
        f->server.on("GET", kTags, Scripted::json({{"data", tags}, {"count", 2}}));
        f->signIn();
        f->show(new TagsScreen);
        auto *list = f->find<ui::RecordList>("recordList");
        QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_COMPARE(list->model()->rowCount(), 2);
        QCoreApplication::processEvents();
        const QModelIndex first = list->model()->index(0, 0), second = list->model()->index(1, 0);
        // The name's cell, away from the dividers between rows.
        const auto nameCell = [&](const QModelIndex &row) {
            const QRect r = list->visualRect(row);
            return picture(list->viewport(), QRect(r.left(), r.top() + 4, 260, r.height() - 8));
        };
        QCOMPARE(nameCell(first), nameCell(second));
        QVERIFY(!fifo->opened());
    }

    void hugeRow_data() { hugeTexts(); }
    // A row lays out the start of a megabyte, and draws what a row holding
    // only that start draws; the record keeps the whole name.
    void hugeRow()
    {
        QFETCH(QString, sent);
        const QString start = ui::shownLine(sent);
        QVERIFY(start.size() <= ui::kLineChars && sent.startsWith(start.chopped(1)));
        f->server.on("GET", kCategories, Scripted::json(Json::array({category("c1", sent), category("c2", start)})));
        f->signIn();
        f->show(new TagCategoriesScreen);
        auto *list = f->find<ui::RecordList>("recordList");
        QTRY_COMPARE(list->model()->rowCount(), 2);
        QCoreApplication::processEvents();
        auto *model = static_cast<ui::RecordListModel<TagCategory> *>(list->recordModel());
        QCOMPARE(model->record(0).name, sent);
        QCOMPARE(model->rowSpec(0).cells.at(0).text, start);
        QVERIFY(model->index(0).data(Qt::AccessibleTextRole).toString().size() <= ui::kLineChars);
        const auto row = [&](int r) {
            const QRect rect = list->visualRect(model->index(r));
            return picture(list->viewport(), QRect(rect.left(), rect.top() + 4, rect.width(), rect.height() - 8));
        };
        QCOMPARE(row(0), row(1));
        grabToPng(f->screen(), QStringLiteral("huge-row-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    }

    void hugeCard_data() { hugeTexts(); }
    // A card of the template grid: the same for its title.
    void hugeCard()
    {
        QFETCH(QString, sent);
        const QString start = ui::shownLine(sent);
        f->server.on("GET", kTemplates,
                     Scripted::json(Json::array({tagTemplate("tp1", sent), tagTemplate("tp2", start)})));
        f->signIn();
        f->show(new TagTemplatesScreen);
        auto *grid = f->find<ui::RecordGrid>("recordGrid");
        QTRY_COMPARE(grid->model()->rowCount(), 2);
        QCoreApplication::processEvents();
        auto *model = static_cast<ui::RecordListModel<TagTemplate> *>(grid->recordModel());
        QCOMPARE(model->record(0).name, sent);
        QCOMPARE(model->cardSpec(0).title, start);
        const QRect first = grid->cardGeometry(0).title, second = grid->cardGeometry(1).title;
        QCOMPARE(first.size(), second.size());
        QCOMPARE(picture(grid->viewport(), first), picture(grid->viewport(), second));
        grabToPng(f->screen(), QStringLiteral("huge-card-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    }

    // Prefixes of every length around what one line can show: cut where
    // the kit cuts the line, at a character pair, after forty lines, with
    // blanks at its ends, and the megabytes.
    void prefixLine_data()
    {
        hugeTexts();
        const qsizetype line = ui::kLineChars;
        QTest::newRow("short") << QStringLiteral("CHL-");
        QTest::newRow("blanks at its ends") << QStringLiteral(" \u00a0CHL- \u3000");
        for (qsizetype n : {line - 9, line - 8, line - 7, line - 1, line, line + 1, line + 8, line + 9})
            QTest::newRow(qPrintable(QStringLiteral("%1 characters").arg(n))) << QString(n, u'p');
        // "Prefix: " and 990 characters: the pair would end the cut line.
        QTest::newRow("a pair at the cut") << QString(line - 10, u'x') + QStringLiteral("\U0001F600") + QString(100, u'y');
        QStringList lines;
        for (int i = 1; i <= 60; ++i)
            lines << QStringLiteral("line %1").arg(i);
        QTest::newRow("sixty lines") << lines.join(u'\n');
    }
    // A template's prefix line reads, is spoken and is drawn as when the
    // whole prefix was joined to its caption, however long the prefix.
    void prefixLine()
    {
        QFETCH(QString, sent);
        const QString seen = wholePrefixLine(sent);
        QVERIFY(seen.startsWith(QStringLiteral("Prefix: ")));
        // The second card holds only what the first one shows.
        f->server.on("GET", kTemplates,
                     Scripted::json(Json::array({prefixed("tp1", sent), prefixed("tp2", seen.mid(8))})));
        f->signIn();
        f->show(new TagTemplatesScreen);
        auto *grid = f->find<ui::RecordGrid>("recordGrid");
        QTRY_COMPARE(grid->model()->rowCount(), 2);
        QCoreApplication::processEvents();
        auto *model = static_cast<ui::RecordListModel<TagTemplate> *>(grid->recordModel());
        QCOMPARE(model->record(0).autoDiscoveryNamePrefix.value_or(QString()), sent);
        QCOMPARE(model->cardSpec(0).lines.at(1).text, seen);
        QCOMPARE(model->cardSpec(1).lines.at(1).text, seen);
        QCOMPARE(model->index(0).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Fridge, TEMPERATURE, No thresholds, ") + seen);
        const QRect first = grid->cardGeometry(0).lines.at(1), second = grid->cardGeometry(1).lines.at(1);
        QCOMPARE(first.size(), second.size());
        QCOMPARE(picture(grid->viewport(), first), picture(grid->viewport(), second));
    }

    // A prefix changed on the server shows as changed once the grid is
    // pulled to reload: also a megabyte that differs only in its start.
    void renamedPrefix()
    {
        const QString before = QStringLiteral("word ").repeated(1 << 18);
        const QString after = QStringLiteral("Cold ") + before;
        f->server.on("GET", kTemplates, Scripted::json(Json::array({prefixed("tp1", before)})));
        f->signIn();
        auto *screen = f->show(new TagTemplatesScreen);
        auto *grid = f->find<ui::RecordGrid>("recordGrid");
        QTRY_COMPARE(grid->model()->rowCount(), 1);
        QCoreApplication::processEvents();
        auto *model = grid->recordModel();
        QCOMPARE(model->cardSpec(0).lines.at(1).text, wholePrefixLine(before));
        const QImage old = picture(grid->viewport(), grid->cardGeometry(0).lines.at(1));

        f->server.on("GET", kTemplates,
                     Scripted::json(Json::array({prefixed("tp1", after), prefixed("tp2", wholePrefixLine(after).mid(8))})));
        grid->verticalScrollBar()->setValue(0);
        wheelUp(grid);
        wheelUp(grid);
        QTRY_COMPARE(grid->model()->rowCount(), 2);
        QTRY_VERIFY(!screen->gridPull()->refreshing());
        QCoreApplication::processEvents();
        QCOMPARE(model->cardSpec(0).lines.at(1).text, wholePrefixLine(after));
        QVERIFY(model->index(0).data(Qt::AccessibleTextRole).toString().endsWith(wholePrefixLine(after)));
        const QImage renamed = picture(grid->viewport(), grid->cardGeometry(0).lines.at(1));
        QVERIFY(renamed != old);
        QCOMPARE(renamed, picture(grid->viewport(), grid->cardGeometry(1).lines.at(1)));
    }

    void hugeUserRow_data() { hugeTexts(); }
    // A user whose full name is a megabyte: the row shows its start with
    // the address under it, as a row holding only that start does; a full
    // name of a megabyte of blanks shows the address alone. What is read
    // out is bounded, and the record keeps the whole name.
    void hugeUserRow()
    {
        QFETCH(QString, sent);
        const QString start = ui::shownLine(sent);
        const QString blanks = QStringLiteral(" \u00a0\t\u3000\u2028").repeated(1 << 17);
        // The first two at one address, so that only their names differ.
        const auto user = [](const char *id, const char *email, const QString &name) {
            return Json{{"id", id}, {"email", email}, {"full_name", name.toStdString()}};
        };
        const Json users = Json::array({user("u1", "u1@ruvo.example", sent), user("u2", "u1@ruvo.example", start),
                                        user("u3", "u3@ruvo.example", blanks)});
        f->server.on("GET", "/users/", Scripted::json({{"data", users}, {"count", 3}}));
        f->signIn();
        f->show(new UsersScreen);
        auto *list = f->find<ui::RecordList>("recordList");
        QTRY_COMPARE(list->model()->rowCount(), 3);
        QCoreApplication::processEvents();
        auto *model = static_cast<ui::RecordListModel<UserPublic> *>(list->recordModel());
        QCOMPARE(model->record(0).fullName.value_or(QString()), sent);
        QCOMPARE(model->record(0).displayName(), sent);
        const ui::Cell name = model->rowSpec(0).cells.at(0);
        QCOMPARE(name.text, start);
        QCOMPARE(name.secondary, QStringLiteral("u1@ruvo.example"));
        QCOMPARE(model->index(0).data(Qt::AccessibleTextRole).toString(),
                 start + QStringLiteral(", u1@ruvo.example, ACTIVE"));
        const auto row = [&](int r) {
            const QRect rect = list->visualRect(model->index(r));
            return picture(list->viewport(), QRect(rect.left(), rect.top() + 4, rect.width(), rect.height() - 8));
        };
        QCOMPARE(row(0), row(1));
        QCOMPARE(model->record(2).displayName(), QStringLiteral("u3@ruvo.example"));
        QCOMPARE(model->rowSpec(2).cells.at(0).text, QStringLiteral("u3@ruvo.example"));
        QCOMPARE(model->rowSpec(2).cells.at(0).secondary, QString());
    }

    void lineMeasures_data() { hugeTexts(); }
    // Rows and cards measure and cut their lines once, not on every paint:
    // what they are given is what the font gives, at every width, also for
    // a text measured again after the held lines were dropped, and no more
    // lines are held than the bound, whatever was measured.
    void lineMeasures()
    {
        QFETCH(QString, sent);
        const QString line = ui::shownLine(sent);
        const QFont font = appFont(14, 500);
        const QFontMetrics fm(font);
        const auto same = [&] {
            for (int width : {0, 1, 40, 300, 2000}) {
                QCOMPARE(ui::elidedLine(line, font, width), fm.elidedText(line, Qt::ElideRight, width));
                QCOMPARE(ui::elidedLine(line, font, width), fm.elidedText(line, Qt::ElideRight, width));
            }
            QCOMPARE(ui::lineAdvance(line, font), fm.horizontalAdvance(line));
            const QStringList lines = ui::wrappedLines(line, font, 300, 2);
            QVERIFY(!lines.isEmpty() && lines.size() <= 2);
            QVERIFY(line.startsWith(lines.front()));
        };
        same();
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i <= ui::kElidedLinesHeld; ++i)
            ui::elidedLine(QString::fromStdString(numbered("name ", i)), font, 120);
        QVERIFY(ui::elidedLinesHeld() <= ui::kElidedLinesHeld);
        same();
    }

    // A row whose record is renamed draws the new name, as a row that had
    // it from the start draws it (its lines are found by their text, never
    // by the row).
    void renamedRow()
    {
        struct Named {
            QString id;
            QString name;
        };
        auto *model = new ui::RecordListModel<Named>(
            [](const Named &n) {
                ui::RowSpec row;
                row.cells = {ui::Cell::textCell(n.name, n.name + " (2)")};
                return row;
            });
        auto *page = f->show(new QWidget, QSize(600, 400));
        auto *list = new ui::RecordList(model, page);
        list->setGeometry(0, 0, 600, 400);
        list->show();
        const auto row = [&](int r) {
            QCoreApplication::processEvents();
            const QRect rect = list->visualRect(model->index(r));
            return picture(list->viewport(), QRect(rect.left(), rect.top() + 4, rect.width(), rect.height() - 8));
        };
        model->setRecords({{"a", "Alpha fridge"}, {"b", "Beta freezer"}});
        QVERIFY(row(0) != row(1));
        model->applyRecords({{"a", "Beta freezer"}, {"b", "Beta freezer"}});
        QCOMPARE(row(0), row(1));
        model->applyRecords({{"a", "Alpha fridge"}, {"b", "Beta freezer"}});
        QVERIFY(row(0) != row(1));
    }

    void hugeTitle_data() { hugeTexts(); }
    // The tag detail's title holds the start of the name and draws what a
    // title holding only that draws; resting on it shows the start of the
    // name as a tooltip.
    void hugeTitle()
    {
        QFETCH(QString, sent);
        const Json tag = {{"id", "t1"}, {"name", sent.toStdString()}, {"epcid", "E1"}};
        f->server.on("GET", kTag, Scripted::json(tag));
        f->server.on("GET", "/tags/t1/readings", Scripted::json(Json::array()));
        f->server.on("GET", "/tags/t1/alerts", Scripted::json(Json::array()));
        f->server.on("GET", "/organizations/o1/tags/t1/events", Scripted::json(Json::array()));
        f->signIn();
        auto *screen = f->show(new TagDetailScreen(QStringLiteral("t1"), std::nullopt));
        QTRY_VERIFY(screen->record().hasValue());
        QCOMPARE(screen->record().get().name, sent);
        auto *title = f->find<ui::TextLabel>("tagName");
        QTRY_COMPARE(title->text(), ui::shownText(sent));
        QVERIFY(title->text().size() <= ui::kShownChars);
        QCoreApplication::processEvents();
        ui::TextLabel reference(ui::shownText(sent), title->font(), Role::textStrong, screen);
        reference.setElided(true);
        reference.setGeometry(title->geometry());
        QCOMPARE(picture(title), picture(&reference));

        QString tip = sent.left(ui::kToolTipChars) + QChar(0x2026);
        QCOMPARE(hover(title), tip.remove(QChar(0x200B)));
    }

    void hugeSaved_data() { hugeTexts(); }
    // Renaming a category of a megabyte: the field holds the whole name,
    // and what is sent is the whole name with the user's edit.
    void hugeSaved()
    {
        QFETCH(QString, sent);
        f->server.on("GET", kCategories, Scripted::json(Json::array({category("c1", sent)})));
        f->server.on("PUT", kCategories + "c1", Scripted::json(category("c1", sent + "2")));
        f->signIn();
        f->show(new TagCategoriesScreen);
        auto *list = f->find<ui::RecordList>("recordList");
        QTRY_COMPARE(list->model()->rowCount(), 1);
        QCoreApplication::processEvents();
        clickAction(list, 0, 0);
        RenameCategoryDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = f->screen()->findChild<RenameCategoryDialog *>()) && dialog->isVisible());
        QLineEdit *field = dialog->field();
        QCOMPARE(field->text(), sent);
        field->end(false);
        QTest::keyClick(field, Qt::Key_2);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(f->server.waitUntilHandled("PUT /api/v1" + kCategories + "c1"));
        // The save's body (the list has loaded again since).
        Json saved;
        for (const RecordedRequest &r : f->server.requests())
            if (r.method == "PUT")
                saved = r.json();
        QCOMPARE(jsonString(saved["name"]), sent + "2");
    }

    void deleteSentence_data() { hostileTexts(); }
    // The row's delete asks with the name inside its sentence: the
    // sentence reads as one holding the name as seen, never turned round.
    void deleteSentence()
    {
        QFETCH(QString, sent);
        QFETCH(QString, seen);
        if (!withPipe(sent, seen))
            QSKIP("no named pipe here");
        const Json tags = Json::array({{{"id", "t1"}, {"name", sent.toStdString()}, {"epcid", "E1"}}});
        f->server.on("GET", kTags, Scripted::json({{"data", tags}, {"count", 1}}));
        f->signIn();
        f->show(new TagsScreen);
        auto *list = f->find<ui::RecordList>("recordList");
        QTRY_COMPARE(list->model()->rowCount(), 1);
        QCoreApplication::processEvents();
        clickAction(list, 0, 1);
        ui::ConfirmDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = f->screen()->findChild<ui::ConfirmDialog *>()) && dialog->isVisible());
        auto *sentence = dialog->findChild<ui::TextLabel *>("confirmMessage");
        QCOMPARE(visibleText(sentence->text()), "Delete \"" + seen + "\"? It will be moved to the trash.");
        ui::TextLabel reference("Delete \"" + seen + "\"? It will be moved to the trash.", sentence->font(),
                                Role::textSecondary, dialog);
        reference.setWordWrap(true);
        reference.setGeometry(sentence->geometry());
        QCOMPARE(picture(sentence), picture(&reference));
        QVERIFY(!fifo->opened());
        QTest::mouseClick(dialog->noButton(), Qt::LeftButton);
    }
};

QTEST_MAIN(HostileTextTest)
#include "tst_hostile_text.moc"
