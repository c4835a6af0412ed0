// What an edit sends for what the user left alone, through the real
// dialogs and settings cards against the fake server: a save that touches
// nothing sends {} (a settings card sends nothing at all, and the
// two-step verification policy sends its stored values exactly as they
// came), whatever the stored value's length, characters, type or number
// form; a field the user edits sends what it shows, keeping every
// character the user did not change.

#include "screens/system/admin_demo_screen.h"
#include "screens/system/admin_ip_bans_screen.h"
#include "screens/system/admin_two_sv_screen.h"
#include "screens/passports/dpp_record_dialog.h"
#include "screens/passports/dpp_template_dialog.h"
#include "screens/admin/organisation_form_dialog.h"
#include "screens/passports/party_dialog.h"
#include "screens/catalog/tag_template_dialog.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "typed_text.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextCursor>
#include <QtTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// The letter at position i depends only on i, so a cut or lost piece shows in a comparison. Texts
// of one head also share their beginning: longText("77", 255) is longText("77", 256) without its
// last letter, which the typed SKU row relies on.
QString longText(const QString &head, qsizetype size)
{
    QString text = head;
    while (text.size() < size)
        text += QLatin1Char('A' + char(text.size() % 26));
    return text.left(size);
}

// A stored record of each dialog, with keys replaced; a key written
// "~name" in the changes is one the server never sent, left out.
Json record(const QString &form, const Json &changes)
{
    Json r;
    if (form == "passportTemplate")
        r = {{"id", "p1"},          {"name", "Standard"},           {"logo_url", nullptr},
             {"primary_color", "#1E3A5F"}, {"accent_color", nullptr}, {"font_family", "Inter"},
             {"is_default", false}, {"auto_bind_tag_type", "NFC"}, {"auto_bind_chip_manufacturer", nullptr}};
    else if (form == "tagTemplate")
        r = {{"id", "t1"},
             {"name", "Cold chain"},
             {"tag_type", "TEMPERATURE"},
             {"min_threshold", 2.0},
             {"max_threshold", 8.0},
             {"auto_discovery_name_prefix", "Sensor-"},
             {"alert_on_high_temperature", true}};
    else if (form == "dppRecord")
        r = {{"id", "d1"},
             {"gs1_sku", "04012345000017"},
             {"product_description", "Insulated crate"},
             {"product_manufacturer_id", nullptr},
             {"co2e_kg", 12.0},
             {"repairability_score", 7},
             {"repairability_notes", nullptr}};
    else if (form == "manufacturer")
        r = {{"id", "m1"}, {"name", "ThermoPack"}, {"address", "Bremen"}, {"email", "c@tp.example"}};
    else if (form == "organisation")
        r = {{"id", "o7"}, {"name", "Nordhafen"}, {"description", nullptr}};
    else if (form == "ipBans")
        r = {{"attempts_threshold", 5}, {"window_seconds", 300}, {"ban_seconds", 3600}};
    else if (form == "demo")
        r = {{"enabled", true}, {"purge_interval_hours", 24}, {"visitor_cap", 50}};
    else if (form == "twoSv")
        r = {{"enabled", true}, {"enforcement", "optional"}};
    // A row may pass Json(), which is null and not an object, to take the stored record as it is.
    if (changes.is_object())
        for (const auto &[key, value] : changes.items()) {
            // For "~enabled" the key "enabled" is erased and the value given with it is ignored.
            // Other keys are replaced, or added if the base record lacks them, as with the
            // organisation's dpp_host.
            if (key.starts_with('~'))
                r.erase(key.substr(1));
            else
                r[key] = value;
        }
    return r;
}

} // namespace

// Each test opens a form on a stored record, may edit it, and then saves or takes pictures. The
// forms are of two kinds, and the helpers tell them apart by the state below: a dialog sets
// "dialog" and "shown", while a settings card leaves both empty and is found through the fixture's
// screen.
class FormEditsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    // Null for a settings card. It also turns null when the dialog is destroyed, so cleanup may
    // delete it whether or not the dialog is still there.
    QPointer<ui::FormDialog> dialog;
    std::optional<QCoro::Task<int>> shown; // the open dialog's answer

    // Leaves out the GET requests with which the forms load their data, so that what remains are
    // the saves.
    QList<RecordedRequest> writes() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : f->server.requests())
            if (r.method == "POST" || r.method == "PUT" || r.method == "PATCH")
                out << r;
        return out;
    }

    // Opens the form of that kind on the stored record: a dialog, or the
    // screen of a settings card once it has loaded.
    void open(const QString &form, const Json &stored)
    {
        // All dialog routes are scripted whichever form is opened. Each PUT answers with the
        // stored record, not with the edited one, so a test must look at the request body to see
        // what was saved.
        f->server.on("PUT", "/organizations/o1/passport-templates/p1", Scripted::json(stored));
        f->server.on("PUT", "/organizations/o1/tag-templates/t1", Scripted::json(stored));
        f->server.on("PUT", "/organizations/o1/dpp-records/d1", Scripted::json(stored));
        f->server.on("PUT", "/organizations/o1/manufacturers/m1", Scripted::json(stored));
        f->server.on("PUT", "/organisations/o7", Scripted::json(stored));
        // The choices that the passport record dialog loads when it opens; empty lists are enough
        // for it to finish.
        f->server.on("GET", "/organizations/o1/manufacturers/", Scripted::json(Json::array()));
        f->server.on("GET", "/organizations/o1/representatives/", Scripted::json(Json::array()));
        if (form == "passportTemplate")
            dialog = new PassportTemplateFormDialog(nullptr, PassportTemplate::fromJson(stored));
        else if (form == "tagTemplate")
            dialog = new TagTemplateFormDialog(nullptr, TagTemplate::fromJson(stored));
        else if (form == "dppRecord")
            dialog = new DppRecordFormDialog(nullptr, DppRecord::fromJson(stored));
        else if (form == "manufacturer")
            dialog = new ManufacturerFormDialog(nullptr, Manufacturer::fromJson(stored));
        else if (form == "organisation")
            dialog = new OrganisationFormDialog(nullptr, Organisation::fromJson(stored));
        if (dialog) {
            // Starts the dialog without waiting for its answer: the task is kept in "shown" so
            // that the test can work the controls, and save() waits for it.
            shown.emplace(ui::execDialog(dialog));
            // Only this dialog loads choices. Edits and the save must not begin while they are
            // still on their way.
            if (auto *record = qobject_cast<DppRecordFormDialog *>(dialog.data()))
                QTRY_VERIFY(!record->choicesLoading());
            return;
        }
        if (form == "ipBans") {
            f->server.on("GET", "/admin/ip-bans", Scripted::json(Json::array()));
            f->server.on("GET", "/admin/ip-bans/settings", Scripted::json(stored));
            f->server.on("PUT", "/admin/ip-bans/settings", Scripted::json(stored));
            f->show(new AdminIpBansScreen);
            // The recorded request only shows that the card has asked for its settings; the wait
            // at the end of this function makes sure that they are on the screen.
            QTRY_COMPARE(countLines(f->screenRequests(), "GET /api/v1/admin/ip-bans/settings"), 1);
        } else if (form == "demo") {
            f->server.on("GET", "/admin/demo", Scripted::json(stored));
            f->server.on("GET", "/admin/demo/purge-log", Scripted::json(Json::array()));
            f->server.on("PUT", "/admin/demo", Scripted::json(stored));
            f->show(new AdminDemoScreen);
            QTRY_COMPARE(countLines(f->screenRequests(), "GET /api/v1/admin/demo/purge-log"), 1);
        } else {
            f->server.on("GET", "/admin/2sv/settings", Scripted::json(stored));
            f->server.on("GET", "/admin/2sv/users", Scripted::json(Json::array()));
            f->server.on("PUT", "/admin/2sv/settings", Scripted::json(stored));
            f->show(new AdminTwoSvScreen);
            QTRY_COMPARE(countLines(f->screenRequests(), "GET /api/v1/admin/2sv/users"), 1);
        }
        // The form names double as the start of an object name: "ipBans" looks for "ipBansBody". A
        // new settings card has to follow this.
        QTRY_VERIFY(f->find<ui::ContentStack>(form + "Body")->showsContent());
    }

    // In a dialog the name is a key of the record, such as "logo_url"; on a settings card it is
    // the widget's object name, such as "windowSeconds".
    QWidget *control(const QString &name) const
    {
        return dialog ? dialog->control(name.toStdString()) : f->find(name);
    }

    // One edit as a user makes it: "key=text" retypes the field, "key+=text"
    // types at its end, "key-N+=text" first erases its last N characters,
    // "key:value" picks that entry, "key!" flips a switch.
    void edit(const QString &e)
    {
        // Tested first, so a typed text cannot end in '!': the whole edit would be taken for a
        // switch.
        if (e.endsWith('!')) {
            QTest::mouseClick(control(e.chopped(1)), Qt::LeftButton);
            return;
        }
        // Whichever of ':' and '=' comes first decides the kind of edit, so a typed text may hold
        // a colon: "logo_url=data:x" retypes the field.
        const qsizetype colon = e.indexOf(':'), equals = e.indexOf('=');
        if (colon >= 0 && (equals < 0 || colon < equals)) {
            const QString key = e.left(colon), value = e.mid(colon + 1);
            if (auto *d = dialog ? qobject_cast<ui::Dropdown *>(control(key)) : nullptr) {
                d->setFocus();
                // Starts from the first entry and steps down by key. The loop ends after count()
                // steps at the latest, and a value that is not in the list then fails the
                // comparison below.
                QTest::keyClick(d, Qt::Key_Home);
                for (int i = 0; i < d->count() && d->value() != value; ++i)
                    QTest::keyClick(d, Qt::Key_Down);
                QCOMPARE(d->value(), value);
            } else {
                // On its circle: a radio takes clicks on its circle and label only.
                auto *radio = f->find<QRadioButton>(key + "_" + value);
                QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
            }
            return;
        }
        // For "address-6+=Hamburg" this gives "address-6+". The '+' is chopped off, the 6 becomes
        // the number of characters to erase, and "address" remains as the key. A '-' has this
        // meaning only together with '+'.
        QString key = e.left(equals);
        const bool append = key.endsWith('+');
        int erase = 0;
        if (append) {
            key.chop(1);
            if (const qsizetype minus = key.indexOf('-'); minus >= 0) {
                erase = key.mid(minus + 1).toInt();
                key = key.left(minus);
            }
        }
        QWidget *c = control(key);
        c->setFocus();
        if (!append) {
            // Emptied by keys instead of setText, so that the control sees the change as it would
            // from a user.
            QTest::keyClick(c, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(c, Qt::Key_Delete);
        } else {
            // End alone reaches the end of a one-line field, but only the end of the current line
            // in a text of several lines, where Ctrl+End is needed.
            QTest::keyClick(c, Qt::Key_End, qobject_cast<QLineEdit *>(c) ? Qt::NoModifier : Qt::ControlModifier);
        }
        for (int i = 0; i < erase; ++i)
            QTest::keyClick(c, Qt::Key_Backspace);
        typeText(c, e.mid(equals + 1));
    }

    // Saves; the one body sent, or "nothing sent: " and the snack.
    void save(QByteArray &sent)
    {
        // A dialog closes when its save succeeds, so its answer tells that the save is over. A
        // settings card stays open, and there the snack is the sign.
        if (shown) {
            QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
            // The task is moved out and runs until the dialog is answered; the reset after it
            // marks that no dialog is waiting any more.
            const int answer = runSync(std::move(*shown));
            shown.reset();
            QCOMPARE(answer, int(QDialog::Accepted));
        } else {
            // The cards do not agree on the name of their button, so the second name is tried when
            // the first is not found.
            ui::Button *button = f->tryFind<ui::Button>("saveButton");
            QTest::mouseClick(button ? button : f->find<ui::Button>("saveSettings"), Qt::LeftButton);
            // The snack comes in both cases, after a request and for "No changes to save.", so
            // this wait also ends when nothing is sent.
            QTRY_VERIFY(!f->snack().isEmpty());
        }
        // More than one write gives "sent 2" instead of a body, which no expected value matches,
        // so a double save fails the test.
        const QList<RecordedRequest> bodies = writes();
        if (bodies.isEmpty())
            sent = "nothing sent: " + f->snack().toUtf8();
        else
            sent = bodies.size() == 1 ? bodies.first().body : "sent " + QByteArray::number(bodies.size());
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
        // Signed in before open() scripts the routes of the forms; nothing asks for those until a
        // form is shown.
        f->signIn();
    }
    void cleanup()
    {
        delete dialog; // its answer then ends, Rejected
        // The order matters: deleting the dialog ends its task, then the task is dropped, and the
        // fixture goes last.
        shown.reset();
        f.reset();
    }

    // Each stored value below cannot be shown exactly by its control, or
    // was once rewritten by a read-back: saving without touching it sends
    // nothing for it.
    void untouchedSaves_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<Json>("changes"); // to the stored record
        QTest::addColumn<QString>("key");  // the field to look at
        QTest::addColumn<QString>("text"); // what the control shows ("" skips that)
        QTest::addColumn<QByteArray>("body");
        // Longer than the 32767 characters that a QLineEdit takes by default, so a field left at
        // that limit would cut the stored value.
        const QString logo = longText("data:image/png;base64,", 40'000);
        // A dialog still sends its request when nothing was touched, with an empty object as the
        // body.
        const QByteArray none = "{}";
        // A settings card sends no request at all, and save() then reports the snack.
        const QByteArray noChanges = "nothing sent: No changes to save.";
        QTest::newRow("a 40,000-character logo URL")
            << "passportTemplate" << Json{{"logo_url", logo.toStdString()}} << "logo_url" << logo << none;
        const QString prefix = longText("Sensor-", 40'000);
        QTest::newRow("a 40,000-character name prefix")
            << "tagTemplate" << Json{{"auto_discovery_name_prefix", prefix.toStdString()}}
            << "auto_discovery_name_prefix" << prefix << none;
        const QString sku = longText("0401", 300);
        QTest::newRow("a 300-character SKU, limit 255")
            << "dppRecord" << Json{{"gs1_sku", sku.toStdString()}} << "gs1_sku" << sku << none;
        const QString name = longText("Thermo", 250);
        QTest::newRow("a 250-character party name, limit 200")
            << "manufacturer" << Json{{"name", name.toStdString()}} << "name" << name << none;
        // A text edit hands its line breaks back as a plain LF, so comparing its text with the
        // stored CR LF would find a change that nobody made. The control's text is not compared
        // here for that reason.
        QTest::newRow("CR LF in an address")
            << "manufacturer" << Json{{"address", "Hafenstr. 1\r\n28197 Bremen"}} << "address" << "" << none;
        QTest::newRow("a lone CR in a description")
            << "dppRecord" << Json{{"product_description", "Crate\rLid"}} << "product_description" << "" << none;
        // QPlainTextEdit gives U+2028 back as a line feed, so the text read from it differs from
        // the stored one.
        QTest::newRow("U+2028 in notes")
            << "dppRecord" << Json{{"repairability_notes", "Hinge\u2028Lid"}} << "repairability_notes" << "" << none;
        // Likewise a no-break space comes back from a text edit as an ordinary one.
        QTest::newRow("U+00A0 in a description")
            << "organisation" << Json{{"description", "Cold\u00a0store\u00a03"}} << "description" << "" << none;
        // The empty text column means "do not look at the control", so this row checks only what
        // is sent.
        QTest::newRow("tag type \"\"") << "tagTemplate" << Json{{"tag_type", ""}} << "tag_type" << "" << none;
        QTest::newRow("tag type \"   \"") << "tagTemplate" << Json{{"tag_type", "   "}} << "tag_type" << "   " << none;
        QTest::newRow("tag type none") << "tagTemplate" << Json{{"tag_type", nullptr}} << "tag_type"
                                       << ui::kNoneChoice << none;
        QTest::newRow("auto-bind type \"   \"")
            << "passportTemplate" << Json{{"auto_bind_tag_type", "   "}} << "auto_bind_tag_type" << "   " << none;
        // The field shows "300" for the stored 300.0. The two are equal as numbers, so the
        // different form must not count as a change.
        QTest::newRow("window seconds 300.0")
            << "ipBans" << Json{{"window_seconds", 300.0}} << "windowSeconds" << "300" << noChanges;
        QTest::newRow("purge interval 24.0")
            << "demo" << Json{{"purge_interval_hours", 24.0}} << "intervalField" << "24" << noChanges;
        // This card sends its whole policy on each save, so the odd values 1 and 2 have to come
        // back as they are and not as true or a name.
        QTest::newRow("2SV enabled 1, enforcement 2")
            << "twoSv" << Json{{"enabled", 1}, {"enforcement", 2}} << "" << ""
            << QByteArray(R"({"enabled":1,"enforcement":2})");
        // A key never sent, or sent as null, goes as the screen shows it:
        // off, "Optional".
        QTest::newRow("2SV enforcement null")
            << "twoSv" << Json{{"enforcement", nullptr}} << "" << ""
            << QByteArray(R"({"enabled":true,"enforcement":"optional"})");
        QTest::newRow("2SV both null") << "twoSv" << Json{{"enabled", nullptr}, {"enforcement", nullptr}} << "" << ""
                                       << QByteArray(R"({"enabled":false,"enforcement":"optional"})");
        // The 0 values are placeholders that record() ignores; the '~' alone removes the keys.
        QTest::newRow("2SV {}") << "twoSv" << Json{{"~enabled", 0}, {"~enforcement", 0}} << "" << ""
                                << QByteArray(R"({"enabled":false,"enforcement":"optional"})");
        QTest::newRow("2SV only enabled true") << "twoSv" << Json{{"~enforcement", 0}} << "" << ""
                                               << QByteArray(R"({"enabled":true,"enforcement":"optional"})");
    }
    void untouchedSaves()
    {
        QFETCH(QString, form);
        QFETCH(Json, changes);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QByteArray, body);
        open(form, record(form, changes));
        if (!text.isEmpty()) {
            QWidget *c = control(key);
            // Rows with a text name either a dropdown or a one-line field. The cast below relies
            // on that, so a row for a field of several lines must leave its text empty.
            if (auto *d = qobject_cast<ui::Dropdown *>(c))
                QCOMPARE(d->currentText(), text); // an extra entry, selected
            else
                QCOMPARE(static_cast<QLineEdit *>(c)->text(), text); // whole
        }
        // Filled through a reference because the QTest macros return from the function they stand
        // in, which therefore has to be void. If save() fails early, this stays empty.
        QByteArray sent;
        save(sent);
        QCOMPARE(sent, body);
        if (form == "twoSv") {
            // The reply is the stored record again, lacking the same keys:
            // the next untouched save sends the same, never a null for them.
            QTest::mouseClick(f->find<ui::Button>("saveButton"), Qt::LeftButton);
            // Counts the writes instead of waiting for a snack, since the one from the first save
            // may still be there.
            QTRY_COMPARE(writes().size(), 2);
            QCOMPARE(writes().last().body, body);
        }
    }

    // The expected body holds the edited keys alone, so it also proves that nothing else was sent.
    // The two-step verification rows are the exception and carry both values.
    void touchedSaves_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<Json>("changes");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<Json>("body"); // null: checked by the row itself
        const QString logo = longText("data:image/png;base64,", 40'000);
        QTest::newRow("one letter typed into a 40,000-character URL")
            << "passportTemplate" << Json{{"logo_url", logo.toStdString()}} << QStringList{"logo_url+=Z"}
            << Json{{"logo_url", (logo + "Z").toStdString()}};
        // The long logo URL is stored here too but not edited, so it must be missing from the
        // body.
        QTest::newRow("only the font family changed")
            << "passportTemplate" << Json{{"logo_url", logo.toStdString()}} << QStringList{"font_family=Roboto"}
            << Json{{"font_family", "Roboto"}};
        // Six Backspaces remove "Bremen" before "Hamburg" is typed. Once the field is edited, its
        // CR LF goes out as LF, while the no-break spaces around the edit stay.
        QTest::newRow("one word of a CR LF address, its no-break spaces kept")
            << "manufacturer" << Json{{"address", "Hafen\u00a0str.\u00a01\r\n28197\u00a0Bremen"}}
            << QStringList{"address-6+=Hamburg"} << Json{{"address", "Hafen\u00a0str.\u00a01\n28197\u00a0Hamburg"}};
        const QString sku = longText("0401", 300);
        // The stored 300 characters are already over the limit of 255. The X is not taken, but the
        // excess is not cut off either, so there is no change to send.
        QTest::newRow("a letter typed into a 300-character SKU is refused")
            << "dppRecord" << Json{{"gs1_sku", sku.toStdString()}} << QStringList{"gs1_sku+=X"} << Json::object();
        // 256 characters are typed and the last one is dropped.
        QTest::newRow("a typed SKU stops at 255")
            << "dppRecord" << Json() << QStringList{"gs1_sku=" + longText("77", 256)}
            << Json{{"gs1_sku", longText("77", 255).toStdString()}};
        // Every Unicode blank at the ends of a text goes, one line or more;
        // blanks and breaks inside stay.
        QTest::newRow("a description and a host of no-break and ideographic blanks: both cleared")
            << "organisation" << Json{{"description", "Old"}, {"dpp_host", "dpp.old.example"}}
            << QStringList{"description=\u00a0\u00a0\n\u3000", "dpp_host=\u00a0\u00a0"}
            << Json{{"description", nullptr}, {"dpp_host", nullptr}};
        // The ideographic space in front and the no-break space and line feed at the end go; the
        // no-break space and the break between the words stay.
        QTest::newRow("a description trimmed of Unicode blanks, its inner ones kept")
            << "organisation" << Json() << QStringList{"description=\u3000Cold\u00a0store\n3\u00a0\n"}
            << Json{{"description", "Cold\u00a0store\n3"}};
        QTest::newRow("a blank tag type replaced")
            << "tagTemplate" << Json{{"tag_type", "   "}} << QStringList{"tag_type:HUMIDITY"}
            << Json{{"tag_type", "HUMIDITY"}};
        // A stored 1 is not true, so the switch starts off and one click turns it on. The
        // untouched enforcement still goes out as the 2 it was.
        QTest::newRow("2SV switch flipped on from 1")
            << "twoSv" << Json{{"enabled", 1}, {"enforcement", 2}} << QStringList{"allowSwitch!"}
            << Json{{"enabled", true}, {"enforcement", 2}};
        // The stored null would have gone out as "optional"; the picked entry takes its place, and
        // "enabled" is sent along unchanged.
        QTest::newRow("2SV enforcement picked")
            << "twoSv" << Json{{"enforcement", nullptr}} << QStringList{"enforcement:required_all"}
            << Json{{"enabled", true}, {"enforcement", "required_all"}};
        // The stored value is 2^53 + 1, which a double rounds to the very number typed here, so a
        // comparison in doubles would miss the edit. The ban seconds are retyped with their old
        // value and must not be sent.
        QTest::newRow("whole numbers compared on 64 bits")
            << "ipBans" << Json{{"window_seconds", 9007199254740993LL}}
            << QStringList{"windowSeconds=9007199254740992", "banSeconds=3600"}
            << Json{{"window_seconds", 9007199254740992LL}};
        QTest::newRow("a typed purge interval over 24.0")
            << "demo" << Json{{"purge_interval_hours", 24.0}} << QStringList{"intervalField=25"}
            << Json{{"purge_interval_hours", 25}};
    }
    void touchedSaves()
    {
        QFETCH(QString, form);
        QFETCH(Json, changes);
        QFETCH(QStringList, edits);
        QFETCH(Json, body);
        open(form, record(form, changes));
        // The edits are made in the order of the list, all of them before the single save.
        for (const QString &e : edits)
            edit(e);
        QByteArray sent;
        save(sent);
        // Stops here with the text in the message if nothing or more than one body was sent, since
        // Json::parse would throw on such a text.
        QVERIFY2(sent.startsWith('{'), sent.constData());
        // Compared as dumped text, because comparing the numbers would treat 25 and 25.0 as equal,
        // while the text keeps the form in which they were sent.
        QCOMPARE(QString::fromStdString(Json::parse(sent.toStdString()).dump()), QString::fromStdString(body.dump()));
    }

    // The forms as they show such values, in both themes.
    void writesPictures_data()
    {
        // The row names become the names of the picture files, so they are written with hyphens
        // and without blanks.
        QTest::addColumn<QString>("form");
        QTest::addColumn<Json>("changes");
        QTest::newRow("passport-template-long-logo")
            << "passportTemplate"
            << Json{{"logo_url", longText("data:image/png;base64,", 40'000).toStdString()}, {"auto_bind_tag_type", "   "}};
        QTest::newRow("tag-template-no-type") << "tagTemplate" << Json{{"tag_type", nullptr}};
        QTest::newRow("dpp-record-long-sku")
            << "dppRecord"
            << Json{{"gs1_sku", longText("0401", 300).toStdString()}, {"repairability_notes", "Hinge\r\nLid\u00a0A"}};
        QTest::newRow("two-sv-stored-1-and-2") << "twoSv" << Json{{"enabled", 1}, {"enforcement", 2}};
    }
    void writesPictures()
    {
        QFETCH(QString, form);
        QFETCH(Json, changes);
        open(form, record(form, changes));
        // A dialog is pictured itself; for a settings card it is the screen that the fixture
        // shows.
        QWidget *shownForm = dialog ? static_cast<QWidget *>(dialog.data()) : f->screen();
        // Lets pending layout and paint events run first, so that the picture shows the finished
        // form.
        QApplication::processEvents();
        grabToPng(shownForm, QString::fromLatin1(QTest::currentDataTag()) + "-dark");
        runSync(f->state()->toggleTheme());
        QApplication::processEvents();
        grabToPng(shownForm, QString::fromLatin1(QTest::currentDataTag()) + "-light");
        // Puts the theme back to the one the test began with, the dark one by the name of the
        // first picture.
        runSync(f->state()->toggleTheme());
    }
};

QTEST_MAIN(FormEditsTest)
#include "tst_form_edits.moc"
