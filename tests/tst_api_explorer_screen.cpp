// The API explorer against the fake server over real HTTP: what a typed
// request puts on the wire (path, query, the body's bytes as typed: its
// numbers, escapes and key order), how
// each kind of answer shows (badge, colour, text), the refused sends, one
// request at a time, and copying. Sizes: a pasted body of megabytes and a
// path of 100,001 characters go out whole, a nine-line answer shows nine
// lines, a long one takes the page's free height, a wide one says it is cut.

#include "api/http.h"
#include "core/background_pool.h"
#include "screens/system/api_explorer_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/filter_chip.h"
#include "widgets/card_page.h"
#include "widgets/form_dialog.h"
#include "widgets/large_text_edit.h"
#include "widgets/text_view.h"
#include "widgets/vision_widgets.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSemaphore>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>
#include <atomic>
#include <thread>

Q_DECLARE_METATYPE(ruvo::test::Scripted)

using namespace ruvo;
using namespace ruvo::test;

namespace {

const QColor kGreen = QColor::fromRgba(brand::green);
const QColor kOrange = QColor::fromRgba(brand::orange);
const QColor kRed = QColor::fromRgba(brand::red);

// Types text as key presses; QTest's own typing takes ASCII only.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace

class ApiExplorerScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    QLineEdit *path() const { return f->find<QLineEdit>(QStringLiteral("pathField")); }
    QPlainTextEdit *body() const { return f->find<QPlainTextEdit>(QStringLiteral("bodyField")); }
    ui::Button *send() const { return f->find<ui::Button>(QStringLiteral("sendButton")); }
    ui::StatusBadge *badge() const { return f->find<ui::StatusBadge>(QStringLiteral("statusBadge")); }
    ui::TextView *response() const { return f->find<ui::TextView>(QStringLiteral("responseText")); }
    bool shown(const char *name) const { return f->visible(QString::fromLatin1(name)); }
    // What the user reads in the response box, or none while it is not on show.
    std::optional<QString> shownResponse() const
    {
        if (!shown("responseCard"))
            return std::nullopt;
        return response()->shownText();
    }

    ApiExplorerScreen *open()
    {
        f->serveAccount();
        f->signIn();
        return f->show(new ApiExplorerScreen);
    }
    // Picks a method as a keyboard user does: focus the drop-down, step to it.
    void chooseMethod(const QString &method)
    {
        auto *methods = f->find<ui::Dropdown>(QStringLiteral("methodDropdown"));
        methods->setFocus();
        const int target = int(ApiExplorerScreen::kMethods.indexOf(method));
        while (methods->currentIndex() != target)
            QTest::keyClick(methods, methods->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }
    void typePath(const QString &text)
    {
        path()->selectAll();
        QTest::keyClick(path(), Qt::Key_Backspace);
        typeText(path(), text);
    }
    // Types the body: Enter for a line feed, Shift+Enter for U+2028, a key
    // for any other printable character, the input method for one that no
    // key gives (U+FDD0); a text holding a control character or one past
    // the BMP (a NUL, an emoji) is pasted instead.
    void typeBody(const QString &text)
    {
        body()->selectAll();
        QTest::keyClick(body(), Qt::Key_Backspace);
        const bool typeable = std::none_of(text.begin(), text.end(),
                                           [](QChar c) { return (c < u' ' && c != u'\n') || c.isSurrogate(); });
        if (!typeable) {
            QGuiApplication::clipboard()->setText(text);
            body()->setFocus();
            QTest::keyClick(body(), Qt::Key_V, Qt::ControlModifier);
        }
        for (const QChar c : typeable ? text : QString()) {
            if (c == u'\n') {
                QTest::keyClick(body(), Qt::Key_Return);
            } else if (c == QChar::LineSeparator) {
                QTest::keyClick(body(), Qt::Key_Return, Qt::ShiftModifier);
            } else if (c.isPrint()) {
                typeText(body(), QString(c));
            } else {
                QInputMethodEvent composed;
                composed.setCommitString(QString(c));
                QApplication::sendEvent(body(), &composed);
            }
        }
        QCOMPARE(f->find<ui::LargeTextEdit>(QStringLiteral("bodyEdit"))->text(), text);
    }

private slots:
    void init() { f = std::make_unique<ScreenFixture>(); }
    void cleanup()
    {
        f.reset();
        http::timeouts() = http::Timeouts{};
    }

    // The start: GET, "/users/me", no body field, the empty text.
    void opening()
    {
        open();
        QCOMPARE(f->find<ui::Dropdown>(QStringLiteral("methodDropdown"))->currentText(), "GET");
        QCOMPARE(path()->text(), "/users/me");
        QVERIFY(!shown("bodyBox"));
        QVERIFY(!shown("inputError"));
        QVERIFY(shown("responseEmpty"));
        QCOMPARE(f->text(QStringLiteral("responseEmpty")), "Send a request to see the response");
        QVERIFY(!shown("responseCard"));
        QVERIFY(f->screenRequests().isEmpty());
    }

    // The body field is read out by its caption.
    void bodyFieldNamed()
    {
        open();
        chooseMethod(QStringLiteral("POST"));
        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(body());
        QVERIFY(field);
        QCOMPARE(field->role(), QAccessible::EditableText);
        QCOMPARE(field->text(QAccessible::Name), "Request body (JSON)");
    }

    // A GET neither sends nor checks the body text; the text stays for the
    // next method that takes a body, and is checked then.
    void bodyKeptAcrossMethods()
    {
        open();
        chooseMethod(QStringLiteral("POST"));
        typeBody(QStringLiteral("{not json"));
        chooseMethod(QStringLiteral("GET"));
        QVERIFY(!shown("bodyBox"));
        QTest::mouseClick(send(), Qt::LeftButton);
        QTRY_VERIFY(shownResponse().has_value());
        QVERIFY(!shown("inputError"));
        QCOMPARE(f->server.last().body, QByteArray());
        QCOMPARE(f->server.last().header("Content-Type"), std::nullopt);

        chooseMethod(QStringLiteral("POST"));
        QVERIFY(shown("bodyBox"));
        QCOMPARE(body()->toPlainText(), "{not json");
        QTest::mouseClick(send(), Qt::LeftButton);
        // Checked on a worker thread: the answer comes back to the page.
        QTRY_COMPARE(f->text(QStringLiteral("inputError")), "Request body is not valid JSON.");
        QVERIFY(shown("inputError"));
        QCOMPARE(f->screenRequests(), QList<QByteArray>{"GET /api/v1/users/me"});
    }

    // What a typed request puts on the wire.
    void sends_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("typedPath");
        QTest::addColumn<QString>("typedBody");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("sentBody");
        QTest::addColumn<bool>("jsonHeaders");
        QTest::newRow("no leading slash") << "GET" << "users/me" << "" << true << QByteArray("GET /api/v1/users/me")
                                          << QByteArray() << false;
        QTest::newRow("prefix not doubled") << "GET" << "/api/v1/users/me" << "" << false
                                            << QByteArray("GET /api/v1/users/me") << QByteArray() << false;
        QTest::newRow("query as typed, trimmed") << "GET" << "  /tags/?skip=0&limit=5&q=a%20b " << "" << true
                                                 << QByteArray("GET /api/v1/tags/?skip=0&limit=5&q=a%20b")
                                                 << QByteArray() << false;
        QTest::newRow("object compact, key order kept")
            << "POST" << "/x" << "{\n  \"z\": 1,\n  \"a\": [2.0, null],\n  \"m\": \"\u00e9\"\n}" << false
            << QByteArray("POST /api/v1/x") << QByteArray("{\"z\":1,\"a\":[2.0,null],\"m\":\"\xC3\xA9\"}") << true;
        QTest::newRow("array") << "PUT" << "/x" << "[1, 2]" << true << QByteArray("PUT /api/v1/x")
                               << QByteArray("[1,2]") << true;
        QTest::newRow("blank body: none") << "POST" << "/x" << "   " << false << QByteArray("POST /api/v1/x")
                                          << QByteArray() << true;
        QTest::newRow("null: none") << "PATCH" << "/x" << " null " << false << QByteArray("PATCH /api/v1/x")
                                    << QByteArray() << true;
        QTest::newRow("string") << "DELETE" << "/x" << "\"gone\"" << false << QByteArray("DELETE /api/v1/x")
                                << QByteArray("\"gone\"") << true;
    }
    void sends()
    {
        QFETCH(QString, method);
        QFETCH(QString, typedPath);
        QFETCH(QString, typedBody);
        QFETCH(bool, byEnter);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, sentBody);
        QFETCH(bool, jsonHeaders);
        open();
        chooseMethod(method);
        QCOMPARE(shown("bodyBox"), method != QLatin1String("GET"));
        if (method != QLatin1String("GET"))
            typeBody(typedBody);
        typePath(typedPath);
        if (byEnter)
            QTest::keyClick(path(), Qt::Key_Return);
        else
            QTest::mouseClick(send(), Qt::LeftButton);
        QTRY_VERIFY(shownResponse().has_value());
        QVERIFY(!shown("inputError"));
        const QList<QByteArray> sent = f->screenRequests();
        QCOMPARE(sent, QList<QByteArray>{line});
        const RecordedRequest &r = f->server.last();
        QCOMPARE(r.body, sentBody);
        QCOMPARE(r.header("Content-Type"),
                 jsonHeaders ? std::optional<QByteArray>("application/json") : std::nullopt);
        QCOMPARE(r.header("Authorization"), std::optional<QByteArray>("Bearer tok"));
    }

    // The body goes out as typed: only the blanks between tokens go, every
    // number, escape, key and blank inside a string stays as written (read
    // as a double and written again, 100000000000000000001 went out as
    // 1e+20).
    void typedBodies_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("digits past 64 bits") << QStringLiteral("{\"n\": 100000000000000000001}")
                                             << QByteArray("{\"n\":100000000000000000001}");
        QTest::newRow("2 to the 64th") << QStringLiteral("{\"n\": 18446744073709551616}")
                                       << QByteArray("{\"n\":18446744073709551616}");
        QTest::newRow("more digits than a double holds")
            << QStringLiteral("{\"n\": 0.1000000000000000055511151231257827}")
            << QByteArray("{\"n\":0.1000000000000000055511151231257827}");
        QTest::newRow("exponent as typed") << QStringLiteral("{\"n\": 1.50E3}") << QByteArray("{\"n\":1.50E3}");
        QTest::newRow("signs, zeros and exponents") << QStringLiteral("[-0, 1E+2, 2.50e-3, -0.0, 10]")
                                                   << QByteArray("[-0,1E+2,2.50e-3,-0.0,10]");
        QTest::newRow("escapes kept") << QStringLiteral("{\"s\": \"a\\u00e9\\n\\\"b\"}")
                                      << QByteArray("{\"s\":\"a\\u00e9\\n\\\"b\"}");
        QTest::newRow("escaped slash, surrogate pair")
            << QStringLiteral("\"\\/ \\ud83d\\ude00 \\\\\"") << QByteArray("\"\\/ \\ud83d\\ude00 \\\\\"");
        QTest::newRow("blanks and marks inside a string")
            << QStringLiteral("{\"k\": \"two  spaces , : { [ \\\" ]\"}")
            << QByteArray("{\"k\":\"two  spaces , : { [ \\\" ]\"}");
        QTest::newRow("key order, a repeated key") << QStringLiteral("{\n  \"z\": 1,\n  \"a\": 2,\n  \"z\": 3\n}")
                                                  << QByteArray("{\"z\":1,\"a\":2,\"z\":3}");
        QTest::newRow("nested arrays") << QStringLiteral("[[1, [2.0, [ ]]], { }, [[[ \"x\" ]]]]")
                                       << QByteArray("[[1,[2.0,[]]],{},[[[\"x\"]]]]");
        // toPlainText would give a space and a line break (then no JSON).
        QTest::newRow("no-break space and line separator in a string")
            << QStringLiteral("{\"s\": \"a\u00a0b\u2028c\"}")
            << QByteArray("{\"s\":\"a\xC2\xA0" "b\xE2\x80\xA8" "c\"}");
        // Lines broken by Shift+Enter: between tokens a break like any other.
        QTest::newRow("Shift+Enter between tokens")
            << QStringLiteral("{\u2028  \"a\": 1,\u2028  \"b\": [2,\u20283]\u2028}")
            << QByteArray("{\"a\":1,\"b\":[2,3]}");
        // The field makes these block breaks; inside a string they are text.
        QTest::newRow("paragraph separator in a string and between tokens")
            << QStringLiteral("[\"a\u2029b\",\u20291]") << QByteArray("[\"a\xE2\x80\xA9" "b\",1]");
        QTest::newRow("frame marks in a string") << QStringLiteral("[\"a\ufdd0b\ufdd1\"]")
                                                 << QByteArray("[\"a\xEF\xB7\x90" "b\xEF\xB7\x91\"]");
        QTest::newRow("Unicode blanks at the ends") << QStringLiteral("\u2003\u3000 {\"a\": 1} \u00a0\u2002")
                                                   << QByteArray("{\"a\":1}");
        QTest::newRow("a number alone") << QStringLiteral(" 1.0 ") << QByteArray("1.0");
        QTest::newRow("text past the BMP") << QStringLiteral("[\"\U0001F600\u00e9\"]")
                                           << QByteArray("[\"\xF0\x9F\x98\x80\xC3\xA9\"]");
    }
    void typedBodies()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, sent);
        open();
        f->server.on("POST", "/x", Scripted::json({{"ok", true}}));
        chooseMethod(QStringLiteral("POST"));
        typePath(QStringLiteral("/x"));
        typeBody(typed);
        QTest::mouseClick(send(), Qt::LeftButton);
        QTRY_COMPARE(badge()->label(), "200");
        QVERIFY(!shown("inputError"));
        QCOMPARE(f->screenRequests(), QList<QByteArray>{"POST /api/v1/x"});
        QCOMPARE(f->server.last().body, sent);
        QCOMPARE(f->server.last().header("Content-Type"), std::optional<QByteArray>("application/json"));
    }

    // Every answer is shown as it came: its status in the badge's colour,
    // its body as text; a request that got no answer shows its failure.
    void replies_data()
    {
        QTest::addColumn<Scripted>("reply");
        QTest::addColumn<QString>("label"); // empty: no badge
        QTest::addColumn<QColor>("color");  // invalid: the palette's muted text
        QTest::addColumn<QString>("text");
        const QColor muted;
        QTest::newRow("200 object") << Scripted::json({{"b", 1}, {"a", {{"c", 2.0}}}}) << "200" << kGreen
                                    << "{\n  \"b\": 1,\n  \"a\": {\n    \"c\": 2.0\n  }\n}";
        QTest::newRow("204 empty") << Scripted::empty(204) << "204" << kGreen << "(empty response)";
        QTest::newRow("404 object") << Scripted::json(404, {{"detail", "Not Found"}}) << "404" << kOrange
                                    << "{\n  \"detail\": \"Not Found\"\n}";
        QTest::newRow("500 text") << Scripted::raw(500, "Internal <b>error</b>", "text/html") << "500" << kRed
                                  << "Internal <b>error</b>";
        QTest::newRow("600: past 5xx, still red") << Scripted::empty(600) << "600" << kRed << "(empty response)";
        QTest::newRow("200 JSON string") << Scripted::json("plain \"words\"") << "200" << kGreen
                                         << "plain \"words\"";
        QTest::newRow("empty array") << Scripted::json(Json::array()) << "200" << kGreen << "[]";
        // Indented, every token as the server wrote it.
        QTest::newRow("digits past 64 bits, exponent, escape")
            << Scripted::raw(200, "{\"n\":100000000000000000000, \"f\": 1.50E3,\"s\":\"caf\\u00e9\",\"e\":{},"
                                  "\"l\":[ -123456789012345678901 ,[]]}",
                             "application/json")
            << "200" << kGreen
            << "{\n  \"n\": 100000000000000000000,\n  \"f\": 1.50E3,\n  \"s\": \"caf\\u00e9\",\n  \"e\": {},\n"
               "  \"l\": [\n    -123456789012345678901,\n    []\n  ]\n}";
        // Not one JSON text: the bytes after the NUL are shown too.
        const char hidden[] = "{\"a\":1}\0{\"b\":2} trailing";
        QTest::newRow("a value, a NUL, more") << Scripted::raw(200, QByteArray(hidden, sizeof hidden - 1), "application/json")
                                              << "200" << kGreen << QString::fromUtf8(hidden, sizeof hidden - 1);
        QTest::newRow("302 same origin, not followed") << Scripted::redirect(302, "/api/v1/users/me") << "302"
                                                        << muted << "(empty response)";
        QTest::newRow("304") << Scripted::empty(304) << "304" << muted << "(empty response)";
        QTest::newRow("dropped") << Scripted::closeConnection() << "" << muted
                                 << "The connection to the server broke off: ";
        QTest::newRow("time-out") << Scripted::stall() << "" << muted << "The server did not answer in time";
    }
    void replies()
    {
        QFETCH(Scripted, reply);
        QFETCH(QString, label);
        QFETCH(QColor, color);
        QFETCH(QString, text);
        http::timeouts().standardMs = 400;
        open();
        f->server.on("GET", "/users/me", reply);
        QTest::mouseClick(send(), Qt::LeftButton);
        QTRY_VERIFY(shownResponse().has_value());
        QVERIFY(!send()->isBusy());
        if (label.isEmpty()) {
            QVERIFY(!badge()->isVisible());
            QVERIFY2(response()->text().startsWith(text), qPrintable(response()->text()));
        } else {
            QVERIFY(badge()->isVisible());
            QCOMPARE(badge()->label(), label);
            QCOMPARE(badge()->color().color(), color.isValid() ? color : vc().textMuted);
            QCOMPARE(*shownResponse(), text);
        }
        // Exactly one request: no redirect followed, no retry.
        QCOMPARE(f->screenRequests(), QList<QByteArray>{"GET /api/v1/users/me"});
    }

    // A refused send says why, sends nothing and leaves the last answer
    // on show; the next good send clears the message.
    void refusedSends_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("typedPath");
        QTest::addColumn<QString>("typedBody");
        QTest::addColumn<QString>("message");
        QTest::newRow("spaces for a path") << "GET" << "   " << "" << "Path is required.";
        QTest::newRow("empty path, body not looked at") << "POST" << "" << "{oops" << "Path is required.";
        QTest::newRow("body not JSON") << "POST" << "/x" << "{\"a\": 1,}" << "Request body is not valid JSON.";
        QTest::newRow("two values") << "PUT" << "/x" << "1 2" << "Request body is not valid JSON.";
        QTest::newRow("a comment") << "POST" << "/x" << "{\"a\": 1} /* c */" << "Request body is not valid JSON.";
        QTest::newRow("NaN") << "POST" << "/x" << "[NaN]" << "Request body is not valid JSON.";
        // The parser stops at a NUL; what follows would have gone out.
        QTest::newRow("text after a NUL") << "PATCH" << "/x" << QStringLiteral("{\"a\": 1}\u0000garbage")
                                          << "Request body is not valid JSON.";
        QTest::newRow("lone surrogate escape") << "POST" << "/x" << "\"\\ud800\"" << "Request body is not valid JSON.";
    }
    void refusedSends()
    {
        QFETCH(QString, method);
        QFETCH(QString, typedPath);
        QFETCH(QString, typedBody);
        QFETCH(QString, message);
        open();
        f->server.on("GET", "/users/me", Scripted::json(404, {{"detail", "nope"}}));
        QTest::mouseClick(send(), Qt::LeftButton);
        QTRY_VERIFY(shownResponse().has_value());
        const QString before = *shownResponse();

        chooseMethod(method);
        if (method != QLatin1String("GET"))
            typeBody(typedBody);
        typePath(typedPath);
        QTest::keyClick(path(), Qt::Key_Return);
        QTRY_VERIFY(shown("inputError"));
        QCOMPARE(f->text(QStringLiteral("inputError")), message);
        QCOMPARE(badge()->label(), "404");
        QCOMPARE(shownResponse(), before);
        QCOMPARE(f->screenRequests().size(), 1);

        typePath(QStringLiteral("/users/me"));
        typeBody(QString());
        QTest::mouseClick(send(), Qt::LeftButton);
        QTRY_COMPARE(f->screenRequests().size(), 2);
        QTRY_VERIFY(!send()->isBusy());
        QVERIFY(!shown("inputError"));
    }

    // While a request runs: "Send" spins and Enter does nothing; the
    // fields and chips stay usable and the last answer stays on show until
    // the new one replaces it.
    void oneAtATime()
    {
        open();
        auto answered = std::make_shared<int>(0);
        f->server.on("GET", "/users/me", [answered](const RecordedRequest &) {
            return ++*answered == 1 ? Scripted::json({{"n", 1}}) : Scripted::json(500, {{"n", 2}}).after(300);
        });
        QTest::mouseClick(send(), Qt::LeftButton);
        QTRY_COMPARE(badge()->label(), "200");

        QTest::keyClick(path(), Qt::Key_Return);
        QTRY_VERIFY(send()->isBusy());
        QVERIFY(!send()->isEnabled());
        QTest::keyClick(path(), Qt::Key_Return);
        QTest::mouseClick(send(), Qt::LeftButton);
        QCOMPARE(badge()->label(), "200");
        QCOMPARE(*shownResponse(), "{\n  \"n\": 1\n}");

        const QList<ui::FilterChip *> chips = f->screen()->findChildren<ui::FilterChip *>(QStringLiteral("quickPath"));
        QStringList labels;
        for (ui::FilterChip *chip : chips)
            labels << chip->text();
        QCOMPARE(labels, ApiExplorerScreen::kQuickPaths);
        QTest::mouseClick(chips.at(1), Qt::LeftButton);
        QCOMPARE(path()->text(), "/utils/health-check/");
        chooseMethod(QStringLiteral("PATCH"));
        QVERIFY(shown("bodyBox"));

        QTRY_COMPARE(badge()->label(), "500");
        QCOMPARE(badge()->color().color(), kRed);
        QVERIFY(send()->isEnabled());
        // Two sends, each of the path it was sent with; the chip sent nothing.
        QCOMPARE(f->screenRequests(), (QList<QByteArray>{"GET /api/v1/users/me", "GET /api/v1/users/me"}));

        QTest::mouseClick(send(), Qt::LeftButton);
        QTRY_COMPARE(f->screenRequests().size(), 3);
        QCOMPARE(f->screenRequests().last(), "PATCH /api/v1/utils/health-check/");
    }

    // The whole text goes to the clipboard, even while it is cut on screen.
    void copying()
    {
        open();
        Json rows = Json::array();
        for (int i = 0; i < 5000; ++i)
            rows.push_back({{"id", i}, {"name", "row"}});
        f->server.on("GET", "/users/me", Scripted::json(rows));
        QTest::mouseClick(send(), Qt::LeftButton);
        QTRY_VERIFY(shownResponse().has_value());
        QVERIFY(response()->isCut());
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(f->find<ui::Button>(QStringLiteral("copyButton")), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), ui::_pretty(rows));
        QTRY_COMPARE(f->snack(), "Response copied to clipboard.");
    }

    // A paste of any size into the body: edited in place while it lays
    // out quickly, else held whole and shown by its start; either way the
    // body sent is the paste's.
    void pastedBody_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QByteArray>("sent");
        const auto compact = [](const QString &text) { return toJsonBytes(parseJson(text.toUtf8())); };
        const QString small = QStringLiteral("{\"a\": [1, 2.0]}");
        QTest::newRow("a small object") << small << false << compact(small);
        const QString line = "\"" + QString(1 << 20, u'A') + "\"";
        QTest::newRow("a megabyte in one line") << line << true << compact(line);
        Json rows = Json::array();
        for (int i = 0; i < 30'000; ++i)
            rows.push_back({{"id", i}, {"epc", numbered("E2801170000002", i)}});
        QTest::newRow("two megabytes of short lines") << ui::_pretty(rows) << true << compact(ui::_pretty(rows));
        // Every kind of break, as pasted: between tokens they go, inside a
        // string they stay.
        const QString breaks = QStringLiteral("{\r\n  \"s\": \"a\u2029b\ufdd0c\ufdd1d\u2028e\\n\",\u2028  \"n\": 1\u2029}");
        const QByteArray breaksSent("{\"s\":\"a\xE2\x80\xA9" "b\xEF\xB7\x90" "c\xEF\xB7\x91" "d\xE2\x80\xA8" "e\\n\",\"n\":1}");
        QTest::newRow("breaks") << breaks << false << breaksSent;
        const QString pad = QString(1 << 20, u'P');
        QTest::newRow("breaks in a held paste") << QString(breaks).insert(1, "\"p\": \"" + pad + "\",\r")
                                                << true << QByteArray(breaksSent).insert(1, "\"p\":\"" + pad.toLatin1() + "\",");
    }
    void pastedBody()
    {
        QFETCH(QString, pasted);
        QFETCH(bool, held);
        QFETCH(QByteArray, sent);
        open();
        f->server.on("POST", "/x", Scripted::json({{"ok", true}}));
        chooseMethod(QStringLiteral("POST"));
        typePath(QStringLiteral("/x"));
        QGuiApplication::clipboard()->setText(pasted);
        body()->setFocus();
        QTest::keyClick(body(), Qt::Key_V, Qt::ControlModifier);
        auto *edit = f->find<ui::LargeTextEdit>(QStringLiteral("bodyEdit"));
        QCOMPARE(edit->isHeld(), held);
        QCOMPARE(edit->text(), pasted);
        QCOMPARE(shown("heldRow"), held);
        if (held) {
            // Only the start is laid out, and the note says how much there is.
            QVERIFY(body()->document()->characterCount() <= ui::TextView::kShownChars * 11 / 10);
            QVERIFY(body()->isReadOnly());
            QVERIFY(edit->heldNote()->text().contains(
                QLocale(QLocale::English, QLocale::UnitedStates).toString(qlonglong(pasted.size()))));
            grabToPng(f->screen(), QStringLiteral("api-explorer-held-body"));
        } else {
            QVERIFY(!body()->isReadOnly());
            // Cut and pasted back, it is the same text.
            body()->selectAll();
            QTest::keyClick(body(), Qt::Key_X, Qt::ControlModifier);
            QCOMPARE(edit->text(), QString());
            QCOMPARE(QGuiApplication::clipboard()->text(), pasted);
            QTest::keyClick(body(), Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(edit->text(), pasted);
        }
        QTest::mouseClick(send(), Qt::LeftButton);
        QTRY_COMPARE(badge()->label(), "200");
        QCOMPARE(f->server.last().line(), "POST /api/v1/x");
        QCOMPARE(f->server.last().body, sent);
        if (!held)
            return;
        // "Clear" gives back an empty field to type in.
        QTest::mouseClick(edit->clearButton(), Qt::LeftButton);
        QVERIFY(!edit->isHeld());
        QVERIFY(!body()->isReadOnly());
        QCOMPARE(edit->text(), QString());
        QVERIFY(!shown("heldRow"));
        QTest::keyClicks(body(), QStringLiteral("[1]"));
        QCOMPARE(edit->text(), "[1]");
    }

    // A pasted path longer than a line edit holds by default is kept and
    // sent whole.
    void longPath()
    {
        open();
        const QString long_ = "/p" + QString(100'000 - 1, u'q');
        QCOMPARE(long_.size(), 100'001);
        f->server.on("GET", long_.toLatin1(), Scripted::json({{"ok", true}}));
        QGuiApplication::clipboard()->setText(long_);
        path()->setFocus();
        path()->selectAll();
        QTest::keyClick(path(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(path()->text(), long_);
        QTest::keyClick(path(), Qt::Key_Return);
        QTRY_COMPARE(badge()->label(), "200");
        QCOMPARE(f->screenRequests(), QList<QByteArray>{"GET /api/v1" + long_.toLatin1()});
    }

    // A nine-line answer shows its nine lines whole, without a scroll bar.
    void nineLines()
    {
        open();
        Json reply = Json::object();
        for (int i = 1; i <= 7; ++i)
            reply[numbered("key", i)] = i;
        f->server.on("GET", "/users/me", Scripted::json(reply));
        QTest::mouseClick(send(), Qt::LeftButton);
        QTRY_VERIFY(shownResponse().has_value());
        QCoreApplication::processEvents();
        QCOMPARE(response()->lineCount(), 9);
        QTextEdit *editor = response()->editor();
        QCOMPARE(editor->verticalScrollBar()->maximum(), 0);
        QTextCursor last(editor->document());
        last.movePosition(QTextCursor::End);
        QVERIFY2(editor->cursorRect(last).bottom() < editor->viewport()->height(),
                 qPrintable(QStringLiteral("%1 of %2").arg(editor->cursorRect(last).bottom())
                                .arg(editor->viewport()->height())));
        QVERIFY(response()->visibleLines() >= 9);
        QCOMPARE(response()->lineStep(), 13 * ui::TextView::kLineHeight);
        for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
            ThemeController::instance().setMode(mode, false);
            grabToPng(f->screen(), QStringLiteral("api-explorer-nine-lines-") +
                                       (mode == ThemeMode::dark ? "dark" : "light"));
        }
    }

    // A long answer takes the page's free height and scrolls inside.
    void longAnswerFillsThePage_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1440 x 900") << QSize(1440, 900);
        QTest::newRow("960 x 600") << QSize(960, 600);
    }
    void longAnswerFillsThePage()
    {
        QFETCH(QSize, window);
        f->serveAccount();
        f->signIn();
        f->show(new ApiExplorerScreen, window);
        Json rows = Json::array();
        for (int i = 0; i < 300; ++i)
            rows.push_back(i);
        f->server.on("GET", "/users/me", Scripted::json(rows));
        QTest::mouseClick(send(), Qt::LeftButton);
        QTRY_VERIFY(shownResponse().has_value());
        auto *page = f->find<ui::CardPage>(QStringLiteral("explorerPage"));
        ui::TextView *view = response();
        const auto bottomGap = [&] {
            return page->viewport()->height() - view->mapTo(page->viewport(), QPoint(0, view->height())).y();
        };
        // Under the box only the card's inner spacing and the page's margin.
        QTRY_COMPARE(bottomGap(), 16 + 24);
        QCOMPARE(page->verticalScrollBar()->maximum(), 0);
        QVERIFY(view->editor()->verticalScrollBar()->maximum() > 0);
        QVERIFY(view->visibleLines() > ui::TextView::kFillMinLines);
        grabToPng(f->screen(), QStringLiteral("api-explorer-long-%1x%2").arg(window.width()).arg(window.height()));
    }

    // The program's own work off the UI thread (a held paste's encoding,
    // the body's check, an answer's decoding) has threads of its own: Qt's
    // painter splits a big fill across Qt's global pool and waits for the
    // pieces, so a long job of ours there held a paint until it ended. With
    // every one of the program's worker threads busy, the screen still
    // paints, and the work goes on once they are free.
    void paintsWhileTheWorkersAreBusy()
    {
        ThemeController::instance().setMode(ThemeMode::dark, false); // translucent cards
        struct LightAfter {
            ~LightAfter() { ThemeController::instance().setMode(ThemeMode::light, false); }
        } lightAfter;
        open();
        f->server.on("POST", "/x", Scripted::json({{"ok", true}}));
        chooseMethod(QStringLiteral("POST"));
        typePath(QStringLiteral("/x"));
        struct Gate {
            QThreadPool *pool = backgroundPool();
            const int threads = pool->maxThreadCount();
            QSemaphore started, opened, openNow;
            std::atomic<bool> ranOut{false};
            std::thread watchdog;
            Gate()
            {
                for (int i = 0; i < threads; ++i)
                    pool->start([this] {
                        started.release();
                        opened.acquire();
                    });
                // A paint that waits for these threads is let go, and fails.
                watchdog = std::thread([this] {
                    ranOut = !openNow.tryAcquire(1, 10'000);
                    opened.release(threads);
                });
            }
            void open() { openNow.release(); }
            ~Gate()
            {
                open();
                watchdog.join();
                pool->waitForDone();
            }
        } gate;
        QVERIFY(gate.started.tryAcquire(gate.threads, 10'000));
        const QString pasted = "[\"" + QString(1 << 20, u'A') + "\"]";
        QGuiApplication::clipboard()->setText(pasted);
        body()->setFocus();
        QTest::keyClick(body(), Qt::Key_V, Qt::ControlModifier);
        QVERIFY(f->find<ui::LargeTextEdit>(QStringLiteral("bodyEdit"))->isHeld());
        QTest::mouseClick(send(), Qt::LeftButton);
        f->screen()->window()->resize(1440, 900);
        const QImage shot = f->screen()->window()->grab().toImage();
        QVERIFY(!gate.ranOut);
        QVERIFY(!shot.isNull());
        QVERIFY(f->server.requests().isEmpty() || f->server.last().line() != "POST /api/v1/x");
        gate.open();
        QTRY_COMPARE(badge()->label(), "200");
        QCOMPARE(f->server.last().body, pasted.toUtf8());
    }

    // An answer of 10,000 keys shows its start and says it is cut.
    void wideAnswer()
    {
        open();
        Json reply = Json::object();
        for (int i = 0; i < 10'000; ++i)
            reply[numbered("key", i)] = numbered("a value of some length ", i);
        f->server.on("GET", "/users/me", Scripted::json(reply));
        QTest::mouseClick(send(), Qt::LeftButton);
        QTRY_VERIFY(shownResponse().has_value());
        QVERIFY(response()->isCut());
        QVERIFY(response()->cutNote()->isVisible());
        QVERIFY(shownResponse()->startsWith("{\n  \"key0\": \"a value of some length 0\",\n"));
        QCOMPARE(response()->text(), ui::_pretty(reply));
    }

    // Leaving the page while a request runs ends it: its connection is
    // closed, and nothing is left to answer into.
    void leavingEndsTheRequest()
    {
        open();
        f->server.on("GET", "/users/me", Scripted::stall());
        QTest::mouseClick(send(), Qt::LeftButton);
        QTRY_COMPARE(f->screenRequests().size(), 1);
        f->close();
        QVERIFY(f->server.waitForAllClosed());
    }
};

QTEST_MAIN(ApiExplorerScreenTest)
#include "tst_api_explorer_screen.moc"
