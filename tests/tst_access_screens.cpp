// The server-wide access screens driven as a user would, against the fake
// server: the two-step verification policy (the 404 rule, the JSON-true
// rule, saving with the switch off), the IP bans (the remaining time, the
// settings save, the manual ban's body and its ruling, lifting by id) and
// the sign-in audit (paging by 50 and a late page of an earlier list).

#include "screens/system/admin_audit_screen.h"
#include "screens/system/admin_ip_bans_screen.h"
#include "screens/system/admin_two_sv_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "typed_text.h"
#include "widgets/form_dialog.h"
#include "widgets/list_controls.h"
#include "widgets/tab_view.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

// twoSvLoad keeps a whole scripted reply in a test data column, and QFETCH finds a column's value
// by its meta type.
Q_DECLARE_METATYPE(ruvo::test::Scripted)

using namespace ruvo;
using namespace ruvo::test;

namespace {

Json user(const char *id, bool enrolled, Json fullName = "Ada Admin")
{
    return {{"id", id}, {"email", std::string(id) + "@ruvo.example"}, {"full_name", std::move(fullName)},
            {"is_superuser", false}, {"totp_enabled", enrolled}};
}

// n entries of a page, numbered from `first`.
Json entries(int n, int first = 0, const char *prefix = "e")
{
    // Starts as an array so that n = 0 gives an empty page rather than a null. A second page
    // passes the first one's size as `first`: entries(50, 50) numbers its ids from 50 to 99, with
    // none shared between the pages.
    Json items = Json::array();
    for (int i = 0; i < n; ++i)
        items.push_back({{"id", numbered(prefix, first + i)},
                         {"event_type", "login_failed"},
                         {"email", numbered("user", first + i)},
                         {"ip_address", "192.0.2.1"},
                         {"success", false},
                         {"created_at", "2026-03-05T13:07:09Z"}});
    return items;
}

// Reads the display text of column 0 in model order, which for these lists is the title of each
// row.
QStringList rowTexts(ui::RecordList *list)
{
    QStringList out;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        out << list->model()->index(r, 0).data().toString();
    return out;
}

} // namespace

// Each test scripts its routes first, because a screen starts loading when it is shown. It then
// shows the screen, waits with the QTRY macros until the replies have arrived, acts through named
// widgets, and compares both the widgets and the requests the server recorded.
class AccessScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    void click(const QString &name) { QTest::mouseClick(f->find(name), Qt::LeftButton); }

private Q_SLOTS:
    // Set once before the first fixture exists, so that local times do not depend on the machine
    // running the tests.
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }
    void init()
    {
        // Built anew for every data row, so request counts and the snack start from nothing: a
        // count of 1 in a test means one request by that row's own screen.
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
        f->signIn();
    }
    // QtTest calls this after a failed check as well, so a test that returns early still gives up
    // its screen and server before the next one starts.
    void cleanup() { f.reset(); }

    // ---- two-step verification policy ----

    void twoSvLoad_data()
    {
        QTest::addColumn<Scripted>("settings");
        QTest::addColumn<QString>("shown");   // "policy", or the state view's text
        QTest::addColumn<bool>("retry");
        QTest::addColumn<bool>("usersAsked");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("checked"); // the selected enforcement ("" none)
        // In the two failure rows `shown` is the message text, and the last two columns are
        // fillers: twoSvLoad reads them in its policy branch alone.
        QTest::newRow("404: not available, no retry, no users")
            << Scripted::json(404, {{"detail", "Not Found"}}) << "Not available on this server." << false << false
            << false << "optional";
        QTest::newRow("403: permission text with retry")
            << Scripted::json(403, {{"detail", "Forbidden"}}) << ui::kPermissionText << true << false << false
            << "optional";
        // The text "true" is not JSON true, so the switch stays off. The enforcement is taken all
        // the same, and its radio is selected behind the switch.
        QTest::newRow("enabled as a text is off")
            << Scripted::json({{"enabled", "true"}, {"enforcement", "required_all"}}) << "policy" << false << true
            << false << "required_all";
        // The number 1 is refused in the same way as the text. A missing enforcement key falls
        // back to "optional", unlike the unknown value in the next row, which selects nothing.
        QTest::newRow("enabled 1 is off, no enforcement is optional")
            << Scripted::json({{"enabled", 1}}) << "policy" << false << true << false << "optional";
        QTest::newRow("unknown enforcement selects none")
            << Scripted::json({{"enabled", true}, {"enforcement", "sometimes"}}) << "policy" << false << true << true
            << "";
    }

    void twoSvLoad()
    {
        QFETCH(Scripted, settings);
        QFETCH(QString, shown);
        QFETCH(bool, retry);
        QFETCH(bool, usersAsked);
        QFETCH(bool, switchOn);
        QFETCH(QString, checked);
        f->server.on("GET", "/admin/2sv/settings", settings);
        // Scripted for the failure rows too, so a users request that is not made is the screen's
        // own decision and not the result of a missing route.
        f->server.on("GET", "/admin/2sv/users", Scripted::json(Json::array({user("u1", true)})));
        auto *screen = f->show(new AdminTwoSvScreen);
        auto *body = f->find<ui::ContentStack>("twoSvBody");
        // Both branches below look at a finished load; without this wait the failure branch could
        // search the state view while it still shows its loading form.
        QTRY_VERIFY(body->stateView()->shown() != ui::StateView::Shown::loading);
        if (shown == QLatin1String("policy")) {
            QTRY_VERIFY(body->showsContent());
            QCOMPARE(f->find<ui::Switch>("allowSwitch")->isChecked(), switchOn);
            // Runs over the screen's own options, so a newly added one is checked too. With an
            // empty `checked` every comparison expects an unselected radio.
            for (const auto &option : AdminTwoSvScreen::_enforcementOptions())
                QCOMPARE(f->find<QRadioButton>("enforcement_" + option.value)->isChecked(), option.value == checked);
            QTRY_COMPARE(f->find<ui::RecordList>("userList")->model()->rowCount(), 1);
        } else {
            QVERIFY(!body->showsContent());
            // The text may sit in one of several labels, some of them hidden. isVisibleTo(body)
            // asks whether a label shows whenever the body does, so the answer does not hang on
            // the state of the window.
            const auto labels = body->stateView()->findChildren<QLabel *>();
            QVERIFY(std::any_of(labels.begin(), labels.end(),
                                [&](QLabel *l) { return l->isVisibleTo(body) && l->text() == shown; }));
            // A button that was not created and one that is hidden both count as no retry, hence
            // the null check inside the comparison.
            auto *retryButton = body->stateView()->findChild<ui::Button *>();
            QCOMPARE(retryButton && retryButton->isVisibleTo(body), retry);
        }
        // That a request stays away can only be shown by waiting: one more than the number
        // recorded so far must fail to arrive within 300 ms.
        if (usersAsked)
            QTRY_COMPARE(countLines(f->screenRequests(), "GET /api/v1/admin/2sv/users"), 1);
        else
            QVERIFY(!f->server.waitForRequests(int(f->server.requests().size()) + 1, 300));
        Q_UNUSED(screen);
    }

    // With the switch off the radios are out of reach, yet "Save" sends the
    // held enforcement with "enabled" false; the reply then rules.
    void twoSvSaveWithSwitchOff()
    {
        f->server.on("GET", "/admin/2sv/settings", Scripted::json({{"enabled", false}, {"enforcement", "required_all"}}));
        // The user list fails here to show that the policy above it still loads and can be saved.
        f->server.on("GET", "/admin/2sv/users", Scripted::json(500, {{"detail", "boom"}}));
        // The delay keeps the save under way long enough to see the busy button and the locked
        // switch. The reply differs from what is sent in both keys, so the checks at the end can
        // tell the server's answer from the local choice.
        f->server.on("PUT", "/admin/2sv/settings",
                     Scripted::json({{"enabled", true}, {"enforcement", "required_superusers"}}).after(200));
        f->show(new AdminTwoSvScreen);
        QTRY_VERIFY(f->find<ui::ContentStack>("twoSvBody")->showsContent());
        // A failed user list is simply no users.
        QTRY_VERIFY(f->visible("noUsers"));
        auto *all = f->find<QRadioButton>("enforcement_required_all");
        auto *optional = f->find<QRadioButton>("enforcement_optional");
        QVERIFY(!f->find("enforcementGroup")->isEnabled());
        // Qt delivers no mouse click to a disabled widget, so the selection has to stay where the
        // load put it.
        QTest::mouseClick(optional, Qt::LeftButton);
        QVERIFY(all->isChecked() && !optional->isChecked());

        click("saveButton");
        // Must be checked before the snack is awaited, since the snack marks the end of the save
        // and the busy state would be over by then.
        QTRY_VERIFY(f->find<ui::Button>("saveButton")->isBusy());
        QVERIFY(!f->find<ui::Switch>("allowSwitch")->isEnabled());
        QTRY_COMPARE(f->snack(), QStringLiteral("Two-step verification policy saved."));
        QCOMPARE(f->server.last().line(), QByteArray("PUT /api/v1/admin/2sv/settings"));
        QCOMPARE(f->server.last().body, QByteArray(R"({"enabled":false,"enforcement":"required_all"})"));
        // Sent as false and answered as true: the switch follows the reply, and the group below is
        // enabled again with it.
        QVERIFY(f->find<ui::Switch>("allowSwitch")->isChecked());
        QVERIFY(f->find<QRadioButton>("enforcement_required_superusers")->isChecked());
        QVERIFY(f->find("enforcementGroup")->isEnabled());
    }

    // Reset only for an enrolled user; the question quotes the full name as
    // held; the reload follows.
    void twoSvReset()
    {
        f->server.on("GET", "/admin/2sv/settings", Scripted::json({{"enabled", true}, {"enforcement", "optional"}}));
        // One user of each kind: u1 has a name but is not enrolled, u2 is enrolled and has a name
        // of two spaces.
        f->server.on("GET", "/admin/2sv/users",
                     Scripted::json(Json::array({user("u1", false), user("u2", true, "  ")})));
        f->server.on("POST", "/admin/2sv/users/u2/reset", Scripted::json({{"message", "ok"}}));
        f->show(new AdminTwoSvScreen);
        auto *list = f->find<ui::RecordList>("userList");
        QTRY_COMPARE(list->model()->rowCount(), 2);
        // Reports a broken model signal as a test failure for as long as it lives, so the reload
        // after the reset is covered as well as the first load.
        QAbstractItemModelTester tester(list->model());
        // Blank full name: titled by the email.
        QCOMPARE(rowTexts(list), (QStringList{"Ada Admin", "u2@ruvo.example"}));
        clickAction(list, 0, 0); // not enrolled: no question (else it would be answered below)
        clickAction(list, 1, 0);
        QString message;
        QVERIFY(f->answerConfirmation(true, nullptr, &message));
        QCOMPARE(message, QStringLiteral("Clear two-step verification enrollment for \"  \"? They will be able to "
                                         "sign in without a second factor until they re-enroll."));
        QTRY_COMPARE(f->snack(), QStringLiteral("Enrollment reset."));
        // A single POST in the whole log shows that the click on the user who is not enrolled sent
        // nothing.
        QCOMPARE(countLines(f->screenRequests(), "POST"), 1);
        // One request from the first load and one from the reload.
        QTRY_COMPARE(countLines(f->screenRequests(), "GET /api/v1/admin/2sv/users"), 2);
    }

    // ---- IP bans ----

    void remaining_data()
    {
        QTest::addColumn<Json>("ban");
        QTest::addColumn<QString>("expected");
        QTest::newRow("59 s") << Json{{"expires_at", "2026-06-01T12:00:59Z"}} << "59s left";
        // 61 seconds is one whole minute, and the second left over is dropped. This row and the
        // next also read the end of the ban from other keys, "expiry" and "banned_until".
        QTest::newRow("61 s") << Json{{"expiry", "2026-06-01T12:01:01Z"}} << "1m left";
        // Exactly 120 minutes: from an hour upwards the minutes are written even when they are
        // zero.
        QTest::newRow("2 h") << Json{{"banned_until", "2026-06-01T14:00:00Z"}} << "2h 0m left";
        // 17:05:30 at +02:00 is 15:05:30 UTC, which is 3 h 5 min 30 s after the fixed noon; the 30
        // seconds are dropped.
        QTest::newRow("3h 5m, with an offset") << Json{{"expires_at", "2026-06-01T17:05:30+02:00"}} << "3h 5m left";
        // The boundary: zero seconds still count as left, and one second earlier, in the next row,
        // is expired.
        QTest::newRow("now") << Json{{"expires_at", "2026-06-01T12:00:00Z"}} << "0s left";
        QTest::newRow("past") << Json{{"expires_at", "2026-06-01T11:59:59Z"}} << "expired";
        // A null does not count as present: "expires_at" is passed over and "expiry", 30 seconds
        // after noon, is used.
        QTest::newRow("first key present wins") << Json{{"expires_at", nullptr}, {"expiry", "2026-06-01T12:00:30Z"}}
                                                << "30s left";
        QTest::newRow("none") << Json{{"ip", "192.0.2.1"}} << "\u2014";
        // A text that cannot be read as a date ends in the same dash as a ban with no date at all.
        QTest::newRow("not a date") << Json{{"expires_at", "soon"}} << "\u2014";
    }

    void remaining()
    {
        QFETCH(Json, ban);
        QFETCH(QString, expected);
        // The present moment is passed in, so the expected texts hold whatever the clock says.
        const QDateTime now = QDateTime::fromString(QStringLiteral("2026-06-01T12:00:00Z"), Qt::ISODate);
        QCOMPARE(AdminIpBansScreen::_remaining(ban, now), expected);
    }

    void banSettings_data()
    {
        QTest::addColumn<QStringList>("typed");  // the three fields
        QTest::addColumn<QString>("snack");
        QTest::addColumn<QByteArray>("sent");    // the PUT body, empty: none
        const QString none = QStringLiteral("No changes to save.");
        QTest::newRow("all blank") << QStringList{"", "", ""} << none << QByteArray();
        // The fields are compared with the loaded values after trimming, so " 300 " equals 300 and
        // nothing is left to save.
        QTest::newRow("as loaded") << QStringList{"8", " 300 ", "3600"} << none << QByteArray();
        // Only the key that changed is sent. The blank third field means "leave as it is", not
        // zero, so "ban_seconds" is missing from the body.
        QTest::newRow("one change") << QStringList{"9", "300", ""} << "Ban settings saved."
                                    << QByteArray(R"({"attempts_threshold":9})");
        // The 9 is a valid change, but one bad field holds back the whole save, so no part of it
        // is sent.
        QTest::newRow("negative window stops all")
            << QStringList{"9", "-1", "3600"} << "Window seconds must be a non-negative whole number." << QByteArray();
        QTest::newRow("fraction") << QStringList{"8", "2.5", "3600"}
                                  << "Window seconds must be a non-negative whole number." << QByteArray();
        // All three fields are wrong, and the message names the first in screen order.
        QTest::newRow("first invalid field wins")
            << QStringList{"x", "y", "z"} << "Attempts threshold must be a non-negative whole number." << QByteArray();
        // Zero is an accepted threshold. The 300 matches what was loaded and is left out, so the
        // body has two keys.
        QTest::newRow("zero and ban") << QStringList{"0", "300", "60"} << "Ban settings saved."
                                      << QByteArray(R"({"attempts_threshold":0,"ban_seconds":60})");
    }

    void banSettings()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, snack);
        QFETCH(QByteArray, sent);
        f->server.on("GET", "/admin/ip-bans", Scripted::json(Json::array()));
        f->server.on("GET", "/admin/ip-bans/settings",
                     Scripted::json({{"attempts_threshold", 8}, {"window_seconds", 300}, {"ban_seconds", 3600}}));
        // 11 is typed in no row and "ban_seconds" is missing on purpose, so fields that show 11
        // and a blank must have been filled from this reply.
        f->server.on("PUT", "/admin/ip-bans/settings",
                     Scripted::json({{"attempts_threshold", 11}, {"window_seconds", 300}}));
        f->show(new AdminIpBansScreen);
        auto *threshold = f->find<QLineEdit>("attemptsThreshold");
        // Typing has to wait for the loaded values; otherwise the reply could arrive later and
        // overwrite what was typed.
        QTRY_COMPARE(threshold->text(), QStringLiteral("8"));
        QVERIFY(f->visible("noBans"));
        const QStringList names{"attemptsThreshold", "windowSeconds", "banSeconds"};
        for (int i = 0; i < 3; ++i) {
            auto *field = f->find<QLineEdit>(names[i]);
            // The Delete key is needed as well as the selection: for an empty entry keyClicks
            // types nothing, and the loaded value would stay in the field.
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Delete);
            QTest::keyClicks(field, typed[i]);
        }
        click("saveSettings");
        QTRY_COMPARE(f->snack(), snack);
        QCOMPARE(countLines(f->screenRequests(), "PUT"), sent.isEmpty() ? 0 : 1);
        if (!sent.isEmpty()) {
            // These checks do not wait: once the snack is seen, the fields must already hold the
            // reply.
            QCOMPARE(f->server.last().body, sent);
            // Refilled from the reply; a key it lacks empties its field.
            QCOMPARE(threshold->text(), QStringLiteral("11"));
            QCOMPARE(f->find<QLineEdit>("banSeconds")->text(), QString());
        } else {
            QCOMPARE(f->find<QLineEdit>("windowSeconds")->text(), typed[1]); // what was typed stays
        }
    }

    void manualBan_data()
    {
        QTest::addColumn<QStringList>("typed"); // address, reason, duration
        QTest::addColumn<QByteArray>("sent");   // empty: nothing sent
        QTest::addColumn<QString>("error");     // the dialog's red line
        QTest::addColumn<bool>("closed");
        // A reason of blanks and an empty duration leave their keys out of the body instead of
        // sending empty values.
        QTest::newRow("address only, trimmed") << QStringList{" 198.51.100.7 ", "  ", ""}
                                               << QByteArray(R"({"ip":"198.51.100.7"})") << "" << true;
        // The ends of the reason are trimmed while its inner space stays, and "+600" is read as
        // the number 600.
        QTest::newRow("reason and duration")
            << QStringList{"198.51.100.7", " brute force ", "+600"}
            << QByteArray(R"({"ip":"198.51.100.7","reason":"brute force","ban_seconds":600})") << "" << true;
        const QString rule = QStringLiteral("Ban duration must be a positive whole number of seconds.");
        // The leading 1 is not taken as one second: a text that is not a whole number is refused,
        // and the dialog stays open with the rule.
        QTest::newRow("1h bans nothing") << QStringList{"198.51.100.7", "", "1h"} << QByteArray() << rule << false;
        // Zero is refused here, although the threshold field of the ban settings accepts it.
        QTest::newRow("zero") << QStringList{"198.51.100.7", "", "0"} << QByteArray() << rule << false;
        QTest::newRow("negative") << QStringList{"198.51.100.7", "", "-5"} << QByteArray() << rule << false;
        // With no address there is nothing to ban, so the reason and duration are dropped without
        // an error, valid as they are.
        QTest::newRow("blank address closes silently") << QStringList{"  ", "spam", "60"} << QByteArray() << "" << true;
        // Every Unicode blank at the ends goes, from the address (then
        // checked as blank) and from the reason alike.
        for (const char16_t blank : {u'\u00a0', u'\u2007', u'\u3000'}) {
            const QString b(QChar{blank});
            // The code point is formatted into the row's name, for example "U+00A0 alone", so that
            // a failure tells which blank caused it.
            QTest::addRow("U+%04X alone: an address of blanks closes silently", unsigned(blank))
                << QStringList{b + b, "spam", "60"} << QByteArray() << "" << true;
            // The reason consists of blanks alone and is left out, and the duration is still read
            // as 60 with the blank before it.
            QTest::addRow("U+%04X at the ends", unsigned(blank))
                << QStringList{b + "192.0.2.7" + b, b + b, b + "60"} << QByteArray(R"({"ip":"192.0.2.7","ban_seconds":60})")
                << "" << true;
        }
    }

    void manualBan()
    {
        QFETCH(QStringList, typed);
        QFETCH(QByteArray, sent);
        QFETCH(QString, error);
        QFETCH(bool, closed);
        f->server.on("GET", "/admin/ip-bans", Scripted::json(Json::array()));
        f->server.on("GET", "/admin/ip-bans/settings", Scripted::json(Json::object()));
        f->server.on("POST", "/admin/ip-bans", Scripted::json({{"id", "b9"}}));
        auto *screen = f->show(new AdminIpBansScreen);
        QTRY_VERIFY(f->find<ui::ContentStack>("ipBansBody")->showsContent());
        click("banButton");
        // The dialog comes into being with the click, so the pointer is fetched after this wait.
        QTRY_VERIFY(screen->banDialog() && screen->banDialog()->isVisible());
        ui::FormDialog *dialog = screen->banDialog();
        // Opening the dialog must put the keyboard on the address field, so that an administrator
        // can type at once.
        QTRY_COMPARE(QApplication::focusWidget(), dialog->findChild<QLineEdit *>("banAddress"));
        const QStringList names{"banAddress", "banReason", "banDuration"};
        for (int i = 0; i < 3; ++i)
            typeText(dialog->findChild<QLineEdit *>(names[i]), typed[i]);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // After closing, banDialog() is null and `dialog` may point to a deleted object, which is
        // why the code below uses it only when `closed` is false.
        if (closed)
            QTRY_VERIFY(!screen->banDialog());
        if (!sent.isEmpty()) {
            QTRY_COMPARE(f->snack(), QStringLiteral("IP banned."));
            QCOMPARE(countLines(f->screenRequests(), "POST /api/v1/admin/ip-bans"), 1);
            // Looks through the whole log, because the reload that follows the ban makes its
            // requests after the POST and last() could be one of them.
            for (const RecordedRequest &r : f->server.requests())
                if (r.method == "POST" && r.path == "/api/v1/admin/ip-bans")
                    QCOMPARE(r.body, sent);
            // The prefix matches the settings path too: list and settings make two requests on the
            // first load and two more on the reload, four in all.
            QTRY_COMPARE(countLines(f->screenRequests(), "GET /api/v1/admin/ip-bans"), 4); // reloaded
        } else {
            QVERIFY(!f->server.waitForRequests(int(f->server.requests().size()) + 1, 300));
            if (!closed) {
                QCOMPARE(dialog->error().value_or(QString()), error);
                // A refused ban leaves the dialog open, so it is closed here before the fixture
                // goes.
                dialog->reject();
            }
            QCOMPARE(f->snack(), QString());
        }
    }

    // Lifting sends the ban's id, never its address; a ban without "ip" is
    // named by "ip_address".
    void unbanById()
    {
        // The second ban has no "id", so its row can be shown but offers nothing that a DELETE
        // could name.
        f->server.on("GET", "/admin/ip-bans",
                     Scripted::json(Json::array({{{"id", "b1"}, {"ip_address", "203.0.113.5"}, {"reason", ""}},
                                                 {{"ip", "198.51.100.1"}}})));
        f->server.on("GET", "/admin/ip-bans/settings", Scripted::json(500, {{"detail", "boom"}}));
        f->server.on("DELETE", "/admin/ip-bans/b1", Scripted::json({{"message", "Ban lifted"}}));
        f->show(new AdminIpBansScreen);
        auto *list = f->find<ui::RecordList>("banList");
        QTRY_COMPARE(list->model()->rowCount(), 2);
        QCOMPARE(rowTexts(list), (QStringList{"203.0.113.5", "198.51.100.1"}));
        QVERIFY(f->find<QLineEdit>("attemptsThreshold")->text().isEmpty()); // settings failed silently
        clickAction(list, 1, 0); // no id: nothing to lift
        clickAction(list, 0, 0);
        QString message;
        QVERIFY(f->answerConfirmation(true, nullptr, &message));
        // The address belongs to the first row, so the click on the row without an id has not put
        // up a question of its own.
        QCOMPARE(message, QStringLiteral("Remove the ban on \"203.0.113.5\"?"));
        QTRY_COMPARE(f->snack(), QStringLiteral("Ban lifted."));
        QCOMPARE(countLines(f->screenRequests(), "DELETE /api/v1/admin/ip-bans/b1"), 1);
        // Counts every DELETE, whatever its path; together with the check above, it shows that the
        // row without an id sent nothing.
        QCOMPARE(countLines(f->screenRequests(), "DELETE"), 1);
    }

    // ---- sign-in audit ----

    // A session's ACTIVE or ENDED badge stands right after the name, on its
    // line, in the same place whether or not the row offers "Revoke".
    void sessionBadgeAfterTheName()
    {
        f->server.on("GET", "/admin/auth-events", Scripted::json(Json::array()));
        // The sessions differ in "ended_at" alone, and that key decides between ACTIVE and ENDED.
        f->server.on("GET", "/admin/sessions",
                     Scripted::json(Json::array({{{"id", "s1"}, {"email", "ann@ruvo.example"}, {"ip", "192.0.2.1"}},
                                                 {{"id", "s2"}, {"email", "ann@ruvo.example"}, {"ip", "192.0.2.1"},
                                                  {"ended_at", "2026-03-05T13:07:09Z"}}})));
        f->show(new AdminAuditScreen);
        // The sessions stand on the second tab, index 1.
        f->find<ui::TabView>("auditTabs")->setCurrentIndex(1);
        auto *list = f->find<ui::RecordList>("sessionList");
        QTRY_COMPARE(list->model()->rowCount(), 2);
        const ui::RowSpec active = list->recordModel()->rowSpec(0), ended = list->recordModel()->rowSpec(1);
        // One cell in each row means that the badge is part of the name's cell, as its trailing
        // text, and not a cell of its own.
        QCOMPARE(active.cells.size(), size_t(1));
        QCOMPARE(ended.cells.size(), size_t(1));
        QCOMPARE(active.cells[0].trailing, "ACTIVE");
        QCOMPARE(ended.cells[0].trailing, "ENDED");
        QVERIFY(active.cells[0].trailingBadge && ended.cells[0].trailingBadge);
        QCOMPARE(active.actions.size(), size_t(1));
        QVERIFY(ended.actions.empty());
        // Only the active row has an action button; equal left edges show that the button does not
        // shift the name.
        QCOMPARE(list->rowGeometry(0).cells.at(0).left(), list->rowGeometry(1).cells.at(0).left());
    }

    void auditPaging_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second"); // -1: not asked
        QTest::addColumn<bool>("moreAfter");
        // A full page of 50 leaves open whether more follows, so "Load more" is offered; the empty
        // second page settles it and the button goes.
        QTest::newRow("50, then an empty page") << 50 << 0 << false;
        QTest::newRow("50, then 50 more") << 50 << 50 << true;
        // One entry short of a full page already proves the end, so no second request is needed to
        // find out.
        QTest::newRow("49: no more") << 49 << -1 << false;
    }

    void auditPaging()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(bool, moreAfter);
        f->server.on("GET", "/admin/auth-events", [&](const RecordedRequest &r) {
            // Chooses the page by its offset. The second page is numbered from `first`, so its
            // entries continue the list instead of repeating it.
            return Scripted::json(r.query.startsWith("skip=0&") ? entries(first) : entries(second, first));
        });
        // Fails the sessions tab while the events load normally, to show that each tab keeps its
        // own state.
        f->server.on("GET", "/admin/sessions", Scripted::json(403, {{"detail", "Forbidden"}}));
        f->show(new AdminAuditScreen);
        auto *list = f->find<ui::RecordList>("eventList");
        QTRY_COMPARE(list->model()->rowCount(), first);
        QAbstractItemModelTester tester(list->model());
        QCOMPARE(rowTexts(list).first(), QStringLiteral("Login failed"));
        auto *more = qobject_cast<ui::LoadMoreButton *>(list->footer());
        // The footer exists in every row; what changes is its visibility, and a `second` of -1
        // stands for a hidden button.
        QCOMPARE(more->isVisibleTo(list), second >= 0);
        if (second >= 0) {
            QTest::mouseClick(more->button(), Qt::LeftButton);
            QTRY_COMPARE(countLines(f->screenRequests(), "GET /api/v1/admin/auth-events?skip=50&limit=50"), 1);
            // The recorded request only shows that the page was asked for. Its rows can be counted
            // once the button has stopped loading.
            QTRY_VERIFY(!more->loading());
            QCOMPARE(list->model()->rowCount(), first + second);
            QCOMPARE(more->isVisibleTo(list), moreAfter);
        }
        // The other tab failed on its own.
        QTRY_COMPARE(f->find<ui::ContentStack>("sessionsBody")->stateView()->shown(), ui::StateView::Shown::error);
        // Still a single request after the events were paged: "Load more" on one tab asks nothing
        // for the other.
        QCOMPARE(countLines(f->screenRequests(), "GET /api/v1/admin/sessions?skip=0&limit=50&active_only=false"), 1);
    }
};

// Supplies main() with the QApplication that widgets need. The .moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(AccessScreensTest)
#include "tst_access_screens.moc"
