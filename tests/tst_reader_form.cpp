// The reader dialog driven as a user would, against the fake server: the
// body bytes of creates and edits (all seven fields, fractions, an empty MAC
// address as null, choices it does not offer kept), the validators, the red
// error line, the busy state, and the keys (Enter presses the focused
// button, saves from a field).

#include "screens/readers/reader_form_dialog.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// The latitude is a whole number on purpose: the dialog must show it as "45.0" and send it as
// 45.0, not as 45.
Reader stored()
{
    return Reader::fromJson({{"id", "r1"},
                             {"name", "North gate"},
                             {"device_model", "FX9600"},
                             {"desired_state", "INVENTORY"},
                             {"role", "MONITOR"},
                             {"mac_address", "AA:BB:CC:DD:EE:FF"},
                             {"lat", 45},
                             {"lon", -73.5673}});
}

// Empties the field and types the text key by key, as a user would. An empty text just leaves the
// field empty, which is how "lon=" works.
void retype(QWidget *field, const QString &text)
{
    // Gives null for a control of another kind, so an edit written with the wrong separator fails
    // here.
    auto *line = qobject_cast<QLineEdit *>(field);
    QVERIFY(line);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
}

// Selects by the value stored with the entry, not by its label, and without opening the list.
void choose(QWidget *field, const QString &value)
{
    auto *drop = qobject_cast<ui::Dropdown *>(field);
    QVERIFY(drop);
    const int at = drop->findData(value);
    // findData() gives -1 for a value that is not offered; the message then names it.
    QVERIFY2(at >= 0, qPrintable(value));
    drop->setCurrentIndex(at);
}

} // namespace

// Most tests run the dialog through ui::execDialog(), which hands back a pending result, so the
// test can type and click while the dialog is open. runSync() then waits for that result, once
// something has closed the dialog.
class ReaderFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    // Applies "key=value" edits ("key:value" chooses) to a dialog.
    void apply(ReaderFormDialog *dialog, const QStringList &edits)
    {
        for (const QString &e : edits) {
            // The separator that comes first decides. "role:COLLECTOR" has no "=" and is chosen;
            // "mac_address= 00:11:22:33:44:55 " has its "=" before the first colon and is typed.
            const bool pick = e.indexOf(':') >= 0 && (e.indexOf('=') < 0 || e.indexOf(':') < e.indexOf('='));
            const QString key = e.section(pick ? ':' : '=', 0, 0);
            // Takes everything after the first separator, later ones included, so the MAC address
            // keeps its colons and the spaces around it.
            const QString value = e.section(pick ? ':' : '=', 1);
            if (pick)
                choose(dialog->control(key.toStdString()), value);
            else
                retype(dialog->control(key.toStdString()), value);
        }
    }
    // The texts of the field errors now showing. isVisibleTo() asks whether the label would show
    // along with the dialog, so the dialog need not be on the screen itself.
    QStringList fieldErrors(QWidget *dialog)
    {
        QStringList shown;
        for (auto *l : dialog->findChildren<QLabel *>("fieldError"))
            if (l->isVisibleTo(dialog))
                shown << l->text();
        return shown;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
        // Saves succeed unless a test sets another answer. The reply's content plays no part in
        // the checks, which look at what was sent.
        f->server.on("POST", "/readers/", Scripted::json(201, {{"id", "new"}, {"name", "x"}}));
        f->server.on("PUT", "/readers/r1", Scripted::json({{"id", "r1"}, {"name", "x"}}));
    }
    void cleanup() { f.reset(); }

    // Reached by Tab as a keyboard user does: Enter on a button presses it
    // ("Cancel" sends nothing), Enter in a field or on a drop-down saves.
    void keysPressTheFocusedButton_data()
    {
        // The test tabs to the widget with this name, so a row also fails if Tab does not reach
        // it.
        QTest::addColumn<QString>("focus"); // object name
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Enter in the name field saves") << "nameField" << int(Qt::Key_Return) << true;
        // Key_Enter is the key on the keypad and Key_Return the main one; both must work, on a
        // field as on a button.
        QTest::newRow("Enter on a drop-down saves") << "desired_stateField" << int(Qt::Key_Enter) << true;
        QTest::newRow("Enter on Cancel cancels") << "formCancel" << int(Qt::Key_Return) << false;
        QTest::newRow("keypad Enter on Cancel cancels") << "formCancel" << int(Qt::Key_Enter) << false;
        QTest::newRow("Space on Cancel cancels") << "formCancel" << int(Qt::Key_Space) << false;
        QTest::newRow("Enter on the save button saves") << "formSubmit" << int(Qt::Key_Return) << true;
        QTest::newRow("Escape cancels") << "latField" << int(Qt::Key_Escape) << false;
    }
    void keysPressTheFocusedButton()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, saved);
        f->signIn();
        auto *dialog = new ReaderFormDialog(nullptr, stored());
        auto result = ui::execDialog(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The dialog puts the focus in the name field. The Tabs below start from there, so the
        // test waits for it first.
        QTRY_COMPARE(dialog->focusWidget(), dialog->control("name"));
        // Stops after 12 Tabs, so a widget that cannot be reached ends the loop; the comparison
        // below then names where the focus was.
        for (int i = 0; i < 12 && dialog->focusWidget()->objectName() != focus; ++i)
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
        QCOMPARE(dialog->focusWidget()->objectName(), focus);
        QTest::keyClick(dialog->focusWidget(), Qt::Key(key));
        QCOMPARE(runSync(std::move(result)), int(saved ? QDialog::Accepted : QDialog::Rejected));
        // The result alone is not enough: a cancelled dialog must not have sent the save either.
        QCOMPARE(f->screenRequests().size(), saved ? 1 : 0);
    }

    // Bodies are compared byte for byte, so the rows also fix the order of the keys and the way
    // numbers are written.
    void bodies_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<Json>("reader"); // changes to the stored reader
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QByteArray>("body");
        // Only the name is typed, and its outer spaces are dropped. The rest shows the starting
        // choices, no MAC address as null, and the "0" in the coordinate fields sent as 0.0. A
        // create also carries the organisation.
        QTest::newRow("create as it starts")
            << false << Json() << QStringList{"name=  South dock "}
            << QByteArray(R"({"name":"South dock","device_model":"FX7500","role":"INITIALIZER","desired_state":)"
                          R"("STANDBY","mac_address":null,"lat":0.0,"lon":0.0,"organisation_id":"o1"})");
        // The dialog checks that a coordinate is a number, not its range, so -95 goes out as it
        // is. The exponent form 1e2 is read as 100.0, and the spaces around the MAC address are
        // dropped.
        QTest::newRow("create with every field")
            << false << Json()
            << QStringList{"name=Yard", "device_model:AR", "role:COLLECTOR", "desired_state:MAINTENANCE",
                           "mac_address= 00:11:22:33:44:55 ", "lat=-95", "lon=1e2"}
            << QByteArray(R"({"name":"Yard","device_model":"AR","role":"COLLECTOR","desired_state":"MAINTENANCE",)"
                          R"("mac_address":"00:11:22:33:44:55","lat":-95.0,"lon":100.0,"organisation_id":"o1"})");
        // An edit sends the fields nobody touched as well, and no organisation.
        QTest::newRow("edit unchanged sends all seven")
            << true << Json::object() << QStringList{}
            << QByteArray(R"({"name":"North gate","device_model":"FX9600","role":"MONITOR","desired_state":)"
                          R"("INVENTORY","mac_address":"AA:BB:CC:DD:EE:FF","lat":45.0,"lon":-73.5673})");
        // A field with nothing but spaces counts as empty, and an empty MAC address is sent as
        // null, not as "".
        QTest::newRow("edit: MAC cleared is null")
            << true << Json::object() << QStringList{"mac_address=  ", "lat=45.5017"}
            << QByteArray(R"({"name":"North gate","device_model":"FX9600","role":"MONITOR","desired_state":)"
                          R"("INVENTORY","mac_address":null,"lat":45.5017,"lon":-73.5673})");
        // Saving under a new name must not silently replace stored values that the lists do not
        // contain.
        QTest::newRow("edit: choices it does not offer are kept")
            << true << Json{{"device_model", "LEGACY-X"}, {"role", "GATEWAY"}, {"desired_state", "BOOTLOADER"}}
            << QStringList{"name=Renamed"}
            << QByteArray(R"({"name":"Renamed","device_model":"LEGACY-X","role":"GATEWAY","desired_state":)"
                          R"("BOOTLOADER","mac_address":"AA:BB:CC:DD:EE:FF","lat":45.0,"lon":-73.5673})");
        // An empty or null choice is not kept like an unknown one: it becomes the value a new
        // reader starts with.
        QTest::newRow("edit: empty choices start at the defaults")
            << true << Json{{"device_model", ""}, {"role", nullptr}, {"desired_state", ""}, {"mac_address", nullptr}}
            << QStringList{}
            << QByteArray(R"({"name":"North gate","device_model":"FX7500","role":"INITIALIZER","desired_state":)"
                          R"("STANDBY","mac_address":null,"lat":45.0,"lon":-73.5673})");
        // The unknown value is kept only as long as the user leaves it alone.
        QTest::newRow("edit: an unknown choice changed to an offered one")
            << true << Json{{"role", "GATEWAY"}} << QStringList{"role:INVENTORY"}
            << QByteArray(R"({"name":"North gate","device_model":"FX9600","role":"INVENTORY","desired_state":)"
                          R"("INVENTORY","mac_address":"AA:BB:CC:DD:EE:FF","lat":45.0,"lon":-73.5673})");
    }
    void bodies()
    {
        QFETCH(bool, edit);
        QFETCH(Json, reader);
        QFETCH(QStringList, edits);
        QFETCH(QByteArray, body);
        f->signIn();
        // Stays empty for a create, which is what makes the dialog a "New reader" one.
        std::optional<Reader> r;
        if (edit) {
            // Written as JSON, like stored(), because the row's changes are merged in before the
            // reader is made from it.
            Json j = {{"id", "r1"},          {"name", "North gate"}, {"device_model", "FX9600"},
                      {"desired_state", "INVENTORY"}, {"role", "MONITOR"}, {"mac_address", "AA:BB:CC:DD:EE:FF"},
                      {"lat", 45},           {"lon", -73.5673}};
            // Replaces only the keys the row names: {"role": "GATEWAY"} leaves the other fields as
            // they are. Rows for a create have a null here and do not come this way.
            j.update(reader);
            r = Reader::fromJson(j);
        }
        auto *dialog = new ReaderFormDialog(nullptr, r);
        auto result = ui::execDialog(dialog);
        QCOMPARE(dialog->findChild<QLabel *>("formTitle")->text(), edit ? "Edit reader" : "New reader");
        QCOMPARE(dialog->submitButton()->text(), edit ? "Save changes" : "Create reader");
        // A stored number is shown with its fraction, while a new reader's field starts as a plain
        // "0".
        if (edit)
            QCOMPARE(static_cast<QLineEdit *>(dialog->control("lat"))->text(), "45.0");
        else
            QCOMPARE(static_cast<QLineEdit *>(dialog->control("lat"))->text(), "0");
        apply(dialog, edits);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Accepted));
        // Just the save: the dialog itself does not load the reader again.
        QCOMPARE(f->screenRequests().size(), 1);
        QCOMPARE(f->server.last().line(), edit ? "PUT /api/v1/readers/r1" : "POST /api/v1/readers/");
        QCOMPARE(f->server.last().body, body);
    }

    void anUnknownChoiceIsShownSelected()
    {
        f->signIn();
        Reader r = stored();
        r.role = "GATEWAY";
        auto *dialog = new ReaderFormDialog(nullptr, r);
        // This dialog is only looked at and never run, so the test deletes it itself at the end.
        auto *role = static_cast<ui::Dropdown *>(dialog->control("role"));
        QCOMPARE(role->currentText(), "GATEWAY");
        // GATEWAY is one of the five. Both counts take in the stored value, so one listed a second
        // time would show as an entry too many.
        QCOMPARE(role->count(), 5);
        QCOMPARE(static_cast<ui::Dropdown *>(dialog->control("desired_state"))->count(), 6);
        QCOMPARE(static_cast<ui::Dropdown *>(dialog->control("device_model"))->currentText(), "FX9600");
        delete dialog;
    }

    void validators_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("blank name") << QStringList{"name=   "} << QStringList{"Name is required"};
        // The name is filled in here and below because a new reader has none; without it "Name is
        // required" would be shown as well.
        QTest::newRow("letters") << QStringList{"name=A", "lat=north"} << QStringList{"Invalid number"};
        // An empty number gets a message of its own, apart from text that is not a number.
        QTest::newRow("empty longitude") << QStringList{"name=A", "lon="} << QStringList{"Required"};
        // "inf" is a word that number parsers accept, and 1e999 is too large for a double. Neither
        // has a form in JSON, so both are refused, with one error for each field.
        QTest::newRow("infinity") << QStringList{"name=A", "lat=inf", "lon=1e999"}
                                  << QStringList{"Invalid number", "Invalid number"};
        QTest::newRow("not a number") << QStringList{"name=A", "lon=nan"} << QStringList{"Invalid number"};
        // Only the point is taken as the decimal sign.
        QTest::newRow("a decimal comma") << QStringList{"name=A", "lat=45,5"} << QStringList{"Invalid number"};
    }
    void validators()
    {
        QFETCH(QStringList, edits);
        QFETCH(QStringList, errors);
        f->signIn();
        auto *dialog = new ReaderFormDialog(nullptr, std::nullopt);
        auto result = ui::execDialog(dialog);
        apply(dialog, edits);
        QVERIFY(fieldErrors(dialog).isEmpty()); // only on save
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QCOMPARE(fieldErrors(dialog), errors);
        // Time for a request that should not have been sent to reach the server.
        QTest::qWait(20);
        QVERIFY(f->screenRequests().isEmpty());
        // A refused save leaves the dialog open, so it has to be closed for the pending result to
        // arrive.
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
    }

    void refusedAndBusy()
    {
        // Takes the place of the answer from init(). The 200 ms keep the save running while the
        // busy state and the Escape key are tried.
        f->server.on("PUT", "/readers/r1", Scripted::json(403, {{"detail", "Forbidden"}}).after(200));
        f->signIn();
        auto *dialog = new ReaderFormDialog(nullptr, stored());
        auto result = ui::execDialog(dialog);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QVERIFY(dialog->busy());
        QVERIFY(!dialog->cancelButton()->isEnabled());
        // Escape does not close a dialog that saves.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QTRY_VERIFY(!dialog->busy());
        // The fixed text for a refusal, as on the detail screen, rather than the server's
        // "Forbidden".
        QCOMPARE(dialog->error(), ui::kPermissionText);
        QVERIFY(dialog->findChild<QLabel *>("formError")->isVisibleTo(dialog));
        QVERIFY(dialog->cancelButton()->isEnabled());
        // The dialog stays open and can be used again, so the user can retry without typing
        // anything anew.
        QVERIFY(dialog->submitButton()->isEnabled());
        grabToPng(dialog, "reader-form-error-dark");
        // Switched while the error is showing, so the second picture shows an open dialog in the
        // new theme.
        runSync(f->state()->toggleTheme());
        grabToPng(dialog, "reader-form-error-light");
        // The same key that did nothing during the save closes the dialog now that it is over.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
    }

    void withoutOrganisationNothingIsSent_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::newRow("create") << false;
        QTest::newRow("edit") << true;
    }
    void withoutOrganisationNothingIsSent()
    {
        QFETCH(bool, edit);
        // Set again before signing in, this time with an empty list, so the account has no
        // organisation.
        f->serveAccount({}, Json::array());
        f->signIn();
        auto *dialog = new ReaderFormDialog(nullptr, edit ? std::optional<Reader>(stored()) : std::nullopt);
        auto result = ui::execDialog(dialog);
        // A create needs a name to pass the validators, or the save would end there and never come
        // to the missing organisation. The stored reader already has one.
        if (!edit)
            retype(dialog->control("name"), "A");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // An edit is refused as well, although neither its path nor its body names an
        // organisation.
        QCOMPARE(dialog->error(), ui::kNoOrganisationText);
        QTest::qWait(20);
        QVERIFY(f->screenRequests().isEmpty());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
    }
};

QTEST_MAIN(ReaderFormTest)
#include "tst_reader_form.moc"
