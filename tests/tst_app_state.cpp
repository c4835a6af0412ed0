// The session against the fake server over real HTTP, with a temporary HOME
// and an in-memory credential store per test: what each operation sends (and
// in which order), what it leaves stored, and that every notification comes
// after its write.

#include "state/app_state.h"
#include "support/fake_server.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

// Readable failure messages for the session's enums.
namespace ruvo {
// QCOMPARE finds this overload through the namespace of its argument, which is why it sits in ruvo
// and not in the anonymous namespace below. QtTest releases the returned text with delete[], so it
// must be allocated the way qstrdup does; a pointer into the temporary QString would dangle.
char *toString(AuthStatus status)
{
    return qstrdup(qPrintable(toText(status)));
}
char *toString(ThemeMode mode)
{
    return qstrdup(mode == ThemeMode::light ? "light" : "dark");
}
} // namespace ruvo

namespace {

// JSON texts are written with single quotes here to stay readable.
QByteArray q(const char *text)
{
    // Every single quote is turned into a double one, so a text passed here cannot hold an
    // apostrophe of its own. The results are also compared byte for byte with the settings file,
    // so spacing and key order in these texts matter.
    return QByteArray(text).replace('\'', '"');
}

// The credential store key shared by the helpers that plant and read the token. It has to be the
// key the session itself uses: bootstrapWithToken() signs in only because the session finds the
// token stored under it.
const QString kToken = QStringLiteral("access_token");

// Builds the reply for the organisations request, keeping the given order, because the session
// falls back to the first entry. For example, "o1" becomes an object with id "o1" and name "Org
// o1".
Json orgList(std::initializer_list<const char *> ids)
{
    // Starting from an explicit array makes a call without ids give an empty JSON array, a valid
    // reply with no organisations.
    Json list = Json::array();
    for (const char *id : ids)
        list.push_back({{"id", id}, {"name", std::string("Org ") + id}});
    return list;
}

} // namespace

// Fixture for the session tests. init() gives each test, and each row of a data table, its own
// home folder, server, credential store and session, so nothing stored by one run reaches the
// next. Tests plant a file or token first, then script the server, then attach listeners, and only
// then run the operation they examine.
class AppStateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _home;
    // Shared with the storage built in restart(), so a token outlives the session that stored it.
    // The fixture keeps its own handle to plant and inspect tokens without going through the
    // session.
    std::shared_ptr<MemoryCredentialStore> _credentials;
    // Declared before the session built on it, so that default destruction in reverse order also
    // removes the session first.
    std::unique_ptr<AppStorage> _storage;
    // Replaced by restart(), so a spy or connection made on the earlier object does not carry over
    // to the new one.
    std::unique_ptr<AppState> _state;
    std::unique_ptr<FakeServer> _server;
    // The HOME value from before the first test, put back after each one.
    QByteArray _savedHome;

    // Spells out the macOS settings location under the temporary HOME instead of asking the
    // storage for it, so the tests also pin down where the program reads and writes its settings.
    QString configPath() const
    {
        return _home->path() + QStringLiteral("/Library/Application Support/ruvo_dashboard/config.json");
    }

    QByteArray fileBytes() const
    {
        QFile file(configPath());
        // A marker that is not valid JSON, so a comparison can tell a file that was never created
        // from one that exists but is empty.
        if (!file.open(QIODevice::ReadOnly))
            return "<missing>";
        return file.readAll();
    }

    // Puts exact bytes in place of the settings file, broken JSON included. The QFile is closed
    // when the helper returns, so the content is on disk before the session reads it. A failed
    // check in here marks the test as failed but returns from this helper only.
    void writeFile(const QByteArray &bytes)
    {
        // Opening a file for writing does not create its folders, and the temporary home starts
        // out empty.
        QDir().mkpath(QFileInfo(configPath()).path());
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Writes straight to the credential store, bypassing any check the session makes on a token.
    // This is how unusableStoredTokenIsNoToken() can plant values that a sign-in would refuse.
    void storeToken(const QString &token)
    {
        QVERIFY(runSync(_credentials->write(kToken, token)));
    }

    // Reads the store directly, without runSync(), so it can be called from server handlers and
    // from changed listeners while an operation is still under way.
    std::optional<QString> storedToken() const { return _credentials->peek(kToken); }

    // A new run of the program: settings loaded afresh, a new session.
    void restart()
    {
        // The session was built on the current storage, so it has to go before the assignment
        // below destroys that storage. The credential store and the settings file are left alone,
        // as they would be between two runs.
        _state.reset();
        _storage = std::make_unique<AppStorage>(_credentials);
        _state = std::make_unique<AppState>(*_storage);
    }

    // A server that knows the account.
    void serveAccount(const Json &organisations = orgList({"o1", "o2"}))
    {
        // Routes are registered without the /api/v1 prefix that appears in the recorded request
        // lines. Registering the same route again replaces its answer, so tests call this first
        // and then override the one reply they want to change.
        _server->on("GET", "/users/me", Scripted::json({{"id", "u1"}, {"email", "ann@example.com"}}));
        _server->on("GET", "/utils/version", Scripted::json({{"version", "2.4.1"}}));
        _server->on("GET", "/organisations/", Scripted::json(organisations));
    }

    // Brings the session from unknown to signed out. It expects no usable token in the store and
    // emits one notification of its own, so spies and listeners have to be attached after it or
    // their counts will be one too high.
    void signedOutStart()
    {
        runSync(_state->bootstrap());
        QCOMPARE(_state->status(), AuthStatus::signedOut);
    }

    // The Authorization header of each recorded request ("-" when absent).
    QList<QByteArray> authHeaders() const
    {
        QList<QByteArray> out;
        // Keeps one entry per request, including those without the header, so positions here match
        // those in the server's list of request lines.
        for (const auto &r : _server->requests())
            out.append(r.header("authorization").value_or("-"));
        return out;
    }

private Q_SLOTS:
    // Has to happen before the first init(), which already overwrites the variable.
    void initTestCase() { _savedHome = qgetenv("HOME"); }

    void init()
    {
        _home = std::make_unique<QTemporaryDir>();
        QVERIFY(_home->isValid());
        // HOME must point to the temporary folder before the session is created; otherwise the
        // tests would work on the settings of whoever runs them.
        qputenv("HOME", _home->path().toUtf8());
        _server = std::make_unique<FakeServer>();
        _credentials = std::make_shared<MemoryCredentialStore>();
        // The settings file does not exist yet at this point. Tests write it afterwards and
        // bootstrap() still picks it up, so they need no second restart.
        restart();
    }

    void cleanup()
    {
        // Runs after failed tests too. The session goes first, then the storage it was built on,
        // then the server it talks to, and HOME is restored only once none of them is left. The
        // temporary folder itself is removed when the next init() replaces it or when the fixture
        // is destroyed.
        _state.reset();
        _storage.reset();
        _server.reset();
        qputenv("HOME", _savedHome);
    }

    // Examines a session on which bootstrap() has not been called. The unknown status is what lets
    // a caller tell "not yet checked" from "signed out".
    void startValues()
    {
        QCOMPARE(_state->status(), AuthStatus::unknown);
        QCOMPARE(_state->baseUrl(), QStringLiteral(RUVO_DEFAULT_BASE_URL));
        QVERIFY(_state->baseUrl().startsWith(QStringLiteral("https://")));
        QCOMPARE(_state->token(), std::nullopt);
        QVERIFY(!_state->user());
        QVERIFY(_state->organisations().isEmpty());
        QVERIFY(!_state->currentOrg());
        QCOMPARE(_state->serverVersion(), std::nullopt);
        QCOMPARE(_state->themeMode(), ThemeMode::dark);

        QCOMPARE(toText(AuthStatus::unknown), QStringLiteral("AuthStatus.unknown"));
        QCOMPARE(toText(AuthStatus::signedIn), QStringLiteral("AuthStatus.signedIn"));
        QCOMPARE(toText(AuthStatus::signedOut), QStringLiteral("AuthStatus.signedOut"));
    }

    // Without a token: the stored address and theme, signed out, one
    // notification, nothing sent, nothing written.
    void bootstrapWithoutToken_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<bool>("light");

        const QString def = QStringLiteral(RUVO_DEFAULT_BASE_URL);
        // Empty bytes mean that no file is written at all, not that an empty file exists.
        QTest::newRow("no file") << QByteArray() << def << false;
        QTest::newRow("light") << q("{'theme_mode':'light'}") << def << true;
        // The theme is matched case-sensitively: "Light" is not "light", so it ends up as the dark
        // default.
        QTest::newRow("Light") << q("{'theme_mode':'Light'}") << def << false;
        QTest::newRow("dark") << q("{'theme_mode':'dark'}") << def << false;
        QTest::newRow("theme number") << q("{'theme_mode':1}") << def << false;
        QTest::newRow("stored address") << q("{'base_url':'http://h:9'}") << "http://h:9" << false;
        // An empty string is a present value and is used as it is; the default address only stands
        // in for one that is absent or not a string.
        QTest::newRow("empty address kept") << q("{'base_url':''}") << "" << false;
        QTest::newRow("blanks not trimmed") << q("{'base_url':' http://h '}") << " http://h " << false;
        QTest::newRow("address number") << q("{'base_url':5}") << def << false;
        // The JSON is cut off after the key. Reading it must not fail the start, and the broken
        // file must stay as it is.
        QTest::newRow("broken file") << q("{'base_url'") << def << false;
    }

    void bootstrapWithoutToken()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, baseUrl);
        QFETCH(bool, light);
        if (!file.isEmpty())
            writeFile(file);
        // Read after the optional write, so in the "no file" row this holds the missing marker and
        // the last comparison also proves that the start created no file.
        const QByteArray before = fileBytes();

        QSignalSpy changed(_state.get(), &AppState::changed);
        runSync(_state->bootstrap());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(_state->status(), AuthStatus::signedOut);
        QCOMPARE(_state->baseUrl(), baseUrl);
        QCOMPARE(_state->themeMode(), light ? ThemeMode::light : ThemeMode::dark);
        QCOMPARE(_state->token(), std::nullopt);
        QVERIFY(_server->requests().isEmpty());
        QCOMPARE(fileBytes(), before);
    }

    // With a token that works: user, version, organisations in that order,
    // each with the token; the stored organisation when it is listed, else
    // the first.
    void bootstrapWithToken_data()
    {
        QTest::addColumn<QByteArray>("storedOrg");
        QTest::addColumn<Json>("organisations");
        QTest::addColumn<QString>("selected");

        // The stored organisation is deliberately not the first one, so a session that ignored the
        // setting would pick "o1" and fail here.
        QTest::newRow("stored one listed") << q(",'current_org_id':'o2'") << orgList({"o1", "o2", "o3"})
                                           << "o2";
        QTest::newRow("stored one not listed") << q(",'current_org_id':'gone'") << orgList({"o1", "o2"})
                                               << "o1";
        QTest::newRow("none stored") << QByteArray() << orgList({"o1", "o2"}) << "o1";
        // The stored value is the number 2 while the server lists the id "2". Converting the
        // number to text would select "2"; the expected "1" shows that a value that is not a
        // string is ignored.
        QTest::newRow("stored of another kind") << q(",'current_org_id':2") << orgList({"1", "2"}) << "1";
        // An empty expected id stands for no selection at all. Having no organisations does not
        // prevent the sign-in.
        QTest::newRow("empty list") << q(",'current_org_id':'o1'") << Json::array() << "";
    }

    void bootstrapWithToken()
    {
        QFETCH(QByteArray, storedOrg);
        QFETCH(Json, organisations);
        QFETCH(QString, selected);
        // Joined by hand so the exact bytes are known for the comparison at the end. The stored
        // organisation fragment brings its own leading comma, and an empty fragment still leaves
        // valid JSON.
        const QByteArray file = "{\"base_url\":\"" + _server->baseUrl().toUtf8() + "\"" + storedOrg + "}";
        writeFile(file);
        storeToken(QStringLiteral("tok-1"));
        serveAccount(organisations);

        QSignalSpy changed(_state.get(), &AppState::changed);
        runSync(_state->bootstrap());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(_state->status(), AuthStatus::signedIn);
        QCOMPARE(_server->lines(), (QList<QByteArray>{"GET /api/v1/users/me", "GET /api/v1/utils/version",
                                                      "GET /api/v1/organisations/"}));
        // Three copies of the same header value, one for each request in the list above.
        QCOMPARE(authHeaders(), QList<QByteArray>(3, "Bearer tok-1"));
        QCOMPARE(_state->token(), QStringLiteral("tok-1"));
        QCOMPARE(_state->user()->email, QStringLiteral("ann@example.com"));
        QCOMPARE(_state->serverVersion(), QStringLiteral("2.4.1"));
        QCOMPARE(_state->organisations().size(), qsizetype(organisations.size()));
        // Turns a missing selection into an empty string, so the "empty list" row can use the same
        // comparison without dereferencing nothing.
        QCOMPARE(_state->currentOrg() ? _state->currentOrg()->id : QString(), selected);
        QCOMPARE(fileBytes(), file); // a start writes nothing
        QCOMPARE(storedToken(), QStringLiteral("tok-1"));
    }

    // A version the server does not give is no failure.
    void bootstrapWithoutServerVersion()
    {
        writeFile("{\"base_url\":\"" + _server->baseUrl().toUtf8() + "\"}");
        storeToken(QStringLiteral("tok-1"));
        serveAccount();
        // Replaces the version reply set by serveAccount(), so it has to come after that call. The
        // organisation check at the end shows that the start went on past this failed request.
        _server->on("GET", "/utils/version", Scripted::json(404, {{"detail", "Not Found"}}));
        runSync(_state->bootstrap());
        QCOMPARE(_state->status(), AuthStatus::signedIn);
        QCOMPARE(_state->serverVersion(), std::nullopt);
        QCOMPARE(_state->currentOrg()->id, QStringLiteral("o1"));
    }

    // A stored token that no longer works: signed out, the token gone from
    // the credential store before the one notification, the other settings
    // untouched, what was already fetched kept.
    void bootstrapWithFailingToken_data()
    {
        QTest::addColumn<QByteArray>("failingPath");
        QTest::addColumn<Scripted>("answer");
        QTest::addColumn<bool>("userKept");
        QTest::addColumn<QList<QByteArray>>("asked");

        // The user is asked for first, and a failure there ends the start: neither the version nor
        // the organisations are requested.
        const QList<QByteArray> userOnly{"GET /api/v1/users/me"};
        const QList<QByteArray> all{"GET /api/v1/users/me", "GET /api/v1/utils/version",
                                    "GET /api/v1/organisations/"};
        QTest::newRow("rejected") << QByteArray("/users/me")
                                  << Scripted::json(401, {{"detail", "Could not validate credentials"}})
                                  << false << userOnly;
        QTest::newRow("connection dropped") << QByteArray("/users/me") << Scripted::closeConnection()
                                            << false << userOnly;
        QTest::newRow("user not an object") << QByteArray("/users/me") << Scripted::json(Json::array())
                                            << false << userOnly;
        // By the time the organisations are requested the user has already been stored in the
        // session, and the sign-out that follows a failed start does not clear it, unlike
        // logout().
        QTest::newRow("organisations fail") << QByteArray("/organisations/")
                                            << Scripted::json(500, {{"detail", "boom"}}) << true << all;
        // The status is 200, so only the unreadable body makes this fail. It has the same outcome
        // as the 500 above.
        QTest::newRow("organisations not JSON") << QByteArray("/organisations/")
                                                << Scripted::raw(200, "<html>", "text/html") << true << all;
    }

    void bootstrapWithFailingToken()
    {
        QFETCH(QByteArray, failingPath);
        QFETCH(Scripted, answer);
        QFETCH(bool, userKept);
        QFETCH(QList<QByteArray>, asked);
        const QByteArray file = "{\"base_url\":\"" + _server->baseUrl().toUtf8() +
                                "\",\"current_org_id\":\"o2\",\"theme_mode\":\"light\"}";
        writeFile(file);
        storeToken(QStringLiteral("stale"));
        serveAccount();
        // Must follow serveAccount(), whose working answer for this path it replaces.
        _server->on("GET", failingPath, answer);

        // Records what the store holds at the moment of each notification. A single empty entry
        // then proves two things at once: there was exactly one notification, and the token had
        // been removed before it.
        QList<std::optional<QString>> tokenAtNotification;
        connect(_state.get(), &AppState::changed, this,
                [&] { tokenAtNotification.append(storedToken()); });
        runSync(_state->bootstrap());

        QCOMPARE(tokenAtNotification, QList<std::optional<QString>>{std::nullopt});
        QCOMPARE(_state->status(), AuthStatus::signedOut);
        QCOMPARE(_state->token(), std::nullopt);
        QCOMPARE(bool(_state->user()), userKept);
        // What was asked, each request exactly once: nothing is sent again
        // when a connection drops.
        QCOMPARE(_server->lines(), asked);
        QCOMPARE(_state->themeMode(), ThemeMode::light);
        QCOMPARE(fileBytes(), file);
        // The file still names "o2", but a start that ends signed out selects nothing.
        QVERIFY(!_state->currentOrg());
    }

    // A completed sign-in: the trimmed address and the token stored before
    // the user, version and organisations are fetched with the new token;
    // the first organisation selected whatever is stored, and the stored one
    // left as it was for the next start.
    void loginSignsIn()
    {
        writeFile(q("{'current_org_id':'o2'}"));
        signedOutStart();
        serveAccount();
        // The handler runs in the middle of the sign-in, so it can see the store at that moment. A
        // token stored too early turns the reply into a 500, and the sign-in then fails the test.
        _server->on("POST", "/login/access-token", [this](const RecordedRequest &) {
            // Nothing is stored before the server accepted the password.
            return Scripted::json(storedToken() ? 500 : 200, {{"access_token", "tok-new"},
                                                              {"token_type", "bearer"}});
        });
        // The same technique for the next step: if the token or address were not stored yet, the
        // user request would get a 500 and login() would fail.
        _server->on("GET", "/users/me", [this](const RecordedRequest &) {
            // Stored before the first call made with the new token.
            const bool stored = storedToken() == QStringLiteral("tok-new") &&
                                fileBytes().contains(_server->baseUrl().toUtf8());
            return Scripted::json(stored ? 200 : 500, {{"id", "u1"}, {"email", "ann@example.com"}});
        });

        QList<QByteArray> fileAtNotification;
        connect(_state.get(), &AppState::changed, this, [&] {
            // A failing comparison leaves only this lambda, so nothing is appended and the
            // comparison of the recorded files fails as well.
            QCOMPARE(storedToken(), QStringLiteral("tok-new"));
            fileAtNotification.append(fileBytes());
        });
        // The password holds a space, an ampersand and an equals sign to exercise form encoding,
        // and the address has blanks, a tab and a line break around it to exercise trimming.
        const auto result = runSync(_state->login(QStringLiteral("ann@example.com"),
                                                         QStringLiteral("p w&=x"),
                                                         "  " + _server->baseUrl() + "\t\n"));
        // An empty result means that the sign-in is complete; a filled one would be a challenge
        // for a second step.
        QVERIFY(!result);
        QCOMPARE(_state->status(), AuthStatus::signedIn);
        QCOMPARE(_server->lines(), (QList<QByteArray>{"POST /api/v1/login/access-token", "GET /api/v1/users/me",
                                                      "GET /api/v1/utils/version",
                                                      "GET /api/v1/organisations/"}));
        QCOMPARE(authHeaders(), (QList<QByteArray>{"-", "Bearer tok-new", "Bearer tok-new", "Bearer tok-new"}));
        // In form encoding the space becomes "+", "&" becomes %26, "=" becomes %3D and "@" becomes
        // %40, so "p w&=x" is sent as "p+w%26%3Dx". Left as they are, the "&" and "=" would split
        // the password into further fields.
        QCOMPARE(_server->requests().first().body,
                 QByteArray("username=ann%40example.com&password=p+w%26%3Dx&grant_type=password"));
        // The new key follows the one already in the file, so existing keys keep their place;
        // sorted keys would have put base_url first.
        const QByteArray expected = "{\"current_org_id\":\"o2\",\"base_url\":\"" + _server->baseUrl().toUtf8() + "\"}";
        QCOMPARE(fileAtNotification, QList<QByteArray>{expected});
        QCOMPARE(fileBytes(), expected);
        QCOMPARE(_state->baseUrl(), _server->baseUrl());
        QCOMPARE(_state->token(), QStringLiteral("tok-new"));
        QCOMPARE(_state->currentOrg()->id, QStringLiteral("o1"));
        QCOMPARE(_state->serverVersion(), QStringLiteral("2.4.1"));
        // The session's API client has to carry the same address and token as the session, since
        // later requests are made through it.
        QCOMPARE(_state->api().baseUrl(), _server->baseUrl());
        QCOMPARE(_state->api().token(), QStringLiteral("tok-new"));

        // The next start honours the stored organisation again.
        restart();
        // Only the settings file and the credential store link this session to the previous one.
        // The scripted user reply still answers 200, because both the token and the address are
        // stored.
        runSync(_state->bootstrap());
        QCOMPARE(_state->status(), AuthStatus::signedIn);
        QCOMPARE(_state->currentOrg()->id, QStringLiteral("o2"));
    }

    // An account with a second step: the challenge comes back, the status
    // stays signed out, nothing is stored or notified, only the address is
    // remembered (trimmed) for the code; the code then signs in there.
    void loginWithSecondStep()
    {
        signedOutStart();
        serveAccount();
        _server->on("POST", "/login/access-token",
                    Scripted::json({{"mfa_required", true}, {"mfa_token", "mfa-1"}}));
        _server->on("POST", "/login/2sv-verify", Scripted::json({{"access_token", "tok-2"}}));

        QSignalSpy changed(_state.get(), &AppState::changed);
        // The reply carries no access token, only the marker and a token for the challenge, so
        // login() returns before any of the steps that store or fetch something.
        const auto challenge = runSync(
            _state->login(QStringLiteral("ann@example.com"), QStringLiteral("pw"), " " + _server->baseUrl() + " "));
        QVERIFY(challenge);
        QCOMPARE(challenge->mfaToken, QStringLiteral("mfa-1"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(_state->status(), AuthStatus::signedOut);
        QCOMPARE(_state->baseUrl(), _server->baseUrl());
        QCOMPARE(_state->token(), std::nullopt);
        QCOMPARE(fileBytes(), QByteArray("<missing>"));
        QCOMPARE(storedToken(), std::nullopt);

        // No address is passed here: the code goes to the one remembered from the password step,
        // and that address is written to the file only now.
        runSync(_state->verifyTwoSv(challenge->mfaToken, QStringLiteral("123456")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(_state->status(), AuthStatus::signedIn);
        // Skips the password request, which was already sent before the code was entered.
        QCOMPARE(_server->lines().mid(1), (QList<QByteArray>{"POST /api/v1/login/2sv-verify", "GET /api/v1/users/me",
                                                             "GET /api/v1/utils/version",
                                                             "GET /api/v1/organisations/"}));
        // The code request itself goes out without a token; the first request with the new one is
        // for the user.
        QCOMPARE(authHeaders().mid(1, 2), (QList<QByteArray>{"-", "Bearer tok-2"}));
        QCOMPARE(_server->requests().at(1).json(), (Json{{"mfa_token", "mfa-1"}, {"code", "123456"}}));
        QCOMPARE(storedToken(), QStringLiteral("tok-2"));
        QCOMPARE(fileBytes(), "{\"base_url\":\"" + _server->baseUrl().toUtf8() + "\"}");
    }

    // A refused password or code reaches the caller and changes nothing.
    void refusedSignInChangesNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("password") << "login";
        QTest::newRow("code") << "verify";
        QTest::newRow("visitor") << "visitor";
    }

    void refusedSignInChangesNothing()
    {
        QFETCH(QString, operation);
        writeFile(q("{'theme_mode':'dark'}"));
        signedOutStart();
        serveAccount();
        const Scripted refused = Scripted::json(401, {{"detail", "Incorrect email or password"}});
        _server->on("POST", "/login/access-token", refused);
        _server->on("POST", "/login/2sv-verify", refused);
        _server->on("POST", "/demo/visitor-session", refused);
        // verifyTwoSv() needs the address left behind by a password step, so this row first gets a
        // challenge by replacing the refusing answer on the password route. The code route keeps
        // refusing.
        if (operation == "verify") {
            // The code is asked for by a password sign-in first.
            _server->on("POST", "/login/access-token",
                        Scripted::json({{"mfa_required", true}, {"mfa_token", "mfa"}}));
            QVERIFY(runSync(_state->login(QStringLiteral("a@b.c"), QStringLiteral("x"),
                                                 _server->baseUrl())));
        }
        // Taken after the optional password step. In the "code" row this is already the server's
        // address, in the other two still the default, so a refused login must not leave the typed
        // address behind.
        const QString before = _state->baseUrl();
        // One request in the "code" row and none in the others, since the signed-out start sends
        // nothing. The later check for one more request therefore shows that a refusal is neither
        // retried nor followed up.
        const int sent = _server->requests().size();

        QSignalSpy changed(_state.get(), &AppState::changed);
        std::exception_ptr failure;
        if (operation == "login")
            failure = failureOf(_state->login(QStringLiteral("a@b.c"), QStringLiteral("x"), _server->baseUrl()));
        else if (operation == "verify")
            failure = failureOf(_state->verifyTwoSv(QStringLiteral("mfa"), QStringLiteral("000000")));
        else
            failure = failureOf(_state->loginAsVisitor(_server->baseUrl()));

        // Checked before the rethrow, so a failure of another kind ends the test here instead of
        // escaping the catch below.
        QCOMPARE(kindOf(failure), QStringLiteral("api"));
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &e) {
            QCOMPARE(e.statusCode, 401);
            QCOMPARE(e.message, QStringLiteral("Incorrect email or password"));
        }
        QCOMPARE(_server->requests().size(), sent + 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(_state->status(), AuthStatus::signedOut);
        QCOMPARE(_state->baseUrl(), before);
        QCOMPARE(_state->token(), std::nullopt);
        QCOMPARE(storedToken(), std::nullopt);
        QCOMPARE(fileBytes(), q("{'theme_mode':'dark'}"));
    }

    // A sign-in reply whose token could not go into a header as it is (a
    // line break would add headers to every later request; an object would
    // go out as its JSON text) fails as a format failure: nothing stored,
    // nothing more sent, nothing notified.
    void unusableTokenFailsTheSignIn_data()
    {
        QTest::addColumn<QString>("operation");
        // Held as JSON rather than text, so a row can also put an object or a flag where the token
        // belongs.
        QTest::addColumn<Json>("token");
        QTest::newRow("password, line break") << "login" << Json("tok\r\nX-Evil: 1");
        QTest::newRow("password, object") << "login" << Json{{"t", 1}};
        QTest::newRow("password, flag") << "login" << Json(true);
        QTest::newRow("code, empty") << "verify" << Json("");
        QTest::newRow("code, blank inside") << "verify" << Json("a b");
        QTest::newRow("visitor, non-ASCII") << "visitor" << Json("t\u00f6k");
        // The tab is at the very end, where trimming would leave a usable "tok". The expected
        // failure shows that a token is refused, not repaired.
        QTest::newRow("visitor, tab") << "visitor" << Json("tok\t");
    }

    void unusableTokenFailsTheSignIn()
    {
        QFETCH(QString, operation);
        QFETCH(Json, token);
        signedOutStart();
        serveAccount();
        const Scripted reply = Scripted::json({{"access_token", token}});
        // In the "verify" rows the password step has to succeed with a challenge, so that the
        // unusable token first turns up in the reply to the code.
        _server->on("POST", "/login/access-token",
                    operation == "verify" ? Scripted::json({{"mfa_required", true}, {"mfa_token", "m"}}) : reply);
        _server->on("POST", "/login/2sv-verify", reply);
        _server->on("POST", "/demo/visitor-session", reply);
        if (operation == "verify")
            QVERIFY(runSync(_state->login(QStringLiteral("a@b.c"), QStringLiteral("x"), _server->baseUrl())));
        const int sent = _server->requests().size();

        QSignalSpy changed(_state.get(), &AppState::changed);
        std::exception_ptr failure;
        if (operation == "login")
            failure = failureOf(_state->login(QStringLiteral("a@b.c"), QStringLiteral("x"), _server->baseUrl()));
        else if (operation == "verify")
            failure = failureOf(_state->verifyTwoSv(QStringLiteral("m"), QStringLiteral("123456")));
        else
            failure = failureOf(_state->loginAsVisitor(_server->baseUrl()));
        QCOMPARE(kindOf(failure), QStringLiteral("format"));
        QCOMPARE(_server->requests().size(), sent + 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(_state->status(), AuthStatus::signedOut);
        QCOMPARE(_state->token(), std::nullopt);
        QCOMPARE(storedToken(), std::nullopt);
        QVERIFY(!fileBytes().contains("tok"));
    }

    // A stored token that fails the same check is no token: signed out,
    // nothing sent with it.
    void unusableStoredTokenIsNoToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("line break") << "tok\r\nX-Evil: 1";
        QTest::newRow("blank") << " ";
        QTest::newRow("empty") << "";
        // The literal macro keeps the full length, so the stored text has four characters, the
        // last one a null. A plain C string would end at the null and store the usable "tok".
        QTest::newRow("control character") << QStringLiteral("tok\u0000");
    }

    void unusableStoredTokenIsNoToken()
    {
        QFETCH(QString, token);
        // The address points at the running server, so a request sent despite the unusable token
        // would be recorded and fail the last check.
        writeFile("{\"base_url\":\"" + _server->baseUrl().toUtf8() + "\"}");
        storeToken(token);
        serveAccount();
        QSignalSpy changed(_state.get(), &AppState::changed);
        runSync(_state->bootstrap());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(_state->status(), AuthStatus::signedOut);
        QCOMPARE(_state->token(), std::nullopt);
        QVERIFY(_server->requests().isEmpty());
    }

    // A failure after the token was stored reaches the caller; the address
    // and token stay stored and in memory, the status stays signed out and
    // nothing is notified.
    void signInFailingAfterTokenStored_data()
    {
        // The version request has no row here because its failure does not stop a sign-in.
        QTest::addColumn<QByteArray>("failingPath");
        QTest::newRow("user") << QByteArray("/users/me");
        QTest::newRow("organisations") << QByteArray("/organisations/");
    }

    void signInFailingAfterTokenStored()
    {
        QFETCH(QByteArray, failingPath);
        signedOutStart();
        serveAccount();
        _server->on("POST", "/login/access-token", Scripted::json({{"access_token", "tok-x"}}));
        // The token route still succeeds, so the failure can only come once the address and token
        // have been stored.
        _server->on("GET", failingPath, Scripted::json(503, {{"detail", "down"}}));

        QSignalSpy changed(_state.get(), &AppState::changed);
        const auto failure =
            failureOf(_state->login(QStringLiteral("a@b.c"), QStringLiteral("x"), _server->baseUrl()));
        QCOMPARE(kindOf(failure), QStringLiteral("api"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(_state->status(), AuthStatus::signedOut);
        // The token is kept although the status is signed out, so the status, and not the presence
        // of a token, tells whether someone is signed in.
        QCOMPARE(_state->token(), QStringLiteral("tok-x"));
        QCOMPARE(_state->baseUrl(), _server->baseUrl());
        QCOMPARE(storedToken(), QStringLiteral("tok-x"));
        QCOMPARE(fileBytes(), "{\"base_url\":\"" + _server->baseUrl().toUtf8() + "\"}");
    }

    // The demo entry: a visitor session asked for without a token, then the
    // usual sign-in steps with the visitor's token.
    void visitorSignsIn()
    {
        signedOutStart();
        serveAccount(orgList({"demo"}));
        _server->on("POST", "/demo/visitor-session", Scripted::json({{"access_token", "visitor-1"}}));

        QSignalSpy changed(_state.get(), &AppState::changed);
        // Only trailing blanks this time; the stored address and every request must be free of
        // them.
        runSync(_state->loginAsVisitor(_server->baseUrl() + "  "));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(_state->status(), AuthStatus::signedIn);
        QCOMPARE(_server->lines(), (QList<QByteArray>{"POST /api/v1/demo/visitor-session", "GET /api/v1/users/me",
                                                      "GET /api/v1/utils/version",
                                                      "GET /api/v1/organisations/"}));
        QCOMPARE(authHeaders().first(), QByteArray("-"));
        // The visitor request has no credentials to send, so its body is empty.
        QVERIFY(_server->requests().first().body.isEmpty());
        QCOMPARE(authHeaders().last(), QByteArray("Bearer visitor-1"));
        QCOMPARE(storedToken(), QStringLiteral("visitor-1"));
        QCOMPARE(_state->currentOrg()->id, QStringLiteral("demo"));
    }

    // The demo question goes to the typed (trimmed) address without a token,
    // even while signed in, and changes nothing.
    void demoBannerAsksWithoutToken()
    {
        // A second server with its own address keeps the two targets apart: the session stays
        // signed in to one while the question goes to the other.
        FakeServer other;
        other.on("GET", "/demo/banner", Scripted::json({{"enabled", true}, {"purge_interval_hours", 6}}));
        storeToken(QStringLiteral("tok-1"));
        writeFile("{\"base_url\":\"" + _server->baseUrl().toUtf8() + "\"}");
        serveAccount();
        runSync(_state->bootstrap());
        QCOMPARE(_state->status(), AuthStatus::signedIn);

        QSignalSpy changed(_state.get(), &AppState::changed);
        const DemoBanner banner = runSync(_state->demoBanner(" " + other.baseUrl() + " "));
        QVERIFY(banner.enabled);
        QCOMPARE(banner.purgeIntervalHours, OptInt(6));
        QCOMPARE(other.lines(), QList<QByteArray>{"GET /api/v1/demo/banner"});
        // The session holds "tok-1" at this point, so a missing header shows that the token is
        // left out on purpose and does not reach a server it was not issued for.
        QVERIFY(!other.last().hasHeader("authorization"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(_state->baseUrl(), _server->baseUrl());

        // A server without a demo: the default banner, no failure.
        const DemoBanner none = runSync(_state->demoBanner(_server->baseUrl()));
        // The session's own server has no banner route scripted, and the question must come back
        // disabled instead of throwing.
        QVERIFY(!none.enabled);
    }

    // Signing out: nothing sent, the token gone before the notification,
    // the other settings kept, the address, version and theme kept in memory.
    void logout()
    {
        // Holds an organisation and a theme besides the address, so the final comparison shows
        // that removing the token touches none of them.
        const QByteArray file = "{\"base_url\":\"" + _server->baseUrl().toUtf8() +
                                "\",\"current_org_id\":\"o2\",\"theme_mode\":\"light\"}";
        writeFile(file);
        storeToken(QStringLiteral("tok-1"));
        serveAccount();
        runSync(_state->bootstrap());
        QCOMPARE(_state->status(), AuthStatus::signedIn);
        // Counts the requests made by the start, so that one sent by logout() would stand out.
        const int sent = _server->requests().size();

        QList<std::optional<QString>> tokenAtNotification;
        connect(_state.get(), &AppState::changed, this,
                [&] { tokenAtNotification.append(storedToken()); });
        runSync(_state->logout());
        QCOMPARE(tokenAtNotification, QList<std::optional<QString>>{std::nullopt});
        QCOMPARE(_server->requests().size(), sent);
        QCOMPARE(_state->status(), AuthStatus::signedOut);
        QCOMPARE(_state->token(), std::nullopt);
        QVERIFY(!_state->user());
        QVERIFY(_state->organisations().isEmpty());
        QVERIFY(!_state->currentOrg());
        QCOMPARE(_state->baseUrl(), _server->baseUrl());
        QCOMPARE(_state->serverVersion(), QStringLiteral("2.4.1"));
        QCOMPARE(_state->themeMode(), ThemeMode::light);
        // The file still names "o2" although nothing is selected in memory, so a later start can
        // pick that organisation again.
        QCOMPARE(fileBytes(), file);
    }

    // Switching organisation and theme store first and notify after, in
    // any status; the file holds the new value when listeners run.
    void switchesStoreBeforeNotifying()
    {
        // A key the session does not use. It has to survive each rewrite of the file, in its
        // original place.
        writeFile(q("{'x':1}"));
        signedOutStart();
        QList<QByteArray> fileAtNotification;
        connect(_state.get(), &AppState::changed, this, [&] { fileAtNotification.append(fileBytes()); });

        // No theme is stored, so the session is in the dark default and the first toggle gives
        // light.
        runSync(_state->toggleTheme());
        QCOMPARE(_state->themeMode(), ThemeMode::light);
        runSync(_state->toggleTheme());
        QCOMPARE(_state->themeMode(), ThemeMode::dark);
        // This organisation was never listed by a server: selectOrganisation() takes what it is
        // given and works while signed out.
        Organisation org;
        org.id = QStringLiteral("o7");
        org.name = QStringLiteral("Seven");
        runSync(_state->selectOrganisation(org));
        QCOMPARE(_state->currentOrg()->id, QStringLiteral("o7"));

        // A changed key keeps its position and a new one is added at the end: theme_mode turns
        // from light to dark in place, then current_org_id follows it. Three entries also mean
        // exactly one notification per switch.
        QCOMPARE(fileAtNotification, (QList<QByteArray>{q("{'x':1,'theme_mode':'light'}"),
                                                        q("{'x':1,'theme_mode':'dark'}"),
                                                        q("{'x':1,'theme_mode':'dark','current_org_id':'o7'}")}));
        QVERIFY(_server->requests().isEmpty());
    }

    // Listeners run synchronously, in the order they connected.
    void listenersRunInOrder()
    {
        signedOutStart();
        QStringList calls;
        connect(_state.get(), &AppState::changed, this, [&] { calls << "first"; });
        connect(_state.get(), &AppState::changed, this, [&] { calls << "second"; });
        runSync(_state->toggleTheme());
        QCOMPARE(calls, (QStringList{"first", "second"}));
    }

    // A write that fails is ignored: the change holds and is still notified.
    void failedWriteStillNotifies()
    {
        signedOutStart();
        // The folder makes every later write of the settings fail while the path itself exists.
        QVERIFY(QDir().mkpath(configPath())); // a folder where the file should be
        QSignalSpy changed(_state.get(), &AppState::changed);
        runSync(_state->toggleTheme());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(_state->themeMode(), ThemeMode::light);

        // From here on both stores refuse writes, so the sign-in below can rely only on what the
        // session holds in memory.
        _credentials->setFailing(true);
        serveAccount();
        _server->on("POST", "/demo/visitor-session", Scripted::json({{"access_token", "v"}}));
        runSync(_state->loginAsVisitor(_server->baseUrl()));
        // The spy has been counting since before the toggle, so this is one notification for the
        // theme and one for the sign-in.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(_state->status(), AuthStatus::signedIn);
        // Confirms that the token really was not stored, so the signed-in status above rests on
        // the token in memory and would not survive a restart.
        QCOMPARE(storedToken(), std::nullopt);
    }
};

// Provides a QCoreApplication, whose event loop the HTTP traffic needs, without requiring a
// display.
QTEST_GUILESS_MAIN(AppStateTest)
#include "tst_app_state.moc"
