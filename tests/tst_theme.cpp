// The palette, its blending, the card look, fonts and the animated theme
// change over live widgets.

#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/vision_widgets.h"

#include <QApplication>
#include <QBackingStore>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <QElapsedTimer>

using namespace ruvo;

namespace {
// Counts its paints; paints the surface colour of the palette in force.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), vc().surface);
    }
};

bool near(QColor a, QColor b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// The box drawn as one antialiased path for the body and one for the
// border ring, the plain way: what a card's pieces must look like.
void paintBoxPlainly(QPainter &p, const CardDecoration &d, const QRectF &rect)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal h = d.borderWidth / 2;
    QPainterPath body;
    body.addRoundedRect(rect.adjusted(h, h, -h, -h), d.radius - h, d.radius - h);
    p.fillPath(body, d.brush(rect));
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRoundedRect(rect, d.radius, d.radius);
    const qreal w = d.borderWidth, inner = std::max<qreal>(0, d.radius - w);
    ring.addRoundedRect(rect.adjusted(w, w, -w, -w), inner, inner);
    p.fillPath(ring, d.borderColor);
    p.restore();
}

QImage blank(QSize size, qreal dpr)
{
    QImage img((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    return img;
}

// The first pixel (in device pixels) where the two differ by more than
// `tolerance` in a channel (alpha included), within `area`; empty if none.
QString firstDifference(const QImage &a, const QImage &b, const QRect &area, int tolerance)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) > tolerance || qAbs(qGreen(p) - qGreen(q)) > tolerance ||
                qAbs(qBlue(p) - qBlue(q)) > tolerance || qAbs(qAlpha(p) - qAlpha(q)) > tolerance)
                return QStringLiteral("(%1, %2): %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(p, 8, 16, QLatin1Char('0'))
                    .arg(q, 8, 16, QLatin1Char('0'));
        }
    return {};
}

CardDecoration lookNamed(const QString &name)
{
    return glassCardDecoration(name == QLatin1String("light") ? VisionColors::lightPalette()
                                                              : VisionColors::darkPalette(),
                               name == QLatin1String("dark highlighted"));
}

const QColor &field(const VisionColors &c, const QString &name)
{
    static const QStringList names = {"background", "surface", "sidebar", "border", "divider",
                                      "fill", "textStrong", "text", "textSecondary", "textMuted"};
    return c.role(Role(names.indexOf(name)));
}
} // namespace

class ThemeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void palettes_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<uint>("light");
        QTest::addColumn<uint>("dark");
        QTest::newRow("background") << "background" << 0xFFF7F8FCu << 0xFF0E1228u;
        QTest::newRow("surface") << "surface" << 0xFFFFFFFFu << 0xFF111634u;
        QTest::newRow("sidebar") << "sidebar" << 0xFFFFFFFFu << 0xFF0B0E20u;
        QTest::newRow("border") << "border" << 0xFFE2E8F0u << 0x14FFFFFFu;
        QTest::newRow("divider") << "divider" << 0xFFEDF2F7u << 0x0FFFFFFFu;
        QTest::newRow("fill") << "fill" << 0xFFF0F2F8u << 0xFF151B37u;
        QTest::newRow("textStrong") << "textStrong" << 0xFF0F152Cu << 0xFFFFFFFFu;
        QTest::newRow("text") << "text" << 0xFF1A202Cu << 0xFFD8E0F4u;
        QTest::newRow("textSecondary") << "textSecondary" << 0xFF4A5568u << 0xFFA0AEC0u;
        QTest::newRow("textMuted") << "textMuted" << 0xFF718096u << 0xFF718096u;
    }
    void palettes()
    {
        QFETCH(QString, role);
        QFETCH(uint, light);
        QFETCH(uint, dark);
        QCOMPARE(field(VisionColors::lightPalette(), role).rgba(), QRgb(light));
        QCOMPARE(field(VisionColors::darkPalette(), role).rgba(), QRgb(dark));
        QVERIFY(!VisionColors::lightPalette().isDark);
        QVERIFY(VisionColors::darkPalette().isDark);
        QCOMPARE(field(AppTheme::light().colors, role).rgba(), QRgb(light));
        QCOMPARE(field(AppTheme::dark().colors, role).rgba(), QRgb(dark));
    }

    void lerp_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<QString>("role");
        QTest::addColumn<uint>("expected");
        QTest::addColumn<bool>("isDark");
        // dark -> light
        QTest::newRow("t0 background") << 0.0 << "background" << 0xFF0E1228u << true;
        QTest::newRow("t1 background") << 1.0 << "background" << 0xFFF7F8FCu << false;
        // per channel: 0x0E..0xF7 at 0.5 = 0x83, 0x12..0xF8 = 0x85, 0x28..0xFC = 0x92
        QTest::newRow("half background") << 0.5 << "background" << 0xFF838592u << false;
        // alpha blends too: 0x14 -> 0xFF
        QTest::newRow("half border") << 0.5 << "border" << 0x8AF1F4F8u << false;
        QTest::newRow("just below half") << 0.49 << "textMuted" << 0xFF718096u << true;
        QTest::newRow("quarter text") << 0.25 << "text" << 0xFFA9B0C2u << true;
    }
    void lerp()
    {
        QFETCH(double, t);
        QFETCH(QString, role);
        QFETCH(uint, expected);
        QFETCH(bool, isDark);
        const VisionColors r = VisionColors::darkPalette().lerp(VisionColors::lightPalette(), t);
        QCOMPARE(QString::number(field(r, role).rgba(), 16), QString::number(expected, 16));
        QCOMPARE(r.isDark, isDark);
    }

    void lerpWithoutOtherIsThis()
    {
        const VisionColors &light = VisionColors::lightPalette();
        QVERIFY(light.lerp(nullptr, 0.7) == light);
        QVERIFY(light.lerp(light, 0.3) == light);
    }

    void cardLook()
    {
        const CardDecoration lightPlain = glassCardDecoration(VisionColors::lightPalette(), false);
        const CardDecoration lightHigh = glassCardDecoration(VisionColors::lightPalette(), true);
        QCOMPARE(lightPlain.radius, 20.0);
        QCOMPARE(lightPlain.fill->rgba(), 0xFFFFFFFFu);
        QCOMPARE(lightPlain.borderColor.rgba(), 0xFFE2E8F0u);
        QCOMPARE(lightPlain.borderWidth, 1.0);
        QCOMPARE(lightPlain.shadowColor.rgba(), 0x14101934u);
        QCOMPARE(lightPlain.shadowOffset, QPointF(0, 12));
        QCOMPARE(lightPlain.shadowBlur, 30.0);
        QVERIFY(!lightPlain.gradient);
        // The highlight changes nothing in the light look.
        QCOMPARE(lightHigh.fill, lightPlain.fill);
        QCOMPARE(lightHigh.gradient, false);
        QCOMPARE(lightHigh.shadowColor, lightPlain.shadowColor);

        const CardDecoration darkPlain = glassCardDecoration(VisionColors::darkPalette(), false);
        QCOMPARE(darkPlain.fill->rgba(), 0x8C111634u);
        QCOMPARE(darkPlain.borderColor.rgba(), 0x14FFFFFFu);
        QCOMPARE(darkPlain.shadowColor.rgba(), 0x33000000u);
        QCOMPARE(darkPlain.shadowOffset, QPointF(0, 18));
        QCOMPARE(darkPlain.shadowBlur, 40.0);
        const CardDecoration darkHigh = glassCardDecoration(VisionColors::darkPalette(), true);
        QVERIFY(darkHigh.gradient);
        QVERIFY(!darkHigh.fill);
        QCOMPARE(darkHigh.gradientColor0.rgba(), 0xF00E1228u);
        QCOMPARE(darkHigh.gradientColor1.rgba(), 0x7D0A0E21u);
        QCOMPARE(darkHigh.gradientStop0, 0.19);
        QCOMPARE(darkHigh.gradientStop1, 0.77);
        // From 20 % of the width on the top edge to 80 % on the bottom edge.
        const QBrush b = darkHigh.brush(QRectF(0, 0, 200, 100));
        const auto *g = static_cast<const QLinearGradient *>(b.gradient());
        QCOMPARE(g->start(), QPointF(40, 0));
        QCOMPARE(g->finalStop(), QPointF(160, 100));
    }

    void cardBoxLooksAsOnePath_data()
    {
        QTest::addColumn<QString>("look");
        QTest::addColumn<QRect>("box");
        QTest::addColumn<qreal>("dpr");
        const QRect boxes[] = {QRect(0, 0, 1100, 900), QRect(13, 7, 301, 203), QRect(0, 0, 40, 40),
                               QRect(5, 5, 44, 300), QRect(0, 0, 1132, 3500)};
        for (const char *look : {"light", "dark", "dark highlighted"})
            for (const QRect &box : boxes)
                for (const qreal dpr : {1.0, 2.0})
                    QTest::addRow("%s %dx%d at %d,%d @%gx", look, box.width(), box.height(), box.x(), box.y(), dpr)
                        << QString::fromLatin1(look) << box << dpr;
        // Not on whole pixels: the box is drawn as one path.
        QTest::addRow("dark at a fraction @1.5x") << QStringLiteral("dark") << QRect(3, 3, 400, 300) << 1.5;
    }

    // A big card is drawn in pieces (path corners, thin edges, a plain
    // middle): to the eye, within one step per channel, it is the one path.
    void cardBoxLooksAsOnePath()
    {
        QFETCH(QString, look);
        QFETCH(QRect, box);
        QFETCH(qreal, dpr);
        const CardDecoration d = lookNamed(look);
        const QSize canvas = box.size() + QSize(box.x() * 2, box.y() * 2);
        QImage plain = blank(canvas, dpr), drawn = blank(canvas, dpr);
        {
            QPainter p(&plain);
            paintBoxPlainly(p, d, QRectF(box));
        }
        {
            QPainter p(&drawn);
            p.translate(box.topLeft());
            d.paint(p, QRectF(QPointF(0, 0), QSizeF(box.size())));
        }
        const QString diff = firstDifference(drawn, plain, drawn.rect(), 1);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // A card repainted in part (a row below it changed) draws only what is
    // asked, and that as the whole card would.
    void cardPartlyRepaintedLooksAsTheWhole_data()
    {
        QTest::addColumn<QString>("look");
        QTest::addColumn<QRect>("part");
        for (const char *look : {"light", "dark", "dark highlighted"}) {
            QTest::addRow("%s, a corner", look) << QString::fromLatin1(look) << QRect(1096, 864, 36, 36);
            QTest::addRow("%s, a row across", look) << QString::fromLatin1(look) << QRect(0, 400, 1132, 19);
            QTest::addRow("%s, the left edge", look) << QString::fromLatin1(look) << QRect(0, 10, 4, 880);
            QTest::addRow("%s, the middle", look) << QString::fromLatin1(look) << QRect(300, 300, 200, 50);
        }
    }

    void cardPartlyRepaintedLooksAsTheWhole()
    {
        QFETCH(QString, look);
        QFETCH(QRect, part);
        ThemeController::instance().setMode(look == QLatin1String("light") ? ThemeMode::light : ThemeMode::dark,
                                            false);
        ui::VisionCard card(nullptr, QMargins(), look == QLatin1String("dark highlighted"));
        card.resize(1132, 900);
        QImage plain = blank(card.size(), 1);
        {
            QPainter p(&plain);
            paintBoxPlainly(p, glassCardDecoration(card.highlight()), QRectF(card.rect()));
        }
        // Drawn away from the target's corner, as a card inside a window is.
        const QPoint offset(37, 23);
        QImage target = blank(card.size() + QSize(offset.x(), offset.y()), 1);
        card.render(&target, part.topLeft() + offset, QRegion(part), {}); // the part lands at its own place
        const QImage drawn = target.copy(QRect(offset, card.size()));
        const QString inside = firstDifference(drawn, plain, part, 1);
        QVERIFY2(inside.isEmpty(), qPrintable(inside));
        // Nothing drawn outside the part.
        QImage outside = drawn;
        {
            QPainter p(&outside);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(part, Qt::transparent);
        }
        const QString spilled = firstDifference(outside, blank(card.size(), 1), outside.rect(), 0);
        QVERIFY2(spilled.isEmpty(), qPrintable(spilled));
    }

    // A window being resized asks for a new picture of each card and its
    // shadow at every step: the caches are costed in bytes and hold at most
    // their cap, a few tens of MB, however many sizes went by.
    void cachesKeepToTheirByteCap()
    {
        // Highlighted dark cards (a gradient) are kept as pictures at any size.
        ThemeController::instance().setMode(ThemeMode::dark, false);
        QWidget host;
        host.resize(1500, 1000);
        auto *card = new ui::VisionCard(nullptr, QMargins(), true, {}, &host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        for (int i = 0; i < 60; ++i) {
            card->setGeometry(40, 40, 900 + 6 * i, 500 + 3 * i);
            host.repaint();
            card->repaint(); // a size painted twice is kept
            const PictureCacheUse use = pictureCacheUse();
            QVERIFY2(use.pictureBytes <= use.pictureLimit, qPrintable(QString::number(use.pictureBytes)));
            QVERIFY(use.shadowBytes <= use.shadowLimit);
        }
        const PictureCacheUse use = pictureCacheUse();
        QVERIFY(use.pictureLimit >= 8 << 20 && use.pictureLimit <= 64 << 20);
        QVERIFY(use.shadowLimit <= 16 << 20);
        // Full: 60 pictures of 1.8 to 3.5 MB went in, each costed by its bytes.
        QVERIFY(use.pictureBytes > use.pictureLimit / 2);
        // The shadows of all these sizes share one set of slices.
        QVERIFY(use.shadowBytes > 0 && use.shadowBytes < 2 << 20);
    }

    // A big card of one colour is drawn straight at every paint: its picture
    // (several MB for a long log) would push every small card's out.
    void bigPlainCardsAreNotKept_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void bigPlainCardsAreNotKept()
    {
        QFETCH(bool, dark);
        ThemeController::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light, false);
        QWidget host;
        host.resize(1300, 1200);
        auto *small = new ui::VisionCard(nullptr, QMargins(), false, {}, &host);
        small->setGeometry(20, 20, 211, 97);
        auto *big = new ui::VisionCard(nullptr, QMargins(), false, {}, &host);
        big->setGeometry(20, 140, 1132, 1011);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const qsizetype before = pictureCacheUse().pictureBytes;
        for (int i = 0; i < 3; ++i)
            big->repaint();
        QCOMPARE(pictureCacheUse().pictureBytes, before);
        small->repaint();
        small->repaint(); // a size painted twice is kept
        QCOMPARE(pictureCacheUse().pictureBytes, before + 211 * 97 * 4);
    }

    void fontsInPixels_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<int>("px");
        QTest::addColumn<int>("weight");
        QTest::newRow("label") << appFont(11, 600, 1.0) << 11 << int(QFont::DemiBold);
        QTest::newRow("value") << appFont(26, 700) << 26 << int(QFont::Bold);
        QTest::newRow("caption") << appFont(12, 500) << 12 << int(QFont::Medium);
        QTest::newRow("headline small") << type::headlineSmall() << 24 << int(QFont::Bold);
        QTest::newRow("title medium") << type::titleMedium() << 16 << int(QFont::DemiBold);
    }
    void fontsInPixels()
    {
        QFETCH(QFont, font);
        QFETCH(int, px);
        QFETCH(int, weight);
        QCOMPARE(font.pixelSize(), px);
        QCOMPARE(font.pointSize(), -1);
        QCOMPARE(int(font.weight()), weight);
    }

    void brandGradientCorners()
    {
        const QLinearGradient g = brandGradient(QRectF(10, 10, 40, 40));
        QCOMPARE(g.start(), QPointF(10, 10));
        QCOMPARE(g.finalStop(), QPointF(50, 50));
        QCOMPARE(g.stops().first().second.rgba(), 0xFF34A1DDu);
        QCOMPARE(g.stops().last().second.rgba(), 0xFF5BBCE6u);
    }

    void immediateChangeSetsPaletteEverywhere()
    {
        auto &theme = ThemeController::instance();
        theme.setMode(ThemeMode::dark, false);
        QVERIFY(vc() == VisionColors::darkPalette());
        QCOMPARE(QApplication::palette().color(QPalette::Window), vc().background);
        QCOMPARE(QApplication::palette().color(QPalette::BrightText), vc().textStrong);
        QCOMPARE(QApplication::palette().color(QPalette::PlaceholderText), vc().textMuted);
        theme.setMode(ThemeMode::light, false);
        QVERIFY(vc() == VisionColors::lightPalette());
        QCOMPARE(QApplication::palette().color(QPalette::Window).rgba(), 0xFFF7F8FCu);
    }

    void animatedChangeRepaintsWithoutRebuilding()
    {
        auto &theme = ThemeController::instance();
        theme.setMode(ThemeMode::dark, false);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *edit = new QLineEdit;
        column->addWidget(edit);
        auto *label = new ui::TextLabel("Readers", type::titleMedium(), Role::textStrong);
        column->addWidget(label);
        auto *card = new ui::VisionCard(new QWidget);
        column->addWidget(card);
        window.resize(400, 300);
        window.show();
        QTest::keyClicks(edit, "typed text");
        QPointer<QLineEdit> editWatch(edit);
        QPointer<ui::VisionCard> cardWatch(card);

        QSignalSpy frames(&theme, &ThemeController::frame);
        QList<bool> darkFlags;
        QList<QRgb> backgrounds;
        connect(&theme, &ThemeController::frame, this, [&] {
            darkFlags << vc().isDark;
            backgrounds << vc().background.rgba();
        });
        QElapsedTimer clock;
        clock.start();
        theme.setMode(ThemeMode::light); // animated
        QVERIFY(theme.animating());
        QCOMPARE(theme.mode(), ThemeMode::light);
        QTRY_VERIFY(!theme.animating());
        QVERIFY(clock.elapsed() >= ThemeController::durationMs - 20);
        QVERIFY(frames.count() >= 3);
        QVERIFY(vc() == VisionColors::lightPalette());
        // Blended frames in between, and the dark flag flips once, half-way.
        QVERIFY(backgrounds.contains(backgrounds.first()) && backgrounds.size() >= 3);
        QVERIFY(std::any_of(backgrounds.begin(), backgrounds.end(), [](QRgb c) {
            return c != 0xFF0E1228u && c != 0xFFF7F8FCu;
        }));
        QCOMPARE(darkFlags.last(), false);
        int flips = 0;
        for (int i = 1; i < darkFlags.size(); ++i)
            flips += darkFlags[i] != darkFlags[i - 1];
        QVERIFY(flips <= 1);
        disconnect(&theme, &ThemeController::frame, this, nullptr);

        // Same widgets, same state, new colours.
        QVERIFY(editWatch && cardWatch);
        QCOMPARE(edit->text(), "typed text");
        QCOMPARE(label->palette().color(label->foregroundRole()), vc().textStrong);
        QCOMPARE(edit->palette().color(QPalette::Text), vc().text);
        ruvo::test::grabToPng(&window, "theme-after-change");
    }

    // The change cross-fades: the widgets get the new palette and are
    // pictured in it once at the start, nothing paints during the frames
    // (not even a spinner that turns), the window shows the two looks
    // blended by the palette's position, and at the end it repaints once.
    void changeCrossFadesWithoutRepainting()
    {
        auto &theme = ThemeController::instance();
        theme.setMode(ThemeMode::dark, false);
        QWidget window;
        window.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&window);
        auto *counter = new PaintCounter;
        counter->setFixedSize(120, 60);
        column->addWidget(counter);
        auto *spinner = new ui::Spinner(36, 4);
        column->addWidget(spinner);
        column->addWidget(new ui::VisionCard(new ui::TextLabel("Readers", type::titleMedium(), Role::textStrong)));
        window.resize(480, 320);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(40);
        struct Paints : QObject {
            int n = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                n += e->type() == QEvent::Paint;
                return false;
            }
        } spinnerPaints;
        spinner->installEventFilter(&spinnerPaints);
        QTRY_VERIFY(spinnerPaints.n > 0); // it turns

        const int before = counter->paints;
        theme.setMode(ThemeMode::light);
        QCOMPARE(theme.fadingWindows(), 1);
        QCOMPARE(counter->paints, before + 1); // the picture in the new look
        QCOMPARE(QApplication::palette().color(QPalette::Window), VisionColors::lightPalette().background);
        const int started = counter->paints;
        const int spinnerStarted = spinnerPaints.n;
        QTRY_VERIFY(vc().background != VisionColors::darkPalette().background &&
                    vc().background.red() > 0x40 && vc().background.red() < 0xB0);
        window.repaint(); // even a repaint of the whole window paints only the cross-fade
        QCOMPARE(counter->paints, started);
        QCOMPARE(spinnerPaints.n, spinnerStarted);
        QVERIFY(theme.animating());
        // What the window shows: the old and the new look blended as far as
        // the palette is.
        QPaintDevice *store = window.backingStore()->paintDevice();
        QCOMPARE(store->devType(), int(QInternal::Image));
        const QImage shown = static_cast<QImage *>(store)->copy();
        QVERIFY2(near(shown.pixelColor(3, 3), vc().background, 4),
                     qPrintable(shown.pixelColor(3, 3).name() + " " + vc().background.name()));

        QTRY_VERIFY(!theme.animating());
        QCOMPARE(theme.fadingWindows(), 0);
        QVERIFY(vc() == VisionColors::lightPalette());
        QTRY_VERIFY(counter->paints > started);
        const QImage after = window.grab().toImage();
        QVERIFY(near(after.pixelColor(3, 3), VisionColors::lightPalette().background, 1));
        QVERIFY(near(after.pixelColor(counter->x() + 10, counter->y() + 10), VisionColors::lightPalette().surface, 1));
    }

    void reversingMidwayStartsFromShownColours()
    {
        auto &theme = ThemeController::instance();
        theme.setMode(ThemeMode::light, false);
        theme.setMode(ThemeMode::dark);
        QTest::qWait(80);
        const VisionColors midway = vc();
        QVERIFY(!(midway == VisionColors::lightPalette()));
        theme.setMode(ThemeMode::light);
        // The first frame of the way back is not a jump to dark or light.
        QVERIFY(!(vc() == VisionColors::darkPalette()));
        QTRY_VERIFY(!theme.animating());
        QVERIFY(vc() == VisionColors::lightPalette());
    }
};

QTEST_MAIN(ThemeTest)
#include "tst_theme.moc"
