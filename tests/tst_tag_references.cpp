// The tag type and tag state references driven as a user meets them: the
// counts per type from one request (zero shows no badge, codes outside the
// six are never shown), silence without an organisation or on a failure,
// whose counts stay only while another organisation's load runs, and the
// state rows in the shared state colours of both themes.

#include "screens/catalog/tag_references_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/looks.h"

#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

Q_DECLARE_METATYPE(ruvo::test::Scripted)

namespace {

const QByteArray kTemplatesA = "/organizations/o1/tag-templates/";
const QByteArray kTemplatesB = "/organizations/o2/tag-templates/";

Json templatesOf(const QStringList &types)
{
    Json list = Json::array();
    int i = 0;
    for (const QString &type : types)
        list.push_back({{"id", numbered("t", ++i)},
                        {"name", "T"},
                        {"tag_type", type == "none" ? Json() : Json(type.toStdString())}});
    return list;
}

} // namespace

class TagReferencesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    // The badge text of each type row, "" where no badge shows.
    QStringList badges()
    {
        QStringList out;
        for (const ReferenceInfo &info : TagTypesScreen::_types()) {
            auto *badge = f->find<ui::StatusBadge>("typeCount:" + info.code);
            out << (badge->isVisible() ? badge->label() : QString());
        }
        return out;
    }
    // Nothing but the rows: no spinner, no error or organisation text.
    void verifySilent()
    {
        for (auto *spinner : f->screen()->findChildren<ui::Spinner *>())
            QVERIFY(!spinner->isVisible());
        for (auto *label : f->screen()->findChildren<QLabel *>()) {
            QVERIFY(!label->text().contains("organisation", Qt::CaseInsensitive));
            QVERIFY(!label->text().contains("Retry"));
        }
        QCOMPARE(f->snack(), "");
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    void cleanup()
    {
        f.reset();
        ThemeController::instance().setMode(ThemeMode::dark, false);
    }

    void countsPerType()
    {
        f->server.on("GET", kTemplatesA,
                     Scripted::json(templatesOf({"TEMPERATURE", "HUMIDITY", "TEMPERATURE", "BLE_BEACON", "none",
                                                 "TEMPERATURE", "temperature"})));
        f->signIn();
        auto *screen = f->show(new TagTypesScreen);
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(badges(), QStringList({"3 template(s)", "", "", "1 template(s)", "", ""}));
        // Codes outside the six are counted, never shown; a missing type not at all.
        QCOMPARE(screen->counts().value("BLE_BEACON"), 1);
        QCOMPARE(screen->counts().value("temperature"), 1);
        QCOMPARE(screen->counts().size(), 4);
        QCOMPARE(f->screenRequests(), QList<QByteArray>({"GET /api/v1" + kTemplatesA + "?skip=0&limit=500"}));
        verifySilent();
    }

    void noOrganisationSendsNothing()
    {
        f->serveAccount({}, Json::array());
        f->signIn();
        auto *screen = f->show(new TagTypesScreen);
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(badges(), QStringList(6, QString()));
        QCOMPARE(f->screenRequests(), QList<QByteArray>());
        verifySilent();
    }

    // Another organisation's counts show only while the new load runs: a
    // failure of that load, or no organisation at all, leaves no badges.
    void countsFollowTheOrganisation_data()
    {
        QTest::addColumn<QString>("end"); // "fails", "answers", "none"
        QTest::addColumn<QStringList>("after");
        QTest::newRow("the new load fails") << "fails" << QStringList(6, QString());
        QTest::newRow("the new load answers")
            << "answers" << QStringList({"", "", "", "", "1 template(s)", "2 template(s)"});
        QTest::newRow("no organisation any more") << "none" << QStringList(6, QString());
    }
    void countsFollowTheOrganisation()
    {
        QFETCH(QString, end);
        QFETCH(QStringList, after);
        f->server.on("GET", kTemplatesA, Scripted::json(templatesOf({"TEMPERATURE", "TEMPERATURE"})));
        // o2 answers a moment later, so the state meanwhile can be seen.
        f->server.on("GET", kTemplatesB,
                     end == "fails" ? Scripted::json(500, {{"detail", "boom"}}).after(1000)
                                    : Scripted::json(templatesOf({"NFC", "GENERIC", "NFC"})).after(1000));
        f->signIn();
        auto *screen = f->show(new TagTypesScreen);
        QTRY_VERIFY(!screen->loading());
        const QStringList first{"2 template(s)", "", "", "", "", ""};
        QCOMPARE(badges(), first);
        if (end == "none") {
            runSync(f->state()->logout());
        } else {
            f->selectOrganisation("o2");
            QVERIFY(screen->loading());
            QCOMPARE(badges(), first); // still o1's while o2's load runs
        }
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(badges(), after);
        QCOMPARE(countLines(f->screenRequests(), "GET /api/v1" + kTemplatesB), end == "none" ? 0 : 1);
        verifySilent();
    }

    void stateColours_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("colour"); // a fixed colour, or a palette role
        const QStringList codes{"NEW",     "SLEEP",   "STANDBY",  "READY",   "ARMED",
                                "BAP_MODE", "LOGGING", "FINISHED", "INVALID", "ALERT"};
        const QStringList colours{"#34a1dd",  "secondary", "secondary", "#4ade80", "#4ade80",
                                  "secondary", "#4ade80",  "#60a5fa",   "#f87171", "#f87171"};
        for (int i = 0; i < codes.size(); ++i)
            QTest::newRow(qPrintable(codes[i])) << codes[i] << colours[i];
    }
    void stateColours()
    {
        QFETCH(QString, code);
        QFETCH(QString, colour);
        f->signIn();
        f->show(new TagStatesScreen);
        QStringList order;
        for (auto *b : f->screen()->findChildren<ui::StatusBadge *>())
            order << b->label();
        QCOMPARE(order, QStringList({"NEW", "SLEEP", "STANDBY", "READY", "ARMED", "BAP_MODE", "LOGGING", "FINISHED",
                                     "INVALID", "ALERT"}));
        auto *badge = f->find<ui::StatusBadge>("stateBadge:" + code);
        for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
            ThemeController::instance().setMode(mode, false);
            const QColor expected = colour == "secondary" ? vc().textSecondary : QColor(colour);
            QCOMPARE(badge->color().color().name(), expected.name());
        }
        QCOMPARE(f->screenRequests(), QList<QByteArray>());
    }

    void looks()
    {
        f->server.on("GET", kTemplatesA, Scripted::json(templatesOf({"TEMPERATURE", "HUMIDITY", "NFC", "NFC"})));
        f->signIn();
        for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
            ThemeController::instance().setMode(mode, false);
            const QString theme = mode == ThemeMode::dark ? "dark" : "light";
            for (const QSize size : {QSize(1200, 800), QSize(520, 800)}) {
                auto *types = f->show(new TagTypesScreen, size);
                QTRY_VERIFY(!types->loading());
                QCoreApplication::processEvents();
                grabToPng(types, "tag-types-" + QString::number(size.width()) + "-" + theme);
                f->show(new TagStatesScreen, size);
                QCoreApplication::processEvents();
                grabToPng(f->screen(), "tag-states-" + QString::number(size.width()) + "-" + theme);
            }
        }
    }
};

QTEST_MAIN(TagReferencesTest)
#include "tst_tag_references.moc"
