// Every shared widget and dialog in both palettes: grabbed to PNG for a look,
// and checked at sample pixels where the look is fixed exactly.

#include "support/test_util.h"
#include "widgets/screen_kit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QtTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

QColor over(QColor top, QColor under)
{
    const double a = top.alphaF(), b = under.alphaF() * (1 - a);
    const double out = a + b;
    auto ch = [&](double t, double u) { return out > 0 ? (t * a + u * b) / out : 0; };
    return QColor::fromRgbF(ch(top.redF(), under.redF()), ch(top.greenF(), under.greenF()),
                            ch(top.blueF(), under.blueF()), out);
}

QColor alpha(QColor c, double a)
{
    c.setAlphaF(a);
    return c;
}

bool near(QColor a, QColor b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

#define QCOMPARE_COLOR(actual, expected, tol)                                                           \
    QVERIFY2(near(actual, expected, tol),                                                                \
             qPrintable(QStringLiteral("%1 vs %2").arg((actual).name(QColor::HexArgb),                   \
                                                       (expected).name(QColor::HexArgb))))

// Paints a widget alone (no parent background, no shadow) onto a solid colour.
QImage renderOn(QWidget *w, QColor background)
{
    w->ensurePolished();
    if (w->size().isEmpty() || !w->testAttribute(Qt::WA_Resized))
        w->resize(w->sizeHint().expandedTo(QSize(1, 1)));
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(background);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

void setMode(ThemeMode mode) { ThemeController::instance().setMode(mode, false); }

QWidget *section(const QString &title, QWidget *content)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new ui::TextLabel(title, appFont(13, 600), Role::textSecondary));
    column->addWidget(content);
    return box;
}

QWidget *row(std::initializer_list<QWidget *> items)
{
    auto *w = new QWidget;
    auto *r = new QHBoxLayout(w);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(12);
    for (QWidget *i : items)
        r->addWidget(i, 0, Qt::AlignVCenter);
    r->addStretch(1);
    return w;
}

// The whole set on one page, as a screen would show it.
QWidget *buildGallery()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(28, 28, 28, 28);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(24);

    auto *plainBody = new QWidget;
    auto *pb = new QVBoxLayout(plainBody);
    pb->setContentsMargins(0, 0, 0, 0);
    pb->addWidget(new ui::TextLabel("Readers online", type::titleMedium(), Role::textStrong));
    pb->addSpacing(6);
    pb->addWidget(new ui::TextLabel("12 of 14 readers reported in the last five minutes.", appFont(13),
                                    Role::textSecondary));
    auto *plain = new ui::VisionCard(plainBody);
    auto *highBody = new ui::TextLabel("Highlighted card", type::titleMedium(), Role::textStrong);
    auto *high = new ui::VisionCard(highBody, QMargins(22, 22, 22, 22), true);
    auto *tapBody = new ui::TextLabel("Tappable card (hand pointer)", type::bodyMedium(), Role::text);
    auto *tap = new ui::VisionCard(tapBody, QMargins(22, 22, 22, 22), false, [] {});
    grid->addWidget(section("ui::VisionCard", plain), 0, 0);
    grid->addWidget(section("ui::VisionCard highlight", high), 0, 1);
    grid->addWidget(section("ui::VisionCard onTap", tap), 0, 2);

    grid->addWidget(new ui::StatCard("Total tags", "1,284", "42 in alert", "memory"), 1, 0);
    grid->addWidget(new ui::StatCard("readers online", "12 / 14", "2 offline for over an hour", "wifi_tethering"), 1, 1);
    grid->addWidget(new ui::StatCard("Readings today", "48,210", "+12% on yesterday", "timeline"), 1, 2);

    grid->addWidget(
        section("ui::IconBox",
                row({new ui::IconBox({.icon = "category", .size = 44, .gradient = true, .iconColor = ui::Tint(Qt::white)}),
                     new ui::IconBox("settings", 44),
                     new ui::IconBox({.icon = "delete", .size = 36, .background = ui::Tint::rgba(0x24F87171),
                                  .iconColor = ui::Tint::rgba(brand::red)}),
                     new ui::IconBox({.icon = "bolt", .size = 34, .gradient = true, .iconColor = ui::Tint(Qt::white)})})),
        2, 0);
    grid->addWidget(section("ui::StatusBadge",
                            row({new ui::StatusBadge("ONLINE", ui::Tint::rgba(brand::green)),
                                 new ui::StatusBadge("ALERT", ui::Tint::rgba(brand::red)),
                                 new ui::StatusBadge("PENDING", ui::Tint::rgba(brand::orange)),
                                 new ui::StatusBadge("DEFAULT", ui::Tint::rgba(brand::accent)),
                                 new ui::StatusBadge("SLEEP", Role::textSecondary),
                                 new ui::StatusBadge("—", Role::textMuted)})),
                    2, 1, 1, 2);

    auto *newSku = new ui::Button("New SKU", ui::Button::Kind::filled);
    newSku->setIconName("add");
    auto *select = new ui::Button("Select", ui::Button::Kind::outlined, Role::textSecondary);
    select->setIconName("checklist");
    auto *del = new ui::Button("Delete", ui::Button::Kind::outlined, ui::Tint::rgba(brand::red));
    del->setIconName("delete");
    auto *busy = new ui::Button("Save changes", ui::Button::Kind::filled);
    busy->setPadding(22, 14);
    busy->setSpinnerSize(18);
    busy->setBusy(true);
    auto *cancel = new ui::Button("Cancel", ui::Button::Kind::text, Role::textSecondary);
    grid->addWidget(section("Buttons", row({newSku, select, del, busy, cancel})), 3, 0, 1, 2);
    auto *busyAction = ui::_iconAction("delete", "Delete", {}, QColor::fromRgba(brand::red));
    busyAction->setBusy(true);
    grid->addWidget(section("Icon actions",
                            row({ui::_iconAction("edit", "Edit", {}),
                                 ui::_iconAction("delete", "Delete", {}, QColor::fromRgba(brand::red)),
                                 ui::_cardIconAction("refresh", "Refresh", {}), busyAction,
                                 ui::_headerBack(page, "/admin")})),
                    3, 2);

    auto *form = new QWidget;
    auto *fc = new QVBoxLayout(form);
    fc->setContentsMargins(0, 0, 0, 0);
    fc->setSpacing(0);
    fc->addWidget(ui::_label("Name"));
    fc->addWidget(ui::textField("Acme Ltd"));
    fc->addSpacing(16);
    fc->addWidget(ui::_label("Tag type"));
    fc->addWidget(ui::_dropdown("b", {{"a", "TEMPERATURE"}, {"b", "SENSOR_TAG"}}, {}));
    fc->addSpacing(12);
    fc->addWidget(ui::_switch("Alert on high threshold", true, {}));
    fc->addWidget(ui::_switch("Alert on low threshold", false, {}));
    grid->addWidget(section("Form controls", form), 4, 0);
    auto *numeric = new QLineEdit;
    auto *other = new QWidget;
    auto *oc = new QVBoxLayout(other);
    oc->setContentsMargins(0, 0, 0, 0);
    oc->addWidget(ui::_field("Purge interval (hours)", numeric, "24"));
    auto *filled = ui::textField({}, "typed value");
    oc->addWidget(filled);
    oc->addStretch(1);
    grid->addWidget(section("_field", other), 4, 1);

    auto *list = new ui::VisionCard(nullptr, QMargins(0, 0, 0, 0));
    for (int i = 0; i < 3; ++i) {
        if (i)
            list->contentLayout()->addWidget(ui::_rowDivider());
        auto *r = row({new ui::TextLabel(QStringLiteral("Row %1").arg(i + 1), type::bodyMedium(), Role::text),
                       new ui::StatusBadge("LOGGING", ui::Tint::rgba(brand::green))});
        r->layout()->setContentsMargins(20, 14, 20, 14);
        list->contentLayout()->addWidget(r);
    }
    list->contentLayout()->addWidget(ui::_loadMoreButton(false, [] {}));
    grid->addWidget(section("Rows, divider, Load more", list), 4, 2);

    auto stateCard = [](ui::StateView::State s) {
        auto *card = new ui::VisionCard(new ui::StateView(std::move(s)), QMargins(0, 0, 0, 0));
        card->setMinimumHeight(180);
        return card;
    };
    grid->addWidget(section("ui::StateView loading", stateCard({.loading = true})), 5, 0);
    grid->addWidget(section("ui::StateView error",
                            stateCard({.error = QStringLiteral("The server did not answer in time"),
                                       .onRetry = [] {}})),
                    5, 1);
    grid->addWidget(section("ui::StateView empty", stateCard({.empty = true})), 5, 2);
    return page;
}

} // namespace

class WidgetsGalleryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gallery_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void gallery()
    {
        QFETCH(bool, dark);
        setMode(dark ? ThemeMode::dark : ThemeMode::light);
        std::unique_ptr<QWidget> page(buildGallery());
        page->resize(1280, 1000);
        page->show();
        QTest::qWait(30);
        grabToPng(page.get(), dark ? "gallery-dark" : "gallery-light");
        // The page keeps its widgets through a change of look.
        setMode(dark ? ThemeMode::light : ThemeMode::dark);
        grabToPng(page.get(), dark ? "gallery-dark-then-light" : "gallery-light-then-dark");
    }

    void dialogs_data() { gallery_data(); }
    void dialogs()
    {
        QFETCH(bool, dark);
        setMode(dark ? ThemeMode::dark : ThemeMode::light);
        const QString suffix = dark ? "-dark" : "-light";
        for (const char *action : {"Delete", "Reboot", "Unban"}) {
            ui::ConfirmDialog d(nullptr, QStringLiteral("%1 reader").arg(action),
                                QStringLiteral("%1 \"Dock door 3\"? This cannot be undone.").arg(action), action);
            d.show();
            grabToPng(&d, QStringLiteral("confirm-%1%2").arg(QString(action).toLower(), suffix));
        }
        ui::FormDialog form(nullptr, "tag template", true);
        form.addTextField("Name", "Cold chain", "Pharma 2-8 °C", ui::_nameRequired);
        form.addField("Tag type", ui::_dropdown("T", {{"T", "TEMPERATURE"}, {"H", "HUMIDITY"}}, {}));
        form.addTextField("Min threshold", "e.g. 2.0", "abc", ui::_optionalNumber);
        form.addRow(ui::_switch("Alert on high threshold", true, {}));
        form.setError(QStringLiteral("Request failed (500)"));
        form.show();
        QTest::mouseClick(form.submitButton(), Qt::LeftButton); // shows the field error
        grabToPng(&form, "form" + suffix);
    }

    void cardFillAndBorder_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("highlight");
        QTest::newRow("light") << false << false;
        QTest::newRow("light highlight") << false << true;
        QTest::newRow("dark") << true << false;
    }
    void cardFillAndBorder()
    {
        QFETCH(bool, dark);
        QFETCH(bool, highlight);
        setMode(dark ? ThemeMode::dark : ThemeMode::light);
        ui::VisionCard card(nullptr, QMargins(22, 22, 22, 22), highlight);
        card.resize(200, 120);
        const QColor bg = vc().background;
        const QImage img = renderOn(&card, bg);
        const QColor fill = dark ? alpha(vc().surface, 0x8C / 255.0) : vc().surface;
        QCOMPARE_COLOR(img.pixelColor(100, 60), over(fill, bg), 2);
        // The 1 px border: the line fully covers the edge column, over half
        // of the fill.
        const QColor edge = over(vc().border, over(alpha(fill, fill.alphaF() * 0.5), bg));
        QCOMPARE_COLOR(img.pixelColor(0, 60), edge, 4);
        QCOMPARE_COLOR(img.pixelColor(100, 0), edge, 4);
        // Rounded corners: the very corner shows the background.
        QCOMPARE_COLOR(img.pixelColor(1, 1), bg, 2);
    }

    void darkHighlightShowsTheGradient()
    {
        setMode(ThemeMode::dark);
        ui::VisionCard card(nullptr, QMargins(), true);
        card.resize(300, 200);
        const QColor bg = vc().background;
        const QImage img = renderOn(&card, bg);
        // Start of the gradient (stop 0.19 and before): 0xF00E1228; towards
        // the end: the translucent 0x7D0A0E21.
        QCOMPARE_COLOR(img.pixelColor(60, 8), over(QColor::fromRgba(0xF00E1228), bg), 3);
        QCOMPARE_COLOR(img.pixelColor(240, 192), over(QColor::fromRgba(0x7D0A0E21), bg), 3);
    }

    void badgeFillAndOutline_data() { gallery_data(); }
    void badgeFillAndOutline()
    {
        QFETCH(bool, dark);
        setMode(dark ? ThemeMode::dark : ThemeMode::light);
        const QColor green = QColor::fromRgba(brand::green);
        ui::StatusBadge badge("ONLINE", green);
        const QSize hint = badge.sizeHint();
        QVERIFY(hint.height() >= 4 + 4 + 11);
        const QColor bg = vc().surface;
        const QImage img = renderOn(&badge, bg);
        const int midY = img.height() / 2;
        const QColor fill = alpha(green, 0x24 / 255.0);
        QCOMPARE_COLOR(img.pixelColor(6, midY), over(fill, bg), 2);
        const QColor outline = over(alpha(green, 0x59 / 255.0), over(alpha(green, 0x24 / 255.0 / 2), bg));
        QCOMPARE_COLOR(img.pixelColor(img.width() / 2, 0), outline, 4);
        // The label in the badge colour itself.
        bool labelPixel = false;
        for (int x = 10; x < img.width() - 10 && !labelPixel; ++x)
            for (int y = 2; y < img.height() - 2 && !labelPixel; ++y)
                labelPixel = near(img.pixelColor(x, y), green, 12);
        QVERIFY(labelPixel);
    }

    void confirmButtonColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("action");
        QTest::addColumn<uint>("argb");
        for (bool dark : {false, true}) {
            QTest::addRow("%s Delete", dark ? "dark" : "light") << dark << "Delete" << uint(brand::red);
            QTest::addRow("%s Ban", dark ? "dark" : "light") << dark << "Ban" << uint(brand::red);
            QTest::addRow("%s Reboot", dark ? "dark" : "light") << dark << "Reboot" << uint(brand::orange);
            QTest::addRow("%s Unban", dark ? "dark" : "light") << dark << "Unban" << uint(brand::accent);
        }
    }
    void confirmButtonColours()
    {
        QFETCH(bool, dark);
        QFETCH(QString, action);
        QFETCH(uint, argb);
        setMode(dark ? ThemeMode::dark : ThemeMode::light);
        ui::ConfirmDialog d(nullptr, "Title", "One sentence.", action);
        d.show();
        const QImage yes = renderOn(d.yesButton(), vc().surface);
        QCOMPARE_COLOR(yes.pixelColor(8, yes.height() / 2), QColor::fromRgba(argb), 1);
        // White text on it.
        int white = 0;
        for (int x = 0; x < yes.width(); ++x)
            white += near(yes.pixelColor(x, yes.height() / 2 + 1), Qt::white, 40);
        QVERIFY(white > 0);
        // "Cancel" is text only, in textSecondary, on the surface.
        const QImage no = renderOn(d.noButton(), vc().surface);
        QCOMPARE_COLOR(no.pixelColor(2, no.height() / 2), vc().surface, 1);
        int secondary = 0;
        for (int x = 0; x < no.width(); ++x)
            for (int y = 0; y < no.height(); ++y)
                secondary += near(no.pixelColor(x, y), vc().textSecondary, 24);
        QVERIFY(secondary > 0);
    }

    void iconBoxGradientWinsAndGeometry()
    {
        setMode(ThemeMode::light);
        ui::IconBox box({.icon = "category", .size = 44, .gradient = true, .background = ui::Tint::rgba(brand::red)});
        QCOMPARE(box.cornerRadius(), 14.08);
        QCOMPARE(box.effectiveIconSize(), 22);
        QCOMPARE(box.sizeHint(), QSize(44, 44));
        const QImage img = renderOn(&box, Qt::white);
        const QColor c = img.pixelColor(22, 2);
        QVERIFY2(c.blue() > 180 && c.red() < 120, qPrintable(c.name()));
        // The default tile: the palette's fill.
        ui::IconBox plain("settings", 40);
        QCOMPARE_COLOR(renderOn(&plain, Qt::black).pixelColor(20, 2), vc().fill, 1);
    }

    void iconsAreTintedAndComplete()
    {
        const QStringList names = ui::iconNames();
        QVERIFY(names.size() >= 60);
        for (const char *needed : {"home", "wifi_tethering", "memory", "category", "admin_panel_settings", "map",
                                   "timeline", "settings", "light_mode", "dark_mode", "logout", "business",
                                   "expand_more", "chevron_right", "arrow_back", "refresh", "add", "edit", "delete",
                                   "search", "content_copy", "qr_code", "lock", "visibility", "error_outline",
                                   "battery_alert", "battery_full", "warning_amber", "checklist", "sensors"})
            QVERIFY2(ui::hasIcon(needed), needed);
        QVERIFY(!ui::hasIcon("no_such_icon"));
        QVERIFY(ui::iconPixmap("no_such_icon", 24, Qt::red).isNull());
        const QImage img = ui::iconPixmap("edit", 24, QColor::fromRgba(brand::red)).toImage();
        int ink = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor p = img.pixelColor(x, y);
                if (p.alpha() > 200) {
                    ++ink;
                    QCOMPARE_COLOR(p, QColor::fromRgba(brand::red), 2);
                }
            }
        QVERIFY(ink > 20);
        // A themed icon follows the palette.
        const QIcon icon = ui::themedIcon("edit", Role::textStrong);
        setMode(ThemeMode::light);
        const QImage a = icon.pixmap(24).toImage();
        setMode(ThemeMode::dark);
        const QImage b = icon.pixmap(24).toImage();
        QVERIFY(a != b);
    }

    void stateViewPrecedence_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<int>("shown");
        using S = ui::StateView::Shown;
        QTest::newRow("loading over error") << true << true << true << true << int(S::loading);
        QTest::newRow("error over empty") << false << true << true << true << int(S::error);
        QTest::newRow("error without retry") << false << true << false << false << int(S::error);
        QTest::newRow("empty") << false << false << true << false << int(S::empty);
        QTest::newRow("nothing") << false << false << false << true << int(S::nothing);
    }
    void stateViewPrecedence()
    {
        QFETCH(bool, loading);
        QFETCH(bool, error);
        QFETCH(bool, empty);
        QFETCH(bool, retry);
        QFETCH(int, shown);
        int retries = 0;
        ui::StateView view({.loading = loading,
                        .error = error ? std::optional<QString>("Server <b>said</b> no") : std::nullopt,
                        .empty = empty,
                        .onRetry = retry ? std::function<void()>([&] { ++retries; }) : nullptr});
        view.resize(400, 300);
        view.show();
        QCOMPARE(int(view.shown()), shown);
        auto visible = [&](const char *name) { return view.findChild<QWidget *>(name)->isVisibleTo(&view); };
        QCOMPARE(visible("stateSpinner"), shown == int(ui::StateView::Shown::loading));
        QCOMPARE(visible("stateError"), shown == int(ui::StateView::Shown::error));
        QCOMPARE(visible("stateEmpty"), shown == int(ui::StateView::Shown::empty));
        if (shown == int(ui::StateView::Shown::error)) {
            auto *text = view.findChild<QLabel *>("stateErrorText");
            QCOMPARE(text->text(), "Server <b>said</b> no");
            QCOMPARE(text->textFormat(), Qt::PlainText);
            QCOMPARE(visible("stateRetry"), retry);
            if (retry) {
                QTest::mouseClick(view.findChild<QWidget *>("stateRetry"), Qt::LeftButton);
                QCOMPARE(retries, 1);
            }
        }
        if (shown == int(ui::StateView::Shown::empty))
            QCOMPARE(view.findChild<QLabel *>("stateEmpty")->text(), "Nothing here yet");
        if (shown == int(ui::StateView::Shown::nothing))
            QCOMPARE(view.sizeHint(), QSize(0, 0));
    }

    void statCardAndCardTap()
    {
        ui::StatCard stat("readers Online", "12", "of 14", "wifi_tethering");
        QCOMPARE(stat.labelText()->text(), "READERS ONLINE");
        QVERIFY(stat.highlight());
        QCOMPARE(stat.contentLayout()->contentsMargins(), QMargins(22, 22, 22, 22));

        ui::VisionCard still(new QWidget);
        QVERIFY(!still.testAttribute(Qt::WA_SetCursor));
        QCOMPARE(still.cursor().shape(), Qt::ArrowCursor);
        int taps = 0;
        ui::VisionCard tap(new QWidget, QMargins(22, 22, 22, 22), false, [&] { ++taps; });
        tap.resize(200, 100);
        tap.show();
        QCOMPARE(tap.cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(&tap, Qt::LeftButton, {}, QPoint(150, 80));
        QCOMPARE(taps, 1);
        tap.setOnTap({});
        QTest::mouseClick(&tap, Qt::LeftButton, {}, QPoint(150, 80));
        QCOMPARE(taps, 1);
        QCOMPARE(tap.cursor().shape(), Qt::ArrowCursor);
    }

    void spinnerInAccent()
    {
        ui::Spinner spinner(36, 4);
        spinner.show();
        const QImage img = renderOn(&spinner, Qt::white);
        int accent = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                accent += near(img.pixelColor(x, y), QColor::fromRgba(brand::accent), 6);
        QVERIFY(accent > 10);
    }
};

QTEST_MAIN(WidgetsGalleryTest)
#include "tst_widgets_gallery.moc"
