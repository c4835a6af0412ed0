// The organisation and user administration driven as a user would, against
// the fake server: the bytes the two forms send (untouched edits as {},
// emptied texts as null, trimmed names and addresses, passwords exactly as
// typed), their validators, what the user rows show, the first 200 users
// only, the lists working without a selected organisation, and
// "Permissions" pushing the user's screen with the account attached.

#include "screens/admin/organisation_form_dialog.h"
#include "screens/admin/organisations_screen.h"
#include "screens/admin/user_form_dialog.h"
#include "screens/admin/users_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// Goes through key events, as typing would, instead of setting the text. The select-all and Delete
// do the emptying: with an empty text keyClicks sends nothing, so "description=" would otherwise
// leave the stored text in place.
void retype(QWidget *field, const QString &text)
{
    // The two editors share no base class with selectAll(), so each kind has its own branch. A
    // null field fails both casts and ends at the QVERIFY below.
    if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
        plain->selectAll();
        QTest::keyClick(plain, Qt::Key_Delete);
        QTest::keyClicks(plain, text);
        return;
    }
    auto *line = qobject_cast<QLineEdit *>(field);
    // On failure QVERIFY returns from this helper alone. The failure is recorded, but the calling
    // test goes on.
    QVERIFY(line);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
}

// "key=text" retypes a field; "key!" flips a switch.
void apply(ui::FormDialog *dialog, const QStringList &edits)
{
    // The edits run in list order. That lets a data row touch the fields in another order than the
    // form's and show that the order of keys in the body does not follow the typing.
    for (const QString &e : edits) {
        // Tested before the "=" form, so a text to be typed cannot end in "!". "is_active!" loses
        // its last character and names the control "is_active".
        if (e.endsWith('!')) {
            QWidget *sw = dialog->control(e.chopped(1).toStdString());
            QVERIFY(sw);
            // A click flips whatever state the switch has, so the result depends on the form's
            // starting value: on a create "is_active!" turns the initial true into false.
            QTest::mouseClick(sw, Qt::LeftButton);
            continue;
        }
        // Splits at the first "=" and keeps the rest untouched, blanks included: "full_name=  Ann
        // Lee " gives the key "full_name" and the text "  Ann Lee ". A text may itself hold a "=".
        retype(dialog->control(e.section('=', 0, 0).toStdString()), e.section('=', 1));
    }
}

// Collects the messages in the order of the dialog's child widgets, which is why the expected
// lists can be compared as ordered lists.
QStringList fieldErrors(QWidget *dialog)
{
    QStringList shown;
    // isVisibleTo asks whether the label would show if the dialog did, so labels that are present
    // but hidden are skipped without depending on the dialog's own visibility.
    for (auto *l : dialog->findChildren<QLabel *>("fieldError"))
        if (l->isVisibleTo(dialog))
            shown << l->text();
    return shown;
}

Json user(int n, Json fullName = "Name", bool superuser = false, bool active = true)
{
    return {{"id", "u" + QString::number(n)}, {"email", "user" + QString::number(n) + "@example.com"},
            {"full_name", std::move(fullName)}, {"is_superuser", superuser}, {"is_active", active}};
}

QStringList cellTexts(const ui::RowSpec &row)
{
    QStringList out;
    for (const ui::Cell &c : row.cells)
        if (c.kind != ui::Cell::Kind::empty)
            out << (c.secondary.isEmpty() ? c.text : c.text + " / " + c.secondary);
    return out;
}

} // namespace

// Each test function, and each data row of one, gets its own fixture from init(). A test scripts
// the replies it needs, signs in, then drives a dialog or a screen and compares the recorded
// requests. The *_data functions feed the function of the same name; the body tests and the user
// validators go through save(), the others drive their widgets directly.
class AdminAccountsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    // Opens a dialog, makes the edits, saves; the body sent, or "" when
    // nothing was.
    QByteArray save(ui::FormDialog *dialog, const QStringList &edits, QStringList *errors = nullptr)
    {
        // The dialog is opened first and its result awaited last, so the edits and clicks in
        // between reach an open form.
        auto result = ui::execDialog(dialog);
        apply(dialog, edits);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // Read before the cancel below, while the form still shows the outcome of the submit.
        if (errors)
            *errors = fieldErrors(dialog);
        // A form that is not busy after the click has started no request. It is then cancelled,
        // because the pending result would otherwise never complete. The empty return differs from
        // "{}", which is a real body sent by an untouched edit.
        if (!dialog->busy()) {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            runSync(std::move(result));
            return {};
        }
        // The returned words match none of the JSON bodies in the data tables, so a refused save
        // shows up as a readable mismatch there.
        if (runSync(std::move(result)) != QDialog::Accepted)
            return "not accepted";
        // The last request is the form's own: the tests that call save() show no list screen that
        // could reload after the write.
        return f->server.last().body;
    }

private Q_SLOTS:
    void init()
    {
        // A new fixture per data row keeps the requests and scripted replies of one row out of the
        // next.
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
        // Default replies for the four writes. Their contents are placeholders, as the body tests
        // look at the request; the ids "o9" and "u9" match the stored records being edited. A test
        // wanting another answer scripts the same route again.
        f->server.on("POST", "/organisations/", Scripted::json(201, {{"id", "new"}, {"name", "x"}}));
        f->server.on("PUT", "/organisations/o9", Scripted::json({{"id", "o9"}, {"name", "x"}}));
        f->server.on("POST", "/users/", Scripted::json(201, {{"id", "new"}, {"email", "x@y"}}));
        f->server.on("PUT", "/users/u9", Scripted::json({{"id", "u9"}, {"email", "x@y"}}));
    }
    void cleanup() { f.reset(); }

    void organisationBodies_data()
    {
        QTest::addColumn<Json>("stored"); // null: a create
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QByteArray>("body");
        // Holds both a null and a set optional field, so clearing a text and filling a missing one
        // can be tried on the same record.
        const Json acme{{"id", "o9"}, {"name", "Acme"}, {"description", "Cold chain"},
                        {"logo_url", nullptr}, {"dpp_host", "dpp.acme.example"}};
        // An empty text and null are different stored values. This record checks that leaving ""
        // alone does not turn it into null.
        Json emptyText = acme;
        emptyText["description"] = "";
        Json spacedName = acme;
        spacedName["name"] = " Acme ";
        // On a create, fields left empty are left out of the body. Null is for an edit that clears
        // something.
        QTest::newRow("create with a name only") << Json() << QStringList{"name=  Acme  "}
                                                 << QByteArray(R"({"name":"Acme"})");
        QTest::newRow("create with every field, trimmed")
            << Json() << QStringList{"name=Acme", "description= Cold chain ", "logo_url= https://a.example/l.png ",
                                     "dpp_host= dpp.acme.example "}
            << QByteArray("{\"name\":\"Acme\",\"description\":\"Cold chain\",\"logo_url\":\"https:/"
                          "/a.example/l.png\",\"dpp_host\":\"dpp.acme.example\"}");
        QTest::newRow("edit untouched") << acme << QStringList{} << QByteArray("{}");
        // The edits go host, description, logo; the body comes as description, logo, host. Three
        // blanks count as emptied, just like no text at all.
        QTest::newRow("edit: emptied description is null, in form order")
            << acme << QStringList{"dpp_host=", "description=   ", "logo_url=https://l"}
            << QByteArray("{\"description\":null,\"logo_url\":\"https:/" "/l\",\"dpp_host\":null}");
        QTest::newRow("edit: an empty stored text, untouched, is kept")
            << emptyText << QStringList{} << QByteArray("{}");
        QTest::newRow("edit: a stored name with spaces, untouched, is kept")
            << spacedName << QStringList{} << QByteArray("{}");
        // The field ends up with the same text as in the row before, yet here the name is sent.
        // The text alone therefore cannot decide it: an untouched field is left out, while an
        // edited one is trimmed and then compared, and "Acme" differs from " Acme ".
        QTest::newRow("edit: a stored name with spaces, retyped, is sent trimmed")
            << spacedName << QStringList{"name= Acme "} << QByteArray(R"({"name":"Acme"})");
    }
    void organisationBodies()
    {
        QFETCH(Json, stored);
        QFETCH(QStringList, edits);
        QFETCH(QByteArray, body);
        f->signIn();
        // A null "stored" column leaves this empty, which selects the create form. A record
        // selects the edit form and supplies the id in the PUT path.
        std::optional<Organisation> org;
        if (!stored.is_null())
            org = Organisation::fromJson(stored);
        auto *dialog = new OrganisationFormDialog(nullptr, org);
        QCOMPARE(dialog->findChild<QLabel *>("formTitle")->text(), org ? "Edit organisation" : "New organisation");
        QCOMPARE(dialog->submitButton()->text(), org ? "Save changes" : "Create organisation");
        QCOMPARE(save(dialog, edits), body);
        // Looks at the same request whose body save() returned, now for its method and path.
        QCOMPARE(f->server.last().line(), org ? "PUT /api/v1/organisations/o9" : "POST /api/v1/organisations/");
    }

    void userBodies_data()
    {
        QTest::addColumn<Json>("stored");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QByteArray>("body");
        const Json ann{{"id", "u9"}, {"email", "ann@example.com"}, {"full_name", "Ann Lee"},
                       {"is_superuser", false}, {"is_active", true}};
        // The address loses its blanks and the password keeps them. The empty full name is left
        // out, while both switches are sent even though nobody touched them.
        QTest::newRow("create with address and password")
            << Json() << QStringList{"email= ann@example.com ", "password= s3cret "}
            << QByteArray(R"({"email":"ann@example.com","password":" s3cret ","is_active":true,"is_superuser":false})");
        // Blanks alone are a valid password, though they would count as nothing typed in the
        // address. On a create the password comes before the full name.
        QTest::newRow("create: a password of blanks, every field")
            << Json() << QStringList{"email=a@b", "full_name=  Ann Lee ", "password=   ", "is_active!", "is_superuser!"}
            << QByteArray(R"({"email":"a@b","password":"   ","full_name":"Ann Lee","is_active":false,)"
                          R"("is_superuser":true})");
        QTest::newRow("edit untouched") << ann << QStringList{} << QByteArray("{}");
        // The trimmed address is compared with the stored one, so retyping it with blanks around
        // it is no change and sends no key.
        QTest::newRow("edit: the same address with spaces is unchanged")
            << ann << QStringList{"email=  ann@example.com  "} << QByteArray("{}");
        QTest::newRow("edit: only the password, as typed") << ann << QStringList{"password= new one "}
                                                           << QByteArray(R"({"password":" new one "})");
        // On an edit the password comes after the full name, unlike on a create. The active switch
        // was not touched and is absent.
        QTest::newRow("edit: emptied full name is null, keys in order")
            << ann << QStringList{"is_superuser!", "password=pw", "full_name= ", "email=ann@new.example"}
            << QByteArray(R"({"email":"ann@new.example","full_name":null,"password":"pw","is_superuser":true})");
    }
    void userBodies()
    {
        QFETCH(Json, stored);
        QFETCH(QStringList, edits);
        QFETCH(QByteArray, body);
        f->signIn();
        std::optional<UserPublic> u;
        if (!stored.is_null())
            u = UserPublic::fromJson(stored);
        auto *dialog = new UserFormDialog(nullptr, u);
        // The form hands out plain widgets; the cast gives access to the line edit's echo mode and
        // placeholder.
        auto *password = qobject_cast<QLineEdit *>(dialog->control("password"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(password->text(), QString()); // never prefilled
        // The two hints match the rules: an edit with an empty password sends no password key,
        // while a create without one is refused.
        QCOMPARE(password->placeholderText(), u ? "leave blank to keep current" : "required");
        QCOMPARE(dialog->submitButton()->text(), u ? "Save changes" : "Create user");
        QCOMPARE(save(dialog, edits), body);
        QCOMPARE(f->server.last().line(), u ? "PUT /api/v1/users/u9" : "POST /api/v1/users/");
    }

    void userValidators_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QStringList>("errors");
        // Both messages appear after a single submit, so checking does not stop at the first bad
        // field.
        QTest::newRow("nothing typed") << QStringList{} << QStringList{"Email is required", "Password is required"};
        // The address is trimmed before it is checked, so blanks are reported as missing and not
        // as invalid.
        QTest::newRow("blank address") << QStringList{"email=   ", "password=x"} << QStringList{"Email is required"};
        QTest::newRow("no at sign") << QStringList{"email=ann.example.com", "password=x"}
                                    << QStringList{"Invalid email"};
        // Nothing is required after the at sign: "a@" is sent to the server as it is.
        QTest::newRow("an at sign after one letter passes") << QStringList{"email=a@", "password=x"}
                                                            << QStringList{};
    }
    void userValidators()
    {
        QFETCH(QStringList, edits);
        QFETCH(QStringList, errors);
        f->signIn();
        QStringList shown;
        const QByteArray sent = save(new UserFormDialog(nullptr, std::nullopt), edits, &shown);
        QCOMPARE(shown, errors);
        // Ties the two outcomes together: with messages expected nothing may be sent, and without
        // them something must be.
        QCOMPARE(sent.isEmpty(), !errors.isEmpty());
    }

    void organisationNameRequiredAndRefusal()
    {
        // Takes the place of the success reply that init() scripted for this route.
        f->server.on("PUT", "/organisations/o9", Scripted::json(403, {{"detail", "Forbidden"}}));
        f->signIn();
        auto *dialog = new OrganisationFormDialog(nullptr, Organisation::fromJson({{"id", "o9"}, {"name", "Acme"}}));
        // Driven by hand and not through save(), because the same dialog has to live through two
        // submits.
        auto result = ui::execDialog(dialog);
        retype(dialog->control("name"), "   ");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QCOMPARE(fieldErrors(dialog), QStringList{"Name is required"});
        // The blank name was stopped in the form, before a request was made.
        QVERIFY(f->screenRequests().isEmpty());
        retype(dialog->control("name"), "Acme 2");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // The refusal arrives with the reply, so the text has to be waited for.
        QTRY_COMPARE(dialog->error(), ui::kPermissionText);
        // After a refusal the form is usable again and keeps "Acme 2", so the user can retry or
        // leave without typing it anew.
        QVERIFY(dialog->cancelButton()->isEnabled());
        QVERIFY(dialog->submitButton()->isEnabled());
        QCOMPARE(qobject_cast<QLineEdit *>(dialog->control("name"))->text(), "Acme 2");
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        // The cast gives both sides the type int, which QCOMPARE needs.
        QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
    }

    void userRows_data()
    {
        QTest::addColumn<Json>("json");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("full name over the address")
            << user(1, "Ann Lee") << QStringList{"Ann Lee / user1@example.com", "ACTIVE"};
        QTest::newRow("blank full name: the address once") << user(2, "   ")
                                                           << QStringList{"user2@example.com", "ACTIVE"};
        // Null and blank names lead to the same row: the address moves up to the first line and is
        // not repeated below.
        QTest::newRow("no full name") << user(3, nullptr) << QStringList{"user3@example.com", "ACTIVE"};
        // Blank is every Unicode blank (no-break, ideographic, line
        // separator, tab); a name is shown as sent, blanks and all.
        QTest::newRow("full name of Unicode blanks: the address once")
            << user(5, "\u00a0\t\u3000\u2028 ") << QStringList{"user5@example.com", "ACTIVE"};
        QTest::newRow("full name with blanks at its ends, as sent")
            << user(6, "\u3000Ann Lee\u00a0") << QStringList{"\u3000Ann Lee\u00a0 / user6@example.com", "ACTIVE"};
        // U+200B is a format character in Unicode and not a space, so it does not make the name
        // blank, although nothing can be seen of it.
        QTest::newRow("full name of an invisible character is a name")
            << user(7, "\u200b") << QStringList{"\u200b / user7@example.com", "ACTIVE"};
        // Both flags differ from the helper's defaults here. The superuser badge stands before the
        // status.
        QTest::newRow("inactive superuser") << user(4, "Root", true, false)
                                            << QStringList{"Root / user4@example.com", "SUPERUSER", "INACTIVE"};
    }
    void userRows()
    {
        QFETCH(Json, json);
        QFETCH(QStringList, cells);
        // The row is built by a static function from the account alone, so no screen or server is
        // needed.
        const ui::RowSpec row = UsersScreen::_row(UserPublic::fromJson(json));
        QCOMPARE(cellTexts(row), cells);
        QStringList actions;
        for (const ui::RowAction &a : row.actions)
            actions << a.tooltip;
        // The order counts: the permissions test clicks action 0 and relies on it being
        // "Permissions". The extra parentheses keep the macro from splitting the list at its
        // commas.
        QCOMPARE(actions, (QStringList{"Permissions", "Edit", "Delete"}));
    }

    // 250 accounts on the server: the first 200, counted as 200; the
    // server's total is not shown. "Permissions" pushes the user's screen
    // with the account attached and reloads nothing.
    void usersFirstPageAndPermissions()
    {
        Json page = Json::array();
        for (int i = 1; i <= 200; ++i)
            page.push_back(user(i));
        // The count of 250 disagrees with the 200 records on purpose, so the label shows which of
        // the two it is made from.
        f->server.on("GET", "/users/", Scripted::json({{"data", page}, {"count", 250}}));
        f->signIn();
        auto *screen = f->show(new UsersScreen);
        auto *list = f->find<ui::RecordList>("recordList");
        // Checks the model's signals and indexes from here on, while the rows load and the later
        // clicks change the view.
        QAbstractItemModelTester tester(list->model());
        QTRY_COMPARE(f->text("listCount"), "200 user(s)");
        QCOMPARE(f->screenRequests(), QList<QByteArray>{"GET /api/v1/users/?skip=0&limit=200"});
        QCOMPARE(screen->users().size(), 200);
        // Row 1 is the second account, hence "u2" in the path below.
        clickAction(list, 1, 0);
        QCOMPARE(f->navigator.log, QStringList{"push /admin/users/u2/permissions"});
        // get_if gives null when something other than a user was attached, which the next check
        // catches.
        const auto attached = std::get_if<UserPublic>(&f->navigator.lastAttached);
        QVERIFY(attached);
        QCOMPARE(attached->email, "user2@example.com");
        // A reload would come later than the click, so there is a pause before checking that the
        // request count is still one.
        QTest::qWait(50);
        QCOMPARE(f->screenRequests().size(), 1);
        // In select mode the row actions, "Permissions" among them, are hidden.
        QTest::mouseClick(f->find("selectButton"), Qt::LeftButton);
        QVERIFY(list->rowGeometry(0).actions.empty());
    }

    // Without a selected organisation the server-wide lists load all the
    // same; the rows show "DPP" for a host of blanks, no second line for a
    // description of blanks.
    void organisationsWithoutSelection()
    {
        // The empty array is what the organisation list then loads: no rows, a count of zero and
        // the empty state.
        f->serveAccount({}, Json::array());
        f->signIn();
        f->show(new OrganisationsScreen);
        QTRY_COMPARE(f->find<ui::ContentStack>("listBody")->stateView()->shown(), ui::StateView::Shown::empty);
        QCOMPARE(f->text("listCount"), "0 organisation(s)");
        QCOMPARE(f->text("stateEmpty"), "No organisations");
        QCOMPARE(f->screenRequests(), QList<QByteArray>{"GET /api/v1/organisations/"});
        // The two blank fields are treated differently. A description of blanks is as good as
        // none, but a host of one blank still counts as set and gives "DPP".
        const ui::RowSpec row = OrganisationsScreen::_row(
            Organisation::fromJson({{"id", "o1"}, {"name", "Acme"}, {"description", "  "}, {"dpp_host", " "}}));
        QCOMPARE(cellTexts(row), (QStringList{"Acme", "DPP"}));
        // An empty host, unlike a blank one, gives no "DPP" cell.
        const ui::RowSpec plain = OrganisationsScreen::_row(
            Organisation::fromJson({{"id", "o1"}, {"name", "Acme"}, {"description", "Cold"}, {"dpp_host", ""}}));
        QCOMPARE(cellTexts(plain), QStringList{"Acme / Cold"});
    }

    // A create reloads the list; the shell's organisations stay as loaded.
    void createReloadsButLeavesTheSession()
    {
        f->signIn();
        // Scripted after signing in on purpose: the session has already loaded its two
        // organisations, and the screen will now get three.
        f->server.on("GET", "/organisations/",
                     Scripted::json(Json::array({{{"id", "o1"}, {"name", "Acme"}}, {{"id", "o2"}, {"name", "Beta"}},
                                                 {{"id", "o3"}, {"name", "Gamma"}}})));
        auto *screen = f->show(new OrganisationsScreen);
        QTRY_COMPARE(f->text("listCount"), "3 organisation(s)");
        QTest::mouseClick(f->find("createButton"), Qt::LeftButton);
        OrganisationFormDialog *dialog = nullptr;
        // The dialog opens some time after the click, so the search is repeated. The assignment
        // sits inside the condition, and a null ends it before isVisible() is called.
        QTRY_VERIFY((dialog = screen->findChild<OrganisationFormDialog *>()) && dialog->isVisible());
        retype(dialog->control("name"), "Delta");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // One request from opening the screen and one after the create.
        QTRY_COMPARE(countLines(f->screenRequests(), "GET /api/v1/organisations/"), 2);
        // Still the two from signing in, although the list has since loaded three.
        QCOMPARE(f->context()->organisations().size(), 2);
        grabToPng(screen, "organisations-dark");
    }
};

// Supplies main() with a QApplication, which widgets need. The class has Q_OBJECT inside a .cpp,
// so the .moc include has to follow it.
QTEST_MAIN(AdminAccountsTest)
#include "tst_admin_accounts.moc"
