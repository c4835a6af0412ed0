// The sign-in page driven as a user would, against the fake server over
// real HTTP: the demo question and its 600 ms wait, the three ways in with
// every failure text, the busy interlocks, the theme switch, and pictures of
// the page in both themes.

#include "api/http.h"
#include "screens/account/login_screen.h"
#include "screens/account/splash_screen.h"
#include "state/app_state.h"
#include "support/fake_server.h"
#include "support/test_util.h"
#include "theme/app_theme.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// Two of the page's subtitles, each compared in more than one test. The challenge has a third,
// which its own tests spell out.
const QString kDemoOffer = QStringLiteral("Explore a live RUVO demo");
const QString kSignInTitle = QStringLiteral("Sign in to your dashboard");

// Builds the body of a demo-on answer. With no argument the hours key is left out altogether
// instead of sent as null, so demoOn() gives {"enabled":true} and demoOn(6) adds
// "purge_interval_hours":6.
Json demoOn(std::optional<int> hours = std::nullopt)
{
    Json j = {{"enabled", true}};
    if (hours)
        j["purge_interval_hours"] = *hours;
    return j;
}

// Counts the recorded requests whose line equals `line` in full. The recorded lines carry the
// /api/v1 prefix that the paths given to on() leave out, so callers must write "GET
// /api/v1/demo/banner" here.
int countOf(const FakeServer &server, const QByteArray &line)
{
    int n = 0;
    // The comparison binds tighter than +=, so a match adds 1 and anything else adds 0.
    for (const auto &l : server.lines())
        n += l == line;
    return n;
}

} // namespace

// Each test scripts the fake server's answers, calls open() or one of the helpers built on it,
// then presses keys and buttons found by object name and checks three things: what is visible,
// what the state holds and which requests arrived. The order of requests matters throughout: the
// demo question comes first, then the password step, then the code, and several tests pick a
// request by that index.
class LoginScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _home;
    // HOME as it was before the run. It is read once in initTestCase() and put back by each
    // cleanup().
    QByteArray _savedHome;
    std::unique_ptr<FakeServer> _server;
    // Declared in order of dependence: the state is built on the storage and the page on the
    // state. Members are destroyed in reverse, so the page goes before what it points to.
    std::unique_ptr<AppStorage> _storage;
    std::unique_ptr<AppState> _state;
    std::unique_ptr<LoginScreen> _screen;

    // A signed-out session whose stored server is `baseUrl` (the fake
    // server by default), and the page on screen.
    void open(std::optional<QString> baseUrl = std::nullopt)
    {
        // A new credential store for each page, so no token is carried over from an earlier test
        // and bootstrap() can end signed out.
        _storage = std::make_unique<AppStorage>(std::make_shared<MemoryCredentialStore>());
        // Only a missing argument falls back to the fake server. An empty QString is still a value
        // and is stored as it is, which is how emptyServerAsksNothing gets a page without an
        // address.
        runSync(_storage->setString(QStringLiteral("base_url"), baseUrl.value_or(_server->baseUrl())));
        _state = std::make_unique<AppState>(*_storage);
        // What the root window does with the theme on every notification.
        connect(_state.get(), &AppState::changed, _state.get(),
                [s = _state.get()] { ThemeController::instance().setMode(s->themeMode(), false); });
        // Comes after the address is stored and the theme handler connected, so both are in place
        // when the state starts.
        runSync(_state->bootstrap());
        QCOMPARE(_state->status(), AuthStatus::signedOut);
        // The page asks the demo question by itself, without a press. A test therefore has to
        // script /demo/banner, and any short time-out for it, before it calls open().
        _screen = std::make_unique<LoginScreen>(_state.get());
        _screen->resize(1280, 800);
        _screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(_screen.get()));
    }

    // Looks through all descendants of the page, hidden ones included, for object name and type
    // together. A miss ends the whole run through qFatal, so callers can use the result without a
    // null check; renaming a widget in the page shows up here.
    template <typename T = QWidget> T *w(const char *name)
    {
        T *found = _screen->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no widget %s", name);
        return found;
    }
    QString subtitle() { return w<QLabel>("subtitle")->text(); }
    // Text left in a hidden error box counts as no error, so an empty result means that the user
    // sees no failure.
    QString error() { return w("errorBox")->isVisible() ? w<QLabel>("errorText")->text() : QString(); }
    // isVisible() also takes the parents into account: a widget inside a hidden section is not
    // shown, whatever its own flag says.
    bool shown(const char *name) { return w(name)->isVisible(); }

    // Scripts the account, version and organisation answers for a session that gets signed in. The
    // tests with a success row call it before the press; the failure rows get the same answers and
    // do without them.
    void serveAccount()
    {
        _server->on("GET", "/users/me", Scripted::json({{"id", "u1"}, {"email", "ann@example.com"}}));
        _server->on("GET", "/utils/version", Scripted::json({{"version", "2.4.1"}}));
        _server->on("GET", "/organisations/", Scripted::json(Json::array({{{"id", "o1"}, {"name", "Acme"}}})));
    }

    // The password form after a demo-off answer.
    void openPasswordForm()
    {
        _server->on("GET", "/demo/banner", Scripted::json({{"enabled", false}}));
        open();
        // The form appears once the demo answer has been handled, so on return the demo question
        // is request 0 and the next request will be 1. signIn() reads its request by that index.
        QTRY_VERIFY(shown("passwordForm"));
    }

    // Sends real key events straight to each field, whichever has the focus. The text goes in at
    // the cursor and replaces nothing, so the fields should be empty when this is called.
    void typeCredentials(const QString &email, const QString &password)
    {
        QTest::keyClicks(w<QLineEdit>("emailField"), email);
        QTest::keyClicks(w<QLineEdit>("passwordField"), password);
    }

    // Opens the challenge with token "t1".
    void openChallenge()
    {
        openPasswordForm();
        // A scripted answer stays in force until the same path is scripted again. Pressing Sign In
        // a second time therefore opens a second challenge, as backLeavesTheChallenge does.
        _server->on("POST", "/login/access-token",
                    Scripted::json({{"mfa_required", true}, {"mfa_token", "t1"}}));
        typeCredentials(QStringLiteral("ann@example.com"), QStringLiteral("pw"));
        QTest::mouseClick(w("signInButton"), Qt::LeftButton);
        // Two requests are on record from here on, the demo question and the password step, so a
        // code sent next is request 2.
        QTRY_VERIFY(shown("challengeSection"));
    }

    // The object name belongs to the action, not to the button: QLineEdit makes a tool button of
    // its own for an action added to it. The action's associated objects include both the field
    // and that button, and the cast picks out the button.
    QToolButton *eyeButton()
    {
        for (QObject *o : w<QLineEdit>("passwordField")->findChild<QAction *>("passwordEye")->associatedObjects())
            if (auto *b = qobject_cast<QToolButton *>(o))
                return b;
        // qFatal does not return, which is why no value follows it.
        qFatal("no eye button");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Has to be read here, before the first init() points HOME at a temporary directory.
        _savedHome = qgetenv("HOME");
        // Through light, so the dark palette is really pushed to the widgets.
        ThemeController::instance().setMode(ThemeMode::light, false);
        // Leaves the run in dark mode, the theme that the tests start from; themeSwitch expects
        // its first tooltip to offer light.
        ThemeController::instance().setMode(ThemeMode::dark, false);
    }

    // Qt Test calls this before each test function and before each row of a data-driven one, so
    // rows share neither server nor home directory.
    void init()
    {
        _home = std::make_unique<QTemporaryDir>();
        // Set before open() makes the storage, so that anything looked up under HOME starts from
        // an empty directory.
        qputenv("HOME", _home->path().toUtf8());
        _server = std::make_unique<FakeServer>();
        // Far above the longest scripted delay of 5 s, so a slow answer is merely slow. Tests
        // about time-outs lower the value themselves. The setting is shared by the whole process,
        // and cleanup() has to put it back.
        http::timeouts().standardMs = 30'000;
    }

    void cleanup()
    {
        // The page goes first because it holds a pointer to the state, then the state, which holds
        // the storage. The server goes last, so it is still there while the page and state are
        // being taken down.
        _screen.reset();
        _state.reset();
        _storage.reset();
        _server.reset();
        // Puts the default time-outs back, so that a test which lowered them to 300 or 400 ms does
        // not affect the next.
        http::timeouts() = {};
        // The controller outlives the tests. Without this, a test that ended in light mode would
        // hand that theme to the next one.
        ThemeController::instance().setMode(ThemeMode::dark, false);
        // The temporary directory itself stays until the next init() replaces it or the test
        // object is destroyed.
        qputenv("HOME", _savedHome);
    }

    // ---- the demo question ----

    void demoAnswer_data()
    {
        // `offer` decides between the two outcomes: the demo box with `line` as its text, or the
        // plain password form. `line` is left empty in the rows without an offer, where it is not
        // compared.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("offer");
        QTest::addColumn<QString>("line");
        QTest::newRow("on, 6 h") << 200 << QByteArray(R"({"enabled":true,"purge_interval_hours":6})") << true
                                 << "No signup required. Data resets every 6h.";
        QTest::newRow("on, no hours: 4") << 200 << QByteArray(R"({"enabled":true})") << true
                                         << "No signup required. Data resets every 4h.";
        // From this row down the result is the same: the password form and no error. A boolean
        // true is required, so the text "true" does not switch the demo on, and an error status, a
        // wrong shape or a body that cannot be parsed all count as off.
        QTest::newRow("enabled as text: off") << 200 << QByteArray(R"({"enabled":"true"})") << false << "";
        QTest::newRow("off") << 200 << QByteArray(R"({"enabled":false})") << false << "";
        QTest::newRow("404: off") << 404 << QByteArray(R"({"detail":"Not Found"})") << false << "";
        QTest::newRow("array: off") << 200 << QByteArray("[1]") << false << "";
        QTest::newRow("not json: off") << 200 << QByteArray("<html>") << false << "";
    }
    void demoAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, offer);
        QFETCH(QString, line);
        // The 300 ms delay leaves time to look at the page before its first answer. The body is
        // always labelled as JSON, so the "<html>" row tests the parsing and not the content type.
        _server->on("GET", "/demo/banner", Scripted::raw(status, body, "application/json").after(300));
        open();
        // Until the first answer: the spinner alone.
        QVERIFY(shown("waiting"));
        QVERIFY(!shown("passwordForm"));
        QVERIFY(!shown("demoBox"));
        // The spinner going away marks the answer as handled. The checks after it can then read
        // the page directly without waiting again.
        QTRY_VERIFY(!shown("waiting"));
        QCOMPARE(_server->lines(), QList<QByteArray>{"GET /api/v1/demo/banner"});
        // No one is signed in yet, so the question must go out without a token.
        QVERIFY(!_server->last().hasHeader("authorization"));

        QCOMPARE(shown("demoBox"), offer);
        QCOMPARE(shown("adminFormLink"), offer);
        QCOMPARE(shown("passwordForm"), !offer);
        QCOMPARE(subtitle(), offer ? kDemoOffer : kSignInTitle);
        if (offer) {
            QCOMPARE(w<QLabel>("demoLine")->text(), line);
        } else {
            // The back link belongs to a form opened from the offer. Without a demo there is
            // nothing to go back to.
            QVERIFY(!shown("backToDemoLink"));
            // The e-mail field takes the focus when the form shows without a demo.
            QCOMPARE(QApplication::focusWidget(), w("emailField"));
        }
        QVERIFY(error().isEmpty()); // the demo question never shows a failure
    }

    // A server that never answers keeps the spinner until the time-out, then
    // counts as no demo.
    void demoTimeoutShowsPasswordForm()
    {
        // Lowered before open(), since the question starts there. The timeline is 200 ms for the
        // spinner check, 400 ms for the time-out and 3000 ms for the answer.
        http::timeouts().standardMs = 400;
        _server->on("GET", "/demo/banner", Scripted::json(demoOn()).after(3000));
        open();
        QTest::qWait(200);
        QVERIFY(shown("waiting"));
        // Were the time-out not to work, the answer arriving at 3000 ms would bring up the demo
        // offer and keep the form hidden, so this wait would fail.
        QTRY_VERIFY_WITH_TIMEOUT(shown("passwordForm"), 3000);
        QVERIFY(!shown("demoBox"));
        QVERIFY(error().isEmpty());
    }

    void adminFormAndBack()
    {
        _server->on("GET", "/demo/banner", Scripted::json(demoOn(2)));
        open();
        QTRY_VERIFY(shown("demoBox"));
        QTest::mouseClick(w("adminFormLink"), Qt::LeftButton);
        QVERIFY(shown("passwordForm"));
        QVERIFY(shown("backToDemoLink"));
        // The administrator form opens below the offer and does not replace it. Only the link
        // changes, from the one that opens the form to the one that leads back, and the subtitle
        // stays with the demo.
        QVERIFY(shown("demoBox"));
        QVERIFY(!shown("adminFormLink"));
        QCOMPARE(subtitle(), kDemoOffer);

        QTest::mouseClick(w("backToDemoLink"), Qt::LeftButton);
        QVERIFY(!shown("passwordForm"));
        QVERIFY(shown("adminFormLink"));

        // A demo answer with the demo off closes the administrator form: the
        // plain password form, without the back link.
        QTest::mouseClick(w("adminFormLink"), Qt::LeftButton);
        _server->on("GET", "/demo/banner", Scripted::json({{"enabled", false}}));
        QTest::mouseClick(w("serverLink"), Qt::LeftButton);
        // Enter in the server field repeats the demo question even though the address has not been
        // edited. That is how the test makes the page fetch the newly scripted answer.
        QTest::keyClick(w<QLineEdit>("serverField"), Qt::Key_Return);
        QTRY_VERIFY(!shown("demoBox"));
        QVERIFY(shown("passwordForm"));
        QVERIFY(!shown("backToDemoLink"));
        QCOMPARE(subtitle(), kSignInTitle);
        // The demo comes back on: the offer again, not the administrator form.
        _server->on("GET", "/demo/banner", Scripted::json(demoOn()));
        QTest::keyClick(w<QLineEdit>("serverField"), Qt::Key_Return);
        QTRY_VERIFY(shown("demoBox"));
        // The form had been opened before the demo-off answer came. If the page still remembered
        // it as open, it would reappear here together with the offer.
        QVERIFY(!shown("passwordForm"));
    }

    void serverLinkShowsTheStoredAddress()
    {
        openPasswordForm();
        QVERIFY(!shown("serverSection"));
        QCOMPARE(w<QAbstractButton>("serverLink")->text(), QStringLiteral("Change server"));
        QTest::mouseClick(w("serverLink"), Qt::LeftButton);
        QVERIFY(shown("serverSection"));
        QCOMPARE(w<QLineEdit>("serverField")->text(), _server->baseUrl());
        // A placeholder is drawn only while the field is empty, so the default address is a hint
        // and not a value that gets used: an emptied field asks nothing, as emptyServerAsksNothing
        // checks.
        QCOMPARE(w<QLineEdit>("serverField")->placeholderText(), AppState::defaultBaseUrl());
        QCOMPARE(w<QAbstractButton>("serverLink")->text(), QStringLiteral("Hide server"));
        QTest::mouseClick(w("serverLink"), Qt::LeftButton);
        QVERIFY(!shown("serverSection"));
    }

    // Each edit restarts the 600 ms wait; only the text of the last edit is
    // asked about, once. Enter asks at once and the pending wait still asks.
    void serverEditsWaitThenAskOnce()
    {
        _server->on("GET", "/demo/banner", Scripted::json({{"enabled", false}}));
        open();
        QTRY_VERIFY(shown("passwordForm"));
        // Drops the question asked on opening from the record, so the counts below start at zero.
        _server->clear();
        _server->on("GET", "/demo/banner", Scripted::json(demoOn()));
        QTest::mouseClick(w("serverLink"), Qt::LeftButton);
        auto *field = w<QLineEdit>("serverField");

        // Retype the address, the last character 400 ms after the others:
        // the first burst's wait is restarted and never asks (it would have
        // asked a closed port: nothing would arrive here anyway, which is why
        // the time is checked too).
        const QString url = _server->baseUrl();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, url.chopped(1));
        // Shorter than the 600 ms wait. With the first burst at 0 ms its question would be due at
        // 600 ms; the last character at 400 ms moves that to about 1000 ms.
        QTest::qWait(400);
        QTest::keyClicks(field, url.right(1));
        // The clock starts once the last key has been handled, a little after the wait itself
        // began. A 600 ms timer that is 5 % early fires at 570 ms, and the limit of 540 ms below
        // leaves another 30 ms for that gap.
        QElapsedTimer sinceLastEdit;
        sinceLastEdit.start();
        // About 750 ms after the first burst: past the 600 ms at which its own wait would have
        // ended, but still short of the end of the restarted one.
        QTest::qWait(350);
        QCOMPARE(_server->requests().size(), 0);
        QVERIFY(_server->waitForRequests(1, 3000));
        // A coarse timer may fire up to 5 % early.
        QVERIFY2(sinceLastEdit.elapsed() >= 540, QByteArray::number(sinceLastEdit.elapsed()));
        QTRY_VERIFY(shown("demoBox"));
        // Longer than one full wait, so a second question left over from the edits would have
        // arrived by now.
        QTest::qWait(800);
        QCOMPARE(_server->requests().size(), 1);

        // Enter: at once, and the delayed question of the edit still runs.
        _server->clear();
        _server->on("GET", "/demo/banner", Scripted::json(demoOn()));
        // Moves the cursor to the end first, so the blank becomes a trailing one and does not
        // split the address.
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, Qt::Key_Space); // trailing blank: trimmed away
        QTest::keyClick(field, Qt::Key_Return);
        // 300 ms is half the wait, so a request within that time can only come from Enter. The
        // second one, allowed up to 3 s, is the delayed question started by the blank.
        QVERIFY(_server->waitForRequests(1, 300));
        QVERIFY(_server->waitForRequests(2, 3000));
        QCOMPARE(countOf(*_server, "GET /api/v1/demo/banner"), 2);
    }

    void typingAServerKeepsTheFocus()
    {
        // The demo is on: no password form yet.
        _server->on("GET", "/demo/banner", Scripted::json(demoOn()));
        open();
        QTRY_VERIFY(shown("demoBox"));
        // Replaces the answer for the next question only. The page keeps showing the offer until
        // something makes it ask again.
        _server->on("GET", "/demo/banner", Scripted::json({{"enabled", false}}));
        QTest::mouseClick(w("serverLink"), Qt::LeftButton);
        auto *field = w<QLineEdit>("serverField");
        // Opening the section puts the keyboard in the field, so a user can type at once.
        QTRY_VERIFY(field->hasFocus());
        // A blank at the end is an edit, so it starts the wait, yet the trimmed address is
        // unchanged and the question reaches the same server.
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, Qt::Key_Space);
        // The pause asks the server, whose answer opens the password form.
        QTRY_VERIFY(shown("passwordForm"));
        // In demoAnswer the form takes the focus to the e-mail field when it appears. Here the
        // user is in the middle of typing an address, so it must not.
        QVERIFY(field->hasFocus());
        // Typed into whatever has the focus, not into `field`. Had the form taken the focus, the
        // "x" would land in the e-mail field and the last two checks would fail.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
        QVERIFY(field->text().endsWith(QStringLiteral(" x")));
        QVERIFY(w<QLineEdit>("emailField")->text().isEmpty());
    }

    void emptyServerAsksNothing()
    {
        _server->on("GET", "/demo/banner", Scripted::json(demoOn()));
        open(QString()); // a stored empty address
        QTest::qWait(300);
        // Without an address there is no question, hence no answer, and so the spinner stays.
        QCOMPARE(_server->requests().size(), 0);
        QVERIFY(shown("waiting"));
        // Typing the address in the field opened by "Change server" asks.
        QTest::mouseClick(w("serverLink"), Qt::LeftButton);
        // The keys follow each other faster than the wait, so the unfinished addresses are not
        // asked about. The count of 1 at the end covers this.
        QTest::keyClicks(w<QLineEdit>("serverField"), _server->baseUrl());
        QTRY_VERIFY(shown("demoBox"));
        // Emptied again: nothing asked, the page keeps what it shows.
        w<QLineEdit>("serverField")->selectAll();
        QTest::keyClick(w<QLineEdit>("serverField"), Qt::Key_Backspace);
        QTest::keyClick(w<QLineEdit>("serverField"), Qt::Key_Return);
        // Outlasts the 600 ms wait that Backspace started, so this covers both paths at once: the
        // delayed question and the one Enter would ask immediately.
        QTest::qWait(800);
        QCOMPARE(_server->requests().size(), 1);
        QVERIFY(shown("demoBox"));
    }

    // A slow answer for an address the user has replaced since does not
    // overwrite the answer for the new one.
    void staleDemoAnswerIsDropped()
    {
        FakeServer slow;
        // The 1200 ms delay makes the answers arrive in the opposite order to the questions. This
        // one says the demo is on and the newer one says off, so the page shows which of them it
        // followed.
        slow.on("GET", "/demo/banner", Scripted::json(demoOn()).after(1200));
        _server->on("GET", "/demo/banner", Scripted::json({{"enabled", false}}));
        open(slow.baseUrl());
        QTest::mouseClick(w("serverLink"), Qt::LeftButton);
        auto *field = w<QLineEdit>("serverField");
        // With everything selected, the first typed character replaces the old address.
        field->selectAll();
        QTest::keyClicks(field, _server->baseUrl());
        // Enter asks the new server at once. The typing also started a wait that asks it again,
        // and gets the same demo-off answer, so the result does not depend on which of the two is
        // seen first.
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(shown("passwordForm"));
        QVERIFY(slow.waitForRequests(1));
        QVERIFY(slow.waitUntilHandled(slow.last().line())); // the slow answer has come and been taken
        QVERIFY(shown("passwordForm"));
        QVERIFY(!shown("demoBox"));
    }

    // ---- password sign-in ----

    void signIn_data()
    {
        // Negative values are not HTTP statuses but pick a failure without an answer: -1 lets the
        // request time out, -2 drops the connection.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // "" for success, "*" for "Could not reach"
        QTest::newRow("success") << 200 << QByteArray(R"({"access_token":"tok","token_type":"bearer"})") << "";
        QTest::newRow("400") << 400 << QByteArray(R"({"detail":"Incorrect email or password"})")
                             << "Incorrect email or password";
        // A 401 shows the page's own sentence whatever the server's detail says. From 403 on, the
        // detail itself is shown, and a failure without one falls back to the status code.
        QTest::newRow("401 with another detail") << 401 << QByteArray(R"({"detail":"Nope"})")
                                                 << "Incorrect email or password";
        QTest::newRow("403: message") << 403 << QByteArray(R"({"detail":"Account locked"})") << "Account locked";
        QTest::newRow("404: message") << 404 << QByteArray(R"({"detail":"Not Found"})") << "Not Found";
        QTest::newRow("500 without detail") << 500 << QByteArray() << "Request failed (500)";
        QTest::newRow("time-out") << -1 << QByteArray() << "*";
        QTest::newRow("connection dropped") << -2 << QByteArray() << "*";
        // A 200 that cannot be read as JSON is reported like a server that could not be reached,
        // not as a success.
        QTest::newRow("not json") << 200 << QByteArray("<html>") << "*";
    }
    void signIn()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        openPasswordForm();
        serveAccount();
        if (status == -1) {
            // Lowered after the form is open, so the demo question still ran under the long
            // time-out. The answer is due at 2000 ms, well after the limit of 300 ms, and would be
            // a successful one if it were waited for.
            http::timeouts().standardMs = 300;
            _server->on("POST", "/login/access-token", Scripted::json({{"access_token", "x"}}).after(2000));
        } else if (status == -2) {
            _server->on("POST", "/login/access-token", Scripted::closeConnection());
        } else {
            _server->on("POST", "/login/access-token", Scripted::raw(status, body, "application/json"));
        }
        // The e-mail is trimmed, the password sent as typed.
        typeCredentials(QStringLiteral("  ann@example.com "), QStringLiteral(" p w&= "));
        QTest::keyClick(w<QLineEdit>("passwordField"), Qt::Key_Return);
        // The button is disabled while the request runs. Waiting for that first matters: the next
        // line alone would pass at once if the attempt had not started yet.
        QTRY_VERIFY_WITH_TIMEOUT(!w<QAbstractButton>("signInButton")->isEnabled(), 1000);
        QTRY_VERIFY_WITH_TIMEOUT(w<QAbstractButton>("signInButton")->isEnabled(), 5000);

        // Request 0 is the demo question. last() would not do here, because a successful sign-in
        // is followed by the account requests.
        const auto login = _server->requests().at(1);
        QCOMPARE(login.line(), QByteArray("POST /api/v1/login/access-token"));
        // The body is form-encoded: "@" becomes %40, a blank becomes +, "&" becomes %26 and "="
        // becomes %3D, so " p w&= " turns into "+p+w%26%3D+". Both outer blanks of the password
        // survive, while those around the e-mail are gone.
        QCOMPARE(login.body, QByteArray("username=ann%40example.com&password=+p+w%26%3D+&grant_type=password"));
        if (expected.isEmpty()) {
            QCOMPARE(_state->status(), AuthStatus::signedIn);
            QVERIFY(error().isEmpty());
        } else if (expected == u"*") {
            QCOMPARE(_state->status(), AuthStatus::signedOut);
            // The text after the line break gives the reason, which differs between a time-out, a
            // dropped connection and an unreadable body. So the test checks the exact first line
            // and merely that something follows it.
            const QString prefix = QStringLiteral("Could not reach ") + _server->baseUrl() + QStringLiteral(".\n");
            QVERIFY2(error().startsWith(prefix) && error().size() > prefix.size(), qPrintable(error()));
        } else {
            QCOMPARE(_state->status(), AuthStatus::signedOut);
            QCOMPARE(error(), expected);
        }
        // The form keeps what was typed.
        QCOMPARE(w<QLineEdit>("emailField")->text(), QStringLiteral("  ann@example.com "));
        // Holds for the success row as well: the page does not close itself once the state is
        // signed in.
        QVERIFY(shown("passwordForm"));
    }

    void refusedConnectionNamesTheServer()
    {
        // The inner scope starts a server just to obtain an address and then destroys it, so
        // nothing listens there when the page connects.
        QString dead;
        {
            FakeServer gone;
            dead = gone.baseUrl();
        }
        open(dead); // the demo question fails too: the password form shows
        QTRY_VERIFY(shown("passwordForm"));
        QVERIFY(error().isEmpty());
        typeCredentials(QStringLiteral("a@b.c"), QStringLiteral("x"));
        QTest::mouseClick(w("signInButton"), Qt::LeftButton);
        QTRY_VERIFY(!error().isEmpty());
        QVERIFY2(error().startsWith(QStringLiteral("Could not reach ") + dead + QStringLiteral(".\n")),
                 qPrintable(error()));
    }

    void failureClearedByNextAttempt()
    {
        openPasswordForm();
        // The 300 ms delay gives the second attempt a stretch in which the old message has to be
        // gone already. The detail "x" shows that the sentence is the page's own.
        _server->on("POST", "/login/access-token", Scripted::json(401, {{"detail", "x"}}).after(300));
        QTest::mouseClick(w("signInButton"), Qt::LeftButton);
        QTRY_COMPARE(error(), QStringLiteral("Incorrect email or password"));
        QTest::mouseClick(w("signInButton"), Qt::LeftButton);
        // Read straight after the click without waiting: the old message must go with the press,
        // not with the next answer. This also makes the following wait see the second failure and
        // not the first.
        QVERIFY(error().isEmpty()); // cleared while the second attempt runs
        QTRY_COMPARE(error(), QStringLiteral("Incorrect email or password"));
        // Empty fields are sent as they are: the server judges them.
        QCOMPARE(_server->last().body, QByteArray("username=&password=&grant_type=password"));
    }

    void eyeButtonShowsAndHides()
    {
        openPasswordForm();
        auto *password = w<QLineEdit>("passwordField");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QTest::keyClicks(password, QStringLiteral("ab"));
        QCOMPARE(password->displayText(), QStringLiteral("\u2022\u2022")); // the bullet of the hint
        // The button toggles between the two echo modes: the first click shows the text, the
        // second hides it again.
        QTest::mouseClick(eyeButton(), Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QTest::mouseClick(eyeButton(), Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
    }

    // ---- the challenge ----

    void challengeOpens()
    {
        openChallenge();
        QCOMPARE(subtitle(), QStringLiteral("Two-step verification"));
        QVERIFY(!shown("passwordForm"));
        QVERIFY(w<QLineEdit>("codeField")->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), w("codeField"));
        // A correct password alone does not sign in. The state changes once the code has been
        // accepted.
        QCOMPARE(_state->status(), AuthStatus::signedOut);
        // A demo answer during the challenge changes the demo fields only.
        _server->on("GET", "/demo/banner", Scripted::json(demoOn()));
        QTest::mouseClick(w("serverLink"), Qt::LeftButton);
        QTest::keyClick(w<QLineEdit>("serverField"), Qt::Key_Return);
        // The third request is the repeated demo question, after the one on opening and the
        // password step.
        QVERIFY(_server->waitForRequests(3));
        // The page is expected to look the same after this answer, so there is no change to wait
        // for. A fixed 100 ms gives it time to be handled.
        QTest::qWait(100);
        QVERIFY(shown("challengeSection"));
        QVERIFY(!shown("demoBox"));
        QCOMPARE(subtitle(), QStringLiteral("Two-step verification"));
    }

    void verify_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("success") << 200 << QByteArray(R"({"access_token":"tok"})") << "";
        // Both 400 and 401 replace the server's detail with a fixed sentence here, unlike a 403,
        // whose detail is shown because it says something other than a wrong code.
        QTest::newRow("400") << 400 << QByteArray(R"({"detail":"Bad code"})") << "Invalid verification code";
        QTest::newRow("401") << 401 << QByteArray(R"({"detail":"Bad code"})") << "Invalid verification code";
        QTest::newRow("403: message") << 403 << QByteArray(R"({"detail":"Too many attempts"})")
                                      << "Too many attempts";
        QTest::newRow("502 without detail") << 502 << QByteArray() << "Request failed (502)";
        QTest::newRow("time-out") << -1 << QByteArray() << "*";
    }
    void verify()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        openChallenge();
        serveAccount();
        // Taken before the field is edited below, as the address that the request and any error
        // text must keep to.
        const QString passwordServer = _server->baseUrl();
        if (status == -1) {
            http::timeouts().standardMs = 300;
            _server->on("POST", "/login/2sv-verify", Scripted::json({{"access_token", "x"}}).after(2000));
        } else {
            _server->on("POST", "/login/2sv-verify", Scripted::raw(status, body, "application/json"));
        }
        // The field is edited after the password step: the code still goes
        // to the password step's server, and a failure names that one.
        QTest::mouseClick(w("serverLink"), Qt::LeftButton);
        // Appended to the stored address, and an edit like any other, so it starts the 600 ms
        // wait. The code is sent well within that time, so it is still request 2, ahead of any
        // demo question this edit leads to.
        QTest::keyClicks(w<QLineEdit>("serverField"), QStringLiteral("/elsewhere"));
        QTest::keyClicks(w<QLineEdit>("codeField"), QStringLiteral(" 123456 "));
        QTest::keyClick(w<QLineEdit>("codeField"), Qt::Key_Return);
        // The key has been handled by the time keyClick returns, so the button is already disabled
        // and its return marks the end of the request.
        QTRY_VERIFY_WITH_TIMEOUT(w<QAbstractButton>("verifyButton")->isEnabled(), 5000);

        const auto sent = _server->requests().at(2);
        QCOMPARE(sent.line(), QByteArray("POST /api/v1/login/2sv-verify"));
        // The token comes from the password step's answer and ties the code to it. The code is
        // trimmed for sending, while the field keeps its blanks for the check at the end.
        QCOMPARE(sent.json(), Json({{"mfa_token", "t1"}, {"code", "123456"}}));
        if (expected.isEmpty()) {
            QCOMPARE(_state->status(), AuthStatus::signedIn);
            // Signing in must not pick up the edited field either: the session belongs to the
            // server that granted it, without "/elsewhere".
            QCOMPARE(_state->baseUrl(), passwordServer);
            QVERIFY(error().isEmpty());
            return;
        }
        QCOMPARE(_state->status(), AuthStatus::signedOut);
        if (expected == u"*")
            QVERIFY2(error().startsWith(QStringLiteral("Could not reach ") + passwordServer + QStringLiteral(".\n")),
                     qPrintable(error()));
        else
            QCOMPARE(error(), expected);
        // The challenge stays open for another try, the code as typed.
        QVERIFY(shown("challengeSection"));
        QCOMPARE(w<QLineEdit>("codeField")->text(), QStringLiteral(" 123456 "));
    }

    void emptyCodeAsksFirst()
    {
        openChallenge();
        const int before = _server->requests().size();
        // Blanks count as empty because the code is trimmed before the check.
        QTest::keyClicks(w<QLineEdit>("codeField"), QStringLiteral("   "));
        QTest::mouseClick(w("verifyButton"), Qt::LeftButton);
        // The message appears within the press itself, without a round trip. The 100 ms that
        // follow are there to catch a request sent in spite of it.
        QCOMPARE(error(), QStringLiteral("Enter your verification code."));
        QTest::qWait(100);
        QCOMPARE(_server->requests().size(), before);
    }

    void backLeavesTheChallenge()
    {
        openChallenge();
        // A wrong code comes first so that there is an error on the page for the back link to
        // clear.
        _server->on("POST", "/login/2sv-verify", Scripted::json(401, {{"detail", "x"}}));
        QTest::keyClicks(w<QLineEdit>("codeField"), QStringLiteral("000000"));
        QTest::mouseClick(w("verifyButton"), Qt::LeftButton);
        QTRY_COMPARE(error(), QStringLiteral("Invalid verification code"));
        QTest::mouseClick(w("challengeBackLink"), Qt::LeftButton);
        QVERIFY(!shown("challengeSection"));
        QVERIFY(shown("passwordForm"));
        QVERIFY(error().isEmpty());
        QCOMPARE(w<QLineEdit>("emailField")->text(), QStringLiteral("ann@example.com"));
        QCOMPARE(w<QLineEdit>("passwordField")->text(), QStringLiteral("pw"));
        QCOMPARE(subtitle(), kSignInTitle);
        // A new challenge starts with an empty code.
        QTest::mouseClick(w("signInButton"), Qt::LeftButton);
        // Works without typing again, since both fields kept their text and the password step
        // still answers with a challenge. The rejected "000000" must not come back with it.
        QTRY_VERIFY(shown("challengeSection"));
        QVERIFY(w<QLineEdit>("codeField")->text().isEmpty());
    }

    // ---- the demo entry ----

    void openDemo_data()
    {
        // As in signIn_data(), -2 stands for a dropped connection.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("success") << 200 << QByteArray(R"({"access_token":"visitor"})") << "";
        // Two statuses get a sentence of their own here: 503 for a full demo and 404 for a server
        // without one. A 401 shows the server's detail, since this way in involves no password
        // that could be wrong.
        QTest::newRow("503") << 503 << QByteArray(R"({"detail":"Full"})")
                             << "The demo is at capacity. Please try again in a few minutes.";
        QTest::newRow("404") << 404 << QByteArray(R"({"detail":"Not Found"})")
                             << "This server is not running in demo mode.";
        QTest::newRow("401: message") << 401 << QByteArray(R"({"detail":"Visitors paused"})") << "Visitors paused";
        QTest::newRow("500 without detail") << 500 << QByteArray() << "Request failed (500)";
        QTest::newRow("connection dropped") << -2 << QByteArray() << "*";
    }
    void openDemo()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        _server->on("GET", "/demo/banner", Scripted::json(demoOn()));
        open();
        QTRY_VERIFY(shown("demoBox"));
        serveAccount();
        // Scripted once the offer is on the page, so the demo question is request 0 and this one
        // is request 1.
        _server->on("POST", "/demo/visitor-session",
                    status == -2 ? Scripted::closeConnection() : Scripted::raw(status, body, "application/json"));
        QTest::mouseClick(w("openDemoButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w<QAbstractButton>("openDemoButton")->isEnabled(), 5000);
        QCOMPARE(_server->requests().at(1).line(), QByteArray("POST /api/v1/demo/visitor-session"));
        if (expected.isEmpty()) {
            QCOMPARE(_state->status(), AuthStatus::signedIn);
            // The session must hold the very token from the visitor answer.
            QCOMPARE(_state->token(), std::optional<QString>(QStringLiteral("visitor")));
        } else if (expected == u"*") {
            QVERIFY2(error().startsWith(QStringLiteral("Could not reach ") + _server->baseUrl() + QStringLiteral(".\n")),
                     qPrintable(error()));
        } else {
            QCOMPARE(error(), expected);
        }
    }

    // ---- one sign-in action at a time ----

    void busyInterlocks()
    {
        _server->on("GET", "/demo/banner", Scripted::json(demoOn()));
        open();
        QTRY_VERIFY(shown("demoBox"));
        // With the administrator form open under the offer, both ways in are on the page at once,
        // so each can be tested while the other is running.
        QTest::mouseClick(w("adminFormLink"), Qt::LeftButton);
        // Both answers take 800 ms, which keeps each action running while the presses below are
        // tried.
        _server->on("POST", "/login/access-token", Scripted::json(401, {{"detail", "x"}}).after(800));
        _server->on("POST", "/demo/visitor-session", Scripted::json(503, {{"detail", "x"}}).after(800));

        QTest::mouseClick(w("signInButton"), Qt::LeftButton);
        QVERIFY(!w<QAbstractButton>("signInButton")->isEnabled());
        QVERIFY(!w<QAbstractButton>("openDemoButton")->isEnabled());
        // Enter in either field and the demo button start nothing more.
        QTest::keyClick(w<QLineEdit>("passwordField"), Qt::Key_Return);
        QTest::keyClick(w<QLineEdit>("emailField"), Qt::Key_Return);
        // A disabled button ignores the click. The counts taken after the first request has ended
        // show that neither this nor Enter sent anything.
        QTest::mouseClick(w("openDemoButton"), Qt::LeftButton);
        // These stay usable.
        QVERIFY(w<QAbstractButton>("backToDemoLink")->isEnabled());
        QVERIFY(w<QAbstractButton>("serverLink")->isEnabled());
        QVERIFY(w<QAbstractButton>("themeSwitch")->isEnabled());
        QTest::mouseClick(eyeButton(), Qt::LeftButton);
        QCOMPARE(w<QLineEdit>("passwordField")->echoMode(), QLineEdit::Normal);
        // The interlock is lifted after a failure too, so the user can try again.
        QTRY_VERIFY(w<QAbstractButton>("signInButton")->isEnabled());
        QCOMPARE(countOf(*_server, "POST /api/v1/login/access-token"), 1);
        QCOMPARE(countOf(*_server, "POST /api/v1/demo/visitor-session"), 0);

        // The reverse: the demo entry runs, "Sign In" and Enter wait.
        QTest::mouseClick(w("openDemoButton"), Qt::LeftButton);
        QVERIFY(!w<QAbstractButton>("signInButton")->isEnabled());
        QTest::keyClick(w<QLineEdit>("passwordField"), Qt::Key_Return);
        QTRY_VERIFY(w<QAbstractButton>("openDemoButton")->isEnabled());
        // Still 1 from the first half: Enter in the password field sent nothing while the demo
        // entry was running.
        QCOMPARE(countOf(*_server, "POST /api/v1/login/access-token"), 1);
        QCOMPARE(countOf(*_server, "POST /api/v1/demo/visitor-session"), 1);
        // The demo's failure has replaced the message of the earlier sign-in failure; the two
        // share one error box.
        QCOMPARE(error(), QStringLiteral("The demo is at capacity. Please try again in a few minutes."));
    }

    void backDisabledWhileVerifying()
    {
        openChallenge();
        // 600 ms in which neither leaving the challenge nor sending the code again may have any
        // effect.
        _server->on("POST", "/login/2sv-verify", Scripted::json(400, {{"detail", "x"}}).after(600));
        QTest::keyClicks(w<QLineEdit>("codeField"), QStringLiteral("111111"));
        QTest::mouseClick(w("verifyButton"), Qt::LeftButton);
        QVERIFY(!w<QAbstractButton>("challengeBackLink")->isEnabled());
        QTest::mouseClick(w("challengeBackLink"), Qt::LeftButton);
        QTest::keyClick(w<QLineEdit>("codeField"), Qt::Key_Return);
        QVERIFY(shown("challengeSection"));
        QTRY_VERIFY(w<QAbstractButton>("challengeBackLink")->isEnabled());
        // Counted after the request has ended, so a second one started by Enter would have been
        // recorded.
        QCOMPARE(countOf(*_server, "POST /api/v1/login/2sv-verify"), 1);
    }

    // ---- where the keyboard goes ----

    // A press that hides or disables the control it was made on hands the
    // keyboard to one named control, once: what the press opened, the link
    // back, or the field a running request answers for.
    void focusLandsOnOneNamedControl_data()
    {
        QTest::addColumn<QString>("start"); // "demo offer", "admin form" or "challenge"
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("lands");
        QTest::newRow("Sign in as administrator instead") << "demo offer" << "adminFormLink" << "emailField";
        QTest::newRow("back to demo access") << "admin form" << "backToDemoLink" << "adminFormLink";
        // This row and the next disable the pressed button while the request runs. The focus moves
        // to the field and stays there when the button comes back.
        QTest::newRow("Sign In runs") << "admin form" << "signInButton" << "passwordField";
        QTest::newRow("Verify runs") << "challenge" << "verifyButton" << "codeField";
        QTest::newRow("the challenge's Back") << "challenge" << "challengeBackLink" << "emailField";
    }
    void focusLandsOnOneNamedControl()
    {
        QFETCH(QString, start);
        QFETCH(QString, press);
        QFETCH(QString, lands);
        if (start == u"challenge") {
            openChallenge();
            // An empty code would be refused before any request, and the Verify row needs one to
            // run.
            QTest::keyClicks(w<QLineEdit>("codeField"), QStringLiteral("000000"));
        } else {
            _server->on("GET", "/demo/banner", Scripted::json(demoOn()));
            open();
            QTRY_VERIFY(shown("demoBox"));
            if (start == u"admin form")
                QTest::mouseClick(w("adminFormLink"), Qt::LeftButton);
        }
        // Has to come after openChallenge(), which relies on its own answer for the same path. Set
        // earlier, it would be overwritten there.
        _server->on("POST", "/login/access-token", Scripted::json(401, {{"detail", "x"}}).after(300));
        _server->on("POST", "/login/2sv-verify", Scripted::json(401, {{"detail", "x"}}).after(300));
        auto *pressed = w<QAbstractButton>(qPrintable(press));
        // Given the focus before the listener is connected, so `heard` holds just the moves that
        // the press causes.
        pressed->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), pressed);
        QStringList heard;
        // Context object for the connection. It is declared after `heard` and so destroyed before
        // it, which ends the connection while the captured list still exists.
        QObject listening;
        connect(qApp, &QApplication::focusChanged, &listening,
                [&heard](QWidget *, QWidget *now) { heard << (now ? now->objectName() : QStringLiteral("nothing")); });
        // Pressed with the keyboard, as a user moving by Tab would. A mouse click could move the
        // focus by itself and blur the result.
        QTest::keyClick(pressed, Qt::Key_Space);
        if (press == u"signInButton" || press == u"verifyButton")
            QTRY_VERIFY(!error().isEmpty()); // the request has ended
        // The whole list is compared, so a detour fails too: focus that was lost for a moment
        // would give "nothing" followed by the right name.
        QCOMPARE(heard, QStringList{lands});
        QWidget *now = QApplication::focusWidget();
        QVERIFY(now && now->isVisible() && now->isEnabled());
        QVERIFY(!QAccessible::queryAccessibleInterface(now)->text(QAccessible::Name).isEmpty());
    }

    // In a small window, with the demo offer above the administrator form,
    // the failure lies below the window's edge: the page scrolls to it,
    // each time.
    void aFailureScrollsIntoView()
    {
        _server->on("GET", "/demo/banner", Scripted::json(demoOn()));
        open();
        // open() sizes the page to 1280 by 800, where the card has more room, so the small size
        // has to be set afterwards.
        _screen->resize(960, 640);
        QTRY_VERIFY(shown("demoBox"));
        QTest::mouseClick(w("adminFormLink"), Qt::LeftButton);
        _server->on("POST", "/login/access-token", Scripted::json(401, {{"detail", "x"}}));
        typeCredentials(QStringLiteral("ann@example.com"), QStringLiteral("pw"));
        auto *scroll = w<QScrollArea>("loginScroll");
        QWidget *box = w("errorBox");
        // The second round brings the same message again. It shows that scrolling follows each
        // failure and not merely a change of text.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            // Back to the top, so a value above 0 afterwards proves that this attempt did the
            // scrolling.
            scroll->verticalScrollBar()->setValue(0);
            QTest::keyClick(w<QLineEdit>("passwordField"), Qt::Key_Return);
            QTRY_COMPARE(error(), QStringLiteral("Incorrect email or password"));
            QVERIFY(scroll->verticalScrollBar()->value() > 0);
            // The box's corner is converted to viewport coordinates, and the whole rectangle has
            // to fit inside. A box that is cut off at the edge fails.
            QVERIFY(scroll->viewport()->rect().contains(QRect(box->mapTo(scroll->viewport(), QPoint(0, 0)), box->size())));
        }
        QCOMPARE(countOf(*_server, "POST /api/v1/login/access-token"), 2);
        grabToPng(_screen.get(), QStringLiteral("login_error_small"));
    }

    // ---- theme switch ----

    void themeSwitch()
    {
        openPasswordForm();
        auto *toggle = w<QAbstractButton>("themeSwitch");
        // The tooltip names the mode a click leads to, not the current one: in dark mode it offers
        // light.
        QCOMPARE(toggle->toolTip(), QStringLiteral("Switch to light mode"));
        // An icon alone: a screen reader says what its tooltip says.
        QCOMPARE(QAccessible::queryAccessibleInterface(toggle)->text(QAccessible::Name),
                 QStringLiteral("Switch to light mode"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTRY_COMPARE(_state->themeMode(), ThemeMode::light);
        QTRY_COMPARE(toggle->toolTip(), QStringLiteral("Switch to dark mode"));
        QCOMPARE(QAccessible::queryAccessibleInterface(toggle)->text(QAccessible::Name),
                 QStringLiteral("Switch to dark mode"));
        // The page changes the state, and the handler connected in open() passes the new mode on
        // to the controller. This checks that the whole path was taken.
        QCOMPARE(ThemeController::instance().mode(), ThemeMode::light);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTRY_COMPARE(toggle->toolTip(), QStringLiteral("Switch to light mode"));
    }

    // ---- how it looks ----

    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void pictures()
    {
        QFETCH(bool, dark);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // 400 ms keeps the spinner on the page long enough for the first picture, including the
        // change of theme in the light row.
        _server->on("GET", "/demo/banner", Scripted::json(demoOn(6)).after(400));
        open();
        if (!dark)
            runSync(_state->toggleTheme());
        grabToPng(_screen.get(), QStringLiteral("login_waiting_") + theme);
        QTRY_VERIFY(shown("demoBox"));
        grabToPng(_screen.get(), QStringLiteral("login_demo_") + theme);
        QTest::mouseClick(w("adminFormLink"), Qt::LeftButton);
        QTest::mouseClick(w("serverLink"), Qt::LeftButton);
        _server->on("POST", "/login/access-token", Scripted::json(401, {{"detail", "x"}}));
        typeCredentials(QStringLiteral("ann@example.com"), QStringLiteral("secret"));
        QTest::mouseClick(w("signInButton"), Qt::LeftButton);
        QTRY_VERIFY(!error().isEmpty());
        grabToPng(_screen.get(), QStringLiteral("login_admin_error_") + theme);

        // Replaces the 401 from above. The credentials are still in the form, so another press is
        // enough to get to the challenge.
        _server->on("POST", "/login/access-token", Scripted::json({{"mfa_required", true}, {"mfa_token", "t"}}));
        // The second press on this link hides the server section again, so it is part of the error
        // picture but not of the challenge pictures.
        QTest::mouseClick(w("serverLink"), Qt::LeftButton);
        QTest::mouseClick(w("signInButton"), Qt::LeftButton);
        QTRY_VERIFY(shown("challengeSection"));
        // 5 s is longer than the rest of this test needs, so the page stays busy for the pictures
        // that follow.
        _server->on("POST", "/login/2sv-verify", Scripted::json({{"access_token", "x"}}).after(5000));
        QTest::keyClicks(w<QLineEdit>("codeField"), QStringLiteral("123456"));
        grabToPng(_screen.get(), QStringLiteral("login_challenge_") + theme);
        QTest::mouseClick(w("verifyButton"), Qt::LeftButton);
        // Gives the page a moment to draw its busy look before the picture is taken.
        QTest::qWait(150);
        grabToPng(_screen.get(), QStringLiteral("login_challenge_busy_") + theme);

        // A small window: the card scrolls instead of being cut.
        _screen->resize(900, 560);
        QTest::qWait(50);
        grabToPng(_screen.get(), QStringLiteral("login_small_") + theme);

        // The splash page needs nothing but the state, so it is pictured here under the theme that
        // is already set.
        SplashScreen splash(_state.get());
        splash.resize(1280, 800);
        splash.show();
        grabToPng(&splash, QStringLiteral("splash_") + theme);
        _screen.reset(); // before the verify answer arrives: it is dropped
    }
};

// Provides main() with a QApplication and runs the private slots. The class is declared in a
// source file, so the moc output for its Q_OBJECT has to be included below it.
QTEST_MAIN(LoginScreenTest)
#include "tst_login_screen.moc"
