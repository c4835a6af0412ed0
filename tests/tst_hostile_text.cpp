// Hostile texts from the server, as a user meets them: in the tag detail's
// title and its tooltips, in a fact tile's tooltip and in a row of the tag
// list, and in the sentence of its delete. Markup shows literally (and an
// <img> is never loaded), a right-to-left override cannot turn a name round.

#include "screens/tag_detail_screen.h"
#include "screens/tags_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "widgets/confirm_dialog.h"
#include "widgets/facts_grid.h"
#include "widgets/vision_widgets.h"

#include <QAbstractItemModelTester>
#include <QHelpEvent>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolTip>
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

// What the tooltip shown now reads, as its label draws it.
QString shownTooltip()
{
    QLabel *tip = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
            tip = qobject_cast<QLabel *>(w);
    if (!tip)
        return QStringLiteral("<no tooltip>");
    QTextDocument doc;
    if (tip->textFormat() == Qt::PlainText || (tip->textFormat() == Qt::AutoText && !Qt::mightBeRichText(tip->text())))
        doc.setPlainText(tip->text());
    else
        doc.setHtml(tip->text());
    // The isolate marks around server text are invisible.
    return doc.toPlainText().remove(QChar(0x2068)).remove(QChar(0x2069));
}

// A label's text without the invisible isolate marks around server text.
QString visibleText(QString text) { return text.remove(QChar(0x2068)).remove(QChar(0x2069)); }

// Asks the widget for its tooltip, as resting the pointer on it does.
QString hover(QWidget *widget)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, widget->rect().center(), widget->mapToGlobal(widget->rect().center()));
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
        QTest::newRow("right-to-left override") << kRlo + QStringLiteral("Fridge 3.exe") << QStringLiteral("Fridge 3.exe");
        QTest::newRow("override inside") << QStringLiteral("Fridge ") + kRlo + QStringLiteral("3 gpj.exe")
                                          << QStringLiteral("Fridge 3 gpj.exe");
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
