// Every shared widget and dialog in both palettes: grabbed to PNG for a look,
// and checked at sample pixels where the look is fixed exactly.

#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_style.h"
#include "theme/focus_ring.h"
#include "widgets/filter_chip.h"
#include "widgets/form_controls.h"
#include "widgets/form_dialog.h"
#include "widgets/form_fields.h"
#include "widgets/list_controls.h"
#include "widgets/screen_kit.h"

#include <QAccessible>
#include <QComboBox>
#include <QGridLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// Source-over blending of two colours that are not premultiplied, used to work out expected
// pixels. Half transparent black over opaque white: a = 0.5, b = 1 * 0.5 = 0.5, out = 1, and each
// channel is (0 * 0.5 + 1 * 0.5) / 1 = 0.5. Two fully transparent colours give out = 0, where the
// channels become 0 instead of dividing by zero.
QColor over(QColor top, QColor under)
{
    const double a = top.alphaF(), b = under.alphaF() * (1 - a);
    const double out = a + b;
    auto ch = [&](double t, double u) { return out > 0 ? (t * a + u * b) / out : 0; };
    return QColor::fromRgbF(ch(top.redF(), under.redF()), ch(top.greenF(), under.greenF()),
                            ch(top.blueF(), under.blueF()), out);
}

// Takes the colour by value, so the caller's palette entry keeps its own alpha.
QColor alpha(QColor c, double a)
{
    c.setAlphaF(a);
    return c;
}

// Compares red, green and blue one by one and ignores alpha, so both sides should be colours as
// they look on an opaque ground. The default of 3 absorbs rounding in blending; callers raise it
// where edges are smoothed.
bool near(QColor a, QColor b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// A macro, so that a failure returns from the test function itself and is reported at the line
// that used it. The arguments are expanded more than once, so pass expressions without side
// effects.
#define QCOMPARE_COLOR(actual, expected, tol)                                                           \
    QVERIFY2(near(actual, expected, tol),                                                                \
             qPrintable(QStringLiteral("%1 vs %2").arg((actual).name(QColor::HexArgb),                   \
                                                       (expected).name(QColor::HexArgb))))

// Paints a widget alone (no parent background, no shadow) onto a solid colour.
QImage renderOn(QWidget *w, QColor background)
{
    // A widget never shown has not had its style and font applied yet; without this the size hint
    // below could be taken too early.
    w->ensurePolished();
    // WA_Resized tells an explicit resize from Qt's default size. A card resized to 200 x 120
    // keeps that; an untouched badge takes its size hint, and at least 1 x 1, because nothing can
    // be painted on an empty image.
    if (w->size().isEmpty() || !w->testAttribute(Qt::WA_Resized))
        w->resize(w->sizeHint().expandedTo(QSize(1, 1)));
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(background);
    // Without DrawWindowBackground in the flags, the colour filled in above stays wherever the
    // widget paints nothing, such as outside rounded corners.
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// The controller is shared by the whole program, so a mode outlasts the test that set it. A test
// that compares palette colours therefore sets its mode first.
void setMode(ThemeMode mode) { ThemeController::instance().setMode(mode, false); }

// Pixels of the focus ring's colour in a small box of the window's picture.
int accentPixels(const QImage &img, const QRect &box)
{
    // The bounds test comes first in the condition, so a box that hangs over the picture's edge
    // just counts fewer pixels. The wide tolerance of 40 lets in the ring's smoothed edge.
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            n += img.rect().contains(x, y) && near(img.pixelColor(x, y), QColor::fromRgba(brand::accent), 40);
    return n;
}

// The ring lies 2 to 4 px outside the control: look left of its middle,
// and at its top-left corner (where a rounded ring leaves a gap).
struct RingProbe {
    // Accent pixels beside the control, 15 at most from a 5 x 3 box, and at its corner, 4 at most
    // from a 2 x 2 box.
    int side = 0;
    int corner = 0;
};
// Takes a fresh picture on each call, so it sees the ring as it is now. For a control whose left
// edge is at x = 148 the side box spans x 143 to 147 on three rows around the middle, which takes
// in the ring's whole thickness. Widget coordinates serve directly as image pixels, which holds at
// a device pixel ratio of 1.
RingProbe probeRing(QWidget *window, QWidget *control)
{
    const QImage img = window->grab().toImage();
    const QRect r(control->mapTo(window, QPoint(0, 0)), control->size());
    return {accentPixels(img, QRect(r.left() - 5, r.center().y() - 1, 5, 3)),
            accentPixels(img, QRect(r.left() - 4, r.top() - 4, 2, 2))};
}

// Collects what a widget repaints.
class PaintRecorder : public QObject {
public:
    // The recorder watches from construction on; paints that happened before are not in its
    // region.
    explicit PaintRecorder(QWidget *w) { w->installEventFilter(this); }
    QRegion painted;

protected:
    // Adds up the regions of all paint events and returns false, so the widget still gets each
    // event and paints as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

// True when nothing of the rectangle is left after taking the region away; several separate paints
// may cover it together.
bool covers(const QRegion &region, const QRect &rect) { return (QRegion(rect) - region).isEmpty(); }

// Makes the control for one row of focusRing_data(). A name that matches none of the branches
// falls through to the text field, which is how "textField" gets its control. The result has no
// parent except for the switch.
QWidget *focusable(const QString &kind)
{
    if (kind == "filled")
        return new ui::Button("Save changes", ui::Button::Kind::filled);
    if (kind == "outlined")
        return new ui::Button("Disable", ui::Button::Kind::outlined, ui::Tint::rgba(brand::red));
    if (kind == "link")
        return new ui::Button("Use another server", ui::Button::Kind::text);
    if (kind == "iconAction")
        return ui::_iconAction("edit", "Edit", {});
    if (kind == "toolButton") {
        // A plain Qt button rather than one of the ui classes, so the ring is also tested on a
        // control that has no code of its own for it.
        auto *b = new QToolButton;
        b->setAutoRaise(true);
        b->setIcon(ui::themedIcon("light_mode"));
        b->setIconSize(QSize(20, 20));
        b->setFixedSize(36, 36);
        return b;
    }
    // The focus goes to the switch inside the row, so the inner widget is returned; its row can
    // then be reached only through parentWidget(), which focusRing() uses to place it.
    if (kind == "switch")
        return ui::_switch("Alert on high threshold", true, {})->findChild<QWidget *>("switch");
    if (kind == "dropdown")
        return ui::_dropdown("a", {{"a", "TEMPERATURE"}, {"b", "HUMIDITY"}}, {});
    return ui::textField("Acme Ltd");
}

// Puts a caption above the content. The layout makes both children of the returned box, so whoever
// owns the box owns them too.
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

// The stretch at the end takes the spare width, so the items keep their own sizes and stay at the
// left.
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
    // Returned without a parent: the caller must delete it. Each widget added below ends up under
    // the page through its layouts.
    auto *page = new QWidget;
    // Makes the page paint the palette's background itself, so the grabbed picture shows the cards
    // on the right colour in both modes.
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
    // The two flags of a card are shown one at a time: highlight here, and an onTap callback in
    // the next card.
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
    // The busy look is part of the picture too, with its own padding and spinner size.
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

    // No content and no margins: the rows are added through contentLayout(), and the dividers can
    // run from edge to edge because each row brings its own padding.
    auto *list = new ui::VisionCard(nullptr, QMargins(0, 0, 0, 0));
    // A divider goes in front of every row but the first, so three rows get two dividers.
    for (int i = 0; i < 3; ++i) {
        if (i)
            list->contentLayout()->addWidget(ui::_rowDivider());
        auto *r = row({new ui::TextLabel(QStringLiteral("Row %1").arg(i + 1), type::bodyMedium(), Role::text),
                       new ui::StatusBadge("LOGGING", ui::Tint::rgba(brand::green))});
        // row() sets its margins to zero, so the padding has to be set afterwards.
        r->layout()->setContentsMargins(20, 14, 20, 14);
        list->contentLayout()->addWidget(r);
    }
    list->contentLayout()->addWidget(ui::_loadMoreButton(false, [] {}));
    grid->addWidget(section("Rows, divider, Load more", list), 4, 2);

    // Each state gets a card with a minimum height, so that the three cards in this grid row have
    // room to show their state in the middle.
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

// Each slot ending in _data gives the rows for the slot of the same name; several reuse
// gallery_data() to run once per palette. Pictures are saved for a person to look at, and only the
// QVERIFY and QCOMPARE lines decide whether a test passes.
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
        // The pointers are kept so that the comparison after the theme switch finds the very same
        // widgets in the same order; a page that rebuilt its children would fail it.
        const QList<QWidget *> before = page->findChildren<QWidget *>();
        const QImage first = page->grab().toImage();
        // The page keeps its widgets through a change of look, and shows it.
        setMode(dark ? ThemeMode::light : ThemeMode::dark);
        grabToPng(page.get(), dark ? "gallery-dark-then-light" : "gallery-light-then-dark");
        QCOMPARE(page->findChildren<QWidget *>(), before);
        // With the same widgets and size, a picture that did not change would mean the new palette
        // was not painted.
        QVERIFY(page->grab().toImage() != first);
    }

    void dialogs_data() { gallery_data(); }
    void dialogs()
    {
        QFETCH(bool, dark);
        setMode(dark ? ThemeMode::dark : ThemeMode::light);
        const QString suffix = dark ? "-dark" : "-light";
        for (const char *action : {"Delete", "Reboot", "Unban"}) {
            // The title is filled in here, but "%1" stays in the message and the subject is handed
            // over separately, as a screen would do it.
            ui::ConfirmDialog d(nullptr, {.title = QStringLiteral("%1 reader").arg(action),
                                          .message = QString(action) + QStringLiteral(" \"%1\"? This cannot be undone."),
                                          .action = action,
                                          .subject = QStringLiteral("Dock door 3")});
            d.show();
            grabToPng(&d, QStringLiteral("confirm-%1%2").arg(QString(action).toLower(), suffix));
            // The action's word on its button.
            QCOMPARE(d.yesButton()->text(), QString(action));
        }
        ui::FormDialog form(nullptr, "tag template", true);
        // This value passes its check, while "abc" below is no number, so submitting must show
        // exactly one error and leave the form open.
        form.addTextField("Name", "Cold chain", "Pharma 2-8 °C", ui::_nameRequired);
        form.addField("Tag type", ui::_dropdown("T", {{"T", "TEMPERATURE"}, {"H", "HUMIDITY"}}, {}));
        form.addTextField("Min threshold", "e.g. 2.0", "abc", ui::_optionalNumber);
        form.addRow(ui::_switch("Alert on high threshold", true, {}));
        form.setError(QStringLiteral("Request failed (500)"));
        form.show();
        // Field errors appear only once a submit is tried, so the click has to come before the
        // picture.
        QTest::mouseClick(form.submitButton(), Qt::LeftButton); // shows the field error
        grabToPng(&form, "form" + suffix);
        QCOMPARE(shownFieldErrors(&form), QStringList{"Invalid number"});
    }

    void confirmOverTheWindow_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        // Two palettes by two window sizes give four rows.
        for (bool dark : {false, true}) {
            QTest::addRow("%s wide", dark ? "dark" : "light") << dark << QSize(1440, 900);
            QTest::addRow("%s narrow", dark ? "dark" : "light") << dark << QSize(960, 600);
        }
    }
    // The confirmation over its window: a scrim dims the window; the
    // dialog is opaque and its corners show the dimmed window (never black
    // or square); a click on the dialog keeps it; a click outside answers
    // no and reaches nothing behind.
    void confirmOverTheWindow()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        setMode(dark ? ThemeMode::dark : ThemeMode::light);
        QWidget window;
        window.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(32, 32, 32, 32);
        auto *page = new ui::VisionCard;
        page->contentLayout()->addWidget(new ui::TextLabel("Dock door 3", type::titleMedium(), Role::textStrong));
        auto *behind = new ui::Button("Behind", ui::Button::Kind::filled);
        int behindClicks = 0;
        connect(behind, &QAbstractButton::clicked, [&] { ++behindClicks; });
        page->contentLayout()->addWidget(behind, 0, Qt::AlignLeft);
        column->addWidget(page);
        column->addStretch(1);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage before = window.grab().toImage();

        // The question is a pending result: the dialog opens while the test goes on, and the
        // answer is collected at the end with runSync().
        auto question = ui::confirm(page, ui::Confirmation{.title = "Delete reader", .message = "Delete \"Dock door 3\"? This cannot be undone."});
        ui::ConfirmDialog *d = nullptr;
        // The dialog is a child of the widget passed to confirm(), so it is looked up under the
        // page and not under the window.
        QTRY_VERIFY((d = page->findChild<ui::ConfirmDialog *>()) && d->isVisible());
        QVERIFY(d->scrim() && d->scrim()->isVisible());
        QVERIFY(!d->testAttribute(Qt::WA_TranslucentBackground));
        // The dialog is a window of its own, so its place inside the test window has to be worked
        // out through global coordinates.
        const QRect place(window.mapFromGlobal(d->mapToGlobal(QPoint(0, 0))), d->size());
        // One pixel of slack, because the centre of an even width has to be rounded.
        QVERIFY(qAbs(place.center().x() - window.rect().center().x()) <= 1);
        QVERIFY(qAbs(place.center().y() - window.rect().center().y()) <= 1);

        const QImage dimmed = window.grab().toImage();
        // The scrim is black with an alpha that depends on the palette; over() turns it into the
        // colour expected at each sample.
        const QColor scrim(0, 0, 0, dark ? ui::AppDialog::scrimAlphaDark : ui::AppDialog::scrimAlphaLight);
        // One sample on the bare window background and one inside the filled button, 4 px from its
        // left edge, so the dimming is checked on two different colours.
        for (QPoint at : {QPoint(8, 8), behind->mapTo(&window, QPoint(4, behind->height() / 2))})
            QCOMPARE_COLOR(dimmed.pixelColor(at), over(scrim, before.pixelColor(at)), 3);
        const QImage face = d->grab().toImage();
        // The dialog is not translucent, so its four corner pixels have to repeat the dimmed
        // window at the same place. Using the window's picture as the expected value also catches
        // black corners.
        for (QPoint corner : {QPoint(0, 0), QPoint(d->width() - 1, 0), QPoint(0, d->height() - 1),
                              QPoint(d->width() - 1, d->height() - 1)})
            QCOMPARE_COLOR(face.pixelColor(corner), dimmed.pixelColor(place.topLeft() + corner), 3);
        // Ten pixels below the middle of the top edge there is only the dialog's fill, clear of
        // the title and the corners.
        QCOMPARE_COLOR(face.pixelColor(d->width() / 2, 10), vc().surface, 1);
        QImage composed = dimmed;
        // The window's picture does not hold the dialog, so the two are put together by hand for
        // the saved file.
        QPainter(&composed).drawImage(place.topLeft(), face);
        composed.save(outputDir() + QStringLiteral("/confirm-over-window-%1-%2.png")
                                        .arg(dark ? "dark" : "light", size.width() > 1000 ? "wide" : "narrow"));

        // The same empty spot near the top edge: a click that hits no button must not count as an
        // answer.
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(d->width() / 2, 10));
        QVERIFY(d->isVisible());
        // The click lands on the scrim right above the "Behind" button, so a scrim that let clicks
        // through would raise the counter.
        QTest::mouseClick(d->scrim(), Qt::LeftButton, {}, behind->mapTo(&window, QPoint(10, 10)));
        QCOMPARE(runSync(std::move(question)), false);
        QCOMPARE(behindClicks, 0);
        // The dialog and its scrim go some time after the answer, hence the waiting checks. Once
        // both are gone the button must work again, which the last click shows.
        QTRY_VERIFY(!page->findChild<ui::ConfirmDialog *>());
        QTRY_VERIFY(!window.findChild<QWidget *>("dialogScrim"));
        QTest::mouseClick(behind, Qt::LeftButton);
        QCOMPARE(behindClicks, 1);
    }

    // Tab moves between the dialog's buttons with the focus ring and stays
    // in the dialog; Escape answers no; the action button answers yes.
    void confirmByKeyboard()
    {
        setMode(ThemeMode::light);
        QWidget window;
        window.resize(900, 600);
        auto *opener = new ui::Button("Delete", ui::Button::Kind::outlined, ui::Tint::rgba(brand::red), &window);
        opener->move(40, 40);
        window.show();
        // Key presses and focusWidget() depend on an active window, so each window is activated
        // and waited for before any key is sent.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // One round answers with Escape and expects false, the other with the action button and
        // expects true. Each round opens a new dialog.
        for (bool escape : {true, false}) {
            auto question = ui::confirm(opener, ui::Confirmation{.title = "Delete reader", .message = "Delete \"Dock door 3\"?"});
            ui::ConfirmDialog *d = nullptr;
            QTRY_VERIFY((d = opener->findChild<ui::ConfirmDialog *>()) && d->isVisible());
            QApplication::setActiveWindow(d);
            QVERIFY(QTest::qWaitForWindowActive(d));
            // Either button may have the focus at first; the test only needs to know that it is
            // one of the two.
            QWidget *first = QApplication::focusWidget();
            QVERIFY(first == d->noButton() || first == d->yesButton());
            QTest::keyClick(first, Qt::Key_Tab);
            QWidget *second = QApplication::focusWidget();
            QVERIFY(second != first && d->isAncestorOf(second));
            QCOMPARE(FocusRing::target(), second);
            const QImage face = d->grab().toImage();
            // A strip 5 px wide and 3 px high just left of the focused button, in the dialog's
            // coordinates. Three accent pixels out of 15 are enough to show the ring.
            QVERIFY(accentPixels(face, QRect(second->mapTo(d, QPoint(-5, second->height() / 2 - 1)), QSize(5, 3))) >= 3);
            if (!escape)
                grabToPng(d, "confirm-keyboard-light");
            QTest::keyClick(second, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), first); // round again, not out
            if (escape) {
                QTest::keyClick(first, Qt::Key_Escape);
                QCOMPARE(runSync(std::move(question)), false);
            } else {
                // The round trip may have ended on "Cancel"; one more Tab then reaches the action
                // button.
                if (QApplication::focusWidget() != d->yesButton())
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), d->yesButton());
                QTest::keyClick(d->yesButton(), Qt::Key_Space);
                QCOMPARE(runSync(std::move(question)), true);
            }
            // The old dialog must be gone before the next round, or findChild() at the top of the
            // loop could return it instead of the new one.
            QTRY_VERIFY(!opener->findChild<ui::ConfirmDialog *>());
        }
    }

    // A form dialog keeps what was typed: a click outside does not close
    // it, and the window behind does not get the click either.
    void formIgnoresClicksOutside()
    {
        setMode(ThemeMode::dark);
        QWidget window;
        window.resize(960, 600);
        auto *behind = new ui::Button("Behind", ui::Button::Kind::filled, QColor::fromRgba(brand::accent), &window);
        behind->move(20, 20);
        int behindClicks = 0;
        connect(behind, &QAbstractButton::clicked, [&] { ++behindClicks; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window is the dialog's parent, so the scrim and the dialog's place refer to it.
        auto *form = new ui::FormDialog(&window, "organisation", false);
        QLineEdit *name = form->addTextField("Name", "Acme Ltd");
        for (const char *caption : {"Description", "Logo URL"})
            form->addTextField(caption, "");
        form->addField("Kind", ui::_dropdown("a", {{"a", "TEMPERATURE"}, {"b", "HUMIDITY"}}, {}));
        form->addRow(ui::_switch("Default", true, {}));
        // Opens the dialog without blocking; the result stays pending until runSync() reads it
        // after the cancel click.
        auto result = ui::execDialog(form);
        QTRY_VERIFY(form->isVisible());
        // Typed before the outside click, so the check afterwards shows that the text was kept and
        // not just that the dialog stayed open.
        name->setText("Half typed");
        form->setError(QStringLiteral("Request failed (500)"));
        QImage shot = window.grab().toImage();
        QPainter(&shot).drawImage(window.mapFromGlobal(form->mapToGlobal(QPoint(0, 0))), form->grab().toImage());
        shot.save(outputDir() + "/form-over-window-dark.png");
        // With four fields, a switch and an error line the form must still fit into the 600 px
        // high window.
        QVERIFY(form->height() <= window.height());
        // The point lies above the "Behind" button, which starts at (20, 20), so a click that came
        // through would be counted.
        QTest::mouseClick(form->scrim(), Qt::LeftButton, {}, QPoint(30, 30));
        QVERIFY(form->isVisible());
        QCOMPARE(behindClicks, 0);
        QCOMPARE(name->text(), "Half typed");
        QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
        QTRY_VERIFY(!window.findChild<QWidget *>("dialogScrim"));
    }

    // Dark with highlight has no row here: that card paints a gradient instead of a flat fill and
    // has its own test below.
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
        // In dark mode the fill is the surface at 0x8C of 255, about 55 percent, so the background
        // shines through; in light mode the surface is used as it is.
        const QColor fill = dark ? alpha(vc().surface, 0x8C / 255.0) : vc().surface;
        QCOMPARE_COLOR(img.pixelColor(100, 60), over(fill, bg), 2);
        // The 1 px border: the line fully covers the edge column, over half
        // of the fill.
        const QColor edge = over(vc().border, over(alpha(fill, fill.alphaF() * 0.5), bg));
        // Column 0 and row 0 hold the border. Half of the fill's alpha is used beneath it: in
        // light mode an opaque fill counts as 0.5 under the line.
        QCOMPARE_COLOR(img.pixelColor(0, 60), edge, 4);
        QCOMPARE_COLOR(img.pixelColor(100, 0), edge, 4);
        // Rounded corners: the very corner shows the background.
        QCOMPARE_COLOR(img.pixelColor(1, 1), bg, 2);
    }

    void darkHighlightShowsTheGradient()
    {
        setMode(ThemeMode::dark);
        ui::VisionCard card(nullptr, QMargins(), true);
        // With this size the first sample lies near the top left corner and the second near the
        // bottom right, both away from the rounded edge.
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
        // The fill is the badge's own colour at 0x24 of 255, about 14 percent, sampled left of the
        // label.
        const QColor fill = alpha(green, 0x24 / 255.0);
        QCOMPARE_COLOR(img.pixelColor(6, midY), over(fill, bg), 2);
        // The outline is the same colour at 0x59 of 255, about 35 percent, over half the fill's
        // alpha, because the line runs along the middle of the fill's edge pixels.
        const QColor outline = over(alpha(green, 0x59 / 255.0), over(alpha(green, 0x24 / 255.0 / 2), bg));
        QCOMPARE_COLOR(img.pixelColor(img.width() / 2, 0), outline, 4);
        // The label in the badge colour itself.
        bool labelPixel = false;
        // Searches only inside the outline and stops at the first hit. One pixel is enough, as
        // thin letters are mostly smoothed edges that never reach the full colour.
        for (int x = 10; x < img.width() - 10 && !labelPixel; ++x)
            for (int y = 2; y < img.height() - 2 && !labelPixel; ++y)
                labelPixel = near(img.pixelColor(x, y), green, 12);
        QVERIFY(labelPixel);
    }

    // "Unban" must come out in the accent colour even though it contains the word "ban", so a test
    // on part of the word would fail here. The colour goes through the table as a uint and is
    // turned back with fromRgba().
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
        ui::ConfirmDialog d(nullptr, {.title = "Title", .message = "One sentence.", .action = action});
        d.show();
        // The button is drawn alone on the dialog's surface, so neither the dialog nor a focus
        // ring around it can change the sampled pixels.
        const QImage yes = renderOn(d.yesButton(), vc().surface);
        QCOMPARE_COLOR(yes.pixelColor(8, yes.height() / 2), QColor::fromRgba(argb), 1);
        // White text on it.
        int white = 0;
        // One row of pixels just below the middle crosses the letters; the tolerance of 40 accepts
        // their smoothed strokes.
        for (int x = 0; x < yes.width(); ++x)
            white += near(yes.pixelColor(x, yes.height() / 2 + 1), Qt::white, 40);
        QVERIFY(white > 0);
        // "Cancel" is text only, in textSecondary, on the surface.
        const QImage no = renderOn(d.noButton(), vc().surface);
        QCOMPARE_COLOR(no.pixelColor(2, no.height() / 2), vc().surface, 1);
        // The whole button is searched this time, because the label's exact place does not matter.
        int secondary = 0;
        for (int x = 0; x < no.width(); ++x)
            for (int y = 0; y < no.height(); ++y)
                secondary += near(no.pixelColor(x, y), vc().textSecondary, 24);
        QVERIFY(secondary > 0);
    }

    void iconBoxGradientWinsAndGeometry()
    {
        setMode(ThemeMode::light);
        // Both a gradient and a red background are given, and the gradient has to win: the sample
        // at the top middle must be clearly blue and low in red.
        ui::IconBox box({.icon = "category", .size = 44, .gradient = true, .background = ui::Tint::rgba(brand::red)});
        // For a size of 44 the radius is 44 * 0.32 = 14.08 and the icon is half the tile, 22.
        QCOMPARE(box.cornerRadius(), 14.08);
        QCOMPARE(box.effectiveIconSize(), 22);
        QCOMPARE(box.sizeHint(), QSize(44, 44));
        const QImage img = renderOn(&box, Qt::white);
        const QColor c = img.pixelColor(22, 2);
        QVERIFY2(c.blue() > 180 && c.red() < 120, qPrintable(c.name()));
        // The default tile: the palette's fill.
        ui::IconBox plain("settings", 40);
        // Drawn on black, so a tile that left out its fill would show up at once.
        QCOMPARE_COLOR(renderOn(&plain, Qt::black).pixelColor(20, 2), vc().fill, 1);
    }

    void iconsAreTintedAndComplete()
    {
        const QStringList names = ui::iconNames();
        // A lower bound, so adding icons does not break the test; the list after it names those
        // that must exist.
        QVERIFY(names.size() >= 60);
        for (const char *needed : {"home", "wifi_tethering", "memory", "category", "admin_panel_settings", "map",
                                   "timeline", "settings", "light_mode", "dark_mode", "logout", "business",
                                   "expand_more", "chevron_right", "arrow_back", "refresh", "add", "edit", "delete",
                                   "search", "content_copy", "qr_code", "lock", "visibility", "error_outline",
                                   "battery_alert", "battery_full", "warning_amber", "checklist", "sensors"})
            QVERIFY2(ui::hasIcon(needed), needed);
        QVERIFY(!ui::hasIcon("no_such_icon"));
        // An unknown name gives a null pixmap, which a caller can test for.
        QVERIFY(ui::iconPixmap("no_such_icon", 24, Qt::red).isNull());
        const QImage img = ui::iconPixmap("edit", 24, QColor::fromRgba(brand::red)).toImage();
        int ink = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor p = img.pixelColor(x, y);
                // Only nearly opaque pixels are compared, since at low alpha the stored colour has
                // lost precision.
                if (p.alpha() > 200) {
                    ++ink;
                    QCOMPARE_COLOR(p, QColor::fromRgba(brand::red), 2);
                }
            }
        // Without this an empty pixmap would pass, because the loop would have compared nothing.
        QVERIFY(ink > 20);
        // A themed icon follows the palette.
        const QIcon icon = ui::themedIcon("edit", Role::textStrong);
        // The same QIcon object is drawn under both palettes, so the colour has to be looked up at
        // drawing time and not fixed when the icon is made.
        setMode(ThemeMode::light);
        const QImage a = icon.pixmap(24).toImage();
        setMode(ThemeMode::dark);
        const QImage b = icon.pixmap(24).toImage();
        QVERIFY(a != b);
    }

    // The rows go down the order of precedence: loading beats error, error beats empty, and with
    // none of them nothing shows. The last row sets a retry callback to show that it alone brings
    // up no state.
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
        // A missing error is std::nullopt and a missing retry is an empty function, so the view
        // can tell "not given" from any value. The error text holds tags on purpose.
        ui::StateView view({.loading = loading,
                        .error = error ? std::optional<QString>("Server <b>said</b> no") : std::nullopt,
                        .empty = empty,
                        .onRetry = retry ? std::function<void()>([&] { ++retries; }) : nullptr});
        view.resize(400, 300);
        view.show();
        QCOMPARE(int(view.shown()), shown);
        // isVisibleTo() asks whether the part would show together with the view, so the answer
        // does not depend on the state of the window above it.
        auto visible = [&](const char *name) { return view.findChild<QWidget *>(name)->isVisibleTo(&view); };
        QCOMPARE(visible("stateSpinner"), shown == int(ui::StateView::Shown::loading));
        QCOMPARE(visible("stateError"), shown == int(ui::StateView::Shown::error));
        QCOMPARE(visible("stateEmpty"), shown == int(ui::StateView::Shown::empty));
        if (shown == int(ui::StateView::Shown::error)) {
            auto *text = view.findChild<QLabel *>("stateErrorText");
            QCOMPARE(text->text(), "Server <b>said</b> no");
            // Plain text makes the tags appear as typed; with Qt's automatic format the server's
            // text could style the label.
            QCOMPARE(text->textFormat(), Qt::PlainText);
            QCOMPARE(visible("stateRetry"), retry);
            if (retry) {
                QTest::mouseClick(view.findChild<QWidget *>("stateRetry"), Qt::LeftButton);
                QCOMPARE(retries, 1);
            }
        }
        if (shown == int(ui::StateView::Shown::empty))
            QCOMPARE(view.findChild<QLabel *>("stateEmpty")->text(), "Nothing here yet");
        // An empty size hint means that a view with nothing to show asks for no room in a layout.
        if (shown == int(ui::StateView::Shown::nothing))
            QCOMPARE(view.sizeHint(), QSize(0, 0));
    }

    void statCardAndCardTap()
    {
        ui::StatCard stat("readers Online", "12", "of 14", "wifi_tethering");
        // The label is put in capitals by the card, whatever case the caller used.
        QCOMPARE(stat.labelText()->text(), "READERS ONLINE");
        QVERIFY(stat.highlight());
        QCOMPARE(stat.contentLayout()->contentsMargins(), QMargins(22, 22, 22, 22));

        ui::VisionCard still(new QWidget);
        // A card without a callback sets no cursor of its own, so it goes on taking the one of the
        // widget around it.
        QVERIFY(!still.testAttribute(Qt::WA_SetCursor));
        QCOMPARE(still.cursor().shape(), Qt::ArrowCursor);
        int taps = 0;
        ui::VisionCard tap(new QWidget, QMargins(22, 22, 22, 22), false, [&] { ++taps; });
        tap.resize(200, 100);
        tap.show();
        QCOMPARE(tap.cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(&tap, Qt::LeftButton, {}, QPoint(150, 80));
        QCOMPARE(taps, 1);
        // Clearing the callback has to undo both effects: the click is no longer counted and the
        // hand pointer goes.
        tap.setOnTap({});
        QTest::mouseClick(&tap, Qt::LeftButton, {}, QPoint(150, 80));
        QCOMPARE(taps, 1);
        QCOMPARE(tap.cursor().shape(), Qt::ArrowCursor);
    }

    void focusRing_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("kind");
        // Two palettes by eight kinds of control give 16 rows.
        for (bool dark : {false, true})
            for (const char *kind :
                 {"filled", "outlined", "link", "iconAction", "toolButton", "switch", "dropdown", "textField"})
                QTest::addRow("%s %s", dark ? "dark" : "light", kind) << dark << QString(kind);
    }
    // Tab shows the ring around the control, rounded like it; a click
    // never does, though the control takes the focus.
    void focusRing()
    {
        QFETCH(bool, dark);
        QFETCH(QString, kind);
        setMode(dark ? ThemeMode::dark : ThemeMode::light);
        QWidget window;
        window.setAutoFillBackground(true);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(24, 24, 24, 24);
        row->setSpacing(24);
        // A field in front of the control gives Tab a place to start from, so the next press lands
        // on the control under test.
        QLineEdit *before = ui::textField("Before");
        before->setFixedWidth(100);
        row->addWidget(before);
        QWidget *control = focusable(kind);
        // A switch lives in its row; the row is what the window holds.
        row->addWidget(control->parentWidget() ? control->parentWidget() : control);
        row->addStretch(1);
        window.resize(420, 110);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Starts with the mouse: even a text field that took the focus by a click must have no
        // ring.
        QTest::mouseClick(before, Qt::LeftButton);
        QTRY_VERIFY(before->hasFocus());
        QVERIFY(!FocusRing::target());
        QCOMPARE(probeRing(&window, control).side, 0);

        QTest::keyClick(before, Qt::Key_Tab);
        QTRY_VERIFY(control->hasFocus());
        QCOMPARE(FocusRing::target(), control);
        const RingProbe tabbed = probeRing(&window, control);
        // At least 3 accent pixels of 15 beside the control, and none at the corner, where a
        // square ring would leave some.
        QVERIFY2(tabbed.side >= 3, qPrintable(QString::number(tabbed.side)));
        QCOMPARE(tabbed.corner, 0);
        if (kind == "filled" || kind == "textField" || kind == "switch")
            grabToPng(&window, QStringLiteral("focus-%1-%2").arg(kind, dark ? "dark" : "light"));

        // Takes the focus away, so the click that follows has to give it again and can be judged
        // by itself.
        control->clearFocus();
        QVERIFY(!FocusRing::target());
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(control->width() / 2, control->height() / 2));
        // The click opens the drop-down's list, which would catch the input that follows, so it is
        // closed first.
        if (auto *combo = qobject_cast<QComboBox *>(control))
            combo->hidePopup();
        // Whether a click gives the focus depends on the control's policy, so only those that
        // accept it are waited for. The ring must stay away in either case.
        if (control->focusPolicy() & Qt::ClickFocus)
            QTRY_VERIFY(control->hasFocus());
        QVERIFY(!FocusRing::target());
        QCOMPARE(probeRing(&window, control).side, 0);

        // The keyboard again, both ways, then a click elsewhere: the ring goes.
        QTest::mouseClick(before, Qt::LeftButton);
        QTest::keyClick(before, Qt::Key_Tab);
        QTRY_COMPARE(FocusRing::target(), control);
        // Going back with Shift+Tab moves the ring to the field before, so both directions count
        // as keyboard use.
        QTest::keyClick(control, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_COMPARE(FocusRing::target(), before);
        QTest::keyClick(before, Qt::Key_Tab);
        QTRY_COMPARE(FocusRing::target(), control);
        // A click on an empty part of the window must take the ring away, even if the focus itself
        // does not move.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(window.width() - 10, 10));
        QVERIFY(!FocusRing::target());
        QCOMPARE(probeRing(&window, control).side, 0);
    }

    // A control flush with a scrolling page's edge shows its whole ring
    // (nothing lies scrolled past that edge); scrolled partly under the
    // edge, the ring is cut there like the control.
    void focusRingAtThePageEdge()
    {
        setMode(ThemeMode::light);
        QWidget window;
        window.setAutoFillBackground(true);
        auto *outer = new QVBoxLayout(&window);
        outer->setContentsMargins(24, 24, 24, 24);
        auto *page = new QScrollArea;
        page->setFrameShape(QFrame::NoFrame);
        page->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        // No margins, so the field touches the top of the page and its ring has to be painted
        // outside the scrolled area.
        column->setContentsMargins(0, 0, 0, 0);
        QLineEdit *field = ui::textField("Search");
        column->addWidget(field);
        column->addSpacing(1500);
        page->setWidget(content);
        outer->addWidget(page);
        window.resize(500, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Setting the focus with the Tab reason stands for a key press, so the ring must show.
        field->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(FocusRing::target(), field);
        QCoreApplication::processEvents();
        const RingProbe flush = probeRing(&window, field);
        QVERIFY2(flush.side >= 3, qPrintable(QString::number(flush.side)));
        const QRect r(field->mapTo(&window, QPoint(0, 0)), field->size());
        // Counts accent pixels in a strip 40 px wide and 5 px high just above the visible part of
        // the page, which is where the ring's upper edge goes when the field is flush.
        const auto above = [&] {
            const QImage img = window.grab().toImage();
            const QRect port(page->viewport()->mapTo(&window, QPoint(0, 0)), page->viewport()->size());
            return accentPixels(img, QRect(r.center().x() - 20, port.top() - 5, 40, 5));
        };
        QVERIFY(above() >= 20);
        grabToPng(&window, "focus-page-edge");

        // Ten pixels are enough to push the field's top under the edge while its middle stays in
        // view: nothing of the ring may remain above the page, but its side must still show.
        page->verticalScrollBar()->setValue(10);
        QCoreApplication::processEvents();
        QTRY_COMPARE(above(), 0);
        QVERIFY(probeRing(&window, field).side >= 3); // still beside it
        // Back to the mouse: the next window shown gets no ring.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(4, 4));
    }

    void scrollBars_data() { gallery_data(); }
    // Scroll bars in the app's look: no arrow buttons (the handle runs to
    // both ends), a thin rounded handle that reads on the page, a little
    // wider under the pointer.
    void scrollBars()
    {
        QFETCH(bool, dark);
        setMode(dark ? ThemeMode::dark : ThemeMode::light);
        QScrollArea area;
        area.setFrameShape(QFrame::NoFrame);
        area.setWidgetResizable(true);
        auto *content = new QWidget;
        // Content of 2400 px in a 400 px high area makes sure that there is something to scroll.
        content->setMinimumHeight(2400);
        area.setWidget(content);
        area.setGeometry(dark ? 700 : 100, 100, 320, 400); // away from the pointer the other row left
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QScrollBar *bar = area.verticalScrollBar();
        QVERIFY(bar->isVisible());
        // A precondition: with the pointer over the bar the "thin" width below would already be
        // the wide one.
        QVERIFY(!bar->testAttribute(Qt::WA_UnderMouse));
        QCOMPARE(bar->width(), AppStyle::scrollBarExtent);
        QColor page = vc().background;
        // Grabs the bar's part of the area rather than the bar alone, so the picture includes what
        // lies under it.
        auto shot = [&] { return area.grab(QRect(bar->mapTo(&area, QPoint(0, 0)), bar->size())).toImage(); };
        // The handle's extent along and across the bar, from what differs
        // from the page.
        auto handle = [&](const QImage &img) {
            // A row of pixels belongs to the handle when at least 3 of them differ from the page.
            // The result is the first and last such row and the widest count; with no handle found
            // the rows stay at -1 and the checks fail. The page colour is read at the left edge,
            // halfway down, and kept in the outer variable for the contrast check further on.
            int top = -1, bottom = -1, across = 0;
            page = img.pixelColor(0, img.height() / 2); // what lies under the bar
            for (int y = 0; y < img.height(); ++y) {
                int n = 0;
                for (int x = 0; x < img.width(); ++x)
                    n += !near(img.pixelColor(x, y), page, 6);
                if (n >= 3) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                    across = std::max(across, n);
                }
            }
            return std::tuple{top, bottom, across};
        };
        bar->setValue(0);
        const auto [top0, bottom0, thin] = handle(shot());
        // Scrolled to the start, the handle begins within 3 px of the top, which leaves no room
        // for an arrow button; the check at the other end does the same for the bottom.
        QVERIFY2(top0 >= 0 && top0 <= 3, qPrintable(QString::number(top0)));
        // One pixel above the nominal width is allowed for the smoothed edge.
        QVERIFY2(thin >= 4 && thin <= AppStyle::scrollHandleThin + 1, qPrintable(QString::number(thin)));
        bar->setValue(bar->maximum());
        const auto [top1, bottom1, thinToo] = handle(shot());
        QVERIFY2(bottom1 >= bar->height() - 4, qPrintable(QString::number(bottom1)));
        Q_UNUSED(top1);
        Q_UNUSED(bottom0);
        Q_UNUSED(thinToo);
        // Readable: the handle's middle stands out from the page.
        const QImage img = shot();
        // Twenty pixels above the handle's lower end and in the middle across, so the sample is
        // clear of the rounded tip.
        const QColor mid = img.pixelColor(bar->width() / 2, bottom1 - 20);
        QVERIFY2(std::abs(qGray(mid.rgb()) - qGray(page.rgb())) >= 40, qPrintable(mid.name()));
        grabToPng(&area, dark ? "scrollbar-dark" : "scrollbar-light");

        QTest::mouseMove(bar, QPoint(bar->width() / 2, bar->height() / 2));
        QTRY_VERIFY(bar->testAttribute(Qt::WA_UnderMouse));
        // Paints the bar at once, so the next picture already has the wide handle.
        bar->repaint();
        const auto [top2, bottom2, wide] = handle(shot());
        Q_UNUSED(top2);
        Q_UNUSED(bottom2);
        QVERIFY2(wide > thin && wide <= AppStyle::scrollHandleWide + 1, qPrintable(QString::number(wide)));
        // Moves the pointer off the bar, so the next row does not start with a hovered one.
        QTest::mouseMove(&area, QPoint(20, 20));
    }

    void cardShadowFollowsTheCard_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("change");
        for (bool dark : {false, true})
            for (const char *change : {"move", "grow", "shrink", "hide"})
                QTest::addRow("%s %s", dark ? "dark" : "light", change) << dark << QString(change);
    }
    // The shadow falls outside the card: when the card moves, resizes or
    // hides, its parent repaints the shadow's area at the old place (no
    // ghost stays) and at the new one (no shadow is cut off).
    void cardShadowFollowsTheCard()
    {
        QFETCH(bool, dark);
        QFETCH(QString, change);
        setMode(dark ? ThemeMode::dark : ThemeMode::light);
        QWidget host;
        host.setAutoFillBackground(true);
        host.resize(700, 500);
        // The card is placed by hand under the host, with no layout that could undo the move or
        // the new size.
        auto *card = new ui::VisionCard(new QWidget, QMargins(22, 22, 22, 22), false, {}, &host);
        card->setGeometry(80, 60, 220, 140);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The first full paint has to be over before recording starts; it covers everything and
        // would make the checks pass for nothing.
        QCoreApplication::processEvents();
        PaintRecorder recorder(&host);
        // Taken before the change, because the old place must be repainted as well.
        const QRect before = card->geometry();
        if (change == "move")
            card->move(320, 240);
        else if (change == "grow")
            card->resize(300, 200);
        else if (change == "shrink")
            card->resize(160, 90);
        else
            card->hide();
        // Waits for the first repaint and then handles what is still queued, so that paints of the
        // old and the new place are both in the region.
        QTRY_VERIFY(!recorder.painted.isEmpty());
        QCoreApplication::processEvents();
        const QMargins shadow = glassCardDecoration(false).shadowExtent().toMargins();
        // With a shadow of zero extent the checks would cover the card alone and miss the point of
        // the test.
        QVERIFY(!shadow.isNull());
        QVERIFY(covers(recorder.painted, before.marginsAdded(shadow)));
        // A hidden card has no new place, only the old one to clear.
        if (card->isVisible())
            QVERIFY(covers(recorder.painted, card->geometry().marginsAdded(shadow)));
    }

    // Painted badges and chips tell a screen reader what they show.
    void accessibleNames()
    {
        ui::StatusBadge badge("ONLINE", ui::Tint::rgba(brand::green));
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&badge);
        QCOMPARE(a->text(QAccessible::Name), "ONLINE");
        badge.setLabel("OFFLINE");
        // The same interface is asked again, so the name has to follow the label and not be a copy
        // made at the start.
        QCOMPARE(a->text(QAccessible::Name), "OFFLINE");

        ui::FilterChip chip("ALERT", true);
        QAccessibleInterface *c = QAccessible::queryAccessibleInterface(&chip);
        QCOMPARE(c->role(), QAccessible::Button);
        QCOMPARE(c->text(QAccessible::Name), "ALERT");
        QCOMPARE(c->text(QAccessible::Description), "Selected");
        chip.setSelected(false);
        // Leaving the selection empties the description instead of giving a second word for it.
        QCOMPARE(c->text(QAccessible::Description), QString());
    }

    void formFieldKinds_data() { gallery_data(); }
    // Every kind of form field in the form dialog: a multi-line field
    // looks like the one-line ones (fill, border, radius 12, the accent
    // line once focused), the switch of "Enabled" comes before its caption.
    void formFieldKinds()
    {
        QFETCH(bool, dark);
        setMode(dark ? ThemeMode::dark : ThemeMode::light);
        using K = ui::Field::Kind;
        // The record has no members: only the look is tested, so the second part of each field
        // definition is left empty.
        struct Rec {};
        ui::FormSpec<Rec> fields{{
            ui::FieldDef<Rec>{{.caption = "Name", .key = "name", .hint = "Acme Ltd"}, {}},
            ui::FieldDef<Rec>{{.caption = "Notes", .key = "notes", .hint = "Anything to know", .lines = 3}, {}},
            ui::FieldPair<Rec>{{{.caption = "Min threshold", .key = "min", .hint = "2.0", .kind = K::number}, {}},
                               {{.caption = "Max tags", .key = "max", .hint = "100", .kind = K::whole}, {}}},
            ui::FieldDef<Rec>{{.caption = "Password", .key = "password", .kind = K::password}, {}},
            ui::FormHeading{"Catalog"},
            ui::FieldDef<Rec>{{.caption = "Manufacturer", .key = "m", .kind = K::choice,
                               .choices = {{"a", "Acme"}, {"b", "Borealis"}}, .none = ui::kNoneChoice}, {}},
            ui::FieldDef<Rec>{{.caption = "Enabled", .key = "enabled", .kind = K::toggle, .initial = true,
                               .switchFirst = true}, {}},
        }};
        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(900, 900);
        window.show();
        auto *form = new ui::FormDialog(&window, "tag", false);
        // There is no record to read from, so the only starting value comes from the definitions,
        // here the switch's initial = true.
        form->describe(fields, std::optional<Rec>());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QApplication::setActiveWindow(form);
        const QString suffix = dark ? "-dark" : "-light";

        auto *notes = qobject_cast<QPlainTextEdit *>(form->control("notes"));
        QVERIFY(notes);
        auto *name = qobject_cast<QLineEdit *>(form->control("name"));
        // The first field takes the focus when the form opens. Waiting for that matters, because
        // its border is then in the accent colour and cannot serve as the plain one.
        QTRY_COMPARE(form->focusWidget(), name);
        // Takes a new picture on each call and reads the middle of the field's top edge, so it
        // shows the border as the focus stands at that moment.
        const auto outline = [&](QWidget *field) {
            const QImage img = form->grab().toImage();
            const QPoint at = field->mapTo(form, QPoint(field->width() / 2, 0));
            return img.pixelColor(at);
        };
        // Reads 8 px in from the bottom right corner, which is inside the border and away from the
        // text at the left.
        const auto inside = [&](QWidget *field) {
            const QImage img = form->grab().toImage();
            return img.pixelColor(field->mapTo(form, QPoint(field->width() - 8, field->height() - 8)));
        };
        const QColor surface = vc().surface;
        // The fill and the border of the multi-line field are the one-line
        // field's, over the dialog's surface.
        QCOMPARE_COLOR(inside(notes), over(vc().fill, surface), 3);
        QCOMPARE_COLOR(inside(name), over(vc().fill, surface), 3);
        QWidget *number = form->control("min"); // a one-line field without the focus
        QCOMPARE_COLOR(outline(notes), outline(number), 12);
        // Checked before and after focusing: the accent must come with the focus and not be there
        // from the start.
        QVERIFY(!near(outline(notes), QColor::fromRgba(brand::accent), 40));
        // With the mouse as the reason no focus ring is drawn, so the accent found is the field's
        // own border.
        notes->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(notes->hasFocus());
        QVERIFY(near(outline(notes), QColor::fromRgba(brand::accent), 40));
        // Rounded: its corner pixel is the dialog's surface.
        {
            const QImage img = form->grab().toImage();
            QCOMPARE_COLOR(img.pixelColor(notes->mapTo(form, QPoint(1, 1))), surface, 12);
        }
        // "Enabled": the switch, then its caption.
        auto *sw = form->control("enabled");
        // The switch and its caption share a row, so the caption is looked up from the switch's
        // parent; comparing x positions then gives their order.
        auto *caption = sw->parentWidget()->findChild<QWidget *>("switchCaption");
        QVERIFY(caption);
        QVERIFY(sw->mapTo(form, QPoint(0, 0)).x() < caption->mapTo(form, QPoint(0, 0)).x());
        grabToPng(form, "form-kinds" + suffix);

        // The drop-down's list: the surface, rounded, its corners showing
        // the dialog behind (no black or square corners without a
        // compositor).
        auto *choice = qobject_cast<QComboBox *>(form->control("m"));
        // Opened from the keyboard: the list shows the row, not a ring.
        choice->setFocus(Qt::TabFocusReason);
        // Alt+Down is the usual key for opening a combo box, so the list opens without any mouse
        // event.
        QTest::keyClick(choice, Qt::Key_Down, Qt::AltModifier);
        // The list lives in a window of its own, so it is grabbed separately and its corner is
        // mapped to the form through global coordinates.
        QWidget *popup = choice->view()->window();
        QTRY_VERIFY(popup->isVisible());
        QCoreApplication::processEvents();
        const QImage list = popup->grab().toImage();
        grabToPng(popup, "dropdown-open" + suffix);
        const QImage behind = form->grab().toImage();
        const QPoint corner = form->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0)));
        QCOMPARE_COLOR(list.pixelColor(0, 0), behind.pixelColor(corner), 12);
        // Three pixels from the right edge and halfway down, where no entry's text reaches.
        QCOMPARE_COLOR(list.pixelColor(list.width() - 3, list.height() / 2), surface, 3);
        // The ring may stay on the combo box itself, but it must not move into the list.
        QVERIFY(!FocusRing::target() || FocusRing::target()->window() != popup);
        for (int x = 2; x < 12; ++x) // no ring inside the list's edge
            QVERIFY(!near(list.pixelColor(x, list.height() / 2), QColor::fromRgba(brand::accent), 40));
        choice->hidePopup();
        delete form;
    }

    void contextMenu_data() { gallery_data(); }
    // A context menu in the same look: the surface, rounded, the window
    // behind in its corners, the entry under the keyboard on a tint.
    void contextMenu()
    {
        QFETCH(bool, dark);
        setMode(dark ? ThemeMode::dark : ThemeMode::light);
        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(500, 400);
        auto *field = ui::textField("Acme Ltd", "Cold chain");
        // No layout holds the field, so its parent and geometry are set by hand before the window
        // is shown.
        field->setParent(&window);
        field->setGeometry(40, 40, 300, field->sizeHint().height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Qt hands this menu over to the caller, so the test deletes it at the end.
        QMenu *menu = field->createStandardContextMenu();
        // popup() returns at once, unlike exec(), so the test can go on while the menu is open.
        menu->popup(window.mapToGlobal(QPoint(60, 100)));
        QTRY_VERIFY(menu->isVisible());
        // Makes one entry active so the saved picture has the tint; the samples below lie near the
        // bottom and left edges, away from that first entry.
        menu->setActiveAction(menu->actions().constFirst());
        QCoreApplication::processEvents();
        const QImage img = menu->grab().toImage();
        grabToPng(menu, QStringLiteral("context-menu-%1").arg(dark ? "dark" : "light"));
        // The menu is a separate window, so the window's picture shows what lies behind it; its
        // colour at the menu's corner is what the corner must repeat.
        const QColor page = window.grab().toImage().pixelColor(window.mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))));
        QCOMPARE_COLOR(img.pixelColor(0, 0), page, 12);
        QCOMPARE_COLOR(img.pixelColor(img.width() / 2, img.height() - 3), vc().surface, 3);
        QCOMPARE_COLOR(img.pixelColor(3, img.height() / 2), vc().surface, 3);
        menu->close();
        delete menu;
    }

    void spinnerInAccent()
    {
        ui::Spinner spinner(36, 4);
        spinner.show();
        const QImage img = renderOn(&spinner, Qt::white);
        int accent = 0;
        // Counts over the whole picture, because where the coloured part stands depends on the
        // moment; a handful of accent pixels is enough.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                accent += near(img.pixelColor(x, y), QColor::fromRgba(brand::accent), 6);
        QVERIFY(accent > 10);
    }
};

QTEST_MAIN(WidgetsGalleryTest)
#include "tst_widgets_gallery.moc"
