// The three passport dialogs driven as a user would, against the fake
// server: for each, a table of (stored record, typed fields) to the bytes
// sent (key order and nulls included); the colour parser and the live
// swatches; the record dialog's parties (loading, failure, no
// organisation) and its two numeric validators.

#include "screens/passports/dpp_record_dialog.h"
#include "screens/passports/dpp_template_dialog.h"
#include "screens/passports/party_dialog.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

Q_DECLARE_METATYPE(ruvo::test::Scripted)

namespace {

// The trailing slash lets an id be appended directly: partyBodies builds its PUT path as base +
// "m1".
const QByteArray kManufacturers = "/organizations/o1/manufacturers/";
const QByteArray kRepresentatives = "/organizations/o1/representatives/";

// "m1" is the manufacturer that storedRecord() names, so its drop-down opens on "ThermoPack".
Json manufacturers()
{
    return Json::array({{{"id", "m1"}, {"name", "ThermoPack"}}, {{"id", "m2"}, {"name", "Polarbox"}}});
}
Json representatives() { return Json::array({{{"id", "r1"}, {"name", "EU Compliance"}}}); }

// The CO2e value is a floating-point number and the score a whole one, which is why the dialog
// opens with "12.0" and "7". The two nulls give the edits a field that starts out empty.
Json storedRecord()
{
    return {{"id", "d1"},
            {"gs1_sku", "04012345000017"},
            {"product_description", "Insulated crate"},
            {"product_manufacturer_id", "m1"},
            {"product_representative_id", nullptr},
            {"co2e_kg", 12.0},
            {"co2e_methodology", "ISO 14067"},
            {"repairability_score", 7},
            {"repairability_notes", nullptr}};
}

// The colours are stored in upper case. Retyping one exactly counts as no change, while the swatch
// test sees them in lower case because QColor::name() writes them so.
Json storedTemplate()
{
    return {{"id", "p1"},          {"name", "Standard"},        {"logo_url", nullptr},
            {"primary_color", "#1E3A5F"}, {"accent_color", "#34A1DD"}, {"font_family", "Inter"},
            {"is_default", false}, {"auto_bind_tag_type", "NFC"}, {"auto_bind_chip_manufacturer", nullptr}};
}

// Serves manufacturers and representatives alike, as both are read from the same keys. The null
// phone and the set website let one edit fill a field and empty another.
Json storedParty()
{
    return {{"id", "m1"},      {"name", "ThermoPack"},     {"address", "Bremen"}, {"email", "c@tp.example"},
            {"phone", nullptr}, {"website", "https://tp.example"}, {"is_default", true}};
}

// Clears and fills the field through key events, so the dialog sees each change as it would from a
// user. Blanks in the text are typed as they are, which the trimming rows rely on. A widget of
// another kind just gets the focus.
void retype(QWidget *field, const QString &text)
{
    field->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, text);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
        plain->selectAll();
        QTest::keyClick(plain, Qt::Key_Delete);
        QTest::keyClicks(plain, text);
    }
}

// Applies "key=value" edits in order: a drop-down picks the entry of that
// value (by the keyboard, from the top; "key=" picks the none entry), a
// switch flips on "flip", a text field is retyped.
void typeInto(ui::FormDialog *dialog, const QStringList &typed)
{
    for (const QString &t : typed) {
        const QString key = t.section('=', 0, 0);
        // Takes everything after the first "=", so a value may hold one itself. "co2e_kg=" gives
        // an empty value, which empties a text field.
        const QString value = t.section('=', 1);
        QWidget *c = dialog->control(key.toStdString());
        // A failed check returns from this function, not from the test that called it. The failure
        // is recorded, but the test runs on.
        QVERIFY2(c, qPrintable(key));
        if (auto *d = qobject_cast<ui::Dropdown *>(c)) {
            // Looked up by the entry's value, not its text, so "product_manufacturer_id=m2" finds
            // "Polarbox". An empty value finds the none entry.
            const int at = d->findData(value);
            QVERIFY2(at >= 0, qPrintable(t));
            d->setFocus();
            // Starting from the top makes the number of Down presses equal to the index, whatever
            // was chosen before. The comparison after the loop catches a press that was lost.
            QTest::keyClick(d, Qt::Key_Home);
            for (int i = 0; i < at; ++i)
                QTest::keyClick(d, Qt::Key_Down);
            QCOMPARE(d->currentIndex(), at);
        } else if (value == "flip") {
            c->setFocus();
            QTest::keyClick(c, Qt::Key_Space);
        } else {
            retype(c, value);
        }
    }
}

} // namespace

// A test opens a dialog through ui::execDialog, which returns a task while the dialog stays open.
// It then types into the controls and saves or cancels, and runSync waits for the task to give the
// dialog's answer. The task is moved into whoever waits for it, so it can be waited for once.
class DppFormsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    // All three writing methods count, so a save sent by the wrong one, or sent twice, is noticed.
    // The GETs for the account and the parties are left out.
    QList<RecordedRequest> writes() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : f->server.requests())
            if (r.method == "POST" || r.method == "PUT" || r.method == "PATCH")
                out << r;
        return out;
    }
    // Saves and returns the one body sent.
    QByteArray saveAndBody(ui::FormDialog *dialog, QCoro::Task<int> result)
    {
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        const int answer = runSync(std::move(result));
        // This function returns a value, so it cannot use QVERIFY. It returns a short text
        // instead, and the caller's comparison with the expected body then fails showing it, for
        // example "sent 2".
        if (answer != QDialog::Accepted)
            return "not accepted";
        if (writes().size() != 1)
            return "sent " + QByteArray::number(writes().size());
        return writes().first().body;
    }
    // For the tests in which both lists load without trouble. recordParties scripts its own
    // answers.
    void serveParties()
    {
        f->server.on("GET", kManufacturers, Scripted::json(manufacturers()));
        f->server.on("GET", kRepresentatives, Scripted::json(representatives()));
    }

private Q_SLOTS:
    // Called before each row of a data table too, so writes() starts empty and a body can be
    // checked as the one request sent.
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    void cleanup() { f.reset(); }

    // The rows fix these rules: blanks around the text go, the first "#" goes wherever it stands,
    // and what is left must be three digits, each doubled, or six characters that read as a
    // hexadecimal number.
    void parseHexColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour"); // "" for none
        QTest::newRow("#rrggbb") << "#1a2b3c" << "#1a2b3c";
        QTest::newRow("upper case, no #") << "1A2B3C" << "#1a2b3c";
        QTest::newRow("three digits doubled") << "#abc" << "#aabbcc";
        QTest::newRow("blanks around") << "  #abc  " << "#aabbcc";
        QTest::newRow("Unicode blanks around") << "\u3000\t#1a2b3c\u00a0\n" << "#1a2b3c";
        // The length alone must rule this out: 1048576 digits are neither three nor six.
        QTest::newRow("a megabyte of digits") << "#" + QString(1 << 20, u'1') << "";
        // The same amount of text in blanks is accepted, so the length may be judged only after
        // trimming.
        QTest::newRow("six digits amid a megabyte of blanks")
            << QString(1 << 19, u' ') + "#1a2b3c" + QString(1 << 19, u' ') << "#1a2b3c";
        QTest::newRow("a misplaced # is the first one") << "12#3456" << "#123456";
        // One "#" is taken away and "#123456" remains, which is seven characters.
        QTest::newRow("a second # stays") << "##123456" << "";
        // The sign counts as one of the six characters and is read as part of the number: 0x12345
        // becomes #012345.
        QTest::newRow("a plus sign") << "+12345" << "#012345";
        // Reads as -1, whose lowest 24 bits are all set, hence white.
        QTest::newRow("negative: two's complement") << "-00001" << "#ffffff";
        // Exactly six characters long, so it is the "x" that has to be refused and not the length.
        QTest::newRow("no 0x") << "0x1234" << "";
        QTest::newRow("a colour name") << "red" << "";
        QTest::newRow("seven digits") << "#1234567" << "";
        QTest::newRow("two digits") << "#12" << "";
        QTest::newRow("empty") << "" << "";
        // Trimming leaves a lone "+", which is neither three nor six characters.
        QTest::newRow("a sign alone") << "+     " << "";
        // Six Arabic-Indic digits. They are digits to Unicode and have the right count, but a
        // colour takes ASCII ones.
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0661\u0662\u0663\u0664\u0665\u0666") << "";
    }
    void parseHexColor()
    {
        QFETCH(QString, text);
        QFETCH(QString, colour);
        // The qualifier is needed: inside the class the plain name means this test slot, which
        // hides the function under test.
        const std::optional<QColor> got = ruvo::parseHexColor(text);
        QCOMPARE(got ? got->name() : QString(), colour);
        // name() leaves out the alpha value, so a colour that is partly transparent would pass the
        // comparison above.
        if (got)
            QCOMPARE(got->alpha(), 255);
        QVERIFY(!ruvo::parseHexColor(std::nullopt));
    }

    // A create sends the filled fields and the organisation. An edit sends just the fields that
    // differ from the stored record, with null for one that was emptied. Bodies are compared as
    // bytes, so "12.0" against "12" or another key order fails.
    void recordBodies_data()
    {
        QTest::addColumn<Json>("stored"); // null: a create
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QByteArray>("body");
        const Json r = storedRecord();
        QTest::newRow("create: the SKU alone")
            << Json() << QStringList{"gs1_sku=  0401 "} << QByteArray(R"({"gs1_sku":"0401","organisation_id":"o1"})");
        // Typed from the last field to the first, so a body built in the order of the edits would
        // come out reversed. The typed "12" is sent as 12.0, and the blanks around "Lid" and "7"
        // are gone.
        QTest::newRow("create: every field, in the body's order")
            << Json()
            << QStringList{"repairability_notes= Lid ", "repairability_score= 7 ", "co2e_methodology=ISO",
                           "co2e_kg=12", "product_representative_id=r1", "product_manufacturer_id=m2",
                           "product_description=Crate", "gs1_sku=0401"}
            << QByteArray(R"({"gs1_sku":"0401","product_description":"Crate","product_manufacturer_id":"m2",)"
                          R"("product_representative_id":"r1","co2e_kg":12.0,"co2e_methodology":"ISO",)"
                          R"("repairability_score":7,"repairability_notes":"Lid","organisation_id":"o1"})");
        QTest::newRow("edit: nothing changed") << r << QStringList{} << QByteArray("{}");
        // The text changes from "12.0" to "12", but the comparison is between numbers, so nothing
        // is sent.
        QTest::newRow("edit: 12 over 12.0 is the same number") << r << QStringList{"co2e_kg=12"} << QByteArray("{}");
        QTest::newRow("edit: emptied numbers are null")
            << r << QStringList{"co2e_kg=", "repairability_score= "}
            << QByteArray(R"({"co2e_kg":null,"repairability_score":null})");
        QTest::newRow("edit: key order, whatever the typing order")
            << r << QStringList{"repairability_notes=n", "repairability_score=0", "co2e_methodology=", "co2e_kg=0.5"}
            << QByteArray(R"({"co2e_kg":0.5,"co2e_methodology":null,"repairability_score":0,"repairability_notes":"n"})");
        QTest::newRow("edit: none for a chosen manufacturer")
            << r << QStringList{"product_manufacturer_id="} << QByteArray(R"({"product_manufacturer_id":null})");
        QTest::newRow("edit: another representative")
            << r << QStringList{"product_representative_id=r1"} << QByteArray(R"({"product_representative_id":"r1"})");
        // No manufacturer in the served list has this id. The dialog must neither drop it on an
        // untouched save nor hold on to it when another is picked.
        Json gone = r;
        gone["product_manufacturer_id"] = "m-gone";
        QTest::newRow("edit: an unlisted manufacturer, untouched, is kept") << gone << QStringList{} << QByteArray("{}");
        QTest::newRow("edit: an unlisted manufacturer replaced")
            << gone << QStringList{"product_manufacturer_id=m2"} << QByteArray(R"({"product_manufacturer_id":"m2"})");
        // Neither value is one the dialog would send itself, since it trims texts and turns empty
        // ones into null. Comparing cleaned values without regard to whether the field was touched
        // would send changes the user never made.
        Json blank = r;
        blank["product_description"] = "";
        blank["co2e_methodology"] = " ISO 14067";
        QTest::newRow("edit: an empty and an untrimmed text, untouched, are kept")
            << blank << QStringList{} << QByteArray("{}");
        // Once edited, the cleaned text is compared with the stored one as it stands: null differs
        // from the stored "", and "ISO 14067" differs from " ISO 14067" by its leading blank.
        QTest::newRow("edit: texts compared exactly once edited")
            << blank << QStringList{"co2e_methodology=ISO 14067", "product_description= "}
            << QByteArray(R"({"product_description":null,"co2e_methodology":"ISO 14067"})");
        // Trimming comes before the comparison, so the blanks typed around the same number leave
        // no difference.
        QTest::newRow("edit: a SKU retyped with blanks is the same") << r << QStringList{"gs1_sku= 04012345000017 "}
                                                                     << QByteArray("{}");
    }
    void recordBodies()
    {
        QFETCH(Json, stored);
        QFETCH(QStringList, typed);
        QFETCH(QByteArray, body);
        serveParties();
        // The create and the edit path are both served in every row. It is the stored record that
        // decides which of them the dialog uses.
        f->server.on("POST", "/organizations/o1/dpp-records/", Scripted::json(201, storedRecord()));
        f->server.on("PUT", "/organizations/o1/dpp-records/d1", Scripted::json(storedRecord()));
        f->signIn();
        std::optional<DppRecord> record;
        if (!stored.is_null())
            record = DppRecord::fromJson(stored);
        auto *dialog = new DppRecordFormDialog(nullptr, record);
        auto result = ui::execDialog(dialog);
        QCOMPARE(dialog->findChild<QLabel *>("formTitle")->text(), record ? "Edit DPP record" : "New DPP record");
        QCOMPARE(dialog->submitButton()->text(), record ? "Save changes" : "Create record");
        QCOMPARE(static_cast<QLineEdit *>(dialog->control("gs1_sku"))->maxLength(), 255);
        // The drop-downs get their entries from the server. Typing earlier would look for "m2" in
        // a list that does not hold it yet.
        QTRY_VERIFY(!dialog->choicesLoading());
        if (record) {
            // The text the user starts from: the number keeps its ".0", and the whole number has
            // none.
            QCOMPARE(static_cast<QLineEdit *>(dialog->control("co2e_kg"))->text(), "12.0");
            QCOMPARE(static_cast<QLineEdit *>(dialog->control("repairability_score"))->text(), "7");
        }
        typeInto(dialog, typed);
        QCOMPARE(saveAndBody(dialog, std::move(result)), body);
    }

    // A stored value as the dialog opens it: a long one-line value shows its
    // start, a two-line field that holds its text shows no scroll bar, and
    // one that holds more than two lines scrolls.
    void fieldsOpenShowingTheirText_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("one line") << "Insulated crate" << false;
        QTest::newRow("two lines") << "Insulated crate\nfor vaccines" << false;
        QTest::newRow("five lines") << "a\nb\nc\nd\ne" << true;
    }
    void fieldsOpenShowingTheirText()
    {
        QFETCH(QString, description);
        QFETCH(bool, scrolls);
        serveParties();
        f->signIn();
        Json stored = storedRecord();
        // The 14-digit SKU repeated five times, 70 digits, so that it cannot fit the field and yet
        // stays below the limit of 255.
        stored["gs1_sku"] = "0401234500001704012345000017040123450000170401234500001704012345000017";
        stored["product_description"] = description.toStdString();
        auto *dialog = new DppRecordFormDialog(nullptr, DppRecord::fromJson(stored));
        auto result = ui::execDialog(dialog);
        QTRY_VERIFY(!dialog->choicesLoading());
        // Lets pending layout and paint events run, so that the widths and the scroll bar are read
        // from a dialog that has taken its size.
        QCoreApplication::processEvents();
        auto *sku = static_cast<QLineEdit *>(dialog->control("gs1_sku"));
        // QLineEdit puts the cursor at the end when its text is set and scrolls there. At position
        // 0 the start of a long value is in view.
        QCOMPARE(sku->cursorPosition(), 0);
        // Guards the check above: if the text fitted, the cursor's place would say nothing about
        // which part is shown.
        QVERIFY(sku->fontMetrics().horizontalAdvance(sku->text()) > sku->width()); // it is longer than the field
        auto *notes = static_cast<QPlainTextEdit *>(dialog->control("product_description"));
        // Tried repeatedly, since the scroll bar may settle a moment after the layout.
        QTRY_COMPARE(notes->verticalScrollBar()->isVisible(), scrolls);
        QCOMPARE(notes->toPlainText(), description);
        dialog->reject();
        QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
    }

    // Each of the first rows breaks one field and leaves the others valid, "S" being enough for a
    // SKU. The expected list therefore also says that no other field complains.
    void recordValidators_data()
    {
        QTest::addColumn<QString>("sku");
        QTest::addColumn<QString>("co2e");
        QTest::addColumn<QString>("score");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("blank SKU") << "   " << "" << "" << QStringList{"GS1 SKU is required"};
        QTest::newRow("score 11") << "S" << "" << "11" << QStringList{"Must be between 0 and 10"};
        // Reads as a whole number, so it gets the message about the range and not the one about
        // the form.
        QTest::newRow("score -1") << "S" << "" << "-1" << QStringList{"Must be between 0 and 10"};
        QTest::newRow("score with a fraction") << "S" << "" << "7.5" << QStringList{"Whole number 0\u201310"};
        QTest::newRow("score with letters") << "S" << "" << "seven" << QStringList{"Whole number 0\u201310"};
        // Twenty digits do not fit a 64-bit integer. The reading fails, so the form is blamed and
        // not the range.
        QTest::newRow("score past 64 bits") << "S" << "" << "99999999999999999999"
                                            << QStringList{"Whole number 0\u201310"};
        QTest::newRow("score in hexadecimal") << "S" << "" << "0x0A" << QStringList{"Must be between 0 and 10"};
        QTest::newRow("CO2e with letters") << "S" << "12kg" << "" << QStringList{"Invalid number"};
        // Written like a number but too large for a double. Together with "inf" and "nan" it
        // stands for values that JSON has no way to write.
        QTest::newRow("CO2e infinite") << "S" << "1e999" << "" << QStringList{"Invalid number"};
        QTest::newRow("CO2e inf") << "S" << "inf" << "" << QStringList{"Invalid number"};
        QTest::newRow("CO2e nan") << "S" << "nan" << "" << QStringList{"Invalid number"};
        // One press shows the errors of all the fields, in the order of the form. The check does
        // not stop at the first bad one.
        QTest::newRow("all three") << "" << "x" << "x"
                                   << QStringList{"GS1 SKU is required", "Invalid number", "Whole number 0\u201310"};
    }
    void recordValidators()
    {
        QFETCH(QString, sku);
        QFETCH(QString, co2e);
        QFETCH(QString, score);
        QFETCH(QStringList, errors);
        serveParties();
        f->signIn();
        auto *dialog = new DppRecordFormDialog(nullptr, std::nullopt);
        auto result = ui::execDialog(dialog);
        QTRY_VERIFY(!dialog->choicesLoading());
        typeInto(dialog, {"gs1_sku=" + sku, "co2e_kg=" + co2e, "repairability_score=" + score});
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QCOMPARE(shownFieldErrors(dialog), errors);
        // Errors in the fields must hold the save back altogether, so no write may have reached
        // the server.
        QVERIFY(writes().isEmpty());
        // A refused save leaves the dialog open, so its task ends only when the dialog is
        // cancelled.
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
    }

    // In the first two rows the same body is expected. Failing to load the parties must not turn
    // the stored ids into changes.
    void recordParties_data()
    {
        QTest::addColumn<bool>("organisation");
        QTest::addColumn<Scripted>("manufacturersAnswer");
        QTest::addColumn<QString>("failure"); // "" when the lists load
        QTest::addColumn<QByteArray>("body"); // after retyping the SKU only
        QTest::newRow("loaded") << true << Scripted::json(manufacturers()) << ""
                                << QByteArray(R"({"gs1_sku":"X1"})");
        QTest::newRow("failed: ids kept, saving still works")
            << true << Scripted::json(500, {{"detail", "Parties offline"}}) << "Parties offline"
            << QByteArray(R"({"gs1_sku":"X1"})");
        // The body stays empty because this case ends in a refused save and compares none.
        QTest::newRow("no organisation") << false << Scripted::json(manufacturers()) << "No organisation selected."
                                         << QByteArray();
    }
    void recordParties()
    {
        QFETCH(bool, organisation);
        QFETCH(Scripted, manufacturersAnswer);
        QFETCH(QString, failure);
        QFETCH(QByteArray, body);
        // Takes the place of the account that init served, this time with an empty list of
        // organisations. It has to come before signIn, which reads the account.
        if (!organisation)
            f->serveAccount({}, Json::array());
        // The manufacturers answer only after a moment, so "Loading…" shows.
        f->server.on("GET", kManufacturers, std::move(manufacturersAnswer).after(150));
        f->server.on("GET", kRepresentatives, Scripted::json(representatives()));
        f->server.on("PUT", "/organizations/o1/dpp-records/d1", Scripted::json(storedRecord()));
        f->signIn();
        Json stored = storedRecord();
        // Gives the second drop-down a stored choice too, so both can be checked against the
        // lists.
        stored["product_representative_id"] = "r1";
        auto *dialog = new DppRecordFormDialog(nullptr, DppRecord::fromJson(stored));
        auto result = ui::execDialog(dialog);
        for (const char *key : {"product_manufacturer_id", "product_representative_id"}) {
            // Both loading marks show while the manufacturers are still awaited. Without an
            // organisation nothing is asked, so there is no mark to wait for.
            if (organisation)
                QTRY_VERIFY(dialog->findChild<QWidget *>(QString(key) + "Loading")->isVisibleTo(dialog));
        }
        QTRY_VERIFY(!dialog->choicesLoading());
        for (const char *key : {"product_manufacturer_id", "product_representative_id"}) {
            auto *error = dialog->findChild<QLabel *>(QString(key) + "Error");
            auto *choice = static_cast<ui::Dropdown *>(dialog->control(key));
            QVERIFY(!dialog->findChild<QWidget *>(QString(key) + "Loading")->isVisibleTo(dialog));
            // The error takes the place of the drop-down, and in both fields, even though it was
            // the manufacturers' request that failed.
            QCOMPARE(error->isVisibleTo(dialog), !failure.isEmpty());
            QCOMPARE(choice->isVisibleTo(dialog), failure.isEmpty());
            if (!failure.isEmpty())
                QCOMPARE(error->text(), failure);
        }
        const QList<QByteArray> asked = f->screenRequests();
        if (organisation && failure.isEmpty()) {
            // One after the other, each once.
            QCOMPARE(asked, (QList<QByteArray>{"GET /api/v1" + kManufacturers, "GET /api/v1" + kRepresentatives}));
        } else if (organisation) {
            QCOMPARE(asked, QList<QByteArray>{"GET /api/v1" + kManufacturers}); // the first failure ends it
        } else {
            // Without an organisation there is no path to ask, so the message comes from the
            // dialog itself.
            QVERIFY(asked.isEmpty());
        }
        if (failure.isEmpty()) {
            auto *m = static_cast<ui::Dropdown *>(dialog->control("product_manufacturer_id"));
            QStringList items;
            for (int i = 0; i < m->count(); ++i)
                items << m->itemText(i);
            QCOMPARE(items, (QStringList{ui::kNoneChoice, "ThermoPack", "Polarbox"}));
            QCOMPARE(m->currentText(), "ThermoPack");
            QCOMPARE(static_cast<ui::Dropdown *>(dialog->control("product_representative_id"))->currentText(),
                     "EU Compliance");
        }
        typeInto(dialog, {"gs1_sku=X1"});
        // The refusal appears as an error of the whole form, because no single field is at fault.
        // The dialog stays open and has to be cancelled for its task to end.
        if (!organisation) {
            QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
            QCOMPARE(dialog->findChild<QLabel *>("formError")->text(), "No organisation selected.");
            QVERIFY(writes().isEmpty());
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
            return;
        }
        QCOMPARE(saveAndBody(dialog, std::move(result)), body);
    }

    // Both kinds go through the same rows, and the kind in front of each name keeps the rows apart
    // in the results. As with records, a create leaves out empty fields and an edit sends the
    // changes alone.
    void partyBodies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Json>("stored");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QByteArray>("body");
        const Json p = storedParty();
        for (const QString kind : {"manufacturer", "representative"}) {
            const QByteArray k = kind.toLatin1() + ": ";
            // The address holds nothing but blanks. Trimmed it is empty, so a create leaves it out
            // instead of sending null.
            QTest::newRow(k + "create with a name only")
                << kind << Json() << QStringList{"name=  Acme  ", "address=   "}
                << QByteArray(R"({"name":"Acme","organisation_id":"o1"})");
            QTest::newRow(k + "create, every field")
                << kind << Json() << QStringList{"website=w", "phone=p", "email=e", "address=a", "name=n"}
                << QByteArray(R"({"name":"n","address":"a","email":"e","phone":"p","website":"w","organisation_id":"o1"})");
            QTest::newRow(k + "edit, nothing changed") << kind << p << QStringList{} << QByteArray("{}");
            QTest::newRow(k + "edit, the stored website retyped") << kind << p
                                                                   << QStringList{"website=https://tp.example"}
                                                                   << QByteArray("{}");
            // The website is typed first but sent last: the keys follow the body's own order. The
            // emptied website becomes null, as leaving it out would mean no change.
            QTest::newRow(k + "edit, emptied website and new phone")
                << kind << p << QStringList{"website=", "phone=+49 1"}
                << QByteArray(R"({"phone":"+49 1","website":null})");
            // Values the dialog would not produce itself, an empty text and one with blanks around
            // it. They have to survive an edit that does not touch them.
            Json odd = p;
            odd["email"] = "";
            odd["address"] = " Bremen ";
            QTest::newRow(k + "edit, a stored empty e-mail and an untrimmed address, untouched")
                << kind << odd << QStringList{} << QByteArray("{}");
        }
    }
    void partyBodies()
    {
        QFETCH(QString, kind);
        QFETCH(Json, stored);
        QFETCH(QStringList, typed);
        QFETCH(QByteArray, body);
        const QByteArray base = kind == "manufacturer" ? kManufacturers : kRepresentatives;
        f->server.on("POST", base, Scripted::json(201, storedParty()));
        f->server.on("PUT", base + "m1", Scripted::json(storedParty()));
        f->signIn();
        // Held by the base type, since the two dialogs are classes of their own and the rest of
        // the test treats them alike.
        ui::FormDialog *dialog;
        if (kind == "manufacturer")
            dialog = new ManufacturerFormDialog(
                nullptr, stored.is_null() ? std::nullopt : std::optional(Manufacturer::fromJson(stored)));
        else
            dialog = new RepresentativeFormDialog(
                nullptr, stored.is_null() ? std::nullopt : std::optional(Representative::fromJson(stored)));
        auto result = ui::execDialog(dialog);
        const QString noun = kind;
        QCOMPARE(dialog->findChild<QLabel *>("formTitle")->text(), (stored.is_null() ? "New " : "Edit ") + noun);
        QCOMPARE(dialog->submitButton()->text(), stored.is_null() ? "Create " + noun : QString("Save changes"));
        QCOMPARE(static_cast<QLineEdit *>(dialog->control("name"))->maxLength(), 200);
        typeInto(dialog, typed);
        QCOMPARE(saveAndBody(dialog, std::move(result)), body);
        // The body looks the same for both kinds, so the path is what proves that a representative
        // did not go to the manufacturers. An edit adds the id.
        QCOMPARE(writes().first().path, "/api/v1" + base + (stored.is_null() ? "" : "m1"));
    }

    // The default flag is the exception among the fields of a create: it is sent even when it is
    // false, whereas empty texts are left out.
    void templateBodies_data()
    {
        QTest::addColumn<Json>("stored");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QByteArray>("body");
        const Json t = storedTemplate();
        QTest::newRow("create: name, and the default flag always")
            << Json() << QStringList{"name= Basic "} << QByteArray(R"({"name":"Basic","is_default":false,"organisation_id":"o1"})");
        // Colours are sent as text, trimmed but not checked or rewritten: "#abc" is not doubled,
        // and "red" goes out although parseHexColor refuses it.
        QTest::newRow("create: every field, colours as typed")
            << Json()
            << QStringList{"is_default=flip", "auto_bind_chip_manufacturer= NXP ", "auto_bind_tag_type=HUMIDITY",
                           "font_family=Inter", "accent_color= red ", "primary_color=#abc", "logo_url=https://l",
                           "name=T"}
            << QByteArray(R"({"name":"T","logo_url":"https://l","primary_color":"#abc","accent_color":"red",)"
                          R"("font_family":"Inter","is_default":true,"auto_bind_tag_type":"HUMIDITY",)"
                          R"("auto_bind_chip_manufacturer":"NXP","organisation_id":"o1"})");
        QTest::newRow("edit: nothing changed") << t << QStringList{} << QByteArray("{}");
        // The any entry has an empty value, so "auto_bind_tag_type=" picks it and null is sent.
        // The switch was stored as false, so one flip gives true.
        QTest::newRow("edit: — Any — and the switch")
            << t << QStringList{"auto_bind_tag_type=", "is_default=flip"}
            << QByteArray(R"({"is_default":true,"auto_bind_tag_type":null})");
        // The primary colour is emptied and typed again exactly as stored, so it does not appear
        // in the body next to the emptied accent colour.
        QTest::newRow("edit: emptied colour is null")
            << t << QStringList{"accent_color=", "primary_color=#1E3A5F"} << QByteArray(R"({"accent_color":null})");
        // This type is not one of the drop-down's own entries, so the dialog has to add it.
        // Otherwise opening and saving would replace it unnoticed.
        Json legacy = t;
        legacy["auto_bind_tag_type"] = "RFID_LEGACY";
        QTest::newRow("edit: an unknown tag type, untouched, is kept") << legacy << QStringList{"name=Std"}
                                                                      << QByteArray(R"({"name":"Std"})");
        QTest::newRow("edit: an unknown tag type replaced")
            << legacy << QStringList{"auto_bind_tag_type=GENERIC"} << QByteArray(R"({"auto_bind_tag_type":"GENERIC"})");
    }
    void templateBodies()
    {
        QFETCH(Json, stored);
        QFETCH(QStringList, typed);
        QFETCH(QByteArray, body);
        f->server.on("POST", "/organizations/o1/passport-templates/", Scripted::json(201, storedTemplate()));
        f->server.on("PUT", "/organizations/o1/passport-templates/p1", Scripted::json(storedTemplate()));
        f->signIn();
        std::optional<PassportTemplate> tpl;
        if (!stored.is_null())
            tpl = PassportTemplate::fromJson(stored);
        auto *dialog = new PassportTemplateFormDialog(nullptr, tpl);
        auto result = ui::execDialog(dialog);
        QCOMPARE(dialog->findChild<QLabel *>("formTitle")->text(),
                 tpl ? "Edit passport template" : "New passport template");
        QCOMPARE(dialog->submitButton()->text(), tpl ? "Save changes" : "Create template");
        auto *type = static_cast<ui::Dropdown *>(dialog->control("auto_bind_tag_type"));
        if (tpl && tpl->autoBindTagType == "RFID_LEGACY") {
            QCOMPARE(type->currentText(), "RFID_LEGACY"); // shown as it is stored
            // The seven usual entries and the stored one that is not among them.
            QCOMPARE(type->count(), 8);
        } else {
            QCOMPARE(type->itemText(0), "\u2014 Any \u2014");
            QCOMPARE(type->count(), 7);
        }
        typeInto(dialog, typed);
        QCOMPARE(saveAndBody(dialog, std::move(result)), body);
    }

    // Follows one colour field through every length on the way to six digits, with the swatch read
    // after each step. No save takes part in it.
    void swatchesFollowEachKeystroke()
    {
        f->signIn();
        auto *dialog = new PassportTemplateFormDialog(nullptr, PassportTemplate::fromJson(storedTemplate()));
        auto result = ui::execDialog(dialog);
        auto *field = static_cast<QLineEdit *>(dialog->control("primary_color"));
        auto *swatch = dialog->findChild<QWidget *>("primary_colorSwatch");
        // Reads the property anew at each call, so the checks below see the colour as it is at
        // that moment.
        auto shown = [swatch] { return swatch->property("colour").value<QColor>(); };
        QCOMPARE(shown().name(), "#1e3a5f");
        QCOMPARE(dialog->findChild<QWidget *>("accent_colorSwatch")->property("colour").value<QColor>().name(),
                 "#34a1dd");
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        // An emptied field gives an invalid colour, the same as a text that cannot be read, and
        // the old colour must not linger.
        QVERIFY(!shown().isValid());
        QTest::keyClicks(field, "#ab");
        QVERIFY(!shown().isValid()); // two digits: clear
        QTest::keyClicks(field, "c");
        QCOMPARE(shown().name(), "#aabbcc");
        // "#abcd" has four digits. The colour valid a keystroke earlier has to go again, as
        // neither three nor six digits are there.
        QTest::keyClicks(field, "d");
        QVERIFY(!shown().isValid());
        QTest::keyClicks(field, "ef");
        QCOMPARE(shown().name(), "#abcdef");
        // The swatch sits inside the field at its end, clear of the text.
        QVERIFY(field->rect().contains(swatch->geometry()));
        // Being inside the field would also hold at its start, so this asks for the right half.
        QVERIFY(swatch->geometry().left() > field->width() / 2);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
    }
};

// Q_OBJECT stands in a .cpp file, so the code moc generates for the class is included at the end,
// after its definition.
QTEST_MAIN(DppFormsTest)
#include "tst_dpp_forms.moc"
