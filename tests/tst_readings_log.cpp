// The readings log: its paging rule as a table, its texts, and the card
// driven with the mouse: pages, row counts, the stored page against the
// page shown, local time and UTC, the status column and its states.
// Times in Europe/Berlin, which has an offset and summer time.

#include "screens/tags/readings_log.h"
#include "support/test_util.h"
#include "theme/app_theme.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace ruvo;
using namespace ruvo::readings;
using namespace ruvo::test;

// paging_data() and QFETCH in paging() carry LogPaging through Qt's metatype system, which this
// declaration serves. The macro has to stand outside any namespace, so the type is written with
// its full name.
Q_DECLARE_METATYPE(ruvo::readings::LogPaging)

namespace {

// n readings a minute apart from 2025-03-07 12:00 UTC, oldest first; the
// value of reading i is 20 + i / 100.
QList<TagReading> readingsOf(int n, QDateTime start = QDateTime(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC))
{
    QList<TagReading> out;
    // Dividing by 100.0 keeps the hundredths; an integer division would give the first 100
    // readings the same value. With n = 250 the newest reading is i = 249: 22.49 at 16:09 UTC.
    for (int i = 0; i < n; ++i)
        out.append({20 + i / 100.0, start.addSecs(60 * i)});
    return out;
}

// The card on a page, as the screen has it.
struct Page {
    // Owns the whole widget tree. The card starts without a parent and is handed to the page by
    // the layout's addWidget() in the constructor, so it is deleted with the page and must not be
    // deleted separately.
    std::unique_ptr<QWidget> page = std::make_unique<QWidget>();
    ReadingsLogCard *card = new ReadingsLogCard;
    Page()
    {
        page->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(page.get());
        column->setContentsMargins(24, 24, 24, 40);
        column->addWidget(card);
        column->addStretch(1);
        page->resize(900, 700);
        page->show();
        // The window has to be up before a test sends mouse events, so that the clicks meet
        // widgets that are laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }
    // Searches the card's children at any depth by object name. The names used in the tests must
    // therefore match those set in the card; text() and click() use the result directly.
    QWidget *find(const char *name) const { return card->findChild<QWidget *>(QLatin1String(name)); }
    QString text(const char *name) const { return card->findChild<QLabel *>(QLatin1String(name))->text(); }
    // Asks for visibility relative to the card, so the answer depends on what the card has hidden
    // and not on the state of the window around it.
    bool shown(const char *name) const { return find(name)->isVisibleTo(card); }
    void click(const char *name) const { QTest::mouseClick(find(name), Qt::LeftButton); }
    // k counts from the top of the page shown, not through the whole log: with 250 readings by
    // 100, row(0) on the second page is number 150.
    ui::RowSpec row(int k) const { return card->table()->recordModel()->rowSpec(k); }
    int rows() const { return card->table()->model()->rowCount(); }
    // "first..last" numbers of the rows shown, and which page buttons work.
    QString numbers() const { return row(0).cells[0].text + ".." + row(rows() - 1).cells[0].text; }
    // One digit per button in the order first, previous, next, last, 1 for enabled. "0011" is a
    // first page with more pages after it, "0000" a log that fits on one page.
    QString buttons() const
    {
        QString out;
        for (const char *b : {"logFirstPage", "logPrevPage", "logNextPage", "logLastPage"})
            out += find(b)->isEnabled() ? '1' : '0';
        return out;
    }
};

} // namespace

class ReadingsLogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The local times expected in texts() and timesLocalOrUtc() are Berlin times, so the zone
        // is set here, before any test converts one, and the result does not depend on the
        // machine's own zone.
        qputenv("TZ", "Europe/Berlin");
        ThemeController::instance().setMode(ThemeMode::light, false);
    }

    // ---- the rules ----

    void paging_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("page");
        // In order: rows per page, number of pages, page shown counted from 0, first row, and the
        // row after the last. 250 by 100 on page 2 gives rows 200 up to but not including 250.
        QTest::addColumn<LogPaging>("expected"); // r, P, p, f, e
        QTest::newRow("250 by 100, first") << 250 << 100 << 0 << LogPaging{100, 3, 0, 0, 100};
        QTest::newRow("250 by 100, third") << 250 << 100 << 2 << LogPaging{100, 3, 2, 200, 250};
        QTest::newRow("beyond the end shows the last") << 250 << 100 << 7 << LogPaging{100, 3, 2, 200, 250};
        QTest::newRow("below 0 shows the first") << 250 << 100 << -1 << LogPaging{100, 3, 0, 0, 100};
        // 100 readings fill one page and do not open an empty second one, so the requested page 1
        // falls back to page 0.
        QTest::newRow("exactly one page") << 100 << 100 << 1 << LogPaging{100, 1, 0, 0, 100};
        QTest::newRow("one row over") << 101 << 100 << 1 << LogPaging{100, 2, 1, 100, 101};
        // A row count of -1 means All: the page size becomes the number of readings.
        QTest::newRow("All") << 250 << -1 << 0 << LogPaging{250, 1, 0, 0, 250};
        // With nothing to show, All gives a page size of 1 and not 0, and there is still one page,
        // with first and end both 0.
        QTest::newRow("All of none") << 0 << -1 << 0 << LogPaging{1, 1, 0, 0, 0};
        QTest::newRow("none by 100") << 0 << 100 << 3 << LogPaging{100, 1, 0, 0, 0};
        QTest::newRow("4096 by 3000") << 4096 << 3000 << 1 << LogPaging{3000, 2, 1, 3000, 4096};
    }
    void paging()
    {
        QFETCH(int, n);
        QFETCH(int, rows);
        QFETCH(int, page);
        QFETCH(LogPaging, expected);
        const LogPaging p = logPaging(n, rows, page);
        QCOMPARE(p, expected);
        // An empty log has no row to number, so these checks are left out for n = 0. For 250 by
        // 100 on page 2, first is 200 and lies at position 49 from the oldest; the last row, 249,
        // has number 1.
        if (n > 0) {
            // The newest reading comes first, numbered by its place from the oldest.
            QCOMPARE(logPosition(n, p.first), n - p.first - 1);
            QCOMPARE(logNumber(n, p.end - 1), n - p.end + 1);
        }
    }

    void texts()
    {
        // Without a unit the space after the number stays; statusColumn() expects the same text in
        // the table.
        QCOMPARE(logValue(21.5, std::nullopt), "21.50 ");
        QCOMPARE(logValue(-3.456, QStringLiteral("\u00B0C")), "-3.46 \u00B0C");
        // Berlin: UTC+1 in winter, UTC+2 in summer.
        const QDateTime winter(QDate(2025, 3, 7), QTime(13, 5, 9), Qt::UTC);
        // Late enough that the two summer hours cross midnight, so the local date changes as well
        // as the hour.
        const QDateTime summer(QDate(2025, 7, 1), QTime(23, 30, 0), Qt::UTC);
        QCOMPARE(logTime(winter, false), "2025-03-07 14:05:09");
        QCOMPARE(logTime(winter, true), "2025-03-07 13:05:09 UTC");
        QCOMPARE(logTime(summer, false), "2025-07-02 01:30:00");
        QCOMPARE(logTime(summer, true), "2025-07-01 23:30:00 UTC");
        // The text counts from 1 and includes both ends: first = 200 becomes 201, while end = 250,
        // which is exclusive, is already the right last number.
        QCOMPARE(showingText(logPaging(250, 100, 2), 250), "Showing 201\u2013250 of 250");
        QCOMPARE(pageText(logPaging(250, 100, 2)), "Page 3 / 3");
        QCOMPARE(logRowsLabel(-1), "All");
        QCOMPARE(logRowsLabel(1000), "1000");
    }

    // ---- the card ----

    void pagesByMouse_data()
    {
        // Object names of the buttons, clicked in this order on a new card with 250 readings.
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("showing");
        QTest::addColumn<QString>("pageLabel");
        QTest::addColumn<QString>("numbers");
        QTest::addColumn<QString>("buttons"); // first, previous, next, last enabled
        QTest::newRow("first page") << QStringList{} << "Showing 1\u2013100 of 250" << "Page 1 / 3" << "250..151"
                                    << "0011";
        QTest::newRow("next") << QStringList{"logNextPage"} << "Showing 101\u2013200 of 250" << "Page 2 / 3"
                              << "150..51" << "1111";
        QTest::newRow("last") << QStringList{"logLastPage"} << "Showing 201\u2013250 of 250" << "Page 3 / 3"
                              << "50..1" << "1100";
        QTest::newRow("last, previous") << QStringList{"logLastPage", "logPrevPage"} << "Showing 101\u2013200 of 250"
                                        << "Page 2 / 3" << "150..51" << "1111";
        QTest::newRow("last, first") << QStringList{"logLastPage", "logFirstPage"} << "Showing 1\u2013100 of 250"
                                     << "Page 1 / 3" << "250..151" << "0011";
        // The next button is disabled on the last page, so the click has no effect.
        QTest::newRow("next at the end stays") << QStringList{"logLastPage", "logNextPage"}
                                               << "Showing 201\u2013250 of 250" << "Page 3 / 3" << "50..1" << "1100";
        QTest::newRow("All") << QStringList{"logRowsAll"} << "Showing 1\u2013250 of 250" << "Page 1 / 1" << "250..1"
                             << "0000";
        // A new row count goes back to the first page. Merely limiting the old page index 2 to the
        // two pages of 200 would show "50..1" instead.
        QTest::newRow("page 3, then 200 rows") << QStringList{"logLastPage", "logRows200"}
                                               << "Showing 1\u2013200 of 250" << "Page 1 / 2" << "250..51" << "0011";
        // 100 is the count a new card starts with. Clicking it again must not go back to the first
        // page as a real change of count does.
        QTest::newRow("the selected count does nothing") << QStringList{"logNextPage", "logRows100"}
                                                         << "Showing 101\u2013200 of 250" << "Page 2 / 3" << "150..51"
                                                         << "1111";
    }
    void pagesByMouse()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, showing);
        QFETCH(QString, pageLabel);
        QFETCH(QString, numbers);
        QFETCH(QString, buttons);
        Page page;
        // Attached before the readings are set, so it watches the model through the filling and
        // each page change, and reports a broken model rule as a test failure. Declared after the
        // page, it is destroyed before the model it watches.
        QAbstractItemModelTester tester(page.card->table()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        page.card->setReadings(readingsOf(250), false);
        QCOMPARE(page.text("logCount"), "250 entries");
        for (const QString &c : clicks)
            page.click(c.toLatin1().constData());
        QCOMPARE(page.text("logShowing"), showing);
        QCOMPARE(page.text("logPageLabel"), pageLabel);
        QCOMPARE(page.numbers(), numbers);
        QCOMPARE(page.buttons(), buttons);
        // Only the rows of the page are rows of the table.
        QCOMPARE(page.rows(), page.card->paging().end - page.card->paging().first);
    }

    void shownPageIsHeldNotStored()
    {
        Page page;
        page.card->setReadings(readingsOf(250), false);
        page.click("logLastPage");
        // logPage() is the stored index, counted from 0, while the label counts from 1: index 2 is
        // "Page 3".
        QCOMPARE(page.card->logPage(), 2);
        // Fewer readings: the last page there is shown, page 3 is kept.
        page.card->setReadings(readingsOf(150), false);
        QCOMPARE(page.text("logShowing"), "Showing 101\u2013150 of 150");
        QCOMPARE(page.text("logPageLabel"), "Page 2 / 2");
        QCOMPARE(page.card->logPage(), 2);
        // Since index 2 was kept, the third page comes back by itself once there are enough
        // readings for it.
        page.card->setReadings(readingsOf(250), false);
        QCOMPARE(page.text("logPageLabel"), "Page 3 / 3");
        // The buttons work from the page shown.
        page.card->setReadings(readingsOf(150), false);
        // The step starts from the page shown, index 1, and gives 0. Counted from the stored 2 it
        // would give 1, and the click would seem to do nothing.
        page.click("logPrevPage");
        QCOMPARE(page.text("logPageLabel"), "Page 1 / 2");
        QCOMPARE(page.card->logPage(), 0);
        // A reload's reset goes back to the first page.
        page.click("logLastPage");
        page.card->resetPage();
        QCOMPARE(page.text("logShowing"), "Showing 1\u2013100 of 150");
    }

    void states()
    {
        Page page;
        // A new card that has not been given readings counts as empty, not as loading.
        QCOMPARE(page.text("logCount"), "0 entries");
        QVERIFY(page.shown("logEmpty"));
        QCOMPARE(page.find("logEmpty")->findChild<QLabel *>("stateEmpty")->text(), "No readings");
        QVERIFY(!page.shown("logContent"));
        QVERIFY(!page.shown("logLoading"));
        // The second argument is the loading flag. It takes precedence over the readings passed
        // with it: three are there, yet neither the content nor their count is shown.
        page.card->setReadings(readingsOf(3), true);
        QCOMPARE(page.text("logCount"), "Loading\u2026");
        QVERIFY(page.shown("logLoading"));
        QVERIFY(!page.shown("logContent"));
        QVERIFY(!page.shown("logEmpty"));
        page.card->setReadings(readingsOf(3), false);
        QCOMPARE(page.text("logCount"), "3 entries");
        QVERIFY(page.shown("logContent"));
        QVERIFY(!page.shown("logLoading"));
        QCOMPARE(page.numbers(), "3..1");
    }

    void tableRowsOnlyShow()
    {
        Page page;
        page.card->setReadings(readingsOf(5), false);
        ui::RecordList *table = page.card->table();
        QSignalSpy activated(table, &ui::RecordList::rowActivated);
        const QRect r = table->visualRect(table->model()->index(1, 0));
        // The pointer is moved onto the row before the click, so a hover cursor would have been
        // set by the time the cursor shape is checked.
        QTest::mouseMove(table->viewport(), r.center());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(activated.size(), 0);
        QCOMPARE(table->viewport()->cursor().shape(), Qt::ArrowCursor);
        // The table takes no keyboard focus, neither by the click above nor by tabbing.
        QCOMPARE(table->focusPolicy(), Qt::NoFocus);
        // The rows line up with the card's heading and the column captions.
        QCOMPARE(table->rowGeometry(1).cells[0].left(), 0);
        // Compares the status cell with the caption above it; both are measured from the left edge
        // of their own widget, so the two must start at the same place.
        QCOMPARE(table->rowGeometry(1).cells[3].left(),
                 page.card->findChild<ui::ListHeader *>("logHeader")->captionRect(3).left());
        // As tall as its rows: the page scrolls, not the table.
        QCOMPARE(table->height(), 5 * table->rowHeight());
    }

    void timesLocalOrUtc()
    {
        Page page;
        QSignalSpy utc(page.card, &ReadingsLogCard::utcChanged);
        page.card->setReadings(readingsOf(2), false);
        // Row 0 is the newer of the two readings, 12:01 UTC, which is 13:01 in Berlin in March.
        QCOMPARE(page.row(0).cells[1].text, "2025-03-07 13:01:00");
        page.click("logUtcChip");
        QCOMPARE(page.row(0).cells[1].text, "2025-03-07 12:01:00 UTC");
        QCOMPARE(page.row(1).cells[1].text, "2025-03-07 12:00:00 UTC");
        QVERIFY(page.card->utc());
        // Every tap tells the chart, also the chip already chosen.
        page.click("logUtcChip");
        page.click("logLocalChip");
        // Three clicks, three signals: UTC, UTC again, then local.
        QCOMPARE(utc.size(), 3);
        QCOMPARE(utc.at(0).at(0).toBool(), true);
        QCOMPARE(utc.at(2).at(0).toBool(), false);
        QCOMPARE(page.row(0).cells[1].text, "2025-03-07 13:01:00");
    }

    void statusColumn_data()
    {
        QTest::addColumn<double>("value");
        // An unset threshold sets no limit on its side. The thresholds themselves still count as
        // in range: with high at 8.0 the status changes at 8.01, not at 8.0.
        QTest::addColumn<OptDouble>("low");
        QTest::addColumn<OptDouble>("high");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QRgb>("color");
        QTest::newRow("equal to high is in range") << 8.0 << OptDouble(2.0) << OptDouble(8.0) << "In range" << 0xFF4ADE80u;
        QTest::newRow("above high") << 8.01 << OptDouble(2.0) << OptDouble(8.0) << "Above high" << 0xFFEF4444u;
        QTest::newRow("equal to low is in range") << 2.0 << OptDouble(2.0) << OptDouble(8.0) << "In range" << 0xFF4ADE80u;
        QTest::newRow("below low") << 1.99 << OptDouble(2.0) << OptDouble() << "Below low" << 0xFFC084FCu;
        QTest::newRow("no thresholds") << -40.0 << OptDouble() << OptDouble() << "In range" << 0xFF4ADE80u;
    }
    void statusColumn()
    {
        QFETCH(double, value);
        QFETCH(OptDouble, low);
        QFETCH(OptDouble, high);
        QFETCH(QString, status);
        QFETCH(QRgb, color);
        Page page;
        page.card->setUnit(std::nullopt);
        page.card->setReadings({{value, QDateTime(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC)}}, false);
        // Set after the readings on purpose of the check below: the status of rows already in the
        // table has to follow the new thresholds.
        page.card->setThresholds({low, high});
        const ui::RowSpec r = page.row(0);
        QCOMPARE(r.cells[0].text, "1");
        QCOMPARE(r.cells[2].text, QString::number(value, 'f', 2) + " ");
        QCOMPARE(r.cells[3].text, status);
        // The dot and the tint carry the same status colour, compared with its alpha.
        QCOMPARE(r.cells[3].dot, QColor::fromRgba(color));
        QCOMPARE(r.cells[3].tint.color(), QColor::fromRgba(color));
    }

    void grabs_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void grabs()
    {
        QFETCH(bool, dark);
        ThemeController::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light, false);
        Page page;
        page.card->setUnit(QStringLiteral("\u00B0C"));
        page.card->setThresholds({2.0, 21.5});
        page.card->setReadings(readingsOf(250), false);
        // The row count comes before the page, because changing it goes back to the first page.
        // 250 readings by 200 leave 50 rows on the last one.
        page.click("logRows200");
        page.click("logLastPage");
        page.click("logUtcChip");
        // Lets pending layout work finish, so the height asked for next fits the rows now shown.
        QCoreApplication::processEvents();
        // Makes the page as tall as its content at this width, so the picture holds the whole card
        // and not just the first 700 pixels.
        page.page->resize(900, page.page->layout()->totalHeightForWidth(900));
        QTest::qWait(20);
        grabToPng(page.page.get(), QStringLiteral("readings-log-%1").arg(dark ? "dark" : "light"));
        // What the picture shows: the last page of 200 rows.
        QCOMPARE(page.text("logShowing"), "Showing 201\u2013250 of 250");
        // Back to the theme set in initTestCase(), since the theme controller is shared by the
        // whole program.
        ThemeController::instance().setMode(ThemeMode::light, false);
    }
};

// Creates the application object the widgets need and runs the test slots. The moc include below
// it is required because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(ReadingsLogTest)
#include "tst_readings_log.moc"
