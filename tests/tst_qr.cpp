// QR codes: the matrix libqrencode gives for a text (level L, smallest
// version, case kept), the painter's mapping of modules to pixels, and the
// enrolment tile read back by a real decoder (zbarimg) in both themes.

#include "platform/qr_painter.h"
#include "support/test_util.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <qrencode.h>

using namespace ruvo;

namespace {

// The 15 format bits of copy 1 (around the top-left finder), as laid down
// by ISO/IEC 18004: bit i at (x, y).
int formatBitsCopy1(const QrMatrix &m)
{
    int bits = 0;
    auto put = [&](int i, int x, int y) { bits |= int(m.dark(x, y)) << i; };
    for (int i = 0; i <= 5; ++i)
        put(i, 8, i);
    put(6, 8, 7);
    put(7, 8, 8);
    put(8, 7, 8);
    for (int i = 9; i < 15; ++i)
        put(i, 14 - i, 8);
    return bits;
}

// Copy 2 (split between the top-right and bottom-left finders).
int formatBitsCopy2(const QrMatrix &m)
{
    const int n = m.width;
    int bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= int(m.dark(n - 1 - i, 8)) << i;
    for (int i = 8; i < 15; ++i)
        bits |= int(m.dark(8, n - 15 + i)) << i;
    return bits;
}

// The format bits of a level and mask, with their BCH check and the fixed
// XOR mask.
int formatBitsFor(int level, int mask)
{
    const int data = level << 3 | mask;
    int rem = data;
    for (int i = 0; i < 10; ++i)
        rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    return ((data << 10) | (rem & 0x3FF)) ^ 0x5412;
}

// libqrencode called directly, for comparison.
QrMatrix reference(const QByteArray &utf8, int version, QRecLevel level)
{
    QRcode *code = QRcode_encodeString(utf8.constData(), version, level, QR_MODE_8, 1);
    QrMatrix m;
    if (!code)
        return m;
    m.version = code->version;
    m.width = code->width;
    for (int i = 0; i < code->width * code->width; ++i)
        m.modules.append(code->data[i] & 1);
    QRcode_free(code);
    return m;
}

QString zbarimg()
{
    return QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
}

// Decodes a picture with zbarimg; none when it finds no code.
std::optional<QString> decode(const QString &pngPath)
{
    QProcess p;
    p.start(zbarimg(), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("--nodbus"),
                        pngPath});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return std::nullopt;
    QByteArray out = p.readAllStandardOutput();
    if (out.endsWith('\n'))
        out.chop(1);
    return QString::fromUtf8(out);
}

const QString kUri = QStringLiteral(
    "otpauth://totp/RUVO:Ann.Lee@Example.com?secret=JBSWY3DPEHPK3PXPJBSWY3DP&issuer=RUVO");

} // namespace

class TestQr : public QObject {
    Q_OBJECT

private slots:
    void matrix_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("version");
        // Lower-case letters are bytes (not alphanumeric) once case is
        // kept: level L holds 17, 32, 53, 78, 106 bytes in versions 1..5.
        QTest::newRow("17 bytes: version 1") << QString(17, u'a') << 1;
        QTest::newRow("18 bytes: version 2") << QString(18, u'a') << 2;
        QTest::newRow("32 bytes: version 2") << QString(32, u'a') << 2;
        QTest::newRow("33 bytes: version 3") << QString(33, u'a') << 3;
        QTest::newRow("78 bytes: version 4") << QString(78, u'a') << 4;
        QTest::newRow("79 bytes: version 5") << QString(79, u'a') << 5;
        // UTF-8: nine two-byte letters are 18 bytes.
        QTest::newRow("utf-8 counted in bytes") << QString(9, QChar(0xFC)) << 2;
        QTest::newRow("enrolment uri") << kUri << 5;
    }
    void matrix()
    {
        QFETCH(QString, text);
        QFETCH(int, version);
        const QrMatrix m = qr::encode(text);
        QCOMPARE(m.version, version);
        QCOMPARE(m.width, 17 + 4 * version);
        QCOMPARE(m.modules.size(), m.width * m.width);

        // Level L (format level bits 01) in both copies, with a valid check.
        const int bits = formatBitsCopy1(m);
        QCOMPARE(formatBitsCopy2(m), bits);
        const int unmasked = bits ^ 0x5412;
        QCOMPARE(unmasked >> 13, 1);
        QCOMPARE(bits, formatBitsFor(1, (unmasked >> 10) & 7));
        QVERIFY(m.dark(8, m.width - 8)); // the always-dark module: orientation is right

        // Exactly libqrencode's symbol, and no smaller version would do:
        // asking it for version - 1 gives a larger one back.
        const QrMatrix ref = reference(text.toUtf8(), 0, QR_ECLEVEL_L);
        QCOMPARE(m.modules, ref.modules);
        if (version > 1)
            QVERIFY(reference(text.toUtf8(), version - 1, QR_ECLEVEL_L).version >= version);
    }

    void caseIsKept()
    {
        // Upper-cased, the same text would fit alphanumeric mode in a smaller
        // symbol; kept as typed it must not equal that one.
        const QString text = QStringLiteral("otpauth://totp/ruvo:ann@example.com?secret=abc");
        QVERIFY(qr::encode(text).modules != qr::encode(text.toUpper()).modules);
    }

    void unencodable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("holds a NUL") << QStringLiteral("otpauth://x") + QChar(0) + QStringLiteral("y");
        QTest::newRow("beyond version 40") << QString(3000, u'a');
    }
    void unencodable()
    {
        QFETCH(QString, text);
        const QrMatrix m = qr::encode(text);
        QVERIFY(m.isNull());
        QCOMPARE(m.version, 0);

        // The tile still shows, white, without modules and without crashing.
        QrCodeView view;
        view.setText(text);
        const QImage img = view.grab().toImage();
        QCOMPARE(img.size(), QSize(QrCodeView::kTileSize, QrCodeView::kTileSize));
        QCOMPARE(img.pixelColor(30, 30), QColor(Qt::white));
    }

    // Every module lands where the matrix puts it, modules fill the 160
    // square exactly, and the quiet zone around them is white.
    void paintsModulesWhereTheMatrixSays()
    {
        QrCodeView view;
        view.setText(kUri);
        const QImage img = view.grab().toImage();
        const QrMatrix &m = view.matrix();
        QCOMPARE(img.size(), QSize(204, 204));
        const double origin = QrCodeView::kTileMargin + QrCodeView::kQuietMargin; // 22
        const double step = 160.0 / m.width;
        for (int y = 0; y < m.width; ++y) {
            for (int x = 0; x < m.width; ++x) {
                const QColor c = img.pixelColor(int(origin + (x + 0.5) * step),
                                                int(origin + (y + 0.5) * step));
                const QColor want = m.dark(x, y) ? QColor(Qt::black) : QColor(Qt::white);
                if (c != want)
                    QFAIL(qPrintable(QStringLiteral("module %1,%2").arg(x).arg(y)));
            }
        }
        // The first and last module rows touch the 160 square's edges.
        QCOMPARE(img.pixelColor(22, 22), QColor(Qt::black));
        QCOMPARE(img.pixelColor(181, 22), QColor(Qt::black));
        QCOMPARE(img.pixelColor(22, 181), QColor(Qt::black));
        // The quiet zone: a white band 22 wide all around (inside the
        // tile's rounded corners).
        for (int i = 12; i < 192; ++i) {
            for (int band : {14, 21, 182, 189}) {
                QCOMPARE(img.pixelColor(i, band), QColor(Qt::white));
                QCOMPARE(img.pixelColor(band, i), QColor(Qt::white));
            }
        }
    }

    void decodesBackInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("text");
        QTest::newRow("light") << false << kUri;
        QTest::newRow("dark") << true << kUri;
        QTest::newRow("dark, long account name")
            << true
            << QStringLiteral("otpauth://totp/RUVO%20Dashboard:someone.with.a.rather.long.name@"
                              "subsidiary.example-company.co.uk?secret=JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP"
                              "&issuer=RUVO%20Dashboard&algorithm=SHA1&digits=6&period=30");
    }
    void decodesBackInBothThemes()
    {
        QFETCH(bool, dark);
        QFETCH(QString, text);
        if (zbarimg().isEmpty())
            QFAIL("zbarimg is missing: scripts/install-deps installs zbar-tools");

        // The tile sits on the page background of the theme; a dark page
        // must not leak into the quiet zone.
        QWidget page;
        QPalette pal = page.palette();
        pal.setColor(QPalette::Window, dark ? QColor(0x0E, 0x12, 0x28) : QColor(0xF7, 0xF8, 0xFC));
        page.setPalette(pal);
        page.setAutoFillBackground(true);
        page.resize(260, 260);
        auto *view = new QrCodeView(&page);
        view->move(28, 28);
        view->setText(text);

        const QString path = test::grabToPng(
            &page, QStringLiteral("qr_%1_%2").arg(dark ? "dark" : "light").arg(text.size()));
        const auto decoded = decode(path);
        QVERIFY2(decoded.has_value(), qPrintable(path));
        QCOMPARE(*decoded, text);
    }
};

QTEST_MAIN(TestQr)
#include "tst_qr.moc"
