// One user's permissions driven as a user would, against the fake server:
// it follows the selected organisation (a switch reloads, a theme switch
// does not, and a late answer for the previous organisation is dropped),
// "No organisation selected." at once, grants matched by the text form of
// "user_id", the preset grid's columns, and what "Apply role" sends.

#include "screens/admin/user_permissions_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "widgets/tile_grid.h"

#include <QAbstractButton>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// These paths leave out "/api/v1": the fake server is scripted without the prefix, while recorded
// request lines carry it, so expectations put it back in front.
const QByteArray kGrantsA = "/organisations/o1/permissions";
const QByteArray kGrantsB = "/organisations/o2/permissions";

// Builds one grant as the server would send it. A null type or resource leaves its key out, but a
// null user or permission is sent as JSON null. Arguments are Json so that a test can mix 42 with
// "42" and 15 with "15".
Json grant(Json user, Json type, Json resource, Json permission)
{
    Json g{{"user_id", std::move(user)}, {"permission", std::move(permission)}};
    if (!type.is_null())
        g["resource_type"] = std::move(type);
    if (!resource.is_null())
        g["resource_id"] = std::move(resource);
    return g;
}

// The id is the number 42 here while open() passes the text "42", so the two forms meet in these
// tests.
UserPublic ann() { return UserPublic::fromJson({{"id", 42}, {"email", "ann@example.com"}, {"full_name", "Ann Lee"}}); }

} // namespace

// QtTest runs init() before and cleanup() after each test and each data row, so scripted answers
// and recorded requests never carry over.
class UserPermissionsScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    // Pass std::nullopt to open the screen with only the id known; the subtitle then says "User"
    // instead of a name.
    UserPermissionsScreen *open(std::optional<UserPublic> user = ann(), QSize size = QSize(1000, 800))
    {
        return f->show(new UserPermissionsScreen("42", std::move(user)), size);
    }
    // Gives one string per visible grant line, the text and the badge joined by a space, as in
    // "tag RCU" or "reader (r1) FULL".
    QStringList grantTexts()
    {
        QStringList out;
        for (QWidget *line : f->find("grantLines")->findChildren<QWidget *>("grantLine"))
            out << line->findChild<QLabel *>("grantText")->text() + " "
                       + line->findChild<ui::StatusBadge *>("grantBadge")->label();
        return out;
    }
    QString error() { return f->text("stateErrorText"); }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    void cleanup() { f.reset(); }

    void withoutOrganisationAtOnce()
    {
        // Replaces the account that init() served with one that has an empty list, before signing
        // in reads it.
        f->serveAccount({}, Json::array());
        f->signIn();
        open(std::nullopt);
        // A plain QCOMPARE, not QTRY_COMPARE: the error must already stand when open() returns.
        QCOMPARE(f->find<ui::StateView>("permissionsState")->shown(), ui::StateView::Shown::error);
        QCOMPARE(error(), ui::kNoOrganisationText);
        QVERIFY(f->find("stateRetry")->isVisible());
        QVERIFY(!f->find("permissionsContent")->isVisible());
        QCOMPARE(f->text("permissionsSubtitle"), "Set the access role for User in this organisation.");
        // Gives a request sent by mistake time to arrive; without the wait the empty list would
        // prove little.
        QTest::qWait(30);
        QVERIFY(f->screenRequests().isEmpty());
    }

    // Grants of this user only, by the text form of "user_id", in the
    // server's order; what each line reads.
    void grantsOfThisUser()
    {
        // Five grants go in and three come out: 42 and "42" both match the user, "7" and null do
        // not. Permission 7 reads RCU, 15 reads FULL even as text, and 14 reads WRITE; a missing
        // type shows as a dash.
        f->server.on("GET", kGrantsA,
                     Scripted::json({{"data", Json::array({grant(42, "tag", nullptr, 7), grant("7", "tag", nullptr, 15),
                                                           grant("42", "reader", "r1", "15"),
                                                           grant(42, nullptr, nullptr, 14), grant(nullptr, "x", nullptr, 1)})}}));
        f->signIn();
        open();
        QTRY_VERIFY(f->find("permissionsContent")->isVisible());
        QCOMPARE(grantTexts(), (QStringList{"tag RCU", "reader (r1) FULL", "\u2014 WRITE"}));
        // The escapes are Unicode's isolate marks around each inserted name, which keep a
        // right-to-left name from reordering the sentence.
        QCOMPARE(f->text("permissionsSubtitle"), "Set the access role for \u2068Ann Lee\u2069 in \u2068Acme\u2069.");
        QCOMPARE(f->screenRequests(), QList<QByteArray>{"GET /api/v1" + kGrantsA});
    }

    // An organisation switch reloads for the new one and keeps the chosen
    // preset; a theme switch loads nothing; the answer for the organisation
    // left behind, arriving last, is dropped.
    void followsTheOrganisation()
    {
        f->server.on("GET", kGrantsA, Scripted::json(Json::array({grant(42, "tag", nullptr, 1)})));
        f->server.on("GET", kGrantsB, Scripted::json(Json::array({grant(42, "reader", nullptr, 15)})));
        f->signIn();
        auto *screen = open();
        QTRY_COMPARE(grantTexts(), QStringList{"tag R"});
        // Chosen before the switch so that the later check of roleKey() can show the choice
        // survived the reload.
        QTest::mouseClick(f->find("preset_operator"), Qt::LeftButton);
        runSync(f->state()->toggleTheme());
        // Leaves time for a wrong reload to reach the server; the count must stay at the single
        // first load.
        QTest::qWait(30);
        QCOMPARE(f->screenRequests().size(), 1);

        f->selectOrganisation("o2");
        QTRY_COMPARE(grantTexts(), QStringList{"reader FULL"});
        QCOMPARE(f->text("permissionsSubtitle"), "Set the access role for \u2068Ann Lee\u2069 in \u2068Beta\u2069.");
        QCOMPARE(screen->roleKey(), std::optional<QString>("operator"));
        QVERIFY(static_cast<QAbstractButton *>(f->find("preset_operator"))->isChecked());

        // Back to o1, whose answer is slow, then on to o2 at once.
        f->server.on("GET", kGrantsA, Scripted::json(Json::array({grant(42, "tag", nullptr, 1)})).after(300));
        // A third, different grant: "item RC" can come only from the second load of o2, not from
        // lines left over from its first.
        f->server.on("GET", kGrantsB, Scripted::json(Json::array({grant(42, "item", nullptr, 3)})));
        f->selectOrganisation("o1");
        f->selectOrganisation("o2");
        QTRY_COMPARE(grantTexts(), QStringList{"item RC"});
        // Four loads in all: o1, o2, o1 again and o2 again.
        QTRY_COMPARE(f->screenRequests().size(), 4);
        QVERIFY(f->server.waitUntilHandled("GET /api/v1" + kGrantsA)); // the slow answer has come
        QCOMPARE(grantTexts(), QStringList{"item RC"});
        QCOMPARE(f->text("permissionsSubtitle"), "Set the access role for \u2068Ann Lee\u2069 in \u2068Beta\u2069.");
    }

    void applyRole()
    {
        int loads = 0;
        // The first load answers with no grants and later ones with one, so the line seen after
        // applying proves that the screen loaded again.
        f->server.on("GET", kGrantsA, [&loads](const RecordedRequest &) {
            ++loads;
            return loads == 1 ? Scripted::json(Json::array())
                              : Scripted::json(Json::array({grant(42, "tag", nullptr, 7)}));
        });
        // The delay keeps the request open long enough to see the applying state and the disabled
        // button.
        f->server.on("POST", "/organisations/o1/setup-user-permissions", Scripted::json({{"ok", true}}).after(100));
        f->signIn();
        auto *screen = open();
        QTRY_VERIFY(f->find("permissionsContent")->isVisible());
        // No grants: the grid and the button, no grants card.
        QVERIFY(!f->find("grantsCard")->isVisible());
        auto *apply = static_cast<QAbstractButton *>(f->find("applyRole"));
        QVERIFY(!apply->isEnabled());
        for (const char *name : {"preset_none", "preset_admin", "preset_operator", "preset_readonly"})
            QVERIFY(!static_cast<QAbstractButton *>(f->find(name))->isChecked());

        // "None" counts as a choice and enables the button, yet applying it sends nothing: the
        // request count stays at the one load.
        QTest::mouseClick(f->find("preset_none"), Qt::LeftButton);
        QVERIFY(apply->isEnabled());
        QVERIFY(static_cast<QAbstractButton *>(f->find("preset_none"))->isChecked());
        QTest::mouseClick(apply, Qt::LeftButton);
        QTRY_COMPARE(f->snack(), "No role applied.");
        QTest::qWait(30);
        QCOMPARE(f->screenRequests().size(), 1);

        // By keyboard: Space on a card chooses it.
        f->find("preset_operator")->setFocus();
        QTest::keyClick(f->find("preset_operator"), Qt::Key_Space);
        QCOMPARE(screen->roleKey(), std::optional<QString>("operator"));
        QVERIFY(!static_cast<QAbstractButton *>(f->find("preset_none"))->isChecked());
        QTest::mouseClick(apply, Qt::LeftButton);
        // Checked straight after the click, with no event loop turn between, so the button must
        // lock before the answer comes.
        QVERIFY(screen->applying());
        QVERIFY(!apply->isEnabled());
        QTRY_VERIFY(f->snacks().contains("Permissions updated."));
        QTRY_COMPARE(grantTexts(), QStringList{"tag RCU"});
        const QList<RecordedRequest> all = f->server.requests();
        // The reload is the last request, so the POST is the one before it.
        const RecordedRequest &post = all[all.size() - 2];
        QCOMPARE(post.line(), "POST /api/v1/organisations/o1/setup-user-permissions");
        QCOMPARE(post.body, QByteArray(R"({"user_id":"42","role":"operator"})"));
        QCOMPARE(f->server.last().line(), "GET /api/v1" + kGrantsA);
        QVERIFY(apply->isEnabled());
        QVERIFY(static_cast<QAbstractButton *>(f->find("preset_operator"))->isChecked());
        grabToPng(screen, "permissions-dark");
    }

    void loadFailureWithRetry()
    {
        f->server.on("GET", kGrantsA, Scripted::json(403, {{"detail", "Not allowed here"}}));
        f->signIn();
        open();
        QTRY_COMPARE(error(), "Not allowed here"); // the load's own text
        // Scripting the same path again replaces the 403, so the retry gets a good answer.
        f->server.on("GET", kGrantsA, Scripted::json(Json::array()));
        QTest::mouseClick(f->find("stateRetry"), Qt::LeftButton);
        QTRY_VERIFY(f->find("permissionsContent")->isVisible());
    }

    void columns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrow") << 500 << 1;
        QTest::newRow("two fit") << 700 << 2;
        QTest::newRow("wide stays at two") << 1400 << 2;
    }
    void columns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        f->server.on("GET", kGrantsA, Scripted::json(Json::array()));
        f->signIn();
        open(ann(), QSize(width, 800));
        QTRY_VERIFY(f->find("permissionsContent")->isVisible());
        auto *grid = f->find<ui::TileGrid>("presetGrid");
        // Uses the grid's own width, which is what is left of the window's after the page's
        // margins.
        QCOMPARE(grid->columnsFor(grid->width()), columns);
        QCOMPARE(grid->tile(0)->height(), 120);
        // The second tile shares the first one's row exactly when two columns are expected.
        QCOMPARE(grid->tile(1)->y() == grid->tile(0)->y(), columns == 2);
    }
};

// QTEST_MAIN creates a QApplication, which widgets need.
QTEST_MAIN(UserPermissionsScreenTest)
#include "tst_user_permissions_screen.moc"
