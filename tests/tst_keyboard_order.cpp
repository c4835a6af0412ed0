// The keyboard's path through each screen and dialog: Tab visits the
// controls in reading order (top to bottom, and left to right along a
// line), reaches every visible control that takes it, and Backtab walks
// the same path back.

#include "screens/readers/reader_detail_screen.h"
#include "screens/tags/tag_detail_screen.h"
#include "screens/readers/readers_screen.h"
#include "screens/tags/tag_form_dialog.h"
#include "screens/tags/tags_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/list_screen.h"

#include <QApplication>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// One control on the path. The widget is not owned, and the box is the one places() recorded
// before the walk, so its x and y count from the top left corner of the walked root.
struct Stop {
    QWidget *widget;
    QRect box; // in global coordinates
};

// Text for failure messages. Stops are joined by a line break and two spaces, so callers end their
// own part with the same to line up the first stop.
QString describe(const QList<Stop> &stops)
{
    QStringList out;
    for (const Stop &s : stops)
        out << QStringLiteral("%1 (%2) at %3,%4 %5x%6")
                   .arg(s.widget->objectName(), QString::fromLatin1(s.widget->metaObject()->className()))
                   .arg(s.box.x())
                   .arg(s.box.y())
                   .arg(s.box.width())
                   .arg(s.box.height());
    return out.join(QStringLiteral("\n  "));
}

// Whether b comes after a when reading: further along the same line (their
// heights overlap by half the lower one), or on a later line.
bool readsAfter(const QRect &a, const QRect &b)
{
    // Negative when the boxes lie apart vertically. For a at y 0, 40 high, and b at y 10, 20 high,
    // it is 29 - 10 = 19, and 38 >= 20 puts them on one line, where the left edges decide. With b
    // at y 50 it is 39 - 50 = -11, so the centres decide instead.
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    if (overlap * 2 >= std::min(a.height(), b.height()))
        return b.left() > a.left();
    return b.center().y() > a.center().y();
}

// Where each control of `root` lies before any of them is focused (a
// focused control scrolls its page, which would move the others).
QHash<QWidget *, QRect> places(QWidget *root)
{
    // Holds the descendants at every depth, hidden ones too, but not `root` itself. A widget made
    // after this call is missing, and walk() would give it an empty box.
    QHash<QWidget *, QRect> out;
    for (QWidget *w : root->findChildren<QWidget *>())
        out.insert(w, QRect(w->mapTo(root, QPoint(0, 0)), w->size()));
    return out;
}

// The stops Tab visits from the first control of `root` until it leaves
// `root` or comes round again.
QList<Stop> walk(QWidget *root, Qt::Key key, const QHash<QWidget *, QRect> &at)
{
    // Starts from whatever has the focus now, so the caller must set it first. The limit of 80
    // ends a walk that circles without meeting its first stop again, for example when a later
    // control keeps the Tab for itself; checkOrder() then fails, as a stop does not read after
    // itself.
    QList<Stop> stops;
    for (int i = 0; i < 80; ++i) {
        QWidget *now = QApplication::focusWidget();
        if (!now || !(now == root || root->isAncestorOf(now)))
            break;
        if (!stops.isEmpty() && now == stops.first().widget)
            break;
        stops << Stop{now, at.value(now)};
        // The key goes to the focused widget itself, and the focus it leaves behind is read in the
        // next round. Shift goes with Backtab because that is how Qt delivers Shift+Tab.
        QTest::keyClick(now, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    }
    return stops;
}

// Every control of `root` a Tab can reach now.
QList<QWidget *> tabStops(QWidget *root)
{
    QList<QWidget *> out;
    // A widget with a focus proxy is left out because the proxy gets the focus in its place, so
    // walk() would not see it. Controls scrolled out of view still count as visible and must be
    // reached.
    for (QWidget *w : root->findChildren<QWidget *>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy())
            out << w;
    return out;
}

// Makes the whole check for one root whose window is already active. A failed check returns from
// this function only, not from the calling test, so callers make it their last check.
void checkOrder(QWidget *root, QWidget *first)
{
    // Must come before setFocus(), which may already scroll the page.
    const QHash<QWidget *, QRect> at = places(root);
    first->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), first);
    const QList<Stop> forward = walk(root, Qt::Key_Tab, at);
    // With a single stop the loop below would compare nothing and pass.
    QVERIFY2(forward.size() >= 2, qPrintable(describe(forward)));
    for (int i = 1; i < forward.size(); ++i)
        QVERIFY2(readsAfter(forward[i - 1].box, forward[i].box),
                 qPrintable(QStringLiteral("stop %1 is out of reading order:\n  ").arg(i) + describe(forward)));
    QList<QWidget *> visited;
    for (const Stop &s : forward)
        visited << s.widget;
    // Reading order alone would not notice a skipped control, so the path is also held against all
    // that can take Tab.
    for (QWidget *w : tabStops(root))
        QVERIFY2(visited.contains(w), qPrintable(QStringLiteral("never reached: %1 (%2)\n  ")
                                                     .arg(w->objectName(), w->metaObject()->className())
                                                 + describe(forward)));
    // Backtab from the last stop comes back the same way.
    forward.last().widget->setFocus(Qt::TabFocusReason);
    // Going back from C gives C, B, A; prepending each turns that into A, B, C, to compare with
    // the forward path.
    const QList<Stop> back = walk(root, Qt::Key_Backtab, at);
    QList<QWidget *> returned;
    for (const Stop &s : back)
        returned.prepend(s.widget);
    QCOMPARE(returned, visited);
}

// Serves both the list's row and the detail reply; screens() waits for this name to know that the
// detail screen has loaded.
Json readerJson()
{
    return {{"id", "r1"},          {"name", "North gate"},         {"device_model", "FX9600"},
            {"role", "INVENTORY"}, {"desired_state", "INVENTORY"}, {"observed_state", "INVENTORY"},
            {"mac_address", "00:11:22:33:44:55"}};
}

} // namespace

class KeyboardOrderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    // The screen's first control: where Tab enters it.
    QWidget *firstStop(QWidget *root)
    {
        QWidget *w = root;
        do {
            w = w->nextInFocusChain();
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && root->isAncestorOf(w))
                return w;
        } while (w != root);
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    void cleanup() { f.reset(); }

    void screens_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QSize>("size");
        for (const char *s : {"readers", "reader detail", "tag detail"}) {
            QTest::addRow("%s wide", s) << QString(s) << QSize(1144, 788);
            QTest::addRow("%s narrow", s) << QString(s) << QSize(664, 488);
        }
    }
    void screens()
    {
        QFETCH(QString, screen);
        QFETCH(QSize, size);
        Json tags = Json::array();
        for (int i = 0; i < 3; ++i)
            tags.push_back({{"id", QStringLiteral("t%1").arg(i).toStdString()},
                            {"name", QStringLiteral("Tag %1").arg(i).toStdString()},
                            {"epcid", QStringLiteral("E%1").arg(i).toStdString()}, {"state", "LOGGING"}});
        f->server.on("GET", "/organizations/o1/tags/paginated", Scripted::json({{"data", tags}, {"count", 3}}));
        f->server.on("GET", "/organizations/o1/readers/paginated",
                     Scripted::json({{"data", Json::array({readerJson()})}, {"count", 1}}));
        f->server.on("GET", "/organizations/o1/readers/r1", Scripted::json(readerJson()));
        // The alert rows come after the cards below them were made.
        f->server.on("GET", "/organizations/o1/tags/t1",
                     Scripted::json({{"id", "t1"}, {"name", "Fridge"}, {"epcid", "E1"}, {"tag_type", "TEMPERATURE"},
                                     {"description", "Dock level"}}));
        f->server.on("GET", "/tags/t1/readings", Scripted::json(Json::array()));
        f->server.on("GET", "/tags/t1/alerts",
                     Scripted::json(Json::array({{{"id", "a1"},
                                                  {"alert_type", "high_temperature"},
                                                  {"triggered_at", "2025-03-07T13:05:00Z"},
                                                  {"resolved_at", nullptr},
                                                  {"acknowledged_at", nullptr},
                                                  {"severity", "warning"}}})));
        f->server.on("GET", "/organizations/o1/tags/t1/events", Scripted::json(Json::array()));
        // Called here and not in init(), so that the replies above are in place before signing in
        // and before the screen is made.
        f->signIn();
        QWidget *shown = nullptr;
        if (screen == "tags")
            shown = f->show(new TagsScreen, size);
        else if (screen == "readers")
            shown = f->show(new ReadersScreen, size);
        else if (screen == "reader detail")
            shown = f->show(new ReaderDetailScreen(QStringLiteral("r1"), std::nullopt), size);
        else
            shown = f->show(new TagDetailScreen(QStringLiteral("t1"), std::nullopt), size);
        // Without an active window no widget has the keyboard focus, and walk() would end at once.
        QApplication::setActiveWindow(shown->window());
        QVERIFY(QTest::qWaitForWindowActive(shown->window()));
        // Loaded: the rows, the card or the reader's name show.
        if (screen == "reader detail")
            QTRY_COMPARE(f->text("readerName"), "North gate");
        else if (screen == "tag detail")
            QTRY_VERIFY(shown->findChild<QWidget *>("acknowledgeButton"));
        else
            QTRY_VERIFY(static_cast<ui::ListScreenBase *>(shown)->list()->model()->rowCount() > 0);
        // Lets posted layout work finish after the data has arrived, since checkOrder() measures
        // the positions once and relies on them.
        QTest::qWait(20);
        // Looked up only after loading, because rows and buttons made from the replies join the
        // focus chain late.
        QWidget *first = firstStop(shown);
        QVERIFY(first);
        checkOrder(shown, first);
    }

    void tagForm()
    {
        f->server.on("GET", "/organizations/o1/tag-templates/", Scripted::json(Json::array()));
        f->signIn();
        auto *dialog = new TagFormDialog(nullptr, std::nullopt);
        dialog->show();
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTRY_VERIFY(dialog->focusWidget());
        // Starts at the control the dialog focuses by itself. Were that one in the middle, Tab
        // would come round from the last control to the top and fail the reading order, so this
        // also checks where the dialog opens.
        checkOrder(dialog, dialog->focusWidget());
        delete dialog;
    }
};

QTEST_MAIN(KeyboardOrderTest)
#include "tst_keyboard_order.moc"
