#include "platform/qr_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <memory>
#include <qrencode.h>

namespace ruvo {

namespace qr {

QrMatrix encode(const QString &text)
{
    // QRcode_encodeString reads a C string: a NUL would silently cut the
    // text, so such a text gets no code rather than a wrong one.
    if (text.isEmpty() || text.contains(QChar(0)))
        return {};
    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1), &QRcode_free);
    if (!code || code->width <= 0)
        return {};
    QrMatrix matrix;
    matrix.version = code->version;
    matrix.width = code->width;
    const int count = code->width * code->width;
    matrix.modules.reserve(count);
    for (int i = 0; i < count; ++i)
        matrix.modules.append((code->data[i] & 0x01) != 0); // bit 0: dark module
    return matrix;
}

void paint(QPainter &painter, const QRectF &square, const QrMatrix &matrix, const QColor &color,
           qreal quietMargin)
{
    if (matrix.isNull())
        return;
    const QRectF area = square.adjusted(quietMargin, quietMargin, -quietMargin, -quietMargin);
    if (area.width() <= 0 || area.height() <= 0)
        return;
    const int n = matrix.width;
    // Edge i of the grid on whole pixels: modules differ by at most one
    // pixel and tile the area exactly.
    auto edgeX = [&](int i) { return std::round(area.left() + area.width() * i / n); };
    auto edgeY = [&](int i) { return std::round(area.top() + area.height() * i / n); };

    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int y = 0; y < n; ++y) {
        const qreal top = edgeY(y), bottom = edgeY(y + 1);
        int x = 0;
        while (x < n) {
            if (!matrix.dark(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < n && matrix.dark(x, y))
                ++x;
            // One rectangle per run of dark modules in a row.
            path.addRect(QRectF(QPointF(edgeX(start), top), QPointF(edgeX(x), bottom)));
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
    painter.restore();
}

} // namespace qr

QrCodeView::QrCodeView(QWidget *parent) : QWidget(parent)
{
    setFixedSize(kTileSize, kTileSize);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void QrCodeView::setText(const QString &text)
{
    if (text == _text)
        return;
    _text = text;
    _matrix = qr::encode(text);
    update();
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF tile(0, 0, kTileSize, kTileSize);
    // The tile is white in both themes: authenticator cameras need dark
    // modules on a light ground with a light quiet zone.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(tile, 12, 12);

    const QRectF code(kTileMargin, kTileMargin, kCodeSize, kCodeSize);
    if (_matrix.isNull()) {
        QFont font = painter.font();
        font.setPixelSize(12);
        painter.setFont(font);
        painter.setPen(QColor(0x4A, 0x55, 0x68));
        painter.drawText(code.adjusted(kQuietMargin, 0, -kQuietMargin, 0),
                         Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("No QR code for this enrolment. Enter the secret manually."));
        return;
    }
    qr::paint(painter, code, _matrix, Qt::black, kQuietMargin);
}

} // namespace ruvo

#include "moc_qr_painter.cpp"
