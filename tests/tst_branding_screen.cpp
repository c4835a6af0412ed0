// The branding screen driven as a user would, against the fake server over
// real HTTP: the preview address for each field text, the preview fetched
// without the session's token and following the typing, the saved body on
// the wire, the organisation fixed at opening, and the failures of a save.

#include "screens/system/branding_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/vision_widgets.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

using Shown = LogoPreview::Shown;

namespace {

// Drives the branding screen with key and mouse events and reads the result from the preview's
// state, the snack text and the requests the fake server recorded. A test scripts its routes first
// and then calls open(), which serves the account, signs in and shows the screen, because the
// preview starts fetching as soon as the screen has a logo address. State that changes with the
// network is awaited with the QTRY_ macros; a plain QCOMPARE or QVERIFY checks what must already
// hold at that moment. The image builders make logo bodies in memory, so no picture files are
// needed.
const QString kPermission = QStringLiteral(
    "You don't have permission for this action on this server (demo visitors are read-only).");

// The plain logo that open() serves, and the valid PNG that declaredPng() alters. QBuffer writes
// straight into the byte array, so the array is complete once save() returns.
QByteArray pngBytes()
{
    QImage image(64, 32, QImage::Format_ARGB32);
    image.fill(QColor(0x34, 0xA1, 0xDD));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG of that size, cheap to make: one bit a pixel.
QByteArray largePng(int side)
{
    // At one bit a pixel a side of 5600 takes 700 bytes a row, about 3.9 MB in all; at 32 bits it
    // would take about 125 MB before encoding.
    QImage image(side, side, QImage::Format_Mono);
    image.fill(1);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The side is only written into the text, so the body stays tiny whatever the size. One arg() call
// fills all four %1 places.
QByteArray largeSvg(int side)
{
    return QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%1'>"
                          "<rect width='%1' height='%1' fill='#34A1DD'/></svg>")
        .arg(side)
        .toUtf8();
}

// The CRC-32 that PNG puts behind its chunks, worked out bit by bit: it starts from all ones,
// shifts right with the reflected polynomial, and inverts the result at the end.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        // The cast keeps a byte of 0x80 or more from being sign-extended, which would flip the
        // upper 24 bits of the sum as well.
        crc ^= quint8(c);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only when a one is shifted out.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG whose header declares side x side pixels (its checksum
// right, so only the size is wrong with it).
QByteArray declaredPng(quint32 side)
{
    QByteArray png = pngBytes();
    // The signature (8), the header chunk's length (4) and type (4), then
    // width and height, big-endian, and three bytes on, its checksum.
    QByteArray ihdr = png.mid(12, 4 + 13);
    // Most significant byte first: 60000 is 0x0000EA60, so the bytes written are 00, 00, EA, 60.
    // Width starts at 4 because the chunk type fills the first four bytes of this slice.
    for (int i = 0; i < 4; ++i) {
        ihdr[4 + i] = char(side >> (24 - 8 * i));
        ihdr[8 + i] = char(side >> (24 - 8 * i));
    }
    // The checksum covers the chunk's type and data but not its length, which is why the slice
    // starts at the type. It must be taken after the new size is in place.
    const quint32 crc = crc32(ihdr);
    // The slice goes back at the same length, so the chunks after it keep their offsets.
    png.replace(12, ihdr.size(), ihdr);
    for (int i = 0; i < 4; ++i)
        png[12 + 17 + i] = char(crc >> (24 - 8 * i));
    return png;
}

} // namespace

class BrandingScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    // A null argument means the default account: o1 with a logo and o2 without. An empty array is
    // not null, so it passes through and gives an account with no organisation.
    BrandingScreen *open(const Json &orgs = {})
    {
        f->serveAccount({}, orgs.is_null() ? Json::array({{{"id", "o1"}, {"name", "Acme"},
                                                            {"logo_url", "/api/v1/uploads/logo.png"}},
                                                           {{"id", "o2"}, {"name", "Beta"}}})
                                           : orgs);
        f->server.on("GET", "/api/v1/uploads/logo.png", Scripted::raw(200, pngBytes(), "image/png"));
        f->signIn();
        return f->show(new BrandingScreen);
    }
    QLineEdit *field() const { return f->find<QLineEdit>(QStringLiteral("logoUrlField")); }
    LogoPreview *preview() const { return f->find<LogoPreview>(QStringLiteral("logoPreview")); }
    // Replaces the text by key events, as a user would. The field is empty for a moment after the
    // Backspace, so the preview drops the earlier logo before the new text arrives.
    void type(const QString &text)
    {
        field()->setFocus();
        field()->selectAll();
        QTest::keyClick(field(), Qt::Key_Backspace);
        QTest::keyClicks(field(), text);
    }

private slots:
    // Qt Test runs init() and cleanup() around each data row too, so no row sees the requests or
    // routes of another.
    void init() { f = std::make_unique<ScreenFixture>(); }
    void cleanup()
    {
        f.reset();
        // The deadline is shared by all previews; left alone, the short one from tricklingHost()
        // would carry over into later tests.
        LogoPreview::setDeadlineMs(LogoPreview::kDeadlineMs);
    }

    void resolved_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected"); // "" for none
        QTest::newRow("empty") << "" << "http://h" << "";
        QTest::newRow("blanks") << "  \t " << "http://h" << "";
        QTest::newRow("absolute https trimmed") << "  https://cdn.example/l.png \n" << "http://h"
                                                << "https://cdn.example/l.png";
        QTest::newRow("absolute http") << "http://cdn.example/l.png" << "http://h/" << "http://cdn.example/l.png";
        // The scheme is compared with its case, so capitals make the text a relative path that is
        // joined to the base.
        QTest::newRow("capital scheme is a path") << "HTTPS://cdn.example/l.png" << "http://h"
                                                  << "http://h/HTTPS://cdn.example/l.png";
        QTest::newRow("relative, trailing slashes") << "uploads/logo.png" << "http://h:8000///"
                                                    << "http://h:8000/uploads/logo.png";
        QTest::newRow("rooted, no second slash") << "/api/v1/uploads/logo.png" << "http://h/"
                                                 << "http://h/api/v1/uploads/logo.png";
        // A base with a path of its own keeps it, and no /api/v1 is put in between.
        QTest::newRow("no prefix added") << "uploads/x.png" << "https://h/base" << "https://h/base/uploads/x.png";
    }
    void resolved()
    {
        QFETCH(QString, text);
        QFETCH(QString, base);
        QFETCH(QString, expected);
        const std::optional<QString> got = BrandingScreen::_resolved(text, base);
        // value_or() turns "no address" into an empty string, so this line alone would also accept
        // an address that is present but empty; the next line rules that out.
        QCOMPARE(got.value_or(QString()), expected);
        QCOMPARE(got.has_value(), !expected.isEmpty());
    }

    // The preview follows the field; the logo request carries no token and
    // only the image of the current text is shown.
    void previewFollowsTheField()
    {
        // This request must stay in flight: it keeps the preview in its loading state and holds a
        // connection open until the test replaces the text.
        f->server.on("GET", "/api/v1/uploads/slow.png", Scripted::stall());
        f->server.on("GET", "/api/v1/uploads/missing.png", Scripted::raw(404, "{}", "application/json"));
        open();
        QCOMPARE(f->text("organisationName"), "Acme");
        QCOMPARE(field()->text(), "/api/v1/uploads/logo.png");
        QTRY_COMPARE(preview()->shown(), Shown::image);
        const RecordedRequest logo = f->server.last();
        QCOMPARE(logo.line(), "GET /api/v1/uploads/logo.png");
        QVERIFY(!logo.hasHeader("Authorization"));
        QVERIFY(!logo.hasHeader("Cookie"));

        type(QStringLiteral("/api/v1/uploads/missing.png"));
        QTRY_COMPARE(preview()->shown(), Shown::failed);
        QCOMPARE(*preview()->url(), f->server.baseUrl() + "/api/v1/uploads/missing.png");

        // The fetch for a text the user has already replaced is given up:
        // its connection closes and "No logo set" stays.
        type(QStringLiteral("/api/v1/uploads/slow.png"));
        // The request has to reach the server before connections are counted, or the later drop in
        // the count would prove nothing.
        QTRY_VERIFY(!f->server.requests().isEmpty() && f->server.last().path == "/api/v1/uploads/slow.png");
        QCOMPARE(preview()->shown(), Shown::loading);
        // From here on, open means this count and hides the method of that name.
        const int open = f->server.openConnections();
        field()->clear();
        QTest::keyClicks(field(), QStringLiteral("   "));
        QCOMPARE(preview()->shown(), Shown::none);
        QVERIFY(!preview()->url());
        // The preview changes at once, but the server sees the close later, so this one is
        // awaited.
        QTRY_VERIFY(f->server.openConnections() < open);
        // Checked again after the close: the fetch that was given up must not turn "none" into
        // "failed".
        QCOMPARE(preview()->shown(), Shown::none);
    }

    void save_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("absolute trimmed") << "  https://cdn.example/l.png " << QByteArray("{\"logo_url\":\"https://cdn.example/l.png\"}");
        QTest::newRow("blanks send null") << "   " << QByteArray("{\"logo_url\":null}");
        // The body holds the text with its space and without the server's address; joining it to
        // the base is for the preview alone.
        QTest::newRow("path as typed") << "uploads/a b.png" << QByteArray("{\"logo_url\":\"uploads/a b.png\"}");
    }
    // The body on the wire, the busy button, and the organisation fixed at
    // opening (a switch in the shell does not move the save).
    void save()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, body);
        // The 300 ms delay leaves time to see the busy button. The reply's logo_url, "x", differs
        // from both the typed text and the loaded logo, so the checks at the end would notice if
        // either were overwritten by it.
        f->server.on("PUT", "/organisations/o1",
                     Scripted::json({{"id", "o1"}, {"name", "Acme"}, {"logo_url", "x"}}).after(300));
        open();
        f->selectOrganisation(QStringLiteral("o2"));
        QCOMPARE(f->text("organisationName"), "Acme");
        type(text);
        // Marks where the save begins, so requests from opening and typing are left out of the
        // count.
        const qsizetype before = f->server.requests().size();
        auto *button = f->find<ui::Button>(QStringLiteral("saveButton"));
        QTest::mouseClick(button, Qt::LeftButton);
        // Read straight after the click, with no waiting: the button must be locked before control
        // returns, so a second click cannot send a second save.
        QVERIFY(button->isBusy());
        QVERIFY(!button->isEnabled());
        QVERIFY(field()->isEnabled());
        QTRY_COMPARE(f->snack(), "Branding saved.");
        QVERIFY(!button->isBusy());
        QVERIFY(button->isEnabled());
        // The preview may fetch logos at the same time, so the PUTs are picked out instead of
        // trusting the last request.
        QList<RecordedRequest> puts;
        for (const RecordedRequest &r : f->server.requests().mid(before))
            if (r.method == "PUT")
                puts << r;
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts[0].path, "/api/v1/organisations/o1");
        QCOMPARE(puts[0].body, body);
        QCOMPARE(field()->text(), text); // kept as typed
        // The session keeps the organisations as loaded.
        QCOMPARE(f->state()->organisations().at(0).logoUrl.value_or(QString()), "/api/v1/uploads/logo.png");
    }

    void saveFails_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("snack");
        // For a 403 the server's "nope" is replaced by the fixed permission text, while a 400
        // shows its detail as sent.
        QTest::newRow("403") << 403 << QByteArray("{\"detail\":\"nope\"}") << kPermission;
        QTest::newRow("400 detail") << 400 << QByteArray("{\"detail\":\"Bad logo\"}") << "Bad logo";
    }
    void saveFails()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, snack);
        f->server.on("PUT", "/organisations/o1", Scripted::raw(status, reply, "application/json"));
        open();
        type(QStringLiteral("https://cdn.example/new.png"));
        // Return in the field must start a save just as the button does.
        QTest::keyClick(field(), Qt::Key_Return);
        QTRY_COMPARE(f->snack(), snack);
        auto *button = f->find<ui::Button>(QStringLiteral("saveButton"));
        QVERIFY(button->isEnabled());
        QVERIFY(!button->isBusy());
        // The typed text survives a failure, so the user can try again without typing it anew.
        QCOMPARE(field()->text(), "https://cdn.example/new.png");
    }

    // By keyboard only: back arrow, field, "Save"; Space on "Save" saves.
    void keyboard()
    {
        // The reply has no logo_url, and the save must still count as done.
        f->server.on("PUT", "/organisations/o1", Scripted::json({{"id", "o1"}, {"name", "Acme"}}));
        open();
        QWidget *back = f->find(QStringLiteral("backButton"));
        back->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field());
        QTest::keyClick(field(), Qt::Key_Tab);
        auto *button = f->find<ui::Button>(QStringLiteral("saveButton"));
        QCOMPARE(QApplication::focusWidget(), button);
        QTest::keyClick(button, Qt::Key_Space);
        QTRY_COMPARE(f->snack(), "Branding saved.");
        // Nothing was typed, so no preview fetch follows and the PUT is the last request.
        QCOMPARE(f->server.last().line(), "PUT /api/v1/organisations/o1");
    }

    void withoutOrganisation()
    {
        // Without an organisation there is nothing to save to, so the field and button must not
        // exist at all, not merely be disabled.
        open(Json::array());
        QCOMPARE(f->text("stateEmpty"), "Select an organisation first.");
        QVERIFY(!f->tryFind(QStringLiteral("logoUrlField")));
        QVERIFY(!f->tryFind(QStringLiteral("saveButton")));
        const qsizetype before = f->server.requests().size();
        QTest::keyClick(f->screen(), Qt::Key_Return);
        QCOMPARE(f->server.requests().size(), before);
    }

    // Logos far larger than the box still show, read at the box's size;
    // one that no decoder should attempt is refused.
    void largeLogos_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("mime");
        QTest::addColumn<bool>("shows");
        QTest::newRow("5600 x 5600 PNG") << largePng(5600) << QByteArray("image/png") << true;
        QTest::newRow("5600 x 5600 SVG") << largeSvg(5600) << QByteArray("image/svg+xml") << true;
        // The body is as small as the plain logo, but decoding the declared size at 32 bits would
        // need about 14.4 GB.
        QTest::newRow("declares 60000 x 60000") << declaredPng(60'000) << QByteArray("image/png") << false;
    }
    void largeLogos()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, mime);
        QFETCH(bool, shows);
        f->server.on("GET", "/api/v1/uploads/big", Scripted::raw(200, bytes, mime));
        open();
        QTRY_COMPARE(preview()->shown(), Shown::image);
        type(QStringLiteral("/api/v1/uploads/big"));
        // The image awaited here cannot be the one from opening, since type() emptied the field in
        // between.
        QTRY_COMPARE(preview()->shown(), shows ? Shown::image : Shown::failed);
        if (!shows)
            return;
        // Square, as tall as the box's inside at most.
        const QSize size = preview()->image().size();
        // The source is square, so equal sides show that shrinking kept the proportions.
        QVERIFY2(size.height() <= LogoPreview::kMaxShown.height() && size.width() == size.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        grabToPng(f->screen(), QStringLiteral("branding-large-") + (mime.contains("svg") ? "svg" : "png"));
    }

    // A host that sends a byte now and then, never silent for long, is cut
    // off at the deadline.
    void tricklingHost()
    {
        // Set before opening, so the first logo also has to arrive within 400 ms.
        LogoPreview::setDeadlineMs(400);
        f->server.on("GET", "/api/v1/uploads/slow.png", Scripted::trickle(pngBytes(), "image/png", 50));
        open();
        QTRY_COMPARE(preview()->shown(), Shown::image);
        type(QStringLiteral("/api/v1/uploads/slow.png"));
        QCOMPARE(preview()->shown(), Shown::loading);
        QTRY_COMPARE(preview()->shown(), Shown::failed);
        // Showing "failed" is not enough; the connection to the slow host must be closed too.
        QVERIFY(f->server.waitForAllClosed());
    }

    void pictures()
    {
        open();
        // Waits for the logo so that the light and dark pictures contain it.
        QTRY_COMPARE(preview()->shown(), Shown::image);
        for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
            ThemeController::instance().setMode(mode, false);
            // Only asks that a picture was made; its pixels are not compared.
            QVERIFY(!grabToPng(f->screen(), QStringLiteral("branding-%1").arg(mode == ThemeMode::dark ? "dark" : "light")).isEmpty());
        }
        f->show(new BrandingScreen, QSize(420, 700));
        QVERIFY(!grabToPng(f->screen(), QStringLiteral("branding-narrow")).isEmpty());
    }
};

QTEST_MAIN(BrandingScreenTest)
#include "tst_branding_screen.moc"
