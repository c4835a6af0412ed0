// The tag form dialog driven as a user would, against the fake server: the
// create body and its template, the edit body for a table of changes (only
// what changed, by the comparison rules), a stored state outside the ten,
// the validators, a failed or slow save, the wheel over its drop-downs, and
// how the dialog follows its messages (focus, height, scrolling).

#include "screens/tags/tag_form_dialog.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

Q_DECLARE_METATYPE(ruvo::test::Scripted)

namespace {

const QByteArray kTemplates = "/organizations/o1/tag-templates/";

Json templates() { return Json::array({{{"id", "tpl-1"}, {"name", "Cold chain"}}, {{"id", "tpl-2"}, {"name", "Dry goods"}}}); }

// The stored tag of the edit cases.
Json storedTag()
{
    return {{"id", "t1"},
            {"name", "Freezer 7"},
            {"epcid", "E2801160"},
            {"state", "LOGGING"},
            {"enabled", true},
            {"min_threshold", 20.0},
            {"max_threshold", -18.5},
            {"description", "Chest freezer"},
            {"category", "Cold"},
            {"location_building", "B2"},
            {"asset_value", 1200.0}};
}

void retype(QWidget *field, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, text);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
        plain->setFocus();
        plain->selectAll();
        QTest::keyClick(plain, Qt::Key_Delete);
        QTest::keyClicks(plain, text);
    }
}

// Turns the mouse wheel one notch down over the middle of a widget; true
// when the widget took it (an ignored one goes on to the page around it).
bool wheelOver(QWidget *target)
{
    const QPointF at = QRectF(target->rect()).center();
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &wheel);
    return wheel.isAccepted();
}

} // namespace

class TagFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    // Opens the dialog as the list does; the task gives its answer.
    std::pair<TagFormDialog *, QCoro::Task<int>> open(std::optional<Tag> tag)
    {
        auto *dialog = new TagFormDialog(nullptr, std::move(tag));
        auto result = ui::execDialog(dialog);
        return {dialog, std::move(result)};
    }
    template <typename T = QWidget> T *control(TagFormDialog *d, const char *key)
    {
        auto *c = qobject_cast<T *>(d->control(key));
        if (!c)
            qFatal("no control %s", key);
        return c;
    }
    QList<RecordedRequest> sent(const QByteArray &method) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : f->server.requests())
            if (r.method == method)
                out << r;
        return out;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    void cleanup() { f.reset(); }

    void createSendsItsFourKeys_data()
    {
        QTest::addColumn<int>("pick"); // the template chosen, -1 keeps the first
        QTest::addColumn<bool>("switchOff");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("first template, enabled")
            << -1 << false
            << QByteArray(R"({"name":"Probe 1","epcid":"E28011","tag_template_id":"tpl-1","enabled":true,)"
                          R"("organisation_id":"o1"})");
        QTest::newRow("second template, disabled")
            << 1 << true
            << QByteArray(R"({"name":"Probe 1","epcid":"E28011","tag_template_id":"tpl-2","enabled":false,)"
                          R"("organisation_id":"o1"})");
    }
    void createSendsItsFourKeys()
    {
        QFETCH(int, pick);
        QFETCH(bool, switchOff);
        QFETCH(QByteArray, body);
        f->server.on("GET", kTemplates, Scripted::json(templates()));
        f->server.on("POST", "/organizations/o1/tags/", Scripted::json(201, {{"id", "n1"}, {"name", "Probe 1"}}));
        f->signIn();
        auto [dialog, result] = open(std::nullopt);
        QCOMPARE(dialog->findChild<QLabel *>("formTitle")->text(), "New tag");
        QCOMPARE(dialog->submitButton()->text(), "Create tag");
        QVERIFY(dialog->findChild<QWidget *>("tag_template_idLoading")->isVisibleTo(dialog));
        QTRY_VERIFY(!dialog->choicesLoading());
        QVERIFY(!dialog->findChild<QWidget *>("tag_template_idLoading")->isVisibleTo(dialog));
        QCOMPARE(f->server.last().line(), "GET /api/v1" + kTemplates + "?skip=0&limit=200");
        auto *choice = dialog->findChild<ui::Dropdown *>("tag_template_idField");
        QVERIFY(choice->isVisibleTo(dialog));
        QCOMPARE(choice->currentText(), "Cold chain"); // the first, chosen at once
        for (int i = 0; i < pick; ++i) { // as a user picks with the keyboard
            choice->setFocus();
            QTest::keyClick(choice, Qt::Key_Down);
        }
        if (switchOff)
            QTest::mouseClick(control(dialog, "enabled"), Qt::LeftButton);
        retype(control(dialog, "name"), "  Probe 1 ");
        retype(control(dialog, "epcid"), " E28011  ");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Accepted));
        QCOMPARE(sent("POST").size(), 1);
        QCOMPARE(sent("POST").first().body, body);
    }

    void createWithoutTemplates_data()
    {
        QTest::addColumn<Scripted>("answer");
        QTest::addColumn<QString>("shown"); // the object name of what stands in the template's place
        QTest::addColumn<QString>("text");
        QTest::newRow("none exist") << Scripted::json(Json::array()) << "tag_template_idEmpty"
                                    << "No tag templates exist. Create one first.";
        QTest::newRow("failed to load") << Scripted::json(500, {{"detail", "Catalog offline"}})
                                        << "tag_template_idError" << "Catalog offline";
    }
    void createWithoutTemplates()
    {
        QFETCH(Scripted, answer);
        QFETCH(QString, shown);
        QFETCH(QString, text);
        f->server.on("GET", kTemplates, answer);
        f->signIn();
        auto [dialog, result] = open(std::nullopt);
        QTRY_VERIFY(!dialog->choicesLoading());
        auto *label = dialog->findChild<QLabel *>(shown);
        QVERIFY(label->isVisibleTo(dialog));
        QCOMPARE(label->text(), text);
        QVERIFY(!dialog->findChild<QWidget *>("tag_template_idField")->isVisibleTo(dialog));
        retype(control(dialog, "name"), "Probe");
        retype(control(dialog, "epcid"), "E1");
        const qsizetype before = f->server.requests().size();
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QCOMPARE(dialog->findChild<QLabel *>("formError")->text(), "A tag template is required.");
        QTest::qWait(50);
        QCOMPARE(f->server.requests().size(), before);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
    }

    void createWithoutOrganisation()
    {
        f->serveAccount({}, Json::array());
        f->signIn();
        auto [dialog, result] = open(std::nullopt);
        QTRY_VERIFY(!dialog->choicesLoading());
        QCOMPARE(dialog->findChild<QLabel *>("tag_template_idError")->text(), "No organisation selected.");
        retype(control(dialog, "name"), "Probe");
        retype(control(dialog, "epcid"), "E1");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QCOMPARE(dialog->findChild<QLabel *>("formError")->text(), "No organisation selected.");
        QVERIFY(f->screenRequests().isEmpty());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
    }

    void validatorsRunOnSave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("epc");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("blank name") << "   " << "E1" << "" << QStringList{"Name is required"};
        QTest::newRow("blank EPC") << "Probe" << "  " << "" << QStringList{"EPC is required"};
        QTest::newRow("letters") << "Probe" << "E1" << "abc" << QStringList{"Invalid number"};
        QTest::newRow("infinity") << "Probe" << "E1" << "inf" << QStringList{"Invalid number"};
        QTest::newRow("not a number") << "Probe" << "E1" << "nan" << QStringList{"Invalid number"};
        QTest::newRow("overflows") << "Probe" << "E1" << "1e999" << QStringList{"Invalid number"};
        QTest::newRow("decimal comma") << "Probe" << "E1" << "4,5" << QStringList{"Invalid number"};
        QTest::newRow("all three") << "" << "" << "x" << QStringList{"Name is required", "EPC is required",
                                                                     "Invalid number"};
    }
    void validatorsRunOnSave()
    {
        QFETCH(QString, name);
        QFETCH(QString, epc);
        QFETCH(QString, minimum);
        QFETCH(QStringList, errors);
        f->signIn();
        auto [dialog, result] = open(Tag::fromJson(storedTag()));
        retype(control(dialog, "name"), name);
        retype(control(dialog, "epcid"), epc);
        retype(control(dialog, "min_threshold"), minimum);
        QVERIFY(shownFieldErrors(dialog).isEmpty()); // not while typing
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QCOMPARE(shownFieldErrors(dialog), errors);
        QTest::qWait(30);
        QVERIFY(f->screenRequests().isEmpty());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
    }

    void editSendsWhatChanged_data()
    {
        QTest::addColumn<Json>("stored");
        QTest::addColumn<QStringList>("typed"); // key=value, applied in order; "enabled=flip", "state=READY"
        QTest::addColumn<QByteArray>("body");
        const Json tag = storedTag();
        QTest::newRow("nothing changed: an empty object") << tag << QStringList{} << QByteArray("{}");
        QTest::newRow("a name typed with blanks around it is the same")
            << tag << QStringList{"name=  Freezer 7 "} << QByteArray("{}");
        QTest::newRow("a new name, trimmed") << tag << QStringList{"name= Freezer 8 "}
                                             << QByteArray(R"({"name":"Freezer 8"})");
        QTest::newRow("emptied description is null")
            << tag << QStringList{"description="} << QByteArray(R"({"description":null})");
        QTest::newRow("emptied threshold is not sent") << tag << QStringList{"min_threshold="} << QByteArray("{}");
        QTest::newRow("20 where 20.0 is stored") << tag << QStringList{"min_threshold=20"} << QByteArray("{}");
        QTest::newRow("a changed threshold as a number")
            << tag << QStringList{"max_threshold= -20.25 "} << QByteArray(R"({"max_threshold":-20.25})");
        QTest::newRow("an equal number is no change")
            << tag << QStringList{"location_floor=3", "asset_value=1200"} << QByteArray(R"({"location_floor":"3"})");
        QTest::newRow("a whole number keeps its fraction")
            << tag << QStringList{"asset_value=1500"} << QByteArray(R"({"asset_value":1500.0})");
        QTest::newRow("a filled empty text") << tag << QStringList{"serial_number=SN-1"}
                                             << QByteArray(R"({"serial_number":"SN-1"})");
        Json untrimmed = tag;
        untrimmed["notes"] = " x";
        QTest::newRow("an untrimmed stored note, untouched, is not sent")
            << untrimmed << QStringList{} << QByteArray("{}");
        QTest::newRow("switched off") << tag << QStringList{"enabled=flip"} << QByteArray(R"({"enabled":false})");
        QTest::newRow("keys in the body's order")
            << tag << QStringList{"notes=cold", "state=READY", "name=F8", "location_building="}
            << QByteArray(R"({"name":"F8","state":"READY","location_building":null,"notes":"cold"})");
        Json legacy = tag;
        legacy["state"] = "QUARANTINE";
        QTest::newRow("a state outside the ten, untouched, is not sent") << legacy << QStringList{} << QByteArray("{}");
        QTest::newRow("a state outside the ten, changed") << legacy << QStringList{"state=ARMED"}
                                                          << QByteArray(R"({"state":"ARMED"})");
        Json lower = tag;
        lower["state"] = "logging";
        QTest::newRow("case counts: logging is outside the ten") << lower << QStringList{} << QByteArray("{}");
        Json none = tag;
        none.erase("state");
        QTest::newRow("no state, untouched, is not sent") << none << QStringList{} << QByteArray("{}");
    }
    void editSendsWhatChanged()
    {
        QFETCH(Json, stored);
        QFETCH(QStringList, typed);
        QFETCH(QByteArray, body);
        f->server.on("PUT", "/organizations/o1/tags/t1", Scripted::json(storedTag()));
        f->signIn();
        auto [dialog, result] = open(Tag::fromJson(stored));
        QCOMPARE(dialog->findChild<QLabel *>("formTitle")->text(), "Edit tag");
        QCOMPARE(dialog->submitButton()->text(), "Save changes");
        QCOMPARE(control<QLineEdit>(dialog, "min_threshold")->text(), "20.0");
        QCOMPARE(control<QLineEdit>(dialog, "max_threshold")->text(), "-18.5");
        for (const QString &t : typed) {
            const QString key = t.section('=', 0, 0);
            const QString value = t.section('=', 1);
            QWidget *c = dialog->control(key.toStdString());
            if (value == "flip")
                QTest::mouseClick(c, Qt::LeftButton);
            else if (auto *d = qobject_cast<ui::Dropdown *>(c))
                d->setCurrentIndex(d->findData(value));
            else
                retype(c, value);
        }
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Accepted));
        QCOMPARE(sent("PUT").size(), 1);
        QCOMPARE(sent("PUT").first().body, body);
    }

    void unknownStateIsShownAsAnExtraEntry()
    {
        f->signIn();
        Json legacy = storedTag();
        legacy["state"] = "QUARANTINE";
        auto *dialog = new TagFormDialog(nullptr, Tag::fromJson(legacy));
        auto *state = control<ui::Dropdown>(dialog, "state");
        QCOMPARE(state->currentText(), "QUARANTINE");
        QStringList entries;
        for (int i = 0; i < state->count(); ++i)
            entries << state->itemText(i);
        QCOMPARE(entries, QStringList{"QUARANTINE"} + TagFormDialog::states());
        delete dialog;
        // A known state: the ten alone, that one chosen.
        dialog = new TagFormDialog(nullptr, Tag::fromJson(storedTag()));
        state = control<ui::Dropdown>(dialog, "state");
        QCOMPARE(state->count(), 10);
        QCOMPARE(state->currentText(), "LOGGING");
        delete dialog;
    }

    void failedSaveKeepsTheDialog_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << 403 << ui::kPermissionText;
        QTest::newRow("conflict") << 409 << "EPC already registered";
    }
    void failedSaveKeepsTheDialog()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        f->server.on("PUT", "/organizations/o1/tags/t1",
                     Scripted::json(status, {{"detail", "EPC already registered"}}).after(300));
        f->signIn();
        auto [dialog, result] = open(Tag::fromJson(storedTag()));
        retype(control(dialog, "name"), "Freezer 9");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QVERIFY(dialog->busy());
        QVERIFY(dialog->submitButton()->isBusy());
        QVERIFY(!dialog->cancelButton()->isEnabled());
        // Escape and closing do nothing while it saves.
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->close();
        QVERIFY(dialog->isVisible());
        QTRY_VERIFY(!dialog->busy());
        QCOMPARE(dialog->findChild<QLabel *>("formError")->text(), text);
        QVERIFY(dialog->submitButton()->isEnabled() && dialog->cancelButton()->isEnabled());
        QCOMPARE(control<QLineEdit>(dialog, "name")->text(), "Freezer 9");
        grabToPng(dialog, "tag-form-error-dark");
        // Escape closes it now, answering nothing.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
    }

    // The wheel over the state drop-down leaves the state alone (and goes
    // on to the form around it) unless the drop-down has the focus; the
    // wheel never gives it the focus.
    void wheelChangesOnlyAFocusedDropDown_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("unfocused: passed on") << false << QByteArray("{}");
        QTest::newRow("focused: the state moves on") << true << QByteArray(R"({"state":"FINISHED"})");
    }
    void wheelChangesOnlyAFocusedDropDown()
    {
        QFETCH(bool, focused);
        QFETCH(QByteArray, body);
        f->server.on("PUT", "/organizations/o1/tags/t1", Scripted::json(storedTag()));
        f->signIn();
        auto [dialog, result] = open(Tag::fromJson(storedTag()));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *state = control<ui::Dropdown>(dialog, "state");
        QVERIFY(state->focusPolicy() != Qt::WheelFocus);
        if (focused)
            state->setFocus(Qt::TabFocusReason);
        else
            control(dialog, "name")->setFocus(Qt::TabFocusReason);
        QCOMPARE(wheelOver(state), focused);
        QCOMPARE(state->currentText(), focused ? "FINISHED" : "LOGGING");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Accepted));
        QCOMPARE(sent("PUT").first().body, body);
    }

    // The first field has the focus on open; the scroll bar stays inside
    // the rounded corners; a failure scrolls the red line into view.
    void dialogFollowsItsMessages()
    {
        f->server.on("PUT", "/organizations/o1/tags/t1",
                     Scripted::json(403, {{"detail", "Forbidden"}}).after(200));
        f->signIn();
        auto [dialog, result] = open(Tag::fromJson(storedTag()));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTRY_COMPARE(dialog->focusWidget(), control(dialog, "name"));
        auto *scroll = dialog->findChild<QScrollArea *>("formScroll");
        const QRect bar(scroll->verticalScrollBar()->mapTo(dialog, QPoint(0, 0)), scroll->verticalScrollBar()->size());
        QVERIFY(scroll->verticalScrollBar()->isVisible());
        QVERIFY2(bar.top() >= 12 && bar.bottom() <= dialog->height() - 12, "the bar keeps off the corners");
        // The long one: a failed save far below.
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog->busy());
        auto *line = dialog->findChild<QLabel *>("formError");
        QCOMPARE(line->text(), ui::kPermissionText);
        QTRY_VERIFY(!line->visibleRegion().isEmpty());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
    }

    // Field errors come and go: the dialog returns to its height.
    void dialogShrinksBack()
    {
        f->server.on("GET", kTemplates, Scripted::json(templates()));
        f->server.on("POST", "/organizations/o1/tags/", Scripted::json(201, {{"id", "n1"}, {"name", "P"}}).after(300));
        f->signIn();
        auto [dialog, result] = open(std::nullopt);
        QTRY_VERIFY(!dialog->choicesLoading());
        QTest::qWait(20);
        const int before = dialog->height();
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QCOMPARE(shownFieldErrors(dialog), QStringList({"Name is required", "EPC is required"}));
        QTRY_VERIFY(dialog->height() > before);
        retype(control(dialog, "name"), "Probe");
        retype(control(dialog, "epcid"), "E1");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QVERIFY(dialog->busy());
        QTRY_COMPARE(dialog->height(), before);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Accepted));
    }

    void looks()
    {
        f->server.on("GET", kTemplates, Scripted::json(templates()));
        f->signIn();
        for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
            ThemeController::instance().setMode(mode, false);
            const QString suffix = mode == ThemeMode::dark ? "dark" : "light";
            auto *create = new TagFormDialog(nullptr, std::nullopt);
            create->show();
            QTRY_VERIFY(!create->choicesLoading());
            QTest::qWait(20);
            grabToPng(create, "tag-form-create-" + suffix);
            delete create;
            auto *edit = new TagFormDialog(nullptr, Tag::fromJson(storedTag()));
            edit->show();
            QTest::qWait(20);
            QVERIFY(edit->height() <= 640);
            grabToPng(edit, "tag-form-edit-" + suffix);
            delete edit;
        }
    }
};

QTEST_MAIN(TagFormTest)
#include "tst_tag_form.moc"
