// What a screen reader finds on real screens against the fake server,
// through QAccessible (the interfaces AT-SPI and UI Automation read): each
// control's role, name and description in one table, then what it hears
// (focus moving over template cards, a tick, a message appearing) and what
// its actions do on the wire (a radio group chosen by arrows, "Load more"
// pressed).

#include "screens/system/admin_two_sv_screen.h"
#include "screens/system/api_tokens_screen.h"
#include "screens/system/command_history_screen.h"
#include "screens/passports/dpp_bindings_screen.h"
#include "screens/passports/dpp_record_dialog.h"
#include "screens/system/license_dialogs.h"
#include "screens/system/licenses_screen.h"
#include "screens/account/login_screen.h"
#include "screens/catalog/tag_categories_screen.h"
#include "screens/catalog/tag_skus_screen.h"
#include "screens/catalog/tag_templates_screen.h"
#include "screens/admin/user_permissions_screen.h"
#include "state/app_state.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "widgets/accessibility.h"
#include "widgets/form_dialog.h"
#include "widgets/record_grid.h"
#include "widgets/snack.h"
#include "widgets/tab_view.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolTip>
#include <QWhatsThis>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// What a screen reader was told, in order.
struct Heard {
    QObject *object;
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
    case QAccessible::ObjectShow:
        break;
    default:
        return; // others may come from objects on their way out
    }
    QAccessibleInterface *iface = event->accessibleInterface();
    Heard h{event->object(), event->type(), iface ? iface->role() : QAccessible::NoRole,
            iface ? iface->text(QAccessible::Name) : QString(), event->child(), {}};
    if (event->type() == QAccessible::StateChanged)
        h.changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
    gHeard << h;
}

// Qt tells a reader of the widget that takes the focus itself, right after
// focusChanged; offscreen Qt drops that event, so it is heard at that moment.
void listenFocus(QWidget *, QWidget *now)
{
    if (QAccessibleInterface *iface = now ? QAccessible::queryAccessibleInterface(now) : nullptr)
        gHeard << Heard{now, QAccessible::Focus, iface->role(), iface->text(QAccessible::Name), -1, {}};
}

QStringList alerts()
{
    QStringList out;
    for (const Heard &h : gHeard)
        if (h.type == QAccessible::Alert && h.role == QAccessible::AlertMessage)
            out << h.name;
    return out;
}

// The messages a reader heard appear, in order: each showing of an alert
// message is its showing state changing, which the Linux bridge passes
// on (it drops a bare Alert event).
QStringList showings()
{
    QStringList out;
    for (const Heard &h : gHeard)
        if (h.type == QAccessible::ObjectShow && h.role == QAccessible::AlertMessage)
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

// The rows of a view that were told as the focus, in order.
QList<int> itemFocus(QWidget *view)
{
    QList<int> rows;
    for (const Heard &h : std::as_const(gHeard))
        if (h.type == QAccessible::Focus && h.child >= 0 && h.object == view)
            rows << h.child;
    return rows;
}

// What a reader was told has the focus in a view (the view itself or one
// of its items), by name, in order.
QStringList focusTold(QWidget *view)
{
    QStringList names;
    for (const Heard &h : std::as_const(gHeard))
        if (h.type == QAccessible::Focus && h.object == view)
            names << h.name;
    return names;
}

// The label of the tooltip shown now, if any.
QLabel *shownTooltipLabel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return static_cast<QLabel *>(w);
    return nullptr;
}

// The what's-this box shown now, if any.
QWidget *shownWhatsThis()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QWhatsThat") && w->isVisible())
            return w;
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
        if (name == QLatin1String("mint")) {
            f->signIn();
            auto *dialog = new MintLicenseDialog(nullptr);
            _dialog = dialog;
            dialog->open();
            [&] { QTRY_VERIFY(dialog->isVisible()); }();
            return dialog;
        }
        if (name.startsWith(QLatin1String("signIn"))) {
            f->server.on("GET", "/demo/banner", Scripted::json({{"enabled", false}}));
            f->signIn(false);
            auto *screen = f->show(new LoginScreen(f->state()));
            [&] { QTRY_VERIFY(f->find("passwordForm")->isVisible()); }();
            QTest::mouseClick(f->find("serverLink"), Qt::LeftButton);
            if (name == QLatin1String("signIn"))
                return screen;
            if (name == QLatin1String("signInRefused"))
                f->server.on("POST", "/login/access-token", Scripted::json(401, {{"detail", "Bad credentials"}}));
            else
                f->server.on("POST", "/login/access-token", Scripted::json({{"mfa_required", true}, {"mfa_token", "t1"}}));
            QTest::keyClicks(f->find("emailField"), QStringLiteral("ann@example.com"));
            QTest::keyClicks(f->find("passwordField"), QStringLiteral("pw"));
            QTest::mouseClick(f->find("signInButton"), Qt::LeftButton);
            const char *shows = name == QLatin1String("signInRefused") ? "errorBox" : "challengeSection";
            [&] { QTRY_VERIFY(f->find(shows)->isVisible()); }();
            return screen;
        }
        if (name == QLatin1String("token")) {
            f->server.on("GET", "/api-tokens/", Scripted::json(Json::array()));
            f->signIn();
            auto *screen = f->show(new ApiTokensScreen);
            screen->_showTokenDialog(QStringLiteral("ruvo_pat_SECRET123"), {});
            auto *dialog = f->find<QDialog>("tokenDialog");
            _dialog = dialog;
            [&] { QTRY_VERIFY(dialog->isVisible()); }();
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
        connect(qApp, &QApplication::focusChanged, this, &listenFocus);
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
        // A hint that repeats the caption is not said a second time.
        QTest::newRow("form: a caption said once")
            << "recordForm" << "widget:gs1_skuField" << int(A::EditableText) << "GS1 SKU" << "" << "";
        // The names stand isolated in the sentence on screen; a reader is
        // given the words alone.
        QTest::newRow("permissions: the group") << "permissions" << "widget:presetGrid" << int(A::Grouping) << "Role"
                                                << "Set the access role for Ann Lee in Acme." << "";
        QTest::newRow("permissions: the sentence")
            << "permissions" << "widget:permissionsSubtitle" << int(A::StaticText)
            << "Set the access role for Ann Lee in Acme." << "" << "";
        // The sign-in page: every field by its caption, the failure an alert.
        QTest::newRow("sign-in: the server address")
            << "signIn" << "widget:serverField" << int(A::EditableText) << "API base URL" << AppState::defaultBaseUrl()
            << "";
        QTest::newRow("sign-in: the verification code")
            << "signInChallenge" << "widget:codeField" << int(A::EditableText) << "Verification code" << "123456"
            << "";
        QTest::newRow("sign-in: the failure")
            << "signInRefused" << "widget:errorText" << int(A::AlertMessage) << "Incorrect email or password" << ""
            << "";
        QTest::newRow("tokens: the once-only token")
            << "token" << "widget:textViewText" << int(A::EditableText) << "Token" << "" << "";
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
        const auto focusOn = [](int child) {
            return std::any_of(gHeard.begin(), gHeard.end(), [child](const Heard &h) {
                return h.type == QAccessible::Focus && h.child == child && h.role == QAccessible::ListItem;
            });
        };
        grid->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(focusOn(0));
        QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(grid->currentIndex().row(), 1);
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

    void signInFailuresAreReadOut_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("told"); // the start of what is read out
        QTest::newRow("a refused password") << "password" << "Incorrect email or password";
        QTest::newRow("a server out of reach") << "unreachable" << "Could not reach http://127.0.0.1:1.\n";
        QTest::newRow("a refused code") << "code" << "Invalid verification code";
        QTest::newRow("no code") << "noCode" << "Enter your verification code.";
    }
    // A failed sign-in is read out each time: a second press with the
    // same failure still on screen is told again.
    void signInFailuresAreReadOut()
    {
        QFETCH(QString, way);
        QFETCH(QString, told);
        const bool challenge = way == QLatin1String("code") || way == QLatin1String("noCode");
        scene(challenge ? "signInChallenge" : "signIn");
        QVERIFY(!QTest::currentTestFailed());
        f->server.on("POST", "/login/access-token", Scripted::json(401, {{"detail", "Bad credentials"}}));
        f->server.on("POST", "/login/2sv-verify", Scripted::json(401, {{"detail", "Bad code"}}));
        QWidget *press = f->find(challenge ? "verifyButton" : "signInButton");
        if (way == QLatin1String("unreachable")) {
            auto *server = f->find<QLineEdit>("serverField");
            server->selectAll();
            QTest::keyClicks(server, QStringLiteral("http://127.0.0.1:1"));
        }
        if (!challenge) {
            QTest::keyClicks(f->find("emailField"), QStringLiteral("ann@example.com"));
            QTest::keyClicks(f->find("passwordField"), QStringLiteral("pw"));
        } else if (way == QLatin1String("code")) {
            QTest::keyClicks(f->find("codeField"), QStringLiteral("000000"));
        }
        gHeard.clear();
        for (int press_ = 1; press_ <= 2; ++press_) {
            QTest::mouseClick(press, Qt::LeftButton);
            QTRY_COMPARE(showings().size(), press_);
            QVERIFY2(showings().last().startsWith(told), qPrintable(showings().last()));
            QCOMPARE(showings().last(), f->text("errorText"));
            QTRY_VERIFY(press->isEnabled()); // the request has ended
        }
        QCOMPARE(alerts(), showings());
    }

    // A save refused by a check is heard each time, the same message again
    // too, in the red line and under a field.
    void formFailuresAreHeardEachTime_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QStringList>("between"); // key=text typed after the first press
        QTest::addColumn<QStringList>("told");
        const QString device = QStringLiteral("Device ID is required.");
        const QString sku = QStringLiteral("GS1 SKU is required");
        QTest::newRow("the same, in the red line") << "mint" << QStringList{} << QStringList{device, device};
        QTest::newRow("another, in the red line")
            << "mint" << QStringList{"device_id=D1", "max_tags=-1"}
            << QStringList{device, "Max tags must be a non-negative integer."};
        QTest::newRow("the same, under its field") << "recordForm" << QStringList{} << QStringList{sku, sku};
    }
    void formFailuresAreHeardEachTime()
    {
        QFETCH(QString, scene);
        QFETCH(QStringList, between);
        QFETCH(QStringList, told);
        auto *dialog = static_cast<ui::FormDialog *>(this->scene(scene));
        QVERIFY(!QTest::currentTestFailed());
        const auto asked = f->screenRequests(); // the choices it loads
        gHeard.clear();
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        for (const QString &typed : between) {
            auto *field = qobject_cast<QLineEdit *>(dialog->control(typed.section(u'=', 0, 0).toStdString()));
            QVERIFY2(field, qPrintable(typed));
            QTest::keyClicks(field, typed.section(u'=', 1));
        }
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QCOMPARE(showings(), told);
        QCOMPARE(alerts(), told);
        QCOMPARE(f->screenRequests(), asked);
    }

    // A list tells a reader its current row as the focus only while the
    // keyboard is on the list: not as the screen opens with the focus on
    // its button, nor when the current row moves without the keyboard.
    // Entering the list tells the list, then its current row, each once:
    // the row is where the reader ends.
    void aListTellsItsRowOnlyWithTheFocus()
    {
        Json skus = Json::array();
        for (const char *value : {"A-1", "A-2", "A-3"})
            skus.push_back({{"id", value}, {"value", value}});
        f->server.on("GET", "/organizations/o1/tag-skus-catalog/", Scripted::json(skus));
        f->signIn();
        f->show(new TagSkusScreen);
        QWidget *create = f->find("createButton");
        create->setFocus(Qt::TabFocusReason);
        auto *list = f->find<ui::RecordList>("recordList");
        QTRY_COMPARE(list->model()->rowCount(), 3);
        QCoreApplication::processEvents();
        list->setCurrentIndex(list->model()->index(1, 0));
        QCOMPARE(itemFocus(list), QList<int>{});

        gHeard.clear();
        list->setFocus(Qt::TabFocusReason);
        const QStringList entered{"SKUs", "A-2"};
        QTRY_COMPARE(focusTold(list), entered);
        QCoreApplication::processEvents();
        QCOMPARE(focusTold(list), entered);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(itemFocus(list), (QList<int>{1, 2}));
        QVERIFY(of(list)->child(2)->state().focused);

        create->setFocus(Qt::BacktabFocusReason);
        gHeard.clear();
        list->setCurrentIndex(list->model()->index(0, 0));
        QCOMPARE(itemFocus(list), QList<int>{});
        QVERIFY(!of(list)->child(0)->state().focused);
    }

    void aRowActionTellsItsRow_data()
    {
        QTest::addColumn<bool>("byReader");
        QTest::newRow("a click from another control") << false;
        QTest::newRow("the reader's action with the list focused") << true;
    }
    // An action on another row than the current one makes that row current
    // first: the reader hears that row, never the one current before, and
    // finds it again when the dialog it opened goes.
    void aRowActionTellsItsRow()
    {
        QFETCH(bool, byReader);
        Json requests = Json::array();
        for (const char *name : {"Ada", "Bo", "Cy"})
            requests.push_back({{"id", name}, {"name", name}, {"product", "RuvoDroid"}, {"status", "pending"}});
        f->server.on("GET", "/licenses/", Scripted::json(Json::array()));
        f->server.on("GET", "/licenses/requests", Scripted::json(requests));
        f->signIn();
        f->show(new LicensesScreen);
        f->find<ui::TabView>("licenceTabs")->setCurrentIndex(1);
        auto *list = f->find<ui::RecordList>("requestList");
        QTRY_COMPARE(list->model()->rowCount(), 3);
        const QString first = of(list)->child(0)->text(QAccessible::Name);
        const QString third = of(list)->child(2)->text(QAccessible::Name);
        QCOMPARE(list->currentIndex().row(), 0);
        QStringList told;
        if (byReader) {
            list->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(focusTold(list).size(), 2);
            gHeard.clear();
            of(list)->child(2)->actionInterface()->doAction(QStringLiteral("Reject"));
        } else {
            f->find("mintButton")->setFocus(Qt::TabFocusReason);
            gHeard.clear();
            told << "License requests";
            clickAction(list, 2, 1);
        }
        told << third;
        auto *reject = f->screen()->findChild<RejectRequestDialog *>();
        QVERIFY(reject);
        QCOMPARE(focusTold(list), told);
        QCOMPARE(list->currentIndex().row(), 2);
        QTest::mouseClick(reject->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!f->screen()->findChild<RejectRequestDialog *>());
        // The window comes back to the front, as a window manager brings it.
        f->screen()->window()->activateWindow();
        told << "License requests" << third;
        QTRY_COMPARE(focusTold(list), told);
        QVERIFY(!focusTold(list).contains(first));
    }

    // Alt with an arrow is not the radio group's: the chosen role stays
    // chosen and the keyboard stays on it (Alt+Left is the platform's Back,
    // the shell's to take).
    void aRadioGroupLeavesAltArrowsAlone()
    {
        scene("permissions");
        auto *admin = f->find<QAbstractButton>("preset_admin");
        QTest::mouseClick(admin, Qt::LeftButton);
        admin->setFocus(Qt::TabFocusReason);
        for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down})
            QTest::keyClick(admin, key, Qt::AltModifier);
        QVERIFY(admin->isChecked());
        QVERIFY(admin->hasFocus());
        QCOMPARE(f->navigator.log, QStringList{});
        QTest::keyClick(admin, Qt::Key_Right); // the plain arrow still chooses
        QVERIFY(f->find<QAbstractButton>("preset_operator")->isChecked());
    }

    // The kit's own row actions show their tooltip as written, without
    // the marks that isolate server text inside a sentence.
    void rowActionTooltipsReadAsWritten()
    {
        scene("categories");
        auto *list = f->find<ui::RecordList>("recordList");
        const QRect action = list->rowGeometry(0).actions.at(0);
        QHelpEvent help(QEvent::ToolTip, action.center(), list->viewport()->mapToGlobal(action.center()));
        QApplication::sendEvent(list->viewport(), &help);
        QLabel *tip = shownTooltipLabel();
        QVERIFY(tip);
        QCOMPARE(tip->text(), QStringLiteral("Rename"));
        QToolTip::hideText();
    }

    // A menu action's own tooltip shows (the menu asks for them), and a
    // what's-this text; both as plain text, so markup in them loads
    // nothing: an image named in them is not drawn.
    void menuTooltipsAndWhatsThisArePlain()
    {
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("big.png"));
        QImage big(300, 300, QImage::Format_RGB32);
        big.fill(Qt::red);
        QVERIFY(big.save(image));
        const QString markup = QStringLiteral("<b>Fridge</b> <img src='%1'>").arg(image);

        QWidget window;
        window.resize(400, 300);
        window.setWhatsThis(markup);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMenu menu(&window);
        menu.setToolTipsVisible(true);
        QAction *own = menu.addAction(QStringLiteral("Delete"));
        own->setToolTip(markup);
        QAction *plain = menu.addAction(QStringLiteral("Rename"));
        menu.popup(window.mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(menu.isVisible());
        const auto hover = [&menu](QAction *action) {
            if (QLabel *earlier = shownTooltipLabel())
                earlier->hide();
            const QPoint at = menu.actionGeometry(action).center();
            QHelpEvent help(QEvent::ToolTip, at, menu.mapToGlobal(at));
            QApplication::sendEvent(&menu, &help);
            QLabel *tip = shownTooltipLabel();
            if (!tip)
                return QStringLiteral("<none>");
            if (tip->textFormat() != Qt::PlainText)
                return QStringLiteral("<markup>");
            return tip->text().remove(QChar(0x200B));
        };
        QCOMPARE(hover(own), markup);
        QCOMPARE(hover(plain), QStringLiteral("<none>")); // its text is all it has
        menu.close();

        QHelpEvent help(QEvent::WhatsThis, QPoint(20, 20), window.mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(&window, &help);
        QWidget *box = nullptr;
        QTRY_VERIFY((box = shownWhatsThis()));
        QVERIFY2(box->height() < 300, qPrintable(QString::number(box->height())));
        QWhatsThis::hideText();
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
