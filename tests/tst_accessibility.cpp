// What a screen reader finds on real screens against the fake server,
// through QAccessible (the interfaces AT-SPI and UI Automation read): each
// control's role, name and description in one table, then what it hears
// (focus moving over template cards, a tick, a message appearing) and what
// its actions do on the wire (a radio group chosen by arrows, "Load more"
// pressed).

#include "screens/system/admin_two_sv_screen.h"
#include "screens/system/command_history_screen.h"
#include "screens/passports/dpp_bindings_screen.h"
#include "screens/passports/dpp_record_dialog.h"
#include "screens/system/licenses_screen.h"
#include "screens/catalog/tag_categories_screen.h"
#include "screens/catalog/tag_templates_screen.h"
#include "screens/admin/user_permissions_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "widgets/accessibility.h"
#include "widgets/form_dialog.h"
#include "widgets/record_grid.h"
#include "widgets/snack.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QApplication>
#include <QRegularExpression>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// What a screen reader was told, in order.
struct Heard {
    QAccessible::Event type;
    QAccessible::Role role;
    QString name;
    int child;
    QAccessible::State changed;
};
QList<Heard> gHeard;

void listen(QAccessibleEvent &e)
{
    QAccessibleEvent *event = &e;
    switch (event->type()) {
    case QAccessible::Focus:
    case QAccessible::StateChanged:
    case QAccessible::Alert:
        break;
    default:
        return; // others may come from objects on their way out
    }
    QAccessibleInterface *iface = event->accessibleInterface();
    Heard h{event->type(), iface ? iface->role() : QAccessible::NoRole,
            iface ? iface->text(QAccessible::Name) : QString(), event->child(), {}};
    if (event->type() == QAccessible::StateChanged)
        h.changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
    gHeard << h;
}

QStringList alerts()
{
    QStringList out;
    for (const Heard &h : gHeard)
        if (h.type == QAccessible::Alert && h.role == QAccessible::AlertMessage)
            out << h.name;
    return out;
}

Json tagTemplates()
{
    Json list = Json::array();
    for (int i = 1; i <= 2; ++i)
        list.push_back({{"id", numbered("tp", i)},
                        {"name", numbered("Template ", i)},
                        {"tag_type", "TEMPERATURE"},
                        {"min_threshold", 2.0},
                        {"max_threshold", 8.0},
                        {"unit", "\u00b0C"},
                        {"is_default", i == 1},
                        {"auto_discovery_name_prefix", i == 1 ? Json("CHL-") : Json()}});
    return list;
}

Json twoSvUser(const char *id, const char *name, bool enrolled)
{
    return {{"id", id}, {"email", std::string(id) + "@ruvo.example"}, {"full_name", name},
            {"is_superuser", false}, {"totp_enabled", enrolled}};
}

Json licences(int n)
{
    Json all = Json::array();
    for (int i = 0; i < n; ++i)
        all.push_back({{"id", numbered("L", i)}, {"key", numbered("RUVO-PRO-", 1000 + i)},
                       {"customer_name", numbered("Customer ", i)}, {"product", "RuvoDroid"},
                       {"status", "active"}, {"max_tags", 50}, {"expires_at", nullptr}});
    return all;
}

QAccessibleInterface *of(QWidget *widget) { return QAccessible::queryAccessibleInterface(widget); }

// What a reader calls a control: its name; a combo box (whose name is its
// entry, on Linux) by its label.
QString calledBy(QAccessibleInterface *iface)
{
    if (iface->role() != QAccessible::ComboBox)
        return iface->text(QAccessible::Name);
    const auto labels = iface->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

// Every interface under one, depth first (what a reader's tree walk meets).
void walk(QAccessibleInterface *iface, QList<QAccessibleInterface *> &out)
{
    for (int i = 0; i < iface->childCount(); ++i)
        if (QAccessibleInterface *child = iface->child(i)) {
            out << child;
            walk(child, out);
        }
}

QAccessibleInterface *findNamed(QWidget *root, QAccessible::Role role, const QString &name)
{
    QList<QAccessibleInterface *> all;
    walk(of(root), all);
    for (QAccessibleInterface *iface : all)
        if (iface->role() == role && iface->text(QAccessible::Name) == name)
            return iface;
    return nullptr;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    QPointer<QWidget> _dialog;

    // Shows a scene and gives the widget the table's controls are found
    // under: a screen, or a dialog.
    QWidget *scene(const QString &name)
    {
        if (name.startsWith(QLatin1String("recordForm"))) {
            f->server.on("GET", "/organizations/o1/manufacturers/", Scripted::json(Json::array()));
            f->server.on("GET", "/organizations/o1/representatives/", Scripted::json(Json::array()));
            f->signIn();
            auto *dialog = new DppRecordFormDialog(nullptr, std::nullopt);
            _dialog = dialog;
            dialog->open();
            [&] { QTRY_VERIFY(!dialog->choicesLoading()); }();
            if (name == QLatin1String("recordFormRefused"))
                QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
            return dialog;
        }
        if (name.startsWith(QLatin1String("templates"))) {
            f->server.on("GET", "/organizations/o1/tag-templates/", Scripted::json(tagTemplates()));
            f->signIn();
            auto *screen = f->show(new TagTemplatesScreen);
            auto *grid = f->find<ui::RecordGrid>("recordGrid");
            [&] { QTRY_COMPARE(grid->model()->rowCount(), 2); }();
            if (name == QLatin1String("templatesTicked")) {
                QTest::mouseClick(f->find("selectButton"), Qt::LeftButton);
                clickItem(grid, 0);
            }
            return screen;
        }
        if (name == QLatin1String("twoSv")) {
            f->server.on("GET", "/admin/2sv/settings", Scripted::json({{"enabled", true}, {"enforcement", "required_all"}}));
            f->server.on("GET", "/admin/2sv/users", Scripted::json(Json::array({twoSvUser("u1", "Ada Admin", true),
                                                                                 twoSvUser("u2", "Bo Viewer", false)})));
            f->signIn();
            auto *screen = f->show(new AdminTwoSvScreen);
            [&] { QTRY_COMPARE(f->find<ui::RecordList>("userList")->model()->rowCount(), 2); }();
            return screen;
        }
        if (name == QLatin1String("permissions")) {
            f->server.on("GET", "/organisations/o1/permissions", Scripted::json(Json::array()));
            f->signIn();
            auto *screen = f->show(new UserPermissionsScreen(
                "42", UserPublic::fromJson({{"id", 42}, {"email", "ann@example.com"}, {"full_name", "Ann Lee"}})));
            [&] { QTRY_VERIFY(f->find("permissionsContent")->isVisible()); }();
            return screen;
        }
        if (name == QLatin1String("licences")) {
            f->server.on("GET", "/licenses/", pagesOf(std::make_shared<Json>(licences(150)), false));
            f->server.on("GET", "/licenses/requests", Scripted::json(Json::array()));
            f->signIn();
            auto *screen = f->show(new LicensesScreen);
            [&] { QTRY_COMPARE(f->find<ui::RecordList>("licenceList")->model()->rowCount(), 100); }();
            return screen;
        }
        if (name == QLatin1String("categories")) {
            f->server.on("GET", "/organizations/o1/tag-categories/",
                         Scripted::json(Json::array({{{"id", "c1"}, {"name", "Pallets"}, {"is_default", true}}})));
            f->signIn();
            auto *screen = f->show(new TagCategoriesScreen);
            [&] { QTRY_COMPARE(f->find<ui::RecordList>("recordList")->model()->rowCount(), 1); }();
            return screen;
        }
        if (name == QLatin1String("bindings")) {
            f->server.on("GET", "/organizations/o1/tags/paginated",
                         Scripted::json({{"data", Json::array({{{"id", "t1"}, {"name", "Pallet 7"}, {"epcid", "E2001"}}})},
                                         {"count", 1}}));
            f->server.on("GET", "/organizations/o1/passport-templates/",
                         Scripted::json(Json::array({{{"id", "pt1"}, {"name", "Battery passport"}}})));
            f->signIn();
            auto *screen = f->show(new DppBindingsScreen);
            [&] { QTRY_VERIFY(f->tryFind("bindingLocked") && f->find("bindingLocked")->isVisible()); }();
            return screen;
        }
        if (name.startsWith(QLatin1String("commands"))) {
            f->server.on("GET", "/organizations/o1/readers/paginated",
                         Scripted::json({{"data", {{{"id", "r1"}, {"name", "Dock gate 1"}, {"device_model", "FX9600"}}}},
                                         {"count", 1}}));
            Json commands = Json::array({{{"id", "c1"}, {"command_type", "inventory"}, {"status", "completed"},
                                          {"created_at", "2026-03-05T13:07:09Z"}, {"result", {{"tags", 3}}}}});
            f->server.on("GET", "/organizations/o1/readers/r1/commands", Scripted::json(commands));
            f->signIn();
            auto *screen = f->show(new CommandHistoryScreen);
            auto *box = f->find<ui::Dropdown>("readerDropdown");
            [&] { QTRY_VERIFY(box->isVisible() && box->count() == 1); }();
            if (name == QLatin1String("commands"))
                return screen;
            // Chosen as a user does: the list, its entry, Return.
            box->setFocus();
            box->showPopup();
            [&] { QTRY_VERIFY(box->view()->isVisible()); }();
            box->view()->setCurrentIndex(box->view()->model()->index(0, 0));
            QTest::keyClick(box->view(), Qt::Key_Return);
            auto *list = f->find<ui::RecordList>("commandList");
            [&] { QTRY_COMPARE(list->model()->rowCount(), 1); }();
            if (name == QLatin1String("commandsOpened")) {
                list->setFocus(Qt::TabFocusReason);
                QTest::keyClick(list, Qt::Key_Return);
            }
            return screen;
        }
        qFatal("no scene %s", qPrintable(name));
    }

    // "dialog", "widget:<objectName>", "item:<objectName>:<n>" (a record
    // view's n-th child, -1 the last).
    QAccessibleInterface *control(QWidget *root, const QString &where)
    {
        if (where == QLatin1String("dialog"))
            return of(root);
        const QStringList parts = where.split(u':');
        QWidget *widget = root->findChild<QWidget *>(parts.value(1));
        if (!widget)
            return nullptr;
        if (parts[0] == QLatin1String("widget"))
            return of(widget);
        QAccessibleInterface *view = of(widget);
        const int n = parts.value(2).toInt();
        return view->child(n < 0 ? view->childCount() + n : n);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        ThemeController::instance().setMode(ThemeMode::light, false);
        ui::SnackHost::setDisplayMs(60000);
        // What a reader would be told (offscreen Qt tells none).
        ui::setAccessibilityListener(&listen);
    }

    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
        gHeard.clear();
    }

    void cleanup()
    {
        delete _dialog.data();
        f.reset();
    }

    void controls_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        // "checked", "unchecked" (checkable), "collapsed", "expanded"
        // (expandable) or "" (neither).
        QTest::addColumn<QString>("state");
        using A = QAccessible;
        const QString edit = QStringLiteral("Actions: Edit, Delete (menu key)");
        const QString card1 = QStringLiteral("Template 1, Default, TEMPERATURE, 2.0 \u2026 8.0 \u00b0C, Prefix: CHL-");
        const QString reset = QStringLiteral("Actions: Reset two-step verification (menu key)");
        // A form dialog: named by its title, fields by their captions in
        // their own case (the look is upper case), hints as descriptions,
        // but no "—" from a dash hint, multi-line fields too.
        QTest::newRow("form: the dialog") << "recordForm" << "dialog" << int(A::Dialog) << "New DPP record" << "" << "";
        QTest::newRow("form: a caption in its own case")
            << "recordForm" << "widget:product_descriptionField" << int(A::EditableText) << "Product description" << ""
            << "";
        QTest::newRow("form: a dash hint says nothing")
            << "recordForm" << "widget:co2e_kgField" << int(A::EditableText) << "CO\u2082e (kg)" << "" << "";
        QTest::newRow("form: a drop-down") << "recordForm" << "widget:product_manufacturer_idField" << int(A::ComboBox)
                                           << "Manufacturer" << "" << "";
        QTest::newRow("form: a message describes its field")
            << "recordFormRefused" << "widget:gs1_skuField" << int(A::EditableText) << "GS1 SKU"
            << "GS1 SKU is required" << "";
        // The template grid: a list of its cards, each named by its texts.
        QTest::newRow("templates: the grid") << "templates" << "widget:recordGrid" << int(A::List) << "Templates" << ""
                                             << "";
        QTest::newRow("templates: a card") << "templates" << "item:recordGrid:0" << int(A::ListItem) << card1 << edit
                                           << "";
        QTest::newRow("templates: a card without a prefix")
            << "templates" << "item:recordGrid:1" << int(A::ListItem)
            << "Template 2, TEMPERATURE, 2.0 \u2026 8.0 \u00b0C, No auto-discovery prefix" << edit << "";
        // Select mode: ticked, and no "Edit, Delete", which it hides.
        QTest::newRow("select mode: a ticked card")
            << "templatesTicked" << "item:recordGrid:0" << int(A::ListItem) << card1 << "" << "checked";
        QTest::newRow("select mode: an unticked card")
            << "templatesTicked" << "item:recordGrid:1" << int(A::ListItem)
            << "Template 2, TEMPERATURE, 2.0 \u2026 8.0 \u00b0C, No auto-discovery prefix" << "" << "unchecked";
        // One choice of several: radio buttons in a named group.
        QTest::newRow("2SV: an enforcement option")
            << "twoSv" << "widget:enforcement_optional" << int(A::RadioButton) << "Optional" << "" << "unchecked";
        QTest::newRow("2SV: the chosen enforcement")
            << "twoSv" << "widget:enforcement_required_all" << int(A::RadioButton) << "Required for all" << ""
            << "checked";
        QTest::newRow("2SV: an enrolled user can be reset")
            << "twoSv" << "item:userList:0" << int(A::ListItem) << "Ada Admin, u1@ruvo.example, ENROLLED" << reset << "";
        QTest::newRow("2SV: a user not enrolled has nothing to reset")
            << "twoSv" << "item:userList:1" << int(A::ListItem) << "Bo Viewer, u2@ruvo.example, NOT ENROLLED" << ""
            << "";
        QTest::newRow("permissions: the group") << "permissions" << "widget:presetGrid" << int(A::Grouping) << "Role"
                                                << "Set the access role for \u2068Ann Lee\u2069 in \u2068Acme\u2069."
                                                << "";
        QTest::newRow("permissions: a preset")
            << "permissions" << "widget:preset_admin" << int(A::RadioButton) << "Admin"
            << "Full access: read, create, update and delete all resources" << "unchecked";
        // "Load more" sits in the list's viewport: the list's last child.
        QTest::newRow("licences: the list") << "licences" << "widget:licenceList" << int(A::List) << "Licenses" << ""
                                            << "";
        QTest::newRow("licences: Load more") << "licences" << "item:licenceList:-1" << int(A::Button) << "Load more"
                                             << "" << "";
        // Inline fields of screens, and lists named by their subject.
        QTest::newRow("categories: the new name")
            << "categories" << "widget:newCategoryName" << int(A::EditableText) << "New category name"
            << "New category name\u2026" << "";
        QTest::newRow("categories: the list") << "categories" << "widget:recordList" << int(A::List) << "Categories"
                                              << "" << "";
        QTest::newRow("categories: a row") << "categories" << "item:recordList:0" << int(A::ListItem)
                                           << "Pallets, DEFAULT" << "Actions: Rename, Delete (menu key)" << "";
        QTest::newRow("bindings: the lock of a row")
            << "bindings" << "widget:bindingLocked" << int(A::CheckBox) << "Locked for Pallet 7" << "" << "unchecked";
        QTest::newRow("commands: the reader drop-down")
            << "commands" << "widget:readerDropdown" << int(A::ComboBox) << "Reader" << "Select a reader" << "";
        QTest::newRow("commands: a closed command")
            << "commandsListed" << "item:commandList:0" << int(A::ListItem)
            << "inventory, COMPLETED, Mar 5, 2026 14:07:09" << "" << "collapsed";
        QTest::newRow("commands: an open command")
            << "commandsOpened" << "item:commandList:0" << int(A::ListItem)
            << "inventory, COMPLETED, Mar 5, 2026 14:07:09" << "" << "expanded";
        QTest::newRow("bindings: the template of a row")
            << "bindings" << "widget:bindingTemplate" << int(A::ComboBox) << "Template for Pallet 7" << "" << "";
    }
    void controls()
    {
        QFETCH(QString, scene);
        QFETCH(QString, where);
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QString, state);
        QWidget *root = this->scene(scene);
        QVERIFY(!QTest::currentTestFailed());
        QAccessibleInterface *iface = control(root, where);
        QVERIFY2(iface, qPrintable(where));
        QCOMPARE(int(iface->role()), role);
        QCOMPARE(calledBy(iface), name);
        if (iface->role() == QAccessible::ComboBox) // named so on Windows
            QCOMPARE(iface->object()->property("accessibleName").toString(), name);
        QCOMPARE(iface->text(QAccessible::Description), description);
        const QAccessible::State st = iface->state();
        QCOMPARE(bool(st.checkable), state.endsWith(QLatin1String("checked")));
        QCOMPARE(bool(st.checked), state == QLatin1String("checked"));
        // A drop-down is expandable by its nature (Qt says so); an item
        // is only when it opens.
        if (role == int(QAccessible::ListItem)) {
            QCOMPARE(bool(st.expandable), state == QLatin1String("collapsed") || state == QLatin1String("expanded"));
            QCOMPARE(bool(st.expanded), state == QLatin1String("expanded"));
        }
        // Whatever is in the table is found by walking the tree from the
        // window, as a reader does.
        if (where != QLatin1String("dialog"))
            QVERIFY(findNamed(root->window(), iface->role(), iface->text(QAccessible::Name)));
        grabToPng(root->window(), QStringLiteral("a11y-") + scene);
    }

    // Moving over the cards by keyboard tells the reader which card has the
    // focus (and only that one says it has it); a tick in select mode is a
    // state change of that card.
    void cardsAnnounceFocusAndTicks()
    {
        QWidget *root = scene("templates");
        auto *grid = f->find<ui::RecordGrid>("recordGrid");
        f->find("selectButton")->setFocus(Qt::TabFocusReason);
        grid->setFocus(Qt::TabFocusReason);
        QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(grid->currentIndex().row(), 1);
        const auto focusOn = [](int child) {
            return std::any_of(gHeard.begin(), gHeard.end(), [child](const Heard &h) {
                return h.type == QAccessible::Focus && h.child == child && h.role == QAccessible::ListItem;
            });
        };
        QVERIFY(focusOn(0));
        QVERIFY(focusOn(1));
        QVERIFY(of(grid)->child(1)->state().focused);
        QVERIFY(!of(grid)->child(0)->state().focused);
        QCOMPARE(of(grid)->focusChild()->text(QAccessible::Name).left(10), "Template 2");

        QTest::mouseClick(f->find("selectButton"), Qt::LeftButton);
        grid->setFocus(Qt::TabFocusReason);
        gHeard.clear();
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(f->text("selectedCount"), "1 selected");
        QVERIFY(std::any_of(gHeard.begin(), gHeard.end(), [](const Heard &h) {
            return h.type == QAccessible::StateChanged && h.changed.checked && h.child == 1;
        }));
        QVERIFY(of(grid)->child(1)->state().checked);
        // The reader's own toggle does what Space does.
        of(grid)->child(0)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(f->text("selectedCount"), "2 selected");
        Q_UNUSED(root);
    }

    // A form's message and the snack are read out as they appear.
    void messagesAreReadOut()
    {
        scene("recordFormRefused");
        QCOMPARE(alerts(), QStringList{"GS1 SKU is required"});
        delete _dialog.data();

        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
        gHeard.clear();
        scene("permissions");
        QTest::mouseClick(f->find("preset_none"), Qt::LeftButton);
        QTest::mouseClick(f->find("applyRole"), Qt::LeftButton);
        QCOMPARE(f->snack(), "No role applied.");
        QCOMPARE(alerts(), QStringList{"No role applied."});
    }

    // The enforcement options are one Tab stop, the chosen one; the arrows
    // choose the next, Space keeps the chosen one chosen, and the choice
    // is what the save sends.
    void aRadioGroupIsOneTabStop()
    {
        f->server.on("PUT", "/admin/2sv/settings", Scripted::json({{"enabled", true}, {"enforcement", "optional"}}));
        scene("twoSv");
        auto *optional = f->find<QAbstractButton>("enforcement_optional");
        auto *superusers = f->find<QAbstractButton>("enforcement_required_superusers");
        auto *all = f->find<QAbstractButton>("enforcement_required_all");
        QCOMPARE(all->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        QCOMPARE(optional->focusPolicy() & Qt::TabFocus, 0);
        QCOMPARE(superusers->focusPolicy() & Qt::TabFocus, 0);
        all->setFocus(Qt::TabFocusReason);
        QTest::keyClick(all, Qt::Key_Space);
        QVERIFY(all->isChecked()); // stays chosen
        QTest::keyClick(all, Qt::Key_Down); // round the end
        QVERIFY(optional->hasFocus());
        QVERIFY(optional->isChecked() && !all->isChecked());
        QTest::keyClick(optional, Qt::Key_Down);
        QVERIFY(superusers->hasFocus() && superusers->isChecked() && !optional->isChecked());
        QCOMPARE(superusers->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        QCOMPARE(all->focusPolicy() & Qt::TabFocus, 0);
        QTest::mouseClick(f->find("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(countLines(f->screenRequests(), "PUT /api/v1/admin/2sv/settings"), 1);
        QCOMPARE(f->server.last().json(), Json({{"enabled", true}, {"enforcement", "required_superusers"}}));
    }

    // "Load more", found as the list's last child, loads the next page
    // when the reader presses it.
    void loadMoreIsPressedByTheReader()
    {
        scene("licences");
        auto *list = f->find<ui::RecordList>("licenceList");
        QAccessibleInterface *more = of(list)->child(of(list)->childCount() - 1);
        QCOMPARE(more->parent(), of(list));
        QCOMPARE(of(list)->indexOfChild(more), 100);
        more->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(list->model()->rowCount(), 150);
        QCOMPARE(countLines(f->screenRequests(), "GET /api/v1/licenses/?skip=100&limit=100"), 1);
        // The last page was short: no more to load, and no more child.
        QTRY_COMPARE(of(list)->childCount(), 150);
    }

    // The rows of the bindings chain their controls for Tab without a
    // word from Qt (a drop-down's list lives in a window of its own).
    void bindingRowsChainQuietly()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("setTabOrder")));
        scene("bindings");
    }
};

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
