#pragma once
// QR codes on libqrencode: the module matrix of a text, a painter for it,
// and the enrolment widget that shows one on a white tile.
//
// A text is encoded as UTF-8 at error-correction level L in the smallest
// version that holds it, letter case kept. A text that cannot be encoded
// (empty, too long, holding a NUL) gives a null matrix; the widget then shows
// its tile with a short note instead of a code.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QPainter;

namespace ruvo {

// The modules of one QR symbol, row by row; true is a dark module.
struct QrMatrix {
    int version = 0; // 1..40; 0 for a null matrix
    int width = 0;   // modules per side (17 + 4 × version)
    QList<bool> modules;

    bool isNull() const { return width == 0; }
    bool dark(int x, int y) const { return modules.at(y * width + x); }
};

namespace qr {

QrMatrix encode(const QString &text);

// Draws the matrix into the square: modules as filled squares in `color`,
// with a quiet margin of `quietMargin` inside the square left undrawn
// (transparent). Module edges fall on whole logical pixels so neighbouring
// modules neither overlap nor leave hairline gaps.
void paint(QPainter &painter, const QRectF &square, const QrMatrix &matrix,
           const QColor &color = Qt::black, qreal quietMargin = 10);

} // namespace qr

// The QR code of a text, as the two-step verification enrolment shows it:
// a white tile (in both themes, so any camera reads it) with a margin of 12
// around a 180 square that holds the code inside a quiet margin of 10.
class QrCodeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTileMargin = 12;
    static constexpr int kCodeSize = 180;
    static constexpr int kQuietMargin = 10;
    static constexpr int kTileSize = kCodeSize + 2 * kTileMargin;

    explicit QrCodeView(QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return _text; }
    const QrMatrix &matrix() const { return _matrix; }

    QSize sizeHint() const override { return QSize(kTileSize, kTileSize); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString _text;
    QrMatrix _matrix;
};

} // namespace ruvo
