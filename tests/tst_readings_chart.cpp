// The readings chart: its rules as tables, the chart view's gaps in pixels,
// and the card driven with the mouse and the keyboard.

#include "platform/line_chart.h"
#include "screens/tags/readings_chart.h"
#include "support/test_util.h"

#include <QLineEdit>
#include <QPainter>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <limits>
#include <memory>

using namespace ruvo;
using namespace ruvo::readings;
using namespace ruvo::test;

// Tests the readings chart on three levels. The rule tests call the pure functions for ranges,
// labels, zooming and panning and compare plain values. The chart view tests build a chart::Model
// by hand, draw it into a transparent image and read single pixels. The card tests put a
// ReadingsCard on a shown page, send it real mouse and key events and look its parts up by object
// name. Qt Test runs each x_data() function first and then x() once per row of its table. The
// theme is process-wide state, so a test that turns it dark sets it back to light.
Q_DECLARE_METATYPE(OptDouble)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// 2025-03-07 14:05:09 UTC, and readings from there at given second offsets.
const QDateTime kStart(QDate(2025, 3, 7), QTime(14, 5, 9), Qt::UTC);

// Builds one reading per offset. Without values they cycle from 20 to 26, for tests that care only
// about times. When values are given there must be at least as many as offsets, since both lists
// share the index i.
QList<TagReading> readingsAt(const QList<double> &seconds, const QList<double> &values = {})
{
    QList<TagReading> out;
    // Offsets are rounded to whole milliseconds rather than cut, because a product such as 301.8 *
    // 1000 can land just under the whole number in binary floating point.
    for (int i = 0; i < seconds.size(); ++i)
        out.append({values.isEmpty() ? 20.0 + i % 7 : values[i],
                    kStart.addMSecs(qint64(std::llround(seconds[i] * 1000)))});
    return out;
}

// n readings a minute apart, values wandering around 21.
QList<TagReading> series(int n)
{
    // The two sine waves add at most 3.1 either way, so the values stay between 17.9 and 24.1.
    // With thresholds of 2 and 8 they are all above high; with 2 and 30 they are all in range.
    QList<TagReading> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append({21 + 2.5 * std::sin(i / 9.0) + 0.6 * std::sin(i / 2.3), kStart.addSecs(60 * i)});
    return out;
}

// Either threshold may be left unset, which tells a tag without a limit apart from one whose limit
// is 0.
Tag tagWith(OptDouble low, OptDouble high, OptText unit = QStringLiteral("\u00B0C"))
{
    Tag t;
    t.id = QStringLiteral("t1");
    t.name = QStringLiteral("Cold room 3");
    t.minThreshold = low;
    t.maxThreshold = high;
    t.unit = unit;
    return t;
}

// A page behind the card, as the screen has it (the card is translucent in
// the dark look).
struct Page {
    // The page owns the card: adding it to the page's layout makes it a child of the page, so it
    // is deleted along with the page and the raw pointer needs no delete.
    std::unique_ptr<QWidget> page = std::make_unique<QWidget>();
    ReadingsCard *card = new ReadingsCard;
    explicit Page(int width)
    {
        page->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(page.get());
        column->setContentsMargins(24, 24, 24, 40);
        column->addWidget(card);
        column->addStretch(1);
        // 48 is the sum of the left and right margins, so the width passed in is the width the
        // card itself gets.
        page->resize(width + 48, 900);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }
    // Call this after a change that can alter the card's height and before using pixel positions
    // or taking a picture. The page only grows, and handling the pending events lets the layout
    // put the children in their final places.
    void settle()
    {
        page->resize(page->width(), std::max(page->height(), page->layout()->totalHeightForWidth(page->width())));
        QCoreApplication::processEvents();
    }
    template <typename T> T *find(const char *name) const { return card->findChild<T *>(QLatin1String(name)); }
    // Gives the text of a label or button, or an empty string when it is hidden or absent, so one
    // comparison checks both the text and its visibility. Labels are tried first; the zoom pill,
    // for one, is found as a button.
    QString text(const char *name) const
    {
        if (auto *l = find<QLabel>(name))
            return l->isVisibleTo(card) ? l->text() : QString();
        if (auto *b = find<QAbstractButton>(name))
            return b->isVisibleTo(card) ? b->text() : QString();
        return {};
    }
    // Visibility is asked relative to the card, so the answer depends on the card's own show and
    // hide decisions and not on the state of the window around it.
    bool shown(const char *name) const
    {
        auto *w = find<QWidget>(name);
        return w && w->isVisibleTo(card);
    }
};

// The chart alone on a transparent image (no window background).
QImage render(QWidget &w)
{
    // The image must be cleared first because a new QImage holds undefined pixels. As the window
    // background is left out too, alpha 0 afterwards means that nothing was drawn there, which the
    // gap and edge tests rely on.
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// Counts the mouse events that reach it.
class CountingWidget : public QWidget {
public:
    // The counters are public so that a test can check that a recognizer watching this widget does
    // not swallow its events.
    int presses = 0, moves = 0, releases = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void mouseMoveEvent(QMouseEvent *) override { ++moves; }
    void mouseReleaseEvent(QMouseEvent *) override { ++releases; }
};

// The colour tests leave room for antialiasing and blending at the edges. Neither looks at alpha,
// so places that must stay empty are checked with alpha() == 0 instead.
bool reddish(QColor c) { return c.red() > 150 && c.green() < 90 && c.blue() < 90; }
bool bluish(QColor c) { return c.blue() > 150 && c.red() < 90; }

} // namespace

// Qt Test runs the private slots in the order they are declared, apart from the _data functions,
// which it pairs with their tests by name. A new table test therefore needs both functions with
// matching names.
class ReadingsChartTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the other tests, so the time zone is fixed before a local time is
    // formatted, and the palette is the light one when the first pixels are compared.
    void initTestCase()
    {
        // A zone away from UTC with summer time, so local and UTC differ.
        qputenv("TZ", "Europe/Berlin");
        ThemeController::instance().setMode(ThemeMode::light, false);
    }

    // ---- the rules ----

    void valueRange_data()
    {
        QTest::addColumn<double>("dMin");
        QTest::addColumn<double>("dMax");
        QTest::addColumn<OptDouble>("low");
        QTest::addColumn<OptDouble>("high");
        QTest::addColumn<double>("minY");
        QTest::addColumn<double>("maxY");
        QTest::addColumn<double>("step");
        const OptDouble none;
        // The pair rule: the band plus a quarter each side, no padding.
        QTest::newRow("pair") << 20.3 << 23.9 << OptDouble(2) << OptDouble(8) << 0.0 << 24.0 << 3.0;
        // The pair 4.5 and 5.5 has a band of 1, so a quarter each side gives 4.25 to 5.75. The
        // data from 4 to 6 is wider and sets the range, and no padding is added to it.
        QTest::newRow("pair inside data") << 4.0 << 6.0 << OptDouble(4.5) << OptDouble(5.5) << 4.0 << 6.0 << 0.5;
        QTest::newRow("no thresholds") << 20.0 << 21.0 << none << none << 19.5 << 21.5 << 0.5;
        QTest::newRow("flat") << 5.0 << 5.0 << none << none << 4.5 << 5.5 << 0.5;
        // The reach rule: a threshold within twice the span is included.
        QTest::newRow("high within reach") << 3.0 << 10.0 << none << OptDouble(20) << 0.0 << 24.0 << 3.0;
        // The data spans 7, so the reach above it ends at 10 + 2 * 7 = 24. A high of 20 is inside
        // and stretches the axis; 25 is outside and is left off, so a far threshold can't flatten
        // the line.
        QTest::newRow("high beyond reach") << 3.0 << 10.0 << none << OptDouble(25) << 1.5 << 12.0 << 1.5;
        QTest::newRow("low within reach") << 10.0 << 12.0 << OptDouble(6) << none << 5.0 << 13.0 << 1.0;
        // The span is 2, which puts the lower end of the reach at 10 - 2 * 2 = 6. Exactly 6 still
        // counts as within reach, while 5.9 does not.
        QTest::newRow("low beyond reach") << 10.0 << 12.0 << OptDouble(5.9) << none << 9.5 << 12.5 << 0.5;
        // Equal thresholds are no pair: each is judged by reach.
        QTest::newRow("equal pair") << 20.0 << 21.0 << OptDouble(8) << OptDouble(8) << 19.5 << 21.5 << 0.5;
        // 8 lies within the data from 7 to 9, so it counts as near but doesn't widen the range
        // beyond the usual padding.
        QTest::newRow("equal pair near") << 7.0 << 9.0 << OptDouble(8) << OptDouble(8) << 6.5 << 9.5 << 0.5;
        // The band of 5 gives a quarter of 1.25, so the range is -21.25 to -13.75 before it is
        // moved out to whole steps of 1: down to -22 and up to -13. Rounding must go outwards
        // below zero too, not towards zero.
        QTest::newRow("negative") << -18.4 << -16.1 << OptDouble(-20) << OptDouble(-15) << -22.0 << -13.0 << 1.0;
    }
    void valueRange()
    {
        QFETCH(double, dMin);
        QFETCH(double, dMax);
        QFETCH(OptDouble, low);
        QFETCH(OptDouble, high);
        QFETCH(double, minY);
        QFETCH(double, maxY);
        QFETCH(double, step);
        // The namespace is written out because the test slot of the same name hides the function
        // inside this class.
        const YRange r = readings::valueRange(dMin, dMax, {low, high});
        QCOMPARE(r.minY, minY);
        QCOMPARE(r.maxY, maxY);
        QCOMPARE(r.step, step);
        // The step is a multiple of 0.5 and at least 0.5; the range holds the data.
        QCOMPARE(std::fmod(r.step, 0.5), 0.0);
        // Comparing with <= and >= lets a reading sit right on the edge, as 4 and 6 do in the row
        // with the pair inside the data.
        QVERIFY(r.minY <= dMin && r.maxY >= dMax);
    }

    // Readings at the ends of the number line still make an axis: every
    // bound finite, the data inside, and the chart draws its line.
    void extremeValues_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<OptDouble>("low");
        QTest::addColumn<OptDouble>("high");
        const double top = std::numeric_limits<double>::max();
        const OptDouble none;
        // The distance between these two values is 2e308, which is more than a double can hold, so
        // a range computed as plain maximum minus minimum would be infinite.
        QTest::newRow("plus and minus 1e308") << QList<double>{1e308, -1e308, 0, 1e308} << none << none;
        QTest::newRow("the largest doubles") << QList<double>{top, -top, top, -top} << none << none;
        // A flat run at the largest double has no span, and there is no finite number above it to
        // pad with.
        QTest::newRow("the largest, flat") << QList<double>{top, top, top, top} << none << none;
        QTest::newRow("with thresholds at the ends") << QList<double>{1e308, -1e308, 0, 5} << OptDouble(-top)
                                                      << OptDouble(top);
        // The data is ordinary here, but the thresholds form a pair whose band overflows. The data
        // still has to end up inside a finite axis.
        QTest::newRow("small data, huge thresholds") << QList<double>{4, 5, 6, 5} << OptDouble(-1e308)
                                                      << OptDouble(1e308);
    }
    void extremeValues()
    {
        QFETCH(QList<double>, values);
        QFETCH(OptDouble, low);
        QFETCH(OptDouble, high);
        const auto list = readingsAt({0, 60, 120, 180}, values);
        // The window 0 to 3 takes in all four readings, so each extreme value counts.
        const YRange r = readings::valueRange(list, Window{0, 3}, {low, high});
        QVERIFY2(std::isfinite(r.minY) && std::isfinite(r.maxY) && std::isfinite(r.step) && r.step > 0,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(r.minY).arg(r.maxY).arg(r.step)));
        // The range must not be empty, since mapping a value to a pixel divides by the height of
        // the range.
        QVERIFY(r.maxY > r.minY);
        for (double v : values)
            QVERIFY(r.minY <= v && v <= r.maxY);
        // Labels a person can read: no 300-digit numbers, the edges bare.
        const QList<double> marks = chart::multiplesWithin(r.minY, r.maxY, r.step);
        // Without this check an empty list of marks would let the label loop below pass without
        // testing anything.
        QVERIFY(!marks.isEmpty());
        for (double v : marks)
            QVERIFY2(readings::leftLabel(v, r).size() <= 9, qPrintable(readings::leftLabel(v, r)));
        QCOMPARE(readings::leftLabel(r.minY, r), QString());
        QCOMPARE(readings::leftLabel(r.maxY, r), QString());

        // The same data now goes through the whole card, because finite bounds alone don't prove
        // that the mapping to pixels stays finite as well.
        Page page(700);
        page.card->setTag(tagWith(low, high));
        page.card->setReadings(list);
        page.settle();
        auto *chart = page.find<QWidget>("readingsChart");
        QVERIFY(chart && chart->isVisibleTo(page.card));
        const QImage img = render(*chart);
        const QColor accent = QColor::fromRgba(brand::accent);
        // Counts nearly opaque pixels within 20 of the accent colour in each channel. Four dots of
        // radius 1.4 cover about 25 pixels, so more than 100 can't come from the dots alone and
        // shows that the line was drawn.
        int line = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                line += c.alpha() > 200 && qAbs(c.red() - accent.red()) < 20 && qAbs(c.green() - accent.green()) < 20
                    && qAbs(c.blue() - accent.blue()) < 20;
            }
        QVERIFY2(line > 100, qPrintable(QString::number(line)));
    }

    void valueRangeOfWindow()
    {
        // Only the window's readings count, so zooming rescales the axis.
        const auto list = readingsAt({0, 60, 120, 180, 240}, {1, 20, 21, 20.5, 40});
        // The window holds 20, 21 and 20.5, so the 1 and the 40 just outside it must not count.
        // The result is the same as for data from 20 to 21 without thresholds.
        QCOMPARE(readings::valueRange(list, Window{1, 3}, {}), (YRange{19.5, 21.5, 0.5}));
        QCOMPARE(readings::valueRange(list, Window{0, 4}, {}).maxY, 45.5);
    }

    // The rows list the labels that remain after the top and bottom edges are left bare: 0..24 by
    // 3 has no label at 0 or 24. In the row across zero the middle label must read 0.0, without a
    // minus sign.
    void leftLabels_data()
    {
        QTest::addColumn<double>("minY");
        QTest::addColumn<double>("maxY");
        QTest::addColumn<double>("step");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("0..24 by 3") << 0.0 << 24.0 << 3.0
                                    << QStringList{"3.0", "6.0", "9.0", "12.0", "15.0", "18.0", "21.0"};
        QTest::newRow("single") << 4.5 << 5.5 << 0.5 << QStringList{"5.0"};
        QTest::newRow("across zero") << -1.5 << 1.5 << 0.5 << QStringList{"-1.0", "-0.5", "0.0", "0.5", "1.0"};
    }
    void leftLabels()
    {
        QFETCH(double, minY);
        QFETCH(double, maxY);
        QFETCH(double, step);
        QFETCH(QStringList, labels);
        const YRange r{minY, maxY, step};
        QStringList shown;
        // leftLabel answers with an empty string where no label belongs, so skipping empty texts
        // leaves what a user would see.
        for (double v : chart::labelPositions(minY, maxY, step))
            if (const QString t = leftLabel(v, r); !t.isEmpty())
                shown.append(t);
        QCOMPARE(shown, labels);
    }

    // The limits are inclusive: up to 200 visible readings have dots, and up to 500 have a curved
    // line. Each limit is tested at its last value and at the next one.
    void shapes_data()
    {
        QTest::addColumn<int>("visible");
        QTest::addColumn<bool>("curved");
        QTest::addColumn<bool>("dots");
        QTest::newRow("200") << 200 << true << true;
        QTest::newRow("201") << 201 << true << false;
        QTest::newRow("500") << 500 << true << false;
        QTest::newRow("501") << 501 << false << false;
    }
    void shapes()
    {
        QFETCH(int, visible);
        QFETCH(bool, curved);
        QFETCH(bool, dots);
        QCOMPARE(curvedFor(visible), curved);
        QCOMPARE(inRangeDotsFor(visible), dots);
        // The model follows: the main line's shape and its in-range dots.
        const auto list = series(visible + 10);
        // The window starts at 5 and leaves 10 readings out, so the test fails if the whole list
        // is counted instead of the window. For 200 visible the list has 210, which by itself
        // would lose the dots. The input keeps the address of the list, so the list must outlive
        // it.
        ChartInput in{&list, {}, Window{5, 5 + visible - 1}, {}, false, false};
        const chart::Model m = chartModel(in);
        const chart::Series &line = m.series[mainSeriesIndex(in)];
        QCOMPARE(line.curved, curved);
        // The first series must have the same shape as the main line, or the two would drift apart
        // between the readings.
        QCOMPARE(m.series[0].curved, curved);
        // There are no thresholds here, so every reading is in range and a missing dot can only
        // come from the number of visible readings. Reading 7 is inside the window in each row.
        QCOMPARE(line.dot(7).has_value(), dots);
    }

    void chartSeries()
    {
        // 5 and 6 above high, 2 alone above high, 9 below low.
        const auto list = readingsAt({0, 60, 120, 180, 240, 300, 360, 420, 480, 540, 600},
                                     {5, 5, 12, 5, 5, 12, 13, 8, 5, 1, 5});
        ChartInput in{&list, {2.0, 8.0}, Window{0, 10}, QStringLiteral("\u00B0C"), false, false};
        const chart::Model m = chartModel(in);
        // This comparison ends the test when it fails, which keeps the fixed indexes below from
        // reaching past the list.
        QCOMPARE(m.series.size(), 4);
        QCOMPARE(mainSeriesIndex(in), 3);
        // Lists the positions where a series has a value. Readings that don't belong to a series
        // stay in it as NaN points, so a position in the series is also the reading's index and
        // runs are split where readings are missing.
        auto present = [](const chart::Series &s) {
            QList<int> at;
            for (int i = 0; i < s.points.size(); ++i)
                if (!std::isnan(s.points[i].y()))
                    at.append(i);
            return at;
        };
        // Reading 7 has the value 8, equal to high, and so is not part of the run above high: only
        // 12, 12 and 13 are. The single reading at 2 is kept although a run of one point has no
        // line.
        QCOMPARE(present(m.series[1]), (QList<int>{2, 5, 6}));
        QCOMPARE(present(m.series[2]), QList<int>{9});
        // Each coloured area stops at its own threshold, so it covers just the part beyond the
        // limit and not the space down to the axis.
        QCOMPARE(m.series[1].fill->cutOff, OptDouble(8));
        QCOMPARE(m.series[2].fill->cutOff, OptDouble(2));
        // 7 equals high: in range, an accent dot (m <= 200); 2 is red with a ring.
        const chart::Series &line = m.series[3];
        QCOMPARE(line.dot(7)->color, QColor::fromRgba(brand::accent));
        QCOMPARE(line.dot(7)->radius, 1.4);
        QCOMPARE(line.dot(2)->color, QColor::fromRgba(0xFFEF4444));
        QCOMPARE(line.dot(2)->ringWidth, 0.8);
        QCOMPARE(line.dot(9)->color, QColor::fromRgba(0xFFC084FC));
        QCOMPARE(m.lines.size(), 2);
        QCOMPARE(m.lines[0].label, QStringLiteral("High 8.0\u00B0C"));
        QCOMPARE(m.lines[1].label, QStringLiteral("Low 2.0\u00B0C"));
        QVERIFY(m.touchEnabled);
        // Box select switches touching off in the model, so a drag that marks a range doesn't
        // bring up tooltips on the way.
        in.boxSelect = true;
        QVERIFY(!chartModel(in).touchEnabled);
    }

    // Marks sit on multiples of a step, and both ends of the window are added. From 20 to 59 the
    // step is 10, giving 20, 30, 40 and 50, and 59 is labelled although it is no multiple. The
    // multiples count from reading 0 and not from the window's start, so marks don't slide along
    // with a pan.
    void bottomLabels_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QList<double>>("positions");
        QTest::newRow("100") << 0 << 99 << QList<double>{0, 25, 50, 75, 99};
        QTest::newRow("zoomed") << 20 << 59 << QList<double>{20, 30, 40, 50, 59};
        QTest::newRow("two") << 0 << 1 << QList<double>{0, 1};
        QTest::newRow("absolute multiples") << 3 << 12 << QList<double>{3, 6, 9, 12};
    }
    void bottomLabels()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QList<double>, positions);
        QCOMPARE(bottomLabelPositions(Window{start, end}), positions);
    }

    void timeLabels_data()
    {
        QTest::addColumn<double>("span");
        QTest::addColumn<bool>("utc");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // 14:05:09 UTC is 15:05:09 in Berlin (winter time).
        QTest::newRow("599 s local") << 599.0 << false << "03/07\n15:05:09" << "03/07\n15:15:08";
        // The span is cut to whole seconds before it is compared with the limit of 600, so 599.9
        // still shows seconds. The last reading is at 14:15:08.9 UTC, and its label is cut to 08
        // as well.
        QTest::newRow("599.9 s counts as 599") << 599.9 << false << "03/07\n15:05:09" << "03/07\n15:15:08";
        QTest::newRow("600 s local") << 600.0 << false << "03/07\n15:05" << "03/07\n15:15";
        QTest::newRow("600 s utc") << 600.0 << true << "03/07\n14:05" << "03/07\n14:15";
        // Ten hours after 14:05:09 is past midnight, so the date in the label has to come from the
        // reading and not from the start of the window.
        QTest::newRow("across midnight utc") << 36000.0 << true << "03/07\n14:05" << "03/08\n00:05";
    }
    void timeLabels()
    {
        QFETCH(double, span);
        QFETCH(bool, utc);
        QFETCH(QString, first);
        QFETCH(QString, last);
        const auto list = readingsAt({0, span / 2, span});
        const bool seconds = timesWithSeconds(windowSpanSeconds(list, Window{0, 2}));
        QCOMPARE(bottomLabel(0, list, seconds, utc), first);
        // A position between two readings belongs to the earlier one, so 2.9 gives reading 2.
        // Positions before the first or after the last reading give an empty label instead of
        // reading outside the list.
        QCOMPARE(bottomLabel(2.9, list, seconds, utc), last);
        QCOMPARE(bottomLabel(3, list, seconds, utc), QString());
        QCOMPARE(bottomLabel(-1, list, seconds, utc), QString());
    }

    void tooltip_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<OptText>("unit");
        QTest::addColumn<bool>("utc");
        QTest::addColumn<QString>("text");
        const QDateTime summer(QDate(2025, 7, 1), QTime(9, 0, 0), Qt::UTC);
        QTest::newRow("above, utc") << 23.914 << kStart << OptText("\u00B0C") << true
                                    << QString("23.91 \u00B0C  \u25B2 above high\nMar 7 \u00B7 14:05:09 UTC");
        QTest::newRow("above, local") << 23.914 << kStart << OptText("\u00B0C") << false
                                      << QString("23.91 \u00B0C  \u25B2 above high\nMar 7 \u00B7 15:05:09");
        // In July Berlin is two hours ahead of UTC, so 09:00 becomes 11:00, while the March rows
        // are one hour ahead. The offset must therefore be taken for the reading's own date.
        QTest::newRow("below, summer") << 1.5 << summer << OptText("%") << false
                                       << QString("1.50 %  \u25BC below low\nJul 1 \u00B7 11:00:00");
        QTest::newRow("equal to high") << 8.0 << kStart << OptText("\u00B0C") << true
                                       << QString("8.00 \u00B0C\nMar 7 \u00B7 14:05:09 UTC");
        // Without a unit the blank after the number stays, so the first line ends in a space.
        QTest::newRow("no unit") << 5.0 << kStart << OptText() << true << QString("5.00 \nMar 7 \u00B7 14:05:09 UTC");
    }
    void tooltip()
    {
        QFETCH(double, value);
        QFETCH(QDateTime, at);
        QFETCH(OptText, unit);
        QFETCH(bool, utc);
        QFETCH(QString, text);
        // The value is shown with two decimals, 23.914 as 23.91, and is judged against thresholds
        // of 2 and 8. The note about high or low appears only beyond a limit, and the UTC suffix
        // only when UTC is asked for.
        QCOMPARE(tooltipText({value, at}, unit.value_or(QString()), {2.0, 8.0}, utc), text);
    }

    void samplingInterval_data()
    {
        QTest::addColumn<QList<double>>("seconds");
        QTest::addColumn<std::optional<qint64>>("interval");
        // The gaps are 60, 0 and 120 seconds. The zero gap is dropped, and of the two that remain
        // the upper one is taken as the median: 120.
        QTest::newRow("upper median") << QList<double>{0, 60, 60, 180} << std::optional<qint64>(120);
        QTest::newRow("odd count") << QList<double>{0, 10, 40, 100} << std::optional<qint64>(30);
        // Two gaps of 0.9 seconds are dropped and leave only 300. Bursts of readings within a
        // second would otherwise pull the interval down to nothing.
        QTest::newRow("sub-second gaps dropped") << QList<double>{0, 0.9, 1.8, 301.8} << std::optional<qint64>(300);
        // Readings that share a single timestamp leave no usable gap, so there is no interval at
        // all rather than one of 0.
        QTest::newRow("one timestamp") << QList<double>{5, 5, 5} << std::optional<qint64>();
        QTest::newRow("one reading") << QList<double>{5} << std::optional<qint64>();
    }
    void samplingInterval()
    {
        QFETCH(QList<double>, seconds);
        QFETCH(std::optional<qint64>, interval);
        QCOMPARE(_samplingIntervalSeconds(readingsAt(seconds)), interval);
    }

    void fmtHms()
    {
        QCOMPARE(_fmtHms(120), QStringLiteral("00:02:00"));
        QCOMPARE(_fmtHms(300), QStringLiteral("00:05:00"));
        QCOMPARE(_fmtHms(3661), QStringLiteral("01:01:01"));
        // Hours run on past 24 instead of turning into days, so an interval of a day and an hour
        // reads 25:00:00.
        QCOMPARE(_fmtHms(25 * 3600), QStringLiteral("25:00:00"));
    }

    void thresholdText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptDouble>("value");
        QTest::newRow("blanks around") << " 4.5 " << OptDouble(4.5);
        QTest::newRow("negative") << "-18" << OptDouble(-18);
        QTest::newRow("empty") << "" << OptDouble();
        QTest::newRow("letters") << "abc" << OptDouble();
        // Qt's number parser accepts "inf" and "nan" as doubles, so parsing alone is not enough.
        // The value must also be finite, or it would reach the axis range and the status
        // comparisons.
        QTest::newRow("inf") << "inf" << OptDouble();
        QTest::newRow("nan") << "nan" << OptDouble();
        QTest::newRow("overflow") << "1e400" << OptDouble();
    }
    void thresholdText()
    {
        QFETCH(QString, text);
        QFETCH(OptDouble, value);
        QCOMPARE(parseThreshold(text), value);
    }

    // Both limits belong to the range: a reading equal to a threshold is in range, and the
    // smallest step beyond it is not. With no thresholds set, no value can be out of range.
    void status()
    {
        const Thresholds t{2.0, 8.0};
        QCOMPARE(statusOf(8.0, t), Status::inRange);
        QCOMPARE(statusOf(8.01, t), Status::aboveHigh);
        QCOMPARE(statusOf(2.0, t), Status::inRange);
        QCOMPARE(statusOf(1.99, t), Status::belowLow);
        QCOMPARE(statusOf(100, {}), Status::inRange);
        // Overrides win over the tag's own thresholds, each on its own.
        const Thresholds e = effectiveThresholds(tagWith(2.0, 8.0), std::nullopt, 6.0);
        QCOMPARE(e.low, OptDouble(2.0));
        QCOMPARE(e.high, OptDouble(6.0));
    }

    void zoomMapping_data()
    {
        QTest::addColumn<double>("W");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("zoomStart"); // -1: no zoom
        QTest::addColumn<int>("zoomEnd");
        // The plot begins 40 px from the left, so 540 leaves 500 px for the steps from 0 to 99.
        // 140 px gives 100 / 500 * 99 = 19.8, which rounds to 20, and 340 px gives 59.4, which
        // rounds to 59.
        QTest::newRow("drag") << 540.0 << 0 << 99 << 140.0 << 340.0 << 20 << 59;
        QTest::newRow("backwards") << 540.0 << 0 << 99 << 340.0 << 140.0 << 20 << 59;
        QTest::newRow("whole zoomed window") << 540.0 << 20 << 59 << 40.0 << 540.0 << 20 << 59;
        // Both ends lie in the label strip and are held at the plot's left edge, so the drag has
        // no length left.
        QTest::newRow("left of the plot") << 540.0 << 0 << 99 << 10.0 << 30.0 << -1 << -1;
        QTest::newRow("exactly 8 px") << 540.0 << 0 << 99 << 300.0 << 308.0 << -1 << -1;
        // The drag must be longer than 8 px; exactly 8 is still taken as a slip of the hand. Here
        // 300 px gives 51.48 and 308.5 px gives 53.16, so the zoom runs from 51 to 53.
        QTest::newRow("8.5 px") << 540.0 << 0 << 99 << 300.0 << 308.5 << 51 << 53;
        // With four readings 200 px gives 0.96 and 220 px gives 1.08. Both round to reading 1, and
        // a window of a single reading is no zoom.
        QTest::newRow("one reading") << 540.0 << 0 << 3 << 200.0 << 220.0 << -1 << -1;
        // The plot is 400 px wide and the window has four steps, so 90 px falls on exactly 0.5 and
        // goes up to 1.
        QTest::newRow("half rounds away") << 440.0 << 0 << 4 << 90.0 << 440.0 << 1 << 4;
        // All 40 px are label strip, which leaves a plot of no width. The answer must be no zoom,
        // without a division by zero.
        QTest::newRow("no width") << 40.0 << 5 << 9 << 0.0 << 40.0 << -1 << -1;
    }
    void zoomMapping()
    {
        QFETCH(double, W);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, zoomStart);
        QFETCH(int, zoomEnd);
        const auto z = _applyDragZoom(from, to, W, Window{start, end});
        QCOMPARE(z.has_value(), zoomStart >= 0);
        if (z) {
            QCOMPARE(z->first, zoomStart);
            QCOMPARE(z->second, zoomEnd);
        }
        // A drag without a starting point can't zoom, whatever the other numbers are.
        QCOMPARE(_applyDragZoom(std::nullopt, to, W, Window{start, end}).has_value(), false);
    }

    void panBar()
    {
        // The window of 40 readings has a width of 39 steps out of 99. The thumb is 39 / 99 * 600
        // = 236.36 px and the track is the rest, 363.64. There are 60 possible steps for the
        // start, so a start of 20 puts the thumb at 20 / 60 of the track, 121.21 px.
        const PanBar bar = panBarGeometry(100, Window{20, 59}, 600);
        QVERIFY(!bar.empty);
        QCOMPARE(bar.w, 39.0);
        QCOMPARE(bar.room, 60.0);
        QVERIFY(qAbs(bar.thumb - 236.36) < 0.01);
        QVERIFY(qAbs(bar.track - 363.64) < 0.01);
        QVERIFY(qAbs(bar.left - 121.21) < 0.01);
        // A press at 500 centres the thumb there: held at the track's end.
        QCOMPARE(moveToLeft(bar, 500 - bar.thumb / 2, 20), (std::optional<std::pair<int, int>>({60, 99})));
        QCOMPARE(moveToLeft(bar, -50, 20), (std::optional<std::pair<int, int>>({0, 39})));
        QCOMPARE(moveToLeft(bar, bar.left, 20), std::nullopt); // the same start: nothing
        QCOMPARE(moveToLeft(bar, bar.left, std::nullopt), (std::optional<std::pair<int, int>>({20, 59})));
        // In proportion the thumb would be about 1.3 px wide here, so a smallest width of 36 px
        // keeps it wide enough to grab.
        QCOMPARE(panBarGeometry(4096, Window{0, 9}, 600).thumb, 36.0);
        // When the window already shows the whole list there is nowhere to pan to, and the bar is
        // empty. A list with a single reading is the same case.
        QVERIFY(panBarGeometry(100, Window{0, 99}, 600).empty);
        QVERIFY(panBarGeometry(1, Window{0, 0}, 600).empty);
        // A bar too narrow for its thumb has no track and ignores the pointer.
        const PanBar narrow = panBarGeometry(100, Window{0, 9}, 30);
        QCOMPARE(narrow.track, 0.0);
        QCOMPARE(moveToLeft(narrow, 10, 0), std::nullopt);
    }

    void visibleCount()
    {
        // An end that isn't set means that end of the list. A start of 30 alone in 100 readings
        // therefore shows 30 to 99, which is 70.
        QCOMPARE(_visiblePointCount(100, std::nullopt, std::nullopt), 100);
        QCOMPARE(_visiblePointCount(100, 20, 59), 40);
        QCOMPARE(_visiblePointCount(0, 20, 59), 40); // a failed load keeps the window
        QCOMPARE(_visiblePointCount(100, 30, std::nullopt), 70);
        // The window itself never reaches past the list.
        const Window w = windowOf(10, 20, 59);
        QVERIFY(w.start >= 0 && w.end <= 9 && w.start <= w.end);
    }

    void selectionBand()
    {
        const SelectionPainter band{300, -20, QColor::fromRgba(brand::accent)};
        // The drag went from 300 to -20, backwards and past both sides of a 250 px area. The edges
        // come out in order and held within the area.
        QCOMPARE(band.edges(250), (std::pair<double, double>(0, 250)));
        // A new colour alone doesn't ask for a repaint, while moving one end by a single pixel
        // does.
        QVERIFY(!band.shouldRepaint({300, -20, Qt::red}));
        QVERIFY(band.shouldRepaint({300, -19, QColor::fromRgba(brand::accent)}));
        QImage img(200, 20, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        SelectionPainter{50, 120}.paint(p, QSizeF(200, 20));
        p.end();
        QCOMPARE(img.pixelColor(20, 10), QColor(Qt::white));
        QVERIFY(img.pixelColor(85, 10).red() < 250); // tinted inside
        QCOMPARE(img.pixelColor(160, 10), QColor(Qt::white));
    }

    // ---- the chart view ----

    void gapBreaksLineAndFill_data()
    {
        QTest::addColumn<int>("perStep"); // points per x unit (20 px)
        QTest::addColumn<bool>("curved");
        // With one point per unit the gap is a single NaN point at x = 5. With 40 per unit there
        // are two points per pixel, so thinning a dense run must not drop the NaN points and join
        // both sides.
        QTest::newRow("sparse straight") << 1 << false;
        QTest::newRow("sparse curved") << 1 << true;
        QTest::newRow("dense") << 40 << false; // more points than pixels
        QTest::newRow("dense curved") << 40 << true;
    }
    void gapBreaksLineAndFill()
    {
        QFETCH(int, perStep);
        QFETCH(bool, curved);
        // y = 5 for x from 0 to 10 with nothing between 4 and 6 (exclusive);
        // a red line over a blue fill, 20 px per x unit, y = 5 on row 50.
        chart::Model m;
        m.minX = 0;
        m.maxX = 10;
        m.minY = 0;
        m.maxY = 10;
        chart::Series s;
        // x is computed from i each time instead of being added up, so 4 and 6 are hit exactly and
        // both ends of the gap keep their points.
        for (int i = 0; i <= 10 * perStep; ++i) {
            const double x = double(i) / perStep;
            s.points.append(x > 4 && x < 6 ? QPointF(qQNaN(), qQNaN()) : QPointF(x, 5));
        }
        s.color = Qt::red;
        s.width = 3;
        s.curved = curved;
        s.fill = chart::AreaFill{.color = Qt::blue};
        m.series.append(s);
        chart::LineChart view;
        view.resize(200, 100);
        view.setModel(m);
        const QImage img = render(view);
        QVERIFY(reddish(img.pixelColor(60, 50)));  // on the line left of the gap
        QVERIFY(bluish(img.pixelColor(60, 75)));   // its fill
        QVERIFY(reddish(img.pixelColor(140, 50))); // on the line right of the gap
        QVERIFY(bluish(img.pixelColor(140, 75)));
        // Across the gap (80..120 px, less the line's caps) neither line nor fill.
        for (int x = 84; x <= 116; x += 4) {
            // Samples start 4 px inside the gap because the line is 3 px wide and its caps can
            // reach 1.5 px past the last point. The row at 75 is halfway between the line and the
            // bottom, where only the fill could show.
            QVERIFY2(img.pixelColor(x, 50).alpha() == 0, qPrintable(QString::number(x)));
            QVERIFY2(img.pixelColor(x, 75).alpha() == 0, qPrintable(QString::number(x)));
        }
    }

    void denseRunKeepsEveryExtreme_data()
    {
        QTest::addColumn<int>("at");     // the reading that stands out
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("row");    // a row inside the line near its tip
        // Ten readings share a pixel column, so 1003 falls in column 100. The value 9 is on row
        // 10, and row 13 lies just inside the spike. The first and last rows check that the ends
        // of the run aren't lost when it is thinned.
        QTest::newRow("spike inside") << 1003 << 9.0 << 13;
        QTest::newRow("dip inside") << 1497 << 1.0 << 87;
        QTest::newRow("spike first") << 0 << 9.0 << 13;
        QTest::newRow("spike last") << 1999 << 9.0 << 13;
    }
    void denseRunKeepsEveryExtreme()
    {
        QFETCH(int, at);
        QFETCH(double, value);
        QFETCH(int, row);
        // 2,000 readings over 200 px, all at 5 (row 50) but one: however
        // the run is thinned for drawing, that one still shows.
        chart::Model m;
        m.minX = 0;
        m.maxX = 2000;
        m.minY = 0;
        m.maxY = 10;
        chart::Series s;
        for (int i = 0; i < 2000; ++i)
            s.points.append(QPointF(i, i == at ? value : 5.0));
        s.color = Qt::red;
        s.width = 3;
        m.series.append(s);
        chart::LineChart view;
        view.resize(200, 100);
        view.setModel(m);
        const QImage img = render(view);
        // The second column is half the width away from the spike and wraps around, so it stays
        // inside the image: a spike in column 199 is compared with column 99. It shows that the
        // spike doesn't widen the line elsewhere.
        const int column = std::min(at / 10, 199), elsewhere = (column + 100) % 200;
        QVERIFY2(reddish(img.pixelColor(column, row)), qPrintable(img.pixelColor(column, row).name()));
        QVERIFY(reddish(img.pixelColor(elsewhere, 50))); // the line itself
        QCOMPARE(img.pixelColor(elsewhere, row).alpha(), 0); // and nothing beyond it
    }

    void gridLinesFillWholeRows_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("rows");
        // An odd width is centred on row 50, so 3 px covers rows 49 to 51. An even width can't be
        // centred on one row and takes the row above, 49 and 50.
        QTest::newRow("1 px") << 1.0 << 50 << 1;
        QTest::newRow("2 px") << 2.0 << 49 << 2;
        QTest::newRow("3 px") << 3.0 << 49 << 3;
    }
    void gridLinesFillWholeRows()
    {
        QFETCH(double, width);
        QFETCH(int, firstRow);
        QFETCH(int, rows);
        // A grid line at y = 5 (row 50) covers whole rows in the border
        // colour across the plot (from x = 20), and no row beside them.
        chart::Model m;
        m.minY = 0;
        m.maxY = 10;
        m.gridInterval = 5;
        m.gridWidth = width;
        m.left.reserved = 20;
        chart::LineChart view;
        view.resize(100, 100);
        view.setModel(m);
        const QImage img = render(view);
        // The columns are the first one of the plot, one in the middle and the last one, so a line
        // that starts late or ends early is caught. Exact colours also rule out a row blurred by
        // antialiasing.
        for (int x : {20, 60, 99}) {
            for (int y = firstRow; y < firstRow + rows; ++y)
                QCOMPARE(img.pixelColor(x, y), vc().border);
            QCOMPARE(img.pixelColor(x, firstRow - 1).alpha(), 0);
            QCOMPARE(img.pixelColor(x, firstRow + rows).alpha(), 0);
        }
        QCOMPARE(img.pixelColor(10, 50).alpha(), 0); // the labels' strip
    }

    void singlePointRuns()
    {
        // A run of one point draws neither line nor area.
        chart::Model m;
        m.minX = 0;
        m.maxX = 10;
        m.minY = 0;
        m.maxY = 10;
        chart::Series s;
        // Points at 1 and 3 are cut off from each other by a NaN, and each stands at 20 and 60 px.
        // Joining them across the NaN would leave colour between the samples as well as on them.
        s.points = {QPointF(1, 5), QPointF(qQNaN(), qQNaN()), QPointF(3, 5), QPointF(qQNaN(), qQNaN())};
        s.color = Qt::red;
        s.width = 3;
        s.fill = chart::AreaFill{.color = Qt::blue};
        m.series = {s};
        chart::LineChart view;
        view.resize(200, 100);
        view.setModel(m);
        const QImage img = render(view);
        QCOMPARE(img.pixelColor(20, 75).alpha(), 0);
        QCOMPARE(img.pixelColor(60, 75).alpha(), 0);
        QCOMPARE(img.pixelColor(20, 50).alpha(), 0);
    }

    void cutOffFill()
    {
        // A run above the cut-off at 4 is filled down to it and no further.
        chart::Model m;
        m.minX = 0;
        m.maxX = 10;
        m.minY = 0;
        m.maxY = 10;
        chart::Series s;
        s.points = {QPointF(0, 8), QPointF(10, 8)};
        // A width of 0 leaves the line out, so a coloured pixel can only come from the fill.
        s.width = 0;
        s.fill = chart::AreaFill{.side = chart::AreaFill::Side::below, .color = Qt::blue, .cutOff = 4.0};
        m.series = {s};
        chart::LineChart view;
        view.resize(200, 100); // y = 8 at 20, y = 4 at 60
        view.setModel(m);
        QImage img = render(view);
        QVERIFY(bluish(img.pixelColor(100, 40)));
        QCOMPARE(img.pixelColor(100, 70).alpha(), 0);
        QCOMPARE(img.pixelColor(100, 10).alpha(), 0);
        // Above: from a line at 2 up to the cut-off at 4.
        s.points = {QPointF(0, 2), QPointF(10, 2)};
        // The line at 2 is on row 80 and the cut-off on row 60, so row 70 is filled, while 50 is
        // past the cut-off and 90 is on the other side of the line. The series is put into the
        // model and the model into the view again, as changing s alone reaches neither.
        s.fill = chart::AreaFill{.side = chart::AreaFill::Side::above, .color = Qt::blue, .cutOff = 4.0};
        m.series = {s};
        view.setModel(m);
        img = render(view);
        QVERIFY(bluish(img.pixelColor(100, 70)));
        QCOMPARE(img.pixelColor(100, 50).alpha(), 0);
        QCOMPARE(img.pixelColor(100, 90).alpha(), 0);
    }

    void denseFillStopsAtItsEdges_data()
    {
        QTest::addColumn<bool>("above");
        QTest::addColumn<double>("value");
        QTest::newRow("below, down to the cut-off") << false << 8.0;
        QTest::newRow("above, up to the cut-off") << true << 2.0;
    }
    void denseFillStopsAtItsEdges()
    {
        QFETCH(bool, above);
        QFETCH(double, value);
        // 1,000 readings from x = 2 to 8 (40 to 160 px) at y = 8 (row 20)
        // or 2 (row 80), filled to the cut-off at 4 (row 60) or 6 (row 40):
        // the fill covers the stretch between line and cut-off, nothing
        // left or right of the run, nothing past the cut-off.
        chart::Model m;
        m.minX = 0;
        m.maxX = 10;
        m.minY = 0;
        m.maxY = 10;
        chart::Series s;
        // Dividing by 999 puts the last reading exactly on x = 8. About eight readings share each
        // pixel, which is dense enough to have the run thinned before it is filled.
        for (int i = 0; i < 1000; ++i)
            s.points.append(QPointF(2 + 6.0 * i / 999, value));
        s.width = 0;
        s.fill = chart::AreaFill{.side = above ? chart::AreaFill::Side::above : chart::AreaFill::Side::below,
                                 .color = Qt::blue,
                                 .cutOff = above ? 6.0 : 4.0};
        m.series = {s};
        chart::LineChart view;
        view.resize(200, 100);
        view.setModel(m);
        const QImage img = render(view);
        // For the fill below, the line is on row 20 and the cut-off on row 60; for the fill above,
        // on rows 80 and 40. Each case samples a row between them, one past the cut-off and one
        // beyond the line.
        const int inside = above ? 60 : 40, beyond = above ? 30 : 70, outside = above ? 90 : 10;
        for (int x : {41, 100, 158}) {
            QVERIFY2(bluish(img.pixelColor(x, inside)), qPrintable(QString::number(x)));
            QCOMPARE(img.pixelColor(x, beyond).alpha(), 0);
            QCOMPARE(img.pixelColor(x, outside).alpha(), 0);
        }
        // The run covers 40 to 160 px, so these two columns are just outside it. A fill closed at
        // the edges of the plot instead of the ends of the run would colour them.
        QCOMPARE(img.pixelColor(38, inside).alpha(), 0);
        QCOMPARE(img.pixelColor(162, inside).alpha(), 0);
    }

    void themeChangeRepaints()
    {
        // Grid lines take the palette's border colour when painted: opaque
        // in the light look, a faint translucent white in the dark one.
        chart::Model m;
        m.minY = 0;
        m.maxY = 10;
        m.gridInterval = 5;
        chart::LineChart view;
        view.resize(100, 100); // y = 5 on row 50
        view.setModel(m);
        // The same view and model are drawn before and after the switch with no setModel between,
        // so a colour kept from the first painting would show up.
        QCOMPARE(render(view).pixelColor(50, 50), vc().border);
        ThemeController::instance().setMode(ThemeMode::dark, false);
        const QColor dark = render(view).pixelColor(50, 50);
        // The light look is restored before the check, because a failing check leaves the function
        // and the later tests would then run in the dark look.
        ThemeController::instance().setMode(ThemeMode::light, false);
        QVERIFY2(dark.alpha() < 0x30, qPrintable(dark.name(QColor::HexArgb)));
    }

    void touchPicking()
    {
        chart::Model m;
        m.minX = 0;
        m.maxX = 10;
        m.minY = 0;
        m.maxY = 10;
        chart::Series s;
        for (int i = 0; i <= 10; ++i)
            s.points.append(QPointF(i, i));
        // Picking works on series marked as touchable, and the tooltip function gets the index of
        // the picked point.
        s.touchable = true;
        s.tooltip = [](int i) { return QStringLiteral("point %1").arg(i); };
        m.series = {s};
        chart::LineChart view;
        view.resize(400, 100); // 40 px per reading
        view.setModel(m);
        QCOMPARE(view.pick(0, 128), std::optional<int>(3)); // 8 px from 3
        // Reading 3 is at 120 px. A distance of exactly 10 px still counts, and at 100 px the
        // readings 2 and 3 are both 20 px away, so none is picked.
        QCOMPARE(view.pick(0, 130), std::optional<int>(3)); // 10 px: still within reach
        QCOMPARE(view.pick(0, 100), std::nullopt);          // 20 px from 2 and 3
        view.setTouchPosition(QPointF(241, 50));
        QCOMPARE(view.tooltipLines(), QStringList{"point 6"});
        m.touchEnabled = false;
        view.setModel(m);
        // Setting a model with touching off also removes the tooltip that was showing, and after
        // that even the exact position of a reading picks nothing.
        QVERIFY(view.tooltipLines().isEmpty());
        QCOMPARE(view.pick(0, 120), std::nullopt);
    }

    void panDragRecognizer()
    {
        CountingWidget target;
        target.resize(300, 100);
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        chart::PanDragRecognizer drag(&target);
        QStringList phases;
        // The signals are written into one list, so the comparison covers their order and
        // positions and not just how often they came.
        connect(&drag, &chart::PanDragRecognizer::started, this, [&](QPointF p) { phases << QStringLiteral("start %1").arg(p.x()); });
        connect(&drag, &chart::PanDragRecognizer::updated, this, [&](QPointF p) { phases << QStringLiteral("update %1").arg(p.x()); });
        connect(&drag, &chart::PanDragRecognizer::ended, this, [&](QPointF p) { phases << QStringLiteral("end %1").arg(p.x()); });
        connect(&drag, &chart::PanDragRecognizer::cancelled, this, [&] { phases << QStringLiteral("cancel"); });

        QTest::mouseClick(&target, Qt::LeftButton, {}, QPoint(10, 50)); // a click is no drag
        QTest::mousePress(&target, Qt::LeftButton, {}, QPoint(20, 50));
        QTest::mouseMove(&target, QPoint(60, 50));
        QTest::mouseMove(&target, QPoint(90, 50));
        QTest::mouseRelease(&target, Qt::LeftButton, {}, QPoint(90, 50));
        // The start is reported at the point of the press, 20, and not where the movement was
        // first noticed. A zoom measured from the start would otherwise lose the first stretch of
        // the drag.
        QCOMPARE(phases, (QStringList{"start 20", "update 60", "update 90", "end 90"}));
        // The widget itself still got every event.
        QCOMPARE(target.presses, 2);
        // Only a lower bound is checked for moves, while the two presses and two releases, one
        // each from the click and the drag, must match exactly.
        QVERIFY(target.moves >= 2);
        QCOMPARE(target.releases, 2);

        phases.clear();
        QTest::mousePress(&target, Qt::LeftButton, {}, QPoint(20, 50));
        QTest::mouseMove(&target, QPoint(40, 50));
        // Hiding the widget in the middle of a drag means the release may never arrive. The
        // recognizer has to finish with a cancel, not an end, so that a half-made drag isn't
        // applied.
        target.hide();
        QCOMPARE(phases, (QStringList{"start 20", "update 40", "cancel"}));
    }

    // ---- the card ----

    void onePointAndNone()
    {
        Page page(700);
        page.card->setTag(tagWith(2.0, 8.0));
        // One reading is not enough for a line, so the card shows its empty state and hides the
        // toggle, the legend, the hint and the interval, none of which would mean anything.
        page.card->setReadings(series(1));
        page.settle();
        QCOMPARE(page.text("pointCount"), QStringLiteral("1 points"));
        QVERIFY(!page.shown("boxSelectToggle"));
        QVERIFY(!page.shown("samplingInterval"));
        QVERIFY(!page.shown("legend"));
        QVERIFY(!page.shown("chartHint"));
        QVERIFY(page.shown("chartEmpty"));
        grabToPng(page.page.get(), "readings-card-one-point");
        page.card->setReadings({});
        QCOMPARE(page.text("pointCount"), QStringLiteral("0 points"));
        QVERIFY(page.shown("chartEmpty"));
        // Loading takes the place of the count, so the card doesn't claim 0 points while the
        // answer is still on its way.
        page.card->setLoading(true);
        QCOMPARE(page.text("pointCount"), QStringLiteral("Loading\u2026"));
        QVERIFY(page.shown("chartSpinner"));
    }

    void cardWithData()
    {
        Page page(700);
        page.card->setTag(tagWith(2.0, 8.0));
        // In any order: the card sorts oldest first.
        auto list = readingsAt({0, 60, 60, 180}, {4, 5, 6, 9});
        std::reverse(list.begin(), list.end());
        page.card->setReadings(list);
        page.settle();
        QCOMPARE(page.card->readingsList().first().timestamp, kStart);
        QCOMPARE(page.text("pointCount"), QStringLiteral("4 points"));
        QVERIFY(page.shown("boxSelectToggle"));
        QVERIFY(page.shown("readingsChart"));
        // The reversed list has the same gaps of 60, 0 and 120 seconds as in the interval test
        // once it is sorted. The upper median is 120 seconds, shown as 00:02:00.
        QCOMPARE(page.find<QWidget>("samplingIntervalValue")->accessibleName(), QStringLiteral("00:02:00"));
        QVERIFY(page.shown("samplingInterval"));
        QCOMPARE(page.text("chartHint"), QStringLiteral("Enable Box select, then drag anywhere to zoom into a range"));
        QStringList legend;
        // The entries are drawn widgets, so they are read through their accessible names, in the
        // order they were added to the legend.
        for (QWidget *w : page.find<QWidget>("legend")->findChildren<QWidget *>())
            legend.append(w->accessibleName());
        QCOMPARE(legend, (QStringList{"In range", "Above high (8.0\u00B0C)", "Below low (2.0\u00B0C)"}));
        QCOMPARE(page.find<QLineEdit>("minInput")->placeholderText(), QString()); // the hint shows on focus
    }

    void thresholdInputs_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<OptDouble>("override");
        QTest::addColumn<QString>("legend");
        // The blanks around the number are typed as well and must not stop it from being read.
        QTest::newRow("number") << " 4.5 " << OptDouble(4.5) << "Above high (4.5\u00B0C)";
        QTest::newRow("letters") << "abc" << OptDouble() << "Above high (8.0\u00B0C)";
        QTest::newRow("inf") << "inf" << OptDouble() << "Above high (8.0\u00B0C)";
        QTest::newRow("nan") << "nan" << OptDouble() << "Above high (8.0\u00B0C)";
        QTest::newRow("overflow") << "1e400" << OptDouble() << "Above high (8.0\u00B0C)";
    }
    void thresholdInputs()
    {
        QFETCH(QString, typed);
        QFETCH(OptDouble, override);
        QFETCH(QString, legend);
        Page page(700);
        page.card->setTag(tagWith(2.0, 8.0));
        page.card->setReadings(series(50));
        QSignalSpy changed(page.card, &ReadingsCard::thresholdsChanged);
        auto *max = page.find<QLineEdit>("maxInput");
        // The field needs the focus before the placeholder is compared, as the hint with the tag's
        // own threshold appears only then.
        max->setFocus();
        QCOMPARE(max->placeholderText(), QStringLiteral("8.0"));
        QTest::keyClicks(max, typed);
        QCOMPARE(page.card->maxOverride(), override);
        // The signal comes once per key, also while the text isn't a number. Typing 1e400 passes
        // through 1e40, a valid though huge limit, before the last key makes it overflow and the
        // override goes away.
        QCOMPARE(changed.size(), typed.size());
        QCOMPARE(page.card->thresholds().high, override ? override : OptDouble(8.0));
        const auto items = page.find<QWidget>("legend")->findChildren<QWidget *>();
        // The count is checked first because the next line indexes the list. Entry 1 is the one
        // for above high.
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[1]->accessibleName(), legend);
        // The value axis is still finite and sane.
        const auto &m = page.card->chartView()->model();
        QVERIFY(std::isfinite(m.minY) && std::isfinite(m.maxY) && m.maxY > m.minY);
        // Clearing brings the tag's own threshold back.
        max->clear();
        QCOMPARE(page.card->maxOverride(), OptDouble());
        QCOMPARE(page.card->thresholds().high, OptDouble(8.0));
    }

    void rangeChips()
    {
        Page page(700);
        QSignalSpy chosen(page.card, &ReadingsCard::rangeChosen);
        // The card starts with chip 3 selected, which stands for a limit of 4096 readings.
        QCOMPARE(page.card->rangeLimit(), 4096);
        QTest::mouseClick(page.find<QAbstractButton>("rangeChip3"), Qt::LeftButton);
        QCOMPARE(chosen.size(), 0); // the selected chip does not reload
        QTest::mouseClick(page.find<QAbstractButton>("rangeChip1"), Qt::LeftButton);
        QCOMPARE(chosen.size(), 1);
        // The signal carries the number of the chip, not the limit; the limit is read from the
        // card through rangeLimit().
        QCOMPARE(chosen.first().first().toInt(), 1);
        QCOMPARE(page.card->rangeLimit(), 500);
        QVERIFY(page.find<RangeChip>("rangeChip1")->selected());
        QVERIFY(!page.find<RangeChip>("rangeChip3")->selected());
    }

    void boxSelectDrag()
    {
        // A card whose chart area is 540 wide, with 100 readings.
        Page page(584);
        page.card->setTag(tagWith(2.0, 30.0));
        page.card->setReadings(series(100));
        page.settle();
        auto *chartView = page.find<QWidget>("readingsChart");
        // The positions below depend on this width: with 540 px the drag from 140 to 340 gives the
        // same 20 and 59 as the first row of the zoom table. If the card's padding changes, this
        // check fails first and points to the cause.
        QCOMPARE(page.find<QWidget>("chartArea")->width(), 540);

        // Not armed: a drag does nothing, hovering shows a tooltip.
        QTest::mouseMove(chartView, QPoint(300, 100));
        // 100 readings over 500 px are about 5 px apart, so there is one close to the pointer
        // wherever it is in the plot.
        QCOMPARE(page.card->chartView()->tooltipLines().size(), 1);
        QTest::mousePress(chartView, Qt::LeftButton, {}, QPoint(140, 100));
        QTest::mouseMove(chartView, QPoint(340, 100));
        QTest::mouseRelease(chartView, Qt::LeftButton, {}, QPoint(340, 100));
        QVERIFY(!page.shown("zoomPill"));

        QTest::mouseClick(page.find<QAbstractButton>("boxSelectToggle"), Qt::LeftButton);
        QVERIFY(page.card->boxSelect());
        QCOMPARE(page.text("chartHint"), QStringLiteral("Box select armed \u2014 drag anywhere on the chart to zoom"));
        QCOMPARE(chartView->cursor().shape(), Qt::CrossCursor);
        QTest::mouseMove(chartView, QPoint(320, 120));
        QVERIFY(page.card->chartView()->tooltipLines().isEmpty()); // no tooltips while armed

        QTest::mousePress(chartView, Qt::LeftButton, {}, QPoint(140, 100));
        QTest::mouseMove(chartView, QPoint(250, 100));
        // The band shows only while the button is held, so it is checked in the middle of the drag
        // and again after the release.
        QVERIFY(page.shown("selectionBand"));
        QTest::mouseMove(chartView, QPoint(340, 100));
        QTest::mouseRelease(chartView, Qt::LeftButton, {}, QPoint(340, 100));
        QVERIFY(!page.shown("selectionBand"));
        QCOMPARE(page.text("zoomPill"), QStringLiteral("Viewing 40 of 100"));
        QCOMPARE(page.card->zoomStart(), std::optional<int>(20));
        QCOMPARE(page.card->zoomEnd(), std::optional<int>(59));
        // The x axis counts readings, so the model's bounds are the zoomed indexes themselves.
        QCOMPARE(page.card->chartView()->model().minX, 20.0);
        QCOMPARE(page.card->chartView()->model().maxX, 59.0);
        QVERIFY(page.shown("panBar"));
        QVERIFY(page.card->boxSelect()); // stays armed

        // A short drag in the new window changes nothing.
        QTest::mousePress(chartView, Qt::LeftButton, {}, QPoint(300, 100));
        // This drag is exactly 8 px long, the longest one that is still ignored, and the existing
        // zoom must survive it.
        QTest::mouseMove(chartView, QPoint(308, 100));
        QTest::mouseRelease(chartView, Qt::LeftButton, {}, QPoint(308, 100));
        QCOMPARE(page.text("zoomPill"), QStringLiteral("Viewing 40 of 100"));

        // The pan bar (540 wide): a press at its right end shows the last 40.
        auto *bar = page.find<QWidget>("panBar");
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() - 2, 9));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() - 2, 9));
        // The press asks for a thumb beyond the end of its track. It is held there, which gives
        // the last possible start, 60, without making the window shorter.
        QCOMPARE(page.card->zoomStart(), std::optional<int>(60));
        QCOMPARE(page.card->zoomEnd(), std::optional<int>(99));
        // A slow drag back, a pixel per move, still moves the window.
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(400, 9));
        const int startAfterPress = *page.card->zoomStart();
        // One pixel on this bar is worth about 0.18 readings. If each move were rounded to a whole
        // reading by itself, the window would never move, so the distance has to be kept up over
        // the whole drag; 40 px make about 7 readings.
        for (int x = 399; x >= 360; --x)
            QTest::mouseMove(bar, QPoint(x, 9));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(360, 9));
        QVERIFY(*page.card->zoomStart() < startAfterPress);
        // Panning moves both ends together, so the window still holds 40 readings.
        QCOMPARE(*page.card->zoomEnd() - *page.card->zoomStart(), 39);

        // Disarmed: tooltips return; the hint tells how to re-zoom.
        QTest::mouseClick(page.find<QAbstractButton>("boxSelectToggle"), Qt::LeftButton);
        QCOMPARE(page.text("chartHint"), QStringLiteral("Enable Box select to re-zoom \u00B7 use the drag box to reset"));
        QTest::mouseMove(chartView, QPoint(301, 100));
        QCOMPARE(page.card->chartView()->tooltipLines().size(), 1);

        // The pill resets the zoom; a failed load (KeepZoom) keeps it.
        QTest::mouseClick(page.find<QAbstractButton>("zoomPill"), Qt::LeftButton);
        QVERIFY(!page.shown("zoomPill"));
        QVERIFY(!page.shown("panBar"));
    }

    // After a failed load the card has no readings but remembers the zoom, so that the same range
    // can come back when a later load succeeds. A normal load starts with the full list again.
    void failedLoadKeepsZoom()
    {
        Page page(584);
        page.card->setReadings(series(100));
        page.settle();
        QTest::mouseClick(page.find<QAbstractButton>("boxSelectToggle"), Qt::LeftButton);
        auto *chartView = page.find<QWidget>("readingsChart");
        QTest::mousePress(chartView, Qt::LeftButton, {}, QPoint(140, 100));
        QTest::mouseMove(chartView, QPoint(340, 100));
        QTest::mouseRelease(chartView, Qt::LeftButton, {}, QPoint(340, 100));
        page.card->setReadings({}, ReadingsCard::KeepZoom);
        // The count of 40 comes from the remembered window and not from the list, which is empty
        // now. The pan bar is hidden because there is nothing to pan over.
        QCOMPARE(page.text("zoomPill"), QStringLiteral("Viewing 40 of 0"));
        QVERIFY(page.shown("chartEmpty"));
        QVERIFY(!page.shown("panBar"));
        page.card->setReadings(series(30));
        QVERIFY(!page.shown("zoomPill"));
        // The new list has fewer readings than the old zoom's end at 59. The axis runs to the last
        // index, 29, which shows that nothing of the old window is left.
        QCOMPARE(page.card->chartView()->model().maxX, 29.0);
    }

    // ---- a look in both themes ----

    void grabs_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::newRow("light wide") << false << 1000;
        QTest::newRow("dark wide") << true << 1000;
        QTest::newRow("light narrow") << false << 560;
        QTest::newRow("dark narrow") << true << 560;
    }
    void grabs()
    {
        QFETCH(bool, dark);
        QFETCH(int, width);
        ThemeController::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light, false);
        // A long series: a minute apart, a silent hour in the middle, some
        // stretches above high and one below low.
        QList<TagReading> list;
        QDateTime t = kStart;
        for (int i = 0; i < 1200; ++i) {
            double v = 5 + 1.6 * std::sin(i / 40.0) + 0.3 * std::sin(i / 3.0);
            // Values around 6.5 are lifted by 3.2 to well above the high of 8. The later stretch
            // is lowered by 4.5 to about 2, where the small wave of 0.3 takes it under low.
            if (i > 300 && i < 340)
                v += 3.2;
            if (i > 800 && i < 830)
                v -= 4.5;
            list.append({v, t});
            // The step is chosen per reading, so there is one gap of an hour after reading 600 and
            // a minute everywhere else.
            t = t.addSecs(i == 600 ? 3600 : 60);
        }
        const QString suffix = QStringLiteral("%1-%2").arg(dark ? "dark" : "light").arg(width);
        Page page(width);
        page.card->setTag(tagWith(2.0, 8.0));
        page.card->setReadings(list);
        page.settle();
        // A set touch position puts a tooltip into the picture without depending on where the real
        // mouse pointer is.
        page.card->chartView()->setTouchPosition(QPointF(width / 3, 120));
        grabToPng(page.page.get(), "readings-card-" + suffix);

        // Zoomed in, box select armed, a drag running, Max typed.
        auto *chartView = page.find<QWidget>("readingsChart");
        QTest::mouseClick(page.find<QAbstractButton>("boxSelectToggle"), Qt::LeftButton);
        const int w = chartView->width();
        QTest::mousePress(chartView, Qt::LeftButton, {}, QPoint(int(w * 0.2), 100));
        QTest::mouseMove(chartView, QPoint(int(w * 0.32), 100));
        QTest::mouseRelease(chartView, Qt::LeftButton, {}, QPoint(int(w * 0.32), 100));
        // The typed limit overrides the tag's high of 8, so the picture shows the changed
        // threshold on top of the zoomed data.
        QTest::keyClicks(page.find<QLineEdit>("maxInput"), "7");
        QTest::mousePress(chartView, Qt::LeftButton, {}, QPoint(int(w * 0.3), 100));
        // The button stays down while the picture is taken so that the selection band is in it.
        // The release follows after the grab and completes the second zoom.
        QTest::mouseMove(chartView, QPoint(int(w * 0.6), 100));
        page.settle();
        grabToPng(page.page.get(), "readings-card-zoomed-" + suffix);
        QTest::mouseRelease(chartView, Qt::LeftButton, {}, QPoint(int(w * 0.6), 100));
        QVERIFY(page.card->zoomStart().has_value());
        ThemeController::instance().setMode(ThemeMode::light, false);
    }
};

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(ReadingsChartTest)
#include "tst_readings_chart.moc"
