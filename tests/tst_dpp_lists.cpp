// The four passport lists as a user meets them, against the fake server:
// what a record's, a party's and a template's row shows (figures line,
// subtitle, swatches with their gaps, the default badge), the counts and
// the bulk texts with their two nouns, and that a dialog opened from a row
// reloads the list after a save.

#include "screens/passports/dpp_records_screen.h"
#include "screens/passports/dpp_templates_screen.h"
#include "screens/passports/parties_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/form_dialog.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// Both paths end in a slash, so a test gets the address of one record by appending its id, as in
// kRecords + "d1". They are scripted without the "/api/v1" prefix, which does show up in the
// recorded request lines.
const QByteArray kRecords = "/organizations/o1/dpp-records/";
const QByteArray kTemplates = "/organizations/o1/passport-templates/";

// Reads the row from the model, not from painted pixels, so a test can compare texts, icons and
// swatches directly. The row must already be loaded, so callers first wait for the count line.
template <typename T> ui::RowSpec rowOf(ui::ListScreen<T> *screen, int row)
{
    return screen->model()->rowSpec(row);
}

} // namespace

// Qt Test pairs each slot with the one named after it plus "_data" and runs it once per data row.
// The fixture is the only state the tests share, and it is rebuilt for each of those runs.
class DppListsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

private Q_SLOTS:
    // Runs before every data row, not just once per test function, so scripted replies and
    // recorded requests start afresh each time. The account replies are set up here because each
    // test signs in.
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    void cleanup() { f.reset(); }

    // The columns hold the expected second and third lines; the first is the SKU "A" in every
    // case. Without a description the figures move up to the second line and the third stays
    // empty.
    void recordRows_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("third");
        const QString dot = "  \u2022  ";
        QTest::newRow("SKU alone") << Json{{"gs1_sku", "A"}} << "" << "";
        QTest::newRow("both figures")
            << Json{{"gs1_sku", "A"}, {"product_description", "Crate"}, {"co2e_kg", 12}, {"repairability_score", 7}}
            << "Crate" << "CO\u2082e 12.0 kg" + dot + "Repairability 7/10";
        QTest::newRow("only a score, no separator")
            << Json{{"gs1_sku", "A"}, {"repairability_score", 4}} << "Repairability 4/10" << "";
        // Small values keep their decimals: 0.125 shows as "0.125", while the whole number 12 in
        // the case above gains one and shows as "12.0".
        QTest::newRow("only CO2e") << Json{{"gs1_sku", "A"}, {"co2e_kg", 0.125}} << "CO\u2082e 0.125 kg" << "";
        // Zero is a real figure, not a missing one, so a truthiness test in the row code would
        // fail here by dropping both parts.
        QTest::newRow("zeros count")
            << Json{{"gs1_sku", "A"}, {"co2e_kg", 0}, {"repairability_score", 0}}
            << "CO\u2082e 0.0 kg" + dot + "Repairability 0/10" << "";
        QTest::newRow("an empty description is no line")
            << Json{{"gs1_sku", "A"}, {"product_description", ""}, {"repairability_score", 3}} << "Repairability 3/10"
            << "";
        QTest::newRow("a description of spaces is a blank line, untrimmed")
            << Json{{"gs1_sku", "A"}, {"product_description", "   "}, {"co2e_kg", 1.5}} << "   " << "CO\u2082e 1.5 kg";
    }
    void recordRows()
    {
        QFETCH(Json, record);
        QFETCH(QString, second);
        QFETCH(QString, third);
        // The id is added here so that the data rows list only the fields that affect the text.
        record["id"] = "d1";
        f->server.on("GET", kRecords, Scripted::json(Json::array({record})));
        f->signIn();
        auto *screen = f->show(new DppRecordsScreen);
        // The reply arrives through the event loop, so the row can be read only once the count
        // shows that the list has loaded.
        QTRY_COMPARE(f->text("listCount"), "1 record(s)");
        QAbstractItemModelTester tester(screen->model());
        const ui::RowSpec row = rowOf(screen, 0);
        const ui::Cell cell = row.cells.at(0);
        QCOMPARE(cell.text, "A");
        QCOMPARE(cell.secondary, second);
        QCOMPARE(cell.third, third);
        QCOMPARE(row.lead, "description");
        // The row as tall as its lines with 14 above and below, never below
        // the list's row height; its first line 14 under the top.
        ui::RecordList *list = screen->list();
        // Each extra line adds its own height plus a gap of 2. With both a description and
        // figures, the content is the SKU height + 2 + small + 2 + small, and the row adds 28 for
        // the two margins.
        const QFontMetrics sku(*cell.font), small(appFont(12));
        const int lines = sku.height() + (second.isEmpty() ? 0 : 2 + small.height()) + (third.isEmpty() ? 0 : 2 + small.height());
        const QRect shown = list->visualRect(list->model()->index(0, 0));
        QCOMPARE(shown.height(), std::max(list->rowHeight(), lines + 28));
        QVERIFY(shown.height() - lines >= 28);
        // Comparing the whole list of requests also catches a second fetch, not just a wrong
        // address.
        QCOMPARE(f->screenRequests(), QList<QByteArray>{"GET /api/v1" + kRecords}); // no limit, no paging
    }

    void partyRows_data()
    {
        QTest::addColumn<bool>("manufacturers");
        QTest::addColumn<Json>("party");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("badge");
        // Both kinds of party go through the same four cases; the prefix keeps the data row names
        // distinct.
        for (bool m : {true, false}) {
            const QByteArray k = m ? "manufacturer: " : "representative: ";
            QTest::newRow(k + "both") << m
                                      << Json{{"name", "N"}, {"email", "e@x"}, {"website", "w.x"}, {"is_default", true}}
                                      << "e@x  \u2022  w.x" << true;
            QTest::newRow(k + "website only") << m << Json{{"name", "N"}, {"email", ""}, {"website", "w.x"}} << "w.x"
                                              << false;
            QTest::newRow(k + "neither") << m << Json{{"name", "N"}, {"email", nullptr}} << "" << false;
            // The flag here is the string "true", not a JSON boolean, and must not produce a
            // badge.
            QTest::newRow(k + "default only when exactly true")
                << m << Json{{"name", "N"}, {"email", "e@x"}, {"is_default", "true"}} << "e@x" << false;
        }
    }
    void partyRows()
    {
        QFETCH(bool, manufacturers);
        QFETCH(Json, party);
        QFETCH(QString, subtitle);
        QFETCH(bool, badge);
        party["id"] = "p1";
        const QByteArray path = manufacturers ? "/organizations/o1/manufacturers/" : "/organizations/o1/representatives/";
        f->server.on("GET", path, Scripted::json(Json::array({party})));
        f->signIn();
        // Declared outside the branches because the two screens are different types; the row is
        // taken as a value and the shared checks follow below.
        ui::RowSpec row;
        if (manufacturers) {
            auto *screen = f->show(new ManufacturersScreen);
            QTRY_COMPARE(f->text("listCount"), "1 manufacturer(s)");
            row = rowOf(screen, 0);
        } else {
            auto *screen = f->show(new RepresentativesScreen);
            QTRY_COMPARE(f->text("listCount"), "1 representative(s)");
            row = rowOf(screen, 0);
        }
        QCOMPARE(row.cells.at(0).text, "N");
        QCOMPARE(row.cells.at(0).secondary, subtitle);
        QCOMPARE(row.cells.at(0).icon, manufacturers ? "factory" : "contact_mail");
        // The badge is a cell of its own that exists only for a default party. The size is checked
        // first, since a failed QCOMPARE returns before at(1) is reached.
        QCOMPARE(row.cells.size(), size_t(badge ? 2 : 1));
        if (badge)
            QCOMPARE(row.cells.at(1).text, "DEFAULT");
    }

    void templateRowsKeepTheSwatchGaps()
    {
        // The colours cover the input forms: with and without "#", the three-digit short form, a
        // colour name, and no colour at all.
        Json list = Json::array({
            {{"id", "t1"}, {"name", "Std"}, {"primary_color", "#1E3A5F"}, {"accent_color", "34a1dd"}, {"is_default", true}},
            {{"id", "t2"}, {"name", "Legacy"}, {"primary_color", "#abc"}, {"accent_color", "red"}},
            {{"id", "t3"}, {"name", "Bare"}},
        });
        f->server.on("GET", kTemplates, Scripted::json(list));
        f->signIn();
        auto *screen = f->show(new PassportTemplatesScreen);
        QTRY_COMPARE(f->text("listCount"), "3 template(s)");
        auto colours = [&](int row) {
            QStringList out;
            // The row is held in a local so its swatches outlive the loop; iterating over a member
            // reached through the temporary would leave dangling references.
            const ui::RowSpec rowShown = rowOf(screen, row);
            for (const auto &c : rowShown.cells.at(1).swatches)
                out << (c ? c->name() : QString("-"));
            return out;
        };
        QCOMPARE(colours(0), (QStringList{"#1e3a5f", "#34a1dd"}));
        // "#abc" doubles each digit to "#aabbcc". "red" is a name QColor itself would accept, yet
        // the row must show it as a gap.
        QCOMPARE(colours(1), (QStringList{"#aabbcc", "-"}));
        QCOMPARE(colours(2), (QStringList{"-", "-"}));
        // The swatch cell is as wide with or without colours: names and
        // badges line up.
        for (int row = 0; row < 3; ++row)
            QCOMPARE(rowOf(screen, row).cells.at(1).fixed, ui::Cell::swatchesWidth(2));
        QCOMPARE(rowOf(screen, 0).cells.size(), size_t(3));
        QCOMPARE(rowOf(screen, 0).cells.at(2).text, "DEFAULT");
        QCOMPARE(rowOf(screen, 1).cells.size(), size_t(2));
        grabToPng(screen, "dpp-templates");
    }

    void bulkTextsUseTheirTwoNouns_data()
    {
        QTest::addColumn<bool>("records");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("failed");
        // The question counts the 2 selected rows, the failure text only the 1 whose delete was
        // refused.
        QTest::newRow("records") << true << "Delete 2 record(s)"
                                 << "Delete the 2 selected DPP record(s)? This cannot be undone."
                                 << "Failed to delete 1 record(s).";
        QTest::newRow("templates") << false << "Delete 2 template(s)"
                                   << "Delete the 2 selected passport template(s)? This cannot be undone."
                                   << "Failed to delete 1 template(s).";
    }
    void bulkTextsUseTheirTwoNouns()
    {
        QFETCH(bool, records);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, failed);
        const QByteArray path = records ? kRecords : kTemplates;
        // Both kinds use the ids "a" and "b", so the two scripted deletes below fit either path.
        Json list = records ? Json::array({{{"id", "a"}, {"gs1_sku", "S1"}}, {{"id", "b"}, {"gs1_sku", "S2"}}})
                            : Json::array({{{"id", "a"}, {"name", "T1"}}, {{"id", "b"}, {"name", "T2"}}});
        f->server.on("GET", path, Scripted::json(list));
        f->server.on("DELETE", path + "a", Scripted::empty(204));
        // One delete succeeds and one fails, which forces the partial failure text; the server's
        // "locked" detail is not part of the expected message.
        f->server.on("DELETE", path + "b", Scripted::json(500, {{"detail", "locked"}}));
        f->signIn();
        // The cast gives both branches a common type, as pointers to two unrelated screen classes
        // have none.
        ui::ListScreenBase *screen = records ? static_cast<ui::ListScreenBase *>(f->show(new DppRecordsScreen))
                                             : f->show(new PassportTemplatesScreen);
        QTRY_COMPARE(screen->list()->model()->rowCount(), 2);
        // Selection mode comes first, then the two ticks, then the bulk button, in the order a
        // user would go.
        QTest::mouseClick(f->find("selectButton"), Qt::LeftButton);
        clickCheck(screen->list(), 0);
        clickCheck(screen->list(), 1);
        QTest::mouseClick(f->find("bulkDeleteButton"), Qt::LeftButton);
        QString shownTitle, shownMessage;
        QVERIFY(f->answerConfirmation(true, &shownTitle, &shownMessage));
        QCOMPARE(shownTitle, title);
        QCOMPARE(shownMessage, message);
        QTRY_COMPARE(f->snack(), failed);
    }

    void aSavedDialogReloads()
    {
        Json record{{"id", "d1"}, {"gs1_sku", "S1"}, {"co2e_kg", 2.5}};
        f->server.on("GET", kRecords, Scripted::json(Json::array({record})));
        f->server.on("GET", "/organizations/o1/manufacturers/", Scripted::json(Json::array()));
        f->server.on("GET", "/organizations/o1/representatives/", Scripted::json(Json::array()));
        f->server.on("PUT", kRecords + "d1", Scripted::json(record));
        f->signIn();
        auto *screen = f->show(new DppRecordsScreen);
        QTRY_COMPARE(screen->records().size(), qsizetype(1));
        clickItem(screen->list(), 0);
        QDialog *dialog = nullptr;
        // The macro evaluates its expression repeatedly, so the lookup and assignment are retried
        // until the dialog exists and is visible.
        QTRY_VERIFY((dialog = screen->findChild<QDialog *>("dppRecordFormDialog")) && dialog->isVisible());
        auto *form = static_cast<ui::FormDialog *>(dialog);
        QCOMPARE(static_cast<QLineEdit *>(form->control("co2e_kg"))->text(), "2.5");
        // Loading the choices sends requests of its own. Counting before it has finished would let
        // a late one slip into the two expected after the save.
        QTRY_VERIFY(!form->choicesLoading());
        const qsizetype before = f->server.requests().size();
        QTest::keyClick(form->control("gs1_sku"), Qt::Key_Return); // Enter in a field saves
        QTRY_COMPARE(f->server.requests().size(), before + 2);     // the save, then the reload
        // No field was edited, so the PUT body is an empty object and not the whole record.
        QCOMPARE(f->server.requests().at(before).body, QByteArray("{}"));
        QCOMPARE(f->server.requests().at(before + 1).line(), "GET /api/v1" + kRecords);
    }
};

// The class is declared in this source file, so its moc output has to be included at the end for
// Q_OBJECT to link.
QTEST_MAIN(DppListsTest)
#include "tst_dpp_lists.moc"
