// The router on its own: matching, replace/push/back, attached records,
// the redirect hook and its limit, and the not-found page.

#include "app/router.h"
#include "widgets/screen_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QTest>

using namespace ruvo;

namespace {

// A page that tells what it was built with.
QWidget *page(const QString &name, const RouteArgs &args)
{
    // The label carries its test data in two places: the object name is the page's name, and the
    // text holds name, id and attachment, so one string comparison in a test covers all three. An
    // attachment of a kind not tried below reads "none".
    auto *l = new QLabel;
    l->setObjectName(name);
    QString attached = QStringLiteral("none");
    if (auto t = args.attachedAs<Tag>())
        attached = QStringLiteral("tag ") + t->name;
    else if (auto r = args.attachedAs<Reader>())
        attached = QStringLiteral("reader ") + r->name;
    else if (auto u = args.attachedAs<UserPublic>())
        attached = QStringLiteral("user ") + u->email;
    // A tag page for id t1 with the tag Freezer reads "tag|t1|tag Freezer". A route without an id
    // leaves the middle empty, as in "login||none".
    l->setText(name + u'|' + args.id + u'|' + attached);
    return l;
}

// Tag detail takes only a Tag, reader detail only a Reader.
QWidget *typed(const QString &name, const RouteArgs &args, int want)
{
    // The copy starts with an empty attachment and takes over the given one just when its variant
    // index equals want. The index runs as in the "kind" column of attached_data: 1 reader, 2 tag,
    // 3 user. So a Tag (2) pushed to a reader page (want 1) is dropped and the page shows "none".
    RouteArgs kept{args.id, {}};
    if (args.attached.index() == size_t(want))
        kept.attached = args.attached;
    return page(name, kept);
}

// The redirect lambda captures this, so a fixture must stay at one address while its router lives.
// The three plain fields stand before the router: they are set up before it and outlive it, and a
// test may change them between navigations.
struct Fixture {
    QString blocked;    // paths the redirect sends to "/login"
    int redirects = 0;
    bool loop = false;  // a faulty rule that always moves
    Router router{
        {
            {"/login", [](const RouteArgs &a) { return page("login", a); }, false},
            {"/", [](const RouteArgs &a) { return page("home", a); }},
            {"/tags", [](const RouteArgs &a) { return page("tags", a); }},
            {"/tags/:id", [](const RouteArgs &a) { return typed("tag", a, 2); }},
            {"/readers/:id", [](const RouteArgs &a) { return typed("reader", a, 1); }},
            {"/admin/users/:id/permissions", [](const RouteArgs &a) { return typed("perms", a, 3); }},
        },
        [](QWidget *pages) {
            // The frame becomes the parent of the page stack, so deleting the frame deletes the
            // pages with it. topLevelLeavesTheShellBehind relies on this.
            auto *frame = new QWidget;
            frame->setObjectName("frame");
            pages->setParent(frame);
            return frame;
        },
        [this](const QString &path) -> std::optional<QString> {
            // Counted before any decision, so calls that let the path through count as well.
            // redirectLoopStopsAfterFive compares this number with the router's limit.
            ++redirects;
            if (loop)
                return path == "/tags" ? QString("/") : QString("/tags");
            // The check for an empty rule is needed because startsWith("") is true for any path,
            // which would send everything to "/login".
            if (!blocked.isEmpty() && path.startsWith(blocked))
                return QString("/login");
            return std::nullopt;
        }};

    QString shown() const
    {
        // A page that is not a label, such as the not-found page, is told by its object name; with
        // no page at all the result is an empty string.
        auto *l = qobject_cast<QLabel *>(router.currentPage());
        return l ? l->text() : router.currentPage() ? router.currentPage()->objectName() : QString();
    }
};

} // namespace

class RouterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matching_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("id"); // "-" for no match
        QTest::newRow("root") << "/" << "/" << "";
        QTest::newRow("root is not a prefix") << "/" << "/tags" << "-";
        QTest::newRow("exact") << "/tags" << "/tags" << "";
        QTest::newRow("letter case ignored") << "/tags" << "/TAGS" << "";
        QTest::newRow("whole path only") << "/tags" << "/tags/x" << "-";
        QTest::newRow("trailing slash differs") << "/tags" << "/tags/" << "-";
        QTest::newRow("id") << "/tags/:id" << "/tags/42" << "42";
        QTest::newRow("id keeps its case") << "/tags/:id" << "/tags/AbC" << "AbC";
        QTest::newRow("id is one segment") << "/tags/:id" << "/tags/4/2" << "-";
        QTest::newRow("empty id") << "/tags/:id" << "/tags/" << "-";
        QTest::newRow("inner id") << "/admin/users/:id/permissions" << "/admin/users/u7/permissions" << "u7";
        QTest::newRow("inner id wrong tail") << "/admin/users/:id/permissions" << "/admin/users/u7" << "-";
    }
    void matching()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, path);
        QFETCH(QString, id);
        // The optional keeps two results apart: an empty string is a match on a pattern without an
        // id, while no value is no match, shown as "-" in the table.
        const auto m = Router::match(pattern, path);
        QCOMPARE(m ? *m : QStringLiteral("-"), id);
    }

    void pathOfIgnoresQueryAndFragment()
    {
        QCOMPARE(Router::pathOf("/tags?state=active#x"), QStringLiteral("/tags"));
        // Here the "?" belongs to the fragment, so the cut must come at whichever of the two signs
        // stands first.
        QCOMPARE(Router::pathOf("/tags#x?y"), QStringLiteral("/tags"));
    }

    void attached_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("kind"); // 0 none, 1 reader, 2 tag, 3 user
        QTest::addColumn<QString>("shown");
        QTest::newRow("tag with tag") << "/tags/t1" << 2 << "tag|t1|tag Freezer";
        QTest::newRow("tag with nothing") << "/tags/t1" << 0 << "tag|t1|none";
        QTest::newRow("tag with reader ignored") << "/tags/t1" << 1 << "tag|t1|none";
        QTest::newRow("reader with reader") << "/readers/r1" << 1 << "reader|r1|reader Dock";
        QTest::newRow("reader with tag ignored") << "/readers/r1" << 2 << "reader|r1|none";
        QTest::newRow("user with user") << "/admin/users/u1/permissions" << 3 << "perms|u1|user a@b.c";
        QTest::newRow("user with tag ignored") << "/admin/users/u1/permissions" << 2 << "perms|u1|none";
    }
    void attached()
    {
        QFETCH(QString, location);
        QFETCH(int, kind);
        QFETCH(QString, shown);
        Fixture f;
        // Gives the push a page to lie on, so the last check can tell a push (two entries) from a
        // replace (one entry).
        f.router.go("/tags");
        Tag tag;
        tag.name = "Freezer";
        Reader reader;
        reader.name = "Dock";
        UserPublic user;
        user.email = "a@b.c";
        // Each branch is wrapped in Attached because the conditional operator needs one common
        // type for a reader, a tag, a user and nothing.
        const Attached a = kind == 1 ? Attached(reader) : kind == 2 ? Attached(tag) : kind == 3 ? Attached(user) : Attached();
        f.router.push(location, a);
        QCOMPARE(f.shown(), shown);
        QCOMPARE(f.router.stack(), (QStringList{"/tags", location}));
    }

    void replacePushAndBack()
    {
        Fixture f;
        // The spy starts before the first navigation. The seven changes at the end are go, push,
        // push, two pops that succeed, push and go; the refused pop on the last page adds none.
        QSignalSpy changes(&f.router, &Router::locationChanged);
        f.router.go("/");
        QWidget *frame = f.router.shell();
        QVERIFY(frame);
        QCOMPARE(frame->objectName(), QStringLiteral("frame"));
        f.router.push("/tags");
        // A QPointer turns null when its object is deleted, so the check after pop() proves that
        // the page survived under the other one and was not built anew.
        QPointer<QWidget> tags = f.router.currentPage();
        f.router.push("/tags/9?tab=log");
        QCOMPARE(f.router.currentPath(), QStringLiteral("/tags/9"));
        QCOMPARE(f.router.currentLocation(), QStringLiteral("/tags/9?tab=log"));
        QVERIFY(f.router.canPop());
        QVERIFY(f.router.pop());
        QCOMPARE(f.router.currentPage(), tags.data()); // the same page, state kept
        QCOMPARE(f.router.currentPath(), QStringLiteral("/tags"));
        QVERIFY(f.router.pop());
        QVERIFY(!f.router.canPop());
        QVERIFY(!f.router.pop());
        QCOMPARE(f.router.currentPath(), QStringLiteral("/"));
        // Replacing rebuilds the stack with the one page, inside the same frame.
        f.router.push("/tags");
        f.router.go("/tags/1");
        QCOMPARE(f.router.stack(), QStringList{"/tags/1"});
        QCOMPARE(f.router.shell(), frame);
        QCOMPARE(changes.count(), 7);
    }

    void idsTravelAsOneSegment()
    {
        // A server-issued id may hold characters that end a path segment.
        for (const QString &id : {QStringLiteral("a/b?c#d"), QStringLiteral("50%"), QStringLiteral("t 1")}) {
            // Left as it is, "a/b?c#d" would be cut at the "?" by pathOf, and the remaining
            // "/tags/a/b" has one segment too many for the pattern. The id must come back from
            // match exactly as it went in.
            const QString location = ui::locationWithId(QStringLiteral("/tags/"), id);
            QCOMPARE(Router::match(QStringLiteral("/tags/:id"), Router::pathOf(location)), std::optional<QString>(id));
        }
    }

    void replaceToTheShownLocationKeepsItsPage()
    {
        // The page may hold what the user has not dismissed (one-time codes).
        Fixture f;
        f.router.go("/tags");
        QPointer<QWidget> tags = f.router.currentPage();
        f.router.go("/tags");
        QCOMPARE(f.router.currentPage(), tags.data());
        // Shown on top of another page: the page is kept, the one below goes.
        f.router.go("/");
        QPointer<QWidget> home = f.router.currentPage();
        f.router.push("/tags/3");
        QPointer<QWidget> tag = f.router.currentPage();
        f.router.go("/tags/3");
        QCOMPARE(f.router.currentPage(), tag.data());
        QCOMPARE(f.router.stack(), QStringList{"/tags/3"});
        // Waits instead of checking at once, since a page may be deleted only when the event loop
        // runs again. The first tags page left the stack at go("/") and must be gone by then too.
        QTRY_VERIFY(!home);
        QVERIFY(!tags);
    }

    void topLevelLeavesTheShellBehind()
    {
        Fixture f;
        f.router.go("/");
        f.router.push("/tags");
        QPointer<QWidget> frame = f.router.shell();
        f.router.go("/login");
        QVERIFY(!f.router.shell());
        QCOMPARE(f.shown(), QStringLiteral("login||none"));
        QVERIFY(!f.router.canPop());
        // An object given to deleteLater lives until its DeferredDelete event is delivered. The
        // wait and the explicit send bring that about here, before the pointer is checked.
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frame); // gone with its page stack
    }

    void redirectRunsBeforeEveryNavigation()
    {
        Fixture f;
        f.blocked = "/tags";
        f.router.go("/");
        f.router.push("/tags/5", Tag{});
        QCOMPARE(f.router.currentLocation(), QStringLiteral("/login"));
        // The rule sees the path only.
        f.blocked = "/";
        // With "/" as the rule, "/login" itself is blocked as well and answers with "/login"
        // again; the router must still come to rest there.
        f.router.go("/?next=/tags");
        QCOMPARE(f.router.currentLocation(), QStringLiteral("/login"));
        // refresh() re-runs the rule on the current location.
        f.blocked.clear();
        f.router.go("/tags");
        f.blocked = "/tags";
        f.router.refresh();
        QCOMPARE(f.router.currentPath(), QStringLiteral("/login"));
    }

    void redirectLoopStopsAfterFive()
    {
        Fixture f;
        // The rule answers "/tags" for "/" and "/" for "/tags", so it never lets a path through.
        // The router has to stop by its own count and still show some page.
        f.loop = true;
        f.router.go("/");
        QCOMPARE(f.redirects, Router::kMaxRedirects);
        QVERIFY(f.router.currentPage());
    }

    void notFound()
    {
        Fixture f;
        f.router.go("/");
        f.router.go("/nowhere/at/all");
        // The not-found page stands outside the frame, so shell() is null until the button leads
        // back to "/".
        QVERIFY(!f.router.shell());
        QWidget *page = f.router.currentPage();
        QCOMPARE(page->objectName(), QStringLiteral("notFoundPage"));
        auto *home = page->findChild<QPushButton *>("notFoundHome");
        QVERIFY(home);
        QTest::mouseClick(home, Qt::LeftButton);
        QCOMPARE(f.router.currentPath(), QStringLiteral("/"));
        QVERIFY(f.router.shell());
    }

    void navigationFromABuilderRunsAfter()
    {
        // The builder needs the router that is still being constructed, so it goes through a
        // pointer set afterwards. That is early enough, as the builder first runs at go("/a"). Its
        // own go("/b") arrives while "/a" is being built and must win in the end.
        Router *self = nullptr;
        Router router({{"/a", [&](const RouteArgs &) { self->go("/b"); return new QLabel("a"); }},
                       {"/b", [](const RouteArgs &) { return new QLabel("b"); }}},
                      nullptr, nullptr);
        self = &router;
        router.go("/a");
        QCOMPARE(router.currentPath(), QStringLiteral("/b"));
        QCOMPARE(qobject_cast<QLabel *>(router.currentPage())->text(), QStringLiteral("b"));
    }
};

// The pages are real widgets, so the test needs the application object that QTEST_MAIN sets up for
// them.
QTEST_MAIN(RouterTest)
#include "tst_router.moc"
