// The shared screen conventions: error texts, validators, dates, the snack
// queue, confirmation dialogs, the load guard, navigation and the small
// controls. The kit that screens are built with is tested in tst_screen_kit.

#include "support/fake_server.h"
#include "support/test_util.h"
#include "widgets/form_controls.h"
#include "widgets/list_controls.h"
#include "widgets/screen_kit.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QTest>
#include <QTimer>
#include <stdexcept>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// Keeps each navigation call as a line of text in call order, so a test can compare one whole list
// and catch a wrong target, a wrong order and an extra call at once.
class FakeNavigator : public ui::Navigator {
public:
    QStringList log;
    // Number of pages on the stack. 1 means nothing lies below the current page; go() returns to 1
    // because it starts a fresh stack, while push() adds a page.
    int depth = 1;
    void go(const QString &path) override { log << "go " + path; depth = 1; }
    void push(const QString &path, Attached) override { log << "push " + path; ++depth; }
    bool canPop() const override { return depth > 1; }
    // Does not check the depth itself, so callers must ask canPop() first; a pop at depth 1 would
    // leave 0.
    void pop() override { log << QStringLiteral("pop"); --depth; }
    QString currentPath() const override { return {}; }
};

// Turns a number into a stored exception, so that test rows can hold plain integers. The status
// matters for kind 0 alone. Kinds outside 0 to 3 throw an int, which is not a std::exception and
// so tests the last fallback of the error texts.
std::exception_ptr failure(int kind, int status = 0)
{
    // std::current_exception() yields something only while an exception is being handled, hence
    // the throw and catch on the spot. The returned pointer keeps the exception alive after the
    // handler ends.
    try {
        switch (kind) {
        case 0: throw ApiException(status, QStringLiteral("Server says no"));
        case 1: throw TimeoutError(QStringLiteral("The server did not answer in time"));
        case 2: throw TransportError(QStringLiteral("Connection refused"));
        case 3: throw std::runtime_error("plain failure");
        default: throw 42;
        }
    } catch (...) {
        return std::current_exception();
    }
}

// Gives a null string both for a label that does not exist and for a hidden one, so comparing with
// the expected text fails in either case. isVisibleTo() asks about visibility relative to root, so
// root itself need not be shown.
QString visibleText(QWidget *root, const char *name)
{
    auto *label = root->findChild<QLabel *>(name);
    return label && label->isVisibleTo(root) ? label->text() : QString();
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. The theme, the snack time, the screen context and
// the navigator are shared by the whole process, so a test that changes one affects those after it
// unless it is put back.
class ConventionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A zone away from UTC, so conversions to local time show.
        qputenv("TZ", "Europe/Berlin");
        ThemeController::instance().setMode(ThemeMode::light, false);
        ui::SnackHost::setDisplayMs(60);
    }

    // Runs after each test and each data row, also when a check failed and the test returned
    // early. The navigator must be cleared because the fake one lives on the stack of
    // navigation().
    void cleanup()
    {
        ui::SnackHost::setDisplayMs(60);
        ui::setScreenContext(nullptr);
        ui::setNavigator(nullptr);
    }

    // The same failure reads differently by rule: a 404 shows the server's own message under
    // "load", but the not-available text under "availability" and "feature", and "feature" also
    // reports it as missing. The missing column is checked for "feature" rows alone.
    void errorTexts_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("missing");
        // The two fixed texts are taken from the constants, so rewording them keeps the rows
        // valid; msg has to match the text thrown by failure() for kind 0.
        const QString perm = ui::kPermissionText, na = ui::kNotAvailableText, msg = "Server says no";
        struct Row { const char *rule; int kind; int status; QString text; bool missing; };
        const QList<Row> rows = {
            {"load", 0, 403, msg, false},
            {"load", 0, 404, msg, false},
            {"load", 1, 0, "The server did not answer in time", false},
            {"permission", 0, 403, perm, false},
            {"permission", 0, 404, msg, false},
            {"permission", 2, 0, "Connection refused", false},
            {"availability", 0, 403, perm, false},
            {"availability", 0, 404, na, false},
            {"availability", 0, 500, msg, false},
            {"availability", 3, 0, "plain failure", false},
            {"feature", 0, 404, na, true},
            {"feature", 0, 403, perm, false},
            {"feature", 0, 409, msg, false},
            {"feature", 1, 0, "The server did not answer in time", false},
            {"action", 0, 403, perm, false},
            {"action", 0, 404, msg, false},
            {"action", 1, 0, "The server did not answer in time", false},
            {"action", 4, 0, "Unexpected error", false},
        };
        // Tags come out as "feature/0/404", so a combination of rule, kind and status should
        // appear once to stay recognisable in the results.
        for (const Row &r : rows)
            QTest::addRow("%s/%d/%d", r.rule, r.kind, r.status) << r.rule << r.kind << r.status << r.text << r.missing;
    }
    void errorTexts()
    {
        QFETCH(QString, rule);
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QString, text);
        QFETCH(bool, missing);
        const auto f = failure(kind, status);
        QString got;
        if (rule == "load")
            got = ui::loadErrorText(f);
        else if (rule == "permission")
            got = ui::permissionLoadErrorText(f);
        else if (rule == "availability")
            got = ui::availabilityLoadErrorText(f);
        else if (rule == "action")
            got = ui::actionErrorText(f);
        else {
            // The feature rule returns a text together with a flag, so that a screen can tell an
            // absent feature (404) from one that failed to load, such as 403 or 409.
            const ui::FeatureLoadFailure r = ui::featureLoadError(f);
            QCOMPARE(r.missing, missing);
            got = r.text;
        }
        QCOMPARE(got, text);
        // The exception-object overloads agree with the pointer ones.
        if (kind < 4 && rule == "action") {
            // Kind 4 is left out because its int would pass by the handler below and escape the
            // test. Rethrowing and catching by reference keep the real type, so the overload can
            // still see a status such as 403.
            try {
                std::rethrow_exception(f);
            } catch (const std::exception &e) {
                QCOMPARE(ui::actionErrorText(e), text);
            }
        }
    }

    // The present column separates a missing value from an empty one. For a name both are errors;
    // for a number both pass, since the number is optional.
    void validators_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // empty: passes
        QTest::newRow("name ok") << "name" << true << " Acme " << "";
        QTest::newRow("name blanks") << "name" << true << "   \t" << "Name is required";
        QTest::newRow("name empty") << "name" << true << "" << "Name is required";
        QTest::newRow("name missing") << "name" << false << "" << "Name is required";
        const QString bad = "Invalid number";
        // Blank text passes as "not given", and blanks around a number are ignored. A digit on one
        // side of the point is enough, as in ".5" and "5.".
        for (const char *ok : {"", "   ", "45", " 45 ", "-1.5", "+2", "1e3", "1.5E-3", ".5", "5."})
            QTest::addRow("number ok '%s'", ok) << "number" << true << ok << "";
        QTest::newRow("number missing") << "number" << false << "" << "";
        // Spelled-out infinities and NaN are refused, and so is "1e999", which is well formed but
        // too large for a double. A comma is not taken as a decimal point.
        for (const char *no : {"inf", "nan", "-inf", "1e999", "4,5", "abc", "1e", "0x10", "1 2", "--1", "e5"})
            QTest::addRow("number bad '%s'", no) << "number" << true << no << bad;
    }
    void validators()
    {
        QFETCH(QString, which);
        QFETCH(bool, present);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const std::optional<QString> text = present ? std::optional<QString>(input) : std::nullopt;
        const auto result = which == "name" ? ui::_nameRequired(text) : ui::_optionalNumber(text);
        // The validators return no value when the input passes. That becomes a null QString here,
        // which compares equal to the empty expected text.
        QCOMPARE(result.value_or(QString()), expected);
    }

    // Input that cannot be read as a date comes back as it was, so the user still sees what the
    // server sent.
    void dates_data()
    {
        QTest::addColumn<QString>("json"); // the value as JSON text
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<QString>("minutes");
        QTest::newRow("none") << "null" << "—" << "—";
        QTest::newRow("local") << "\"2024-01-05T14:03:22\"" << "Jan 5, 2024 14:03:22" << "Jan 5, 2024 14:03";
        QTest::newRow("blank separator") << "\"2024-01-05 14:03:22\"" << "Jan 5, 2024 14:03:22"
                                         << "Jan 5, 2024 14:03";
        // Berlin is one hour ahead of UTC in January, so 14:03 UTC shows as 15:03. The rows above
        // carry no zone and are taken as local time, unchanged.
        QTest::newRow("utc Z") << "\"2024-01-05T14:03:22Z\"" << "Jan 5, 2024 15:03:22" << "Jan 5, 2024 15:03";
        // In July Berlin is itself at +02:00, so the hour stays 14; the fraction of a second is
        // dropped.
        QTest::newRow("offset fraction") << "\"2024-07-05T14:03:22.123456+02:00\"" << "Jul 5, 2024 14:03:22"
                                         << "Jul 5, 2024 14:03";
        QTest::newRow("date only") << "\"2024-12-31\"" << "Dec 31, 2024 00:00:00" << "Dec 31, 2024 00:00";
        QTest::newRow("not a date") << "\"yesterday\"" << "yesterday" << "yesterday";
        // A bare number is printed as its digits, not read as a count of seconds.
        QTest::newRow("number") << "12345" << "12345" << "12345";
        // The shape is right but the day does not exist, even in a leap year, so the raw text is
        // shown.
        QTest::newRow("bad day") << "\"2024-02-30\"" << "2024-02-30" << "2024-02-30";
    }
    void dates()
    {
        QFETCH(QString, json);
        QFETCH(QString, seconds);
        QFETCH(QString, minutes);
        const Json value = parseJson(json.toUtf8());
        QCOMPARE(ui::_fmtTs(value), seconds);
        QCOMPARE(ui::_fmtTsMinutes(value), minutes);
        // The overloads for optional text must agree with the JSON ones: null matches an absent
        // value. A JSON number has no counterpart there, so that row skips both branches.
        if (value.is_null()) {
            QCOMPARE(ui::_fmtTs(std::optional<QString>()), seconds);
        } else if (value.is_string()) {
            QCOMPARE(ui::_fmtTs(std::optional<QString>(jsonString(value))), seconds);
            QCOMPARE(ui::_fmtTsMinutes(std::optional<QString>(jsonString(value))), minutes);
        }
    }

    void snackQueuesAndContrasts()
    {
        // An hour per message, so none can expire while the queue is checked and the pictures are
        // taken; cleanup() restores the short time.
        ui::SnackHost::setDisplayMs(60 * 60 * 1000);
        QWidget window;
        window.resize(800, 500);
        window.show();
        auto *child = new QWidget(&window);
        ui::_snack(child, "First");
        ui::_snack(child, "Second <b>not bold</b>");
        ui::_snack(&window, "Third");
        // Two messages were given the child and one the window, yet all three must be found in the
        // one host of the window, in the order sent.
        auto *host = ui::SnackHost::find(&window);
        QVERIFY(host);
        QCOMPARE(host->currentMessage(), "First");
        QCOMPARE(host->pending(), QStringList({"Second <b>not bold</b>", "Third"}));
        QVERIFY(host->isVisible());
        auto *label = host->findChild<QLabel *>("snackText");
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // Text on the fill colour, readable in both palettes.
        for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
            ThemeController::instance().setMode(mode, false);
            const QImage img = host->grab().toImage();
            // This point, 8 pixels from the right edge at half height, is read as the fill, so the
            // message text must not reach it.
            const QColor bg = img.pixelColor(img.width() - 8, img.height() / 2);
            QCOMPARE(bg.rgb(), vc().fill.rgb());
            const QColor fg = label->palette().color(label->foregroundRole());
            QCOMPARE(fg, vc().text);
            // Grey values run from 0 to 255. Text at 230 on a fill of 40 differs by 190 and
            // passes; 150 on 40 differs by 110 and fails.
            QVERIFY(qAbs(qGray(fg.rgb()) - qGray(bg.rgb())) > 120);
            grabToPng(&window, mode == ThemeMode::light ? "snack-light" : "snack-dark");
        }
        ThemeController::instance().setMode(ThemeMode::light, false);
        // Each message stays until its time is up, then the next shows:
        // the time is cut short here, one message at a time, so a slow
        // machine cannot skip one.
        auto expire = [host] {
            // Restarting the host's own timer at 0 lets it fire on the next pass of the event
            // loop, which the QTRY checks run. The host thus takes its normal path to the next
            // message.
            auto *timer = host->findChild<QTimer *>();
            QVERIFY(timer && timer->isActive());
            timer->start(0);
        };
        expire();
        QTRY_COMPARE(host->currentMessage(), QString("Second <b>not bold</b>"));
        QCOMPARE(host->pending(), QStringList({"Third"}));
        expire();
        QTRY_COMPARE(host->currentMessage(), QString("Third"));
        QVERIFY(host->isVisible());
        expire();
        QTRY_VERIFY(!host->isVisible());
        QVERIFY(host->currentMessage().isNull());
    }

    // Only a click on the action button counts as yes. Each other way out, including the loss of
    // the screen, has to answer false.
    void confirmation_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answer");
        QTest::newRow("action") << "yes" << true;
        QTest::newRow("cancel") << "cancel" << false;
        QTest::newRow("escape") << "escape" << false;
        QTest::newRow("screen gone") << "destroy" << false;
    }
    void confirmation()
    {
        QFETCH(QString, how);
        QFETCH(bool, answer);
        // On the heap, because the "destroy" row deletes the screen while the question is still
        // open.
        auto *screen = new QWidget;
        screen->show();
        auto task = ui::confirm(screen, ui::Confirmation{.title = "Delete SKU", .message = "Delete \"A-1\"? This cannot be undone."});
        // The dialog is already there before the task is waited for, so confirm() starts at once.
        // It is a child of the screen and goes away with it.
        auto *dialog = screen->findChild<ui::ConfirmDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(visibleText(dialog, "confirmTitle"), "Delete SKU");
        QCOMPARE(dialog->yesButton()->text(), "Delete");
        QCOMPARE(dialog->noButton()->text(), "Cancel");
        if (how == "yes")
            QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        else if (how == "cancel")
            QTest::mouseClick(dialog->noButton(), Qt::LeftButton);
        else if (how == "escape")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            delete screen;
        // Also checks that the task finishes at all: with the screen deleted, nobody is left to
        // press a button.
        QCOMPARE(runSync(std::move(task)), answer);
        // In the "destroy" row the pointer is already dead and must not be touched again.
        if (how != "destroy") {
            QTRY_VERIFY(!screen->findChild<ui::ConfirmDialog *>()); // deleted after closing
            delete screen;
        }
    }

    // The subject is the server's: isolated in the sentence on screen,
    // without marks in what a reader is given.
    void confirmationSubjectIsolatedOnScreenOnly()
    {
        QWidget screen;
        screen.show();
        auto task = ui::confirm(&screen, ui::Confirmation{.title = "Delete SKU",
                                                          .message = "Delete \"%1\"? This cannot be undone.",
                                                          .subject = "A-1"});
        auto *dialog = screen.findChild<ui::ConfirmDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        auto *sentence = dialog->findChild<QLabel *>("confirmMessage");
        QVERIFY(sentence);
        // U+2068 and U+2069 are the Unicode marks that open and close a direction isolate. They
        // keep a right-to-left subject from reordering the words and quotes around it.
        const QString isolatedSubject = QChar(0x2068) + QStringLiteral("A-1") + QChar(0x2069);
        QVERIFY(sentence->text().contains(isolatedSubject));
        const QString spoken = "Delete \"A-1\"? This cannot be undone.";
        QCOMPARE(QAccessible::queryAccessibleInterface(sentence)->text(QAccessible::Name), spoken);
        QCOMPARE(QAccessible::queryAccessibleInterface(dialog)->text(QAccessible::Description), spoken);
        QTest::mouseClick(dialog->noButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(task)), false);
    }

    // "Unban" contains "ban" but must not turn red, so a plain search for the red words inside the
    // action would break this row.
    void confirmColours_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<uint>("argb");
        for (const char *red : {"Delete", "Revoke", "Reset", "Purge now", "Restore", "Disable", "Ban"})
            QTest::newRow(red) << red << uint(brand::red);
        QTest::newRow("Reboot") << "Reboot" << uint(brand::orange);
        QTest::newRow("Unban") << "Unban" << uint(brand::accent);
    }
    void confirmColours()
    {
        QFETCH(QString, action);
        QFETCH(uint, argb);
        // rgba() includes the alpha byte, so the brand constants have to carry it too.
        QCOMPARE(ui::confirmColor(action).rgba(), QRgb(argb));
    }

    // Each begin() hands out a ticket and makes the earlier one stale, so a slow answer to an old
    // request cannot overwrite a newer one. invalidate() makes the current ticket stale without
    // starting another load.
    void loadGuardAppliesNewestOnly()
    {
        auto *owner = new QObject;
        ui::LoadGuard guard(owner);
        auto first = guard.begin();
        QVERIFY(first.current());
        auto second = guard.begin();
        QVERIFY(!first.current());
        QVERIFY(second.current());
        guard.invalidate();
        QVERIFY(!second.current());
        auto third = guard.begin();
        // The guard and its tickets outlive the owner here, as they would in a load that ends
        // after its screen has closed; asking them must still work and give false.
        delete owner;
        QVERIFY(!third.current());
        QVERIFY(!third.shown());
    }

    void navigation()
    {
        FakeNavigator nav;
        ui::setNavigator(&nav);
        QWidget screen;
        ui::_openEntry(&screen, "/catalog/skus");
        ui::_goBack(&screen, "/catalog"); // nothing below: to the hub
        // Called on the fake directly to raise the depth from 1 to 2, so the next _goBack() finds
        // a page below and ignores its "/tags" fallback.
        nav.push("/tags/t1", {});
        ui::_goBack(&screen, "/tags"); // a page below: back to it
        QWidget *back = ui::_headerBack(&screen, "/admin");
        back->setParent(&screen);
        screen.show();
        QCOMPARE(back->objectName(), "backButton");
        QTest::mouseClick(back, Qt::LeftButton);
        // The pop brought the depth back to 1, which is why the header button ends in "go /admin"
        // and not in a second pop.
        QCOMPARE(nav.log, QStringList({"go /catalog/skus", "go /catalog", "push /tags/t1", "pop", "go /admin"}));
    }

    void listControls()
    {
        int loads = 0;
        // The button enters its loading state by itself on a click and drops further clicks until
        // setLoading(false) is called. Whoever loads the page must make that call, or no more
        // pages can be asked for.
        auto *more = ui::_loadMoreButton(false, [&] { ++loads; });
        more->show();
        QCOMPARE(more->button()->text(), "Load more");
        QTest::mouseClick(more->button(), Qt::LeftButton);
        QTest::mouseClick(more->button(), Qt::LeftButton); // while its page loads
        QCOMPARE(loads, 1);
        QVERIFY(more->loading());
        more->setLoading(false);
        QTest::mouseClick(more->button(), Qt::LeftButton);
        QCOMPARE(loads, 2);
        delete more;

        int edits = 0;
        auto *row = ui::_iconAction("edit", "Edit", [&] { ++edits; });
        auto *card = ui::_cardIconAction("delete", "Delete", [] {}, QColor::fromRgba(brand::red));
        QCOMPARE(row->sizeHint(), QSize(28, 28));
        QCOMPARE(card->sizeHint(), QSize(32, 32));
        QCOMPARE(row->toolTip(), "Edit");
        row->show();
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(edits, 1);
        // While busy the action ignores clicks, so the count stays at 1.
        row->setBusy(true);
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(edits, 1);
        delete row;
        delete card;
    }

    void formControls()
    {
        QString chosen;
        // The choices are pairs of value and label. The first argument and the callback use the
        // value, so "b" shows as "Beta" and one step down reports "c", not "Gamma".
        auto *drop = ui::_dropdown("b", {{"a", "Alpha"}, {"b", "Beta"}, {"c", "Gamma"}},
                                   [&](const QString &v) { chosen = v; });
        QCOMPARE(drop->currentText(), "Beta");
        drop->show();
        QTest::keyClick(drop, Qt::Key_Down); // activates the next choice
        QCOMPARE(chosen, "c");
        delete drop;

        bool value = false;
        QWidget *row = ui::_switch("Enabled", false, [&](bool v) { value = v; });
        row->show();
        QTest::mouseClick(row->findChild<ui::Switch *>("switch"), Qt::LeftButton);
        QVERIFY(value);
        delete row;

        // The capitals are in the label's text itself, so code that looks a label up by its text
        // must use the upper-case form.
        QCOMPARE(ui::_label("Min threshold")->text(), "MIN THRESHOLD");
        auto *edit = new QLineEdit;
        QWidget *field = ui::_field("Purge interval (hours)", edit, "24");
        // The last argument is only a placeholder; the field stays empty, so typing below gives
        // exactly "abc".
        QCOMPARE(edit->placeholderText(), "24");
        // The hint merely suggests a keyboard to input methods and does not block keys, so what
        // was typed still needs a validator such as _optionalNumber().
        QVERIFY(edit->inputMethodHints() & Qt::ImhFormattedNumbersOnly);
        QTest::keyClicks(edit, "abc"); // not filtered
        QCOMPARE(edit->text(), "abc");
        delete field;
    }

};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(ConventionsTest)
#include "tst_conventions.moc"
