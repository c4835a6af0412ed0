// Tag clustering: the radius for a camera, its text, the grid cell of a
// position, and the clusters of a tag list (cells, order, means, members).

#include "screens/tags/tag_clustering.h"
#include "screens/tags/tag_positions.h"

#include <QTest>
#include <algorithm>
#include <cmath>

using namespace ruvo;

namespace {

MapTag tag(const QString &id, double lat, double lon)
{
    MapTag t;
    t.id = id;
    t.name = QStringLiteral("Tag ") + id;
    t.epcid = QStringLiteral("E2") + id;
    t.lat = lat;
    t.lon = lon;
    return t;
}

// "id,id|id" : the clusters' member ids, cluster by cluster.
QString layout(const QList<Cluster> &clusters)
{
    QStringList groups;
    for (const Cluster &c : clusters) {
        QStringList ids;
        for (const MapTag &t : c.members)
            ids << t.id;
        groups << ids.join(u',');
    }
    return groups.join(u'|');
}

// The tags in a view, found one by one, in list order.
QList<qsizetype> scanned(const QList<MapTag> &tags, const GeoBounds &view)
{
    QList<qsizetype> out;
    for (qsizetype i = 0; i < tags.size(); ++i)
        if (view.contains({tags[i].lat, tags[i].lon}))
            out.append(i);
    return out;
}

} // namespace

class TagClusteringTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void radius_data();
    void radius();
    void radiusText_data();
    void radiusText();
    void cellKey_data();
    void cellKey();
    void cellOnAndBesideEdges();
    void clusters_data();
    void clusters();
    void clusterMeanAndMembers();
    void absurdInputDoesNotBreak();
    void pickedTagsClusterAsTheirCopy();
    void positionIndexAnswersAsAScan_data();
    void positionIndexAnswersAsAScan();
    void positionIndexAroundAWholeFleet_data();
    void positionIndexAroundAWholeFleet();
    void crowdOnOnePointBesideACellEdge();
    void levelPanKeepsTheRadius();
};

void TagClusteringTest::radius_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("km");
    QTest::addColumn<QString>("text");
    QTest::newRow("zoom 4 over Montreal") << 4.0 << 45.5017 << 438.88 << "439 km";
    QTest::newRow("zoom 13 over Montreal") << 13.0 << 45.5017 << 0.857 << "857 m";
    QTest::newRow("zoom 19 on the equator") << 19.0 << 0.0 << 0.0191 << "19 m";
    QTest::newRow("zoom 19 near the pole: 5 m at least") << 19.0 << 89.9 << 0.005 << "5 m";
    QTest::newRow("fractional zoom") << 4.5 << 45.5017 << 310.34 << "310 km";
    QTest::newRow("broken camera: not a number") << qQNaN() << 0.0 << 0.005 << "5 m";
}

void TagClusteringTest::radius()
{
    QFETCH(double, zoom);
    QFETCH(double, lat);
    QFETCH(double, km);
    QFETCH(QString, text);
    const double r = clusterRadiusKm(zoom, lat);
    // The figures are given to their last shown digit.
    QVERIFY2(qAbs(r - km) <= km * 0.0005, qPrintable(QString::number(r, 'g', 10)));
    QCOMPARE(fmtRadius(r), text);
}

void TagClusteringTest::radiusText_data()
{
    QTest::addColumn<double>("km");
    QTest::addColumn<QString>("text");
    QTest::newRow("rounds up to 1000 m") << 0.9996 << "1000 m";
    QTest::newRow("metres: half away from zero") << 0.0125 << "13 m";
    QTest::newRow("5 m") << 0.005 << "5 m";
    QTest::newRow("1 km: one decimal") << 1.0 << "1.0 km";
    QTest::newRow("2.4 km") << 2.4 << "2.4 km";
    QTest::newRow("9.96 rounds to 10.0 km") << 9.96 << "10.0 km";
    QTest::newRow("10 km: whole") << 10.0 << "10 km";
    QTest::newRow("whole km: half away from zero") << 12.5 << "13 km";
}

void TagClusteringTest::radiusText()
{
    QFETCH(double, km);
    QFETCH(QString, text);
    QCOMPARE(fmtRadius(km), text);
}

void TagClusteringTest::cellKey_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("radius");
    QTest::addColumn<QString>("key");
    QTest::newRow("Montreal, r = 10") << 45.5017 << -73.5673 << 10.0 << "505:-572";
    QTest::newRow("floor, not truncation, below zero") << -0.1 << -0.1 << 10.0 << "-2:-2";
    QTest::newRow("origin") << 0.0 << 0.0 << 10.0 << "0:0";
    // Row 99 (middle 89.64 degrees) gets k = 0.01: cells 90.09 degrees wide.
    QTest::newRow("polar row, lon 10") << 89.9 << 10.0 << 100.0 << "99:0";
    QTest::newRow("polar row, lon 80") << 89.9 << 80.0 << 100.0 << "99:0";
    QTest::newRow("polar row, lon 100") << 89.9 << 100.0 << 100.0 << "99:1";
    QTest::newRow("polar row, lon -10") << 89.9 << -10.0 << 100.0 << "99:-1";
}

void TagClusteringTest::cellKey()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(double, radius);
    QFETCH(QString, key);
    QCOMPARE(clusterCell(lat, lon, radius).key(), key);
}

// The cell of a position is that of the plain formula to the last bit, also
// on a cell's edge and one unit in the last place either side of it.
void TagClusteringTest::cellOnAndBesideEdges()
{
    constexpr double pi = 3.14159265358979323846;
    auto cellLonOf = [](std::int64_t row, double r) {
        const double cellLat = r / 111;
        const double k = std::max(std::cos((double(row) + 0.5) * cellLat * pi / 180), 0.01);
        return r / (k * 111);
    };
    auto plain = [&](double lat, double lon, double r) {
        const auto row = std::int64_t(std::floor(lat / (r / 111)));
        return ClusterCell{row, std::int64_t(std::floor(lon / cellLonOf(row, r)))};
    };
    quint32 x = 777;
    auto u = [&x] {
        x = x * 1664525u + 1013904223u;
        return x / 4294967296.0;
    };
    int checked = 0;
    for (const double r : {0.005, 0.0191, 0.857, 1.0 / 3, 10.0, 239.84106, 438.88, 15000.0}) {
        const double cellLat = r / 111;
        for (int i = 0; i < 400; ++i) {
            // On a row edge and a column edge, as near as a product gets.
            const double lat = std::clamp(std::round((u() * 180 - 90) / cellLat) * cellLat, -90.0, 90.0);
            const double cellLon = cellLonOf(plain(lat, 0, r).row, r);
            const double lon = std::clamp(std::round((u() * 360 - 180) / cellLon) * cellLon, -180.0, 180.0);
            double la = lat;
            double lo = lon;
            for (int step = 0; step < 3; ++step) {
                la = std::nextafter(la, -1000.0);
                lo = std::nextafter(lo, -1000.0);
            }
            for (int step = 0; step < 7; ++step) {
                const ClusterCell got = clusterCell(la, lo, r);
                const ClusterCell want = plain(la, lo, r);
                QVERIFY2(got == want, qPrintable(QStringLiteral("r %1 at %2, %3: %4 for %5")
                                                      .arg(r)
                                                      .arg(la, 0, 'g', 17)
                                                      .arg(lo, 0, 'g', 17)
                                                      .arg(got.key(), want.key())));
                la = std::nextafter(la, 1000.0);
                lo = std::nextafter(lo, 1000.0);
                ++checked;
            }
        }
    }
    QVERIFY(checked > 20000);
}

void TagClusteringTest::clusters_data()
{
    QTest::addColumn<QList<MapTag>>("tags");
    QTest::addColumn<double>("radius");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no tags") << QList<MapTag>{} << 10.0 << "";
    QTest::newRow("one tag") << QList<MapTag>{tag("a", 45.5, -73.5)} << 10.0 << "a";
    const QList<MapTag> same{tag("a", 45.5017, -73.5673), tag("b", 45.5017, -73.5673),
                             tag("c", 45.5017, -73.5673)};
    QTest::newRow("one position, 5 m") << same << 0.005 << "a,b,c";
    QTest::newRow("one position, 400 km") << same << 400.0 << "a,b,c";
    // cellLat = 0.09009...: the row border at 0.09009 lies between them,
    // though they are 20 m apart.
    QTest::newRow("either side of a cell border")
        << QList<MapTag>{tag("a", 0.0900, 0.01), tag("b", 0.0902, 0.01)} << 10.0 << "a|b";
    // Clusters in the order their cells were first met, members in input
    // order, with no neighbour merging.
    QTest::newRow("first-met order")
        << QList<MapTag>{tag("a", 10.01, 10.01), tag("b", 20.01, 20.01), tag("c", 10.02, 10.02),
                         tag("d", -10.01, -10.01), tag("e", 20.02, 20.02), tag("f", 10.03, 10.03)}
        << 10.0 << "a,c,f|b,e|d";
}

void TagClusteringTest::clusters()
{
    QFETCH(QList<MapTag>, tags);
    QFETCH(double, radius);
    QFETCH(QString, expected);
    const QList<MapTag> before = tags;
    const QList<Cluster> out = clusterByRadius(tags, radius);
    QCOMPARE(layout(out), expected);
    QCOMPARE(tags.size(), before.size());
    for (qsizetype i = 0; i < tags.size(); ++i)
        QCOMPARE(tags[i].id, before[i].id);
}

void TagClusteringTest::clusterMeanAndMembers()
{
    QList<Cluster> out;
    {
        // The list goes away before the clusters are read.
        const QList<MapTag> tags{tag("a", 45.50, -73.56), tag("b", 45.51, -73.57),
                                 tag("c", 45.52, -73.58)};
        out = clusterByRadius(tags, 50);
    }
    QCOMPARE(out.size(), 1);
    const Cluster &c = out.first();
    QCOMPARE(c.lat, (45.50 + 45.51 + 45.52) / 3);
    QCOMPARE(c.lon, (-73.56 + -73.57 + -73.58) / 3);
    QCOMPARE(c.center(), (GeoPoint{c.lat, c.lon}));
    QCOMPARE(c.members.size(), 3);
    QCOMPARE(c.members[1].name, QStringLiteral("Tag b"));
    QCOMPARE(c.members.toList().last().epcid, QStringLiteral("E2c"));

    const QList<Cluster> one = clusterByRadius({tag("x", -33.8688, 151.2093)}, 0.005);
    QCOMPARE(one.size(), 1);
    QCOMPARE(one[0].lat, -33.8688);
    QCOMPARE(one[0].lon, 151.2093);
}

void TagClusteringTest::absurdInputDoesNotBreak()
{
    // Positions far outside the globe and radii that are no distance at all
    // still give one cluster per cell, without overflow.
    const QList<MapTag> tags{tag("a", 1e300, -1e300), tag("b", 1e300, -1e300), tag("c", 91, 200)};
    for (double r : {0.0, -5.0, qQNaN(), qInf(), 1e-300, 1e300}) {
        const QList<Cluster> out = clusterByRadius(tags, r);
        QVERIFY(!out.isEmpty());
        QCOMPARE(layout(out).split(u',').size() + layout(out).count(u'|'), 3);
        QCOMPARE(layout(out).left(3), QStringLiteral("a,b"));
    }
}

void TagClusteringTest::pickedTagsClusterAsTheirCopy()
{
    // Clustering some tags of a list by index gives what clustering a copy
    // of just them gives: the same cells, order, means and members.
    const QList<MapTag> tags{tag("a", 45.50, -73.56), tag("b", 10, 10),     tag("c", 45.51, -73.57),
                             tag("d", 45.52, -73.58), tag("e", -10, -10),   tag("f", 10.001, 10.001)};
    const QList<qsizetype> pick{5, 3, 0, 1, 7, -1, 2};
    QList<MapTag> copy;
    for (qsizetype i : pick)
        if (i >= 0 && i < tags.size())
            copy << tags[i];
    const QList<Cluster> picked = clusterByRadius(tags, pick, 50);
    const QList<Cluster> copied = clusterByRadius(copy, 50);
    QCOMPARE(layout(picked), QStringLiteral("f,b|d,a,c"));
    QCOMPARE(layout(picked), layout(copied));
    for (qsizetype i = 0; i < picked.size(); ++i) {
        QCOMPARE(picked[i].lat, copied[i].lat);
        QCOMPARE(picked[i].lon, copied[i].lon);
    }
    QVERIFY(clusterByRadius(tags, {}, 50).isEmpty());
}

void TagClusteringTest::positionIndexAnswersAsAScan_data()
{
    QTest::addColumn<GeoBounds>("view");
    const double nan = std::nan("");
    QTest::newRow("whole globe") << GeoBounds{90, -90, 180, -180};
    QTest::newRow("past the globe") << GeoBounds{400, -400, 900, -900};
    QTest::newRow("a city") << GeoBounds{45.6, 45.4, -73.4, -73.7};
    QTest::newRow("on cell edges") << GeoBounds{46.0, 45.5, -73.0, -73.5};
    QTest::newRow("one point") << GeoBounds{45.5017, 45.5017, -73.5673, -73.5673};
    QTest::newRow("the poles and the date line") << GeoBounds{90, 89.5, 180, 179.5};
    QTest::newRow("west of -180") << GeoBounds{60, -60, -170, -200};
    QTest::newRow("north above south") << GeoBounds{10, 20, 10, -10};
    QTest::newRow("east before west") << GeoBounds{10, -10, -10, 10};
    QTest::newRow("undefined") << GeoBounds{nan, -10, 10, -10};
    QTest::newRow("off the globe") << GeoBounds{100, 95, 10, -10};
}

// The index gives exactly the tags a scan finds, in list order, and the
// clusters it makes of them are exactly those of the tags one by one: the
// same groups and members in the same order, the same means (to the last
// bit for one or two members, else up to the rounding of the sums).
void TagClusteringTest::positionIndexAnswersAsAScan()
{
    QFETCH(GeoBounds, view);
    QList<MapTag> tags;
    quint32 x = 12345;
    auto u = [&x] {
        x = x * 1664525u + 1013904223u;
        return x / 4294967296.0;
    };
    for (int i = 0; i < 30000; ++i) {
        const double lat = i % 7 == 0 ? 45.5 + (u() - 0.5) * 0.3 : -90 + 180 * u();
        const double lon = i % 7 == 0 ? -73.5 + (u() - 0.5) * 0.3 : -180 + 360 * u();
        tags.append(tag(QString::number(i), lat, lon));
    }
    for (const auto &[lat, lon] : {std::pair{90.0, 180.0}, {-90.0, -180.0}, {46.0, -73.0}, {45.5017, -73.5673}})
        tags.append(tag(QStringLiteral("edge"), lat, lon));
    const QList<qsizetype> scan = scanned(tags, view);
    const TagPositionIndex index(tags);
    QVERIFY(index.isFor(tags));
    QCOMPARE(index.inView(view), scan);
    QCOMPARE(index.countInView(view), scan.size());
    QVERIFY(!TagPositionIndex(QList<MapTag>(tags)).isFor(tags.mid(1)));
    // The rows of a side list of the view, asked for from the top, and by
    // the tag (the one at the top of a scrolled list), as listed or not.
    const InViewRows fromTheTop(index, view, scan.size());
    for (qsizetype row = 0; row < scan.size(); ++row)
        QCOMPARE(fromTheTop.at(row), scan[row]);
    QCOMPARE(fromTheTop.at(scan.size()), qsizetype(-1));
    const InViewRows byTag(index, view, scan.size());
    for (qsizetype i = tags.size() - 1; i >= 0; i -= 97)
        QCOMPARE(byTag.rowOf(i), scan.indexOf(i));
    // From a third of the globe to 5 m and back: groups of the index inside
    // one cluster cell, and groups cut by cluster cell edges; each view
    // clustered afresh, whatever the one before it was.
    for (const double radiusKm : {15000.0, 2000.0, 300.0, 55.5, 20.0, 0.005, 300.0, 15000.0}) {
        const QList<Cluster> byIndex = clusterInView(index, view, radiusKm);
        const QList<Cluster> oneByOne = clusterByRadius(tags, scan, radiusKm);
        QCOMPARE(layout(byIndex), layout(oneByOne));
        QCOMPARE(clusteredCount(byIndex), scan.size());
        for (qsizetype i = 0; i < byIndex.size(); ++i) {
            QCOMPARE(byIndex[i].members.size(), oneByOne[i].members.size());
            QCOMPARE(byIndex[i].members.first().id, oneByOne[i].members.first().id);
            // The sums are taken group by group: equal up to their rounding.
            QVERIFY(qAbs(byIndex[i].lat - oneByOne[i].lat) <= 1e-12 * std::max(1.0, qAbs(oneByOne[i].lat)));
            QVERIFY(qAbs(byIndex[i].lon - oneByOne[i].lon) <= 1e-12 * std::max(1.0, qAbs(oneByOne[i].lon)));
            if (byIndex[i].members.size() <= 2)
                QVERIFY(byIndex[i].lat == oneByOne[i].lat && byIndex[i].lon == oneByOne[i].lon);
        }
    }
}

// A view around the whole fleet answers with every tag; a view a hair
// short of the fleet's box on any side leaves out the tags on that edge.
void TagClusteringTest::positionIndexAroundAWholeFleet_data()
{
    QTest::addColumn<GeoBounds>("view");
    const double hair = 1e-9;
    QTest::newRow("the fleet's own box") << GeoBounds{45.7, 45.3, -73.3, -73.8};
    QTest::newRow("a continent") << GeoBounds{70, 20, -50, -130};
    QTest::newRow("short in the north") << GeoBounds{45.7 - hair, 45.3, -73.3, -73.8};
    QTest::newRow("short in the south") << GeoBounds{45.7, 45.3 + hair, -73.3, -73.8};
    QTest::newRow("short in the east") << GeoBounds{45.7, 45.3, -73.3 - hair, -73.8};
    QTest::newRow("short in the west") << GeoBounds{45.7, 45.3, -73.3, -73.8 + hair};
}

void TagClusteringTest::positionIndexAroundAWholeFleet()
{
    QFETCH(GeoBounds, view);
    QList<MapTag> tags;
    for (int i = 0; i < 2000; ++i)
        tags.append(tag(QString::number(i), 45.4 + (i % 37) * 0.005, -73.7 + (i % 41) * 0.006));
    for (const auto &[lat, lon] : {std::pair{45.7, -73.5}, {45.3, -73.5}, {45.5, -73.3}, {45.5, -73.8}})
        tags.append(tag(QStringLiteral("edge"), lat, lon));
    const QList<qsizetype> scan = scanned(tags, view);
    const TagPositionIndex index(tags);
    QCOMPARE(index.inView(view), scan);
    QCOMPARE(index.inView(view), scan); // asked again
}

// A crowd on one point, a hair beside a cluster cell's edge or the view's
// (closer than the index's rounded boxes resolve): the clusters and the
// tags in view are still exactly those of the tags one by one.
void TagClusteringTest::crowdOnOnePointBesideACellEdge()
{
    const double lat = 45.5017;
    const double lon = -73.5673;
    QList<MapTag> tags;
    for (int i = 0; i < 600; ++i)
        tags.append(tag(QString::number(i), lat, lon));
    for (int i = 0; i < 400; ++i)
        tags.append(tag(QStringLiteral("n%1").arg(i), lat + (i % 20 - 10) * 1e-4, lon + (i / 20 - 10) * 1e-4));
    const TagPositionIndex index(tags);
    // Radii whose row edge lies a few units in the last place below or
    // above the crowd's latitude.
    QList<double> radii{0.005, 0.0191, 1.0};
    for (const int k : {1000, 30000, 900000})
        for (const double nudge : {-4e-16, 4e-16})
            radii << 111 * lat / k * (1 + nudge);
    const QList<GeoBounds> views{GeoBounds{lat, lat, lon, lon}, GeoBounds{lat + 0.01, lat, lon + 0.01, lon},
                                 GeoBounds{lat, lat - 0.01, lon, lon - 0.01}, GeoBounds{46, 45, -73, -74}};
    for (const GeoBounds &view : views) {
        const QList<qsizetype> scan = scanned(tags, view);
        QCOMPARE(index.inView(view), scan);
        for (const double radiusKm : radii) {
            const QList<Cluster> byIndex = clusterInView(index, view, radiusKm);
            QCOMPARE(layout(byIndex), layout(clusterByRadius(tags, scan, radiusKm)));
        }
    }
}

// The latitude of a level pan, read back from the screen, wanders in its
// last bits; the radius, and so every cluster cell, stays as it was.
void TagClusteringTest::levelPanKeepsTheRadius()
{
    for (const double zoom : {3.0, 8.5, 17.0}) {
        const double r = clusterRadiusKm(zoom, 40.0);
        QCOMPARE(clusterRadiusKm(zoom, std::nextafter(40.0, 41.0)), r);
        QCOMPARE(clusterRadiusKm(zoom, std::nextafter(40.0, 39.0)), r);
        QVERIFY(clusterRadiusKm(zoom, 40.01) != r);
    }
}

QTEST_GUILESS_MAIN(TagClusteringTest)
#include "tst_tag_clustering.moc"
