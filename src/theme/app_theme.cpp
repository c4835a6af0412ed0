#include "theme/app_theme.h"

#include "theme/app_style.h"

#include <QApplication>
#include <QBackingStore>
#include <QCache>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainterPath>
#include <QPixmap>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWidget>
#include <cmath>
#include <memory>

namespace ruvo {

namespace {

QColor argb(QRgb v) { return QColor::fromRgba(v); }

int mix(int a, int b, double t) { return int(std::lround(a + (b - a) * t)); }

QColor mixColor(const QColor &a, const QColor &b, double t)
{
    return QColor(mix(a.red(), b.red(), t), mix(a.green(), b.green(), t),
                  mix(a.blue(), b.blue(), t), mix(a.alpha(), b.alpha(), t));
}

// Blurs the alpha of a premultiplied image in place: three box passes per
// axis approximate a Gaussian of the given sigma.
void blurAlpha(QImage &img, double sigma)
{
    if (sigma <= 0)
        return;
    const int w = img.width(), h = img.height();
    const int r = std::max(1, int(std::lround(sigma * 0.85)));
    std::vector<int> line(size_t(std::max(w, h)));
    std::vector<int> out(line.size());
    auto pass = [&](int n) {
        const int win = 2 * r + 1;
        int sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < n) ? line[size_t(i)] : 0;
        for (int i = 0; i < n; ++i) {
            out[size_t(i)] = sum / win;
            const int add = i + r + 1, drop = i - r;
            if (add < n)
                sum += line[size_t(add)];
            if (drop >= 0)
                sum -= line[size_t(drop)];
        }
        std::copy(out.begin(), out.begin() + n, line.begin());
    };
    for (int y = 0; y < h; ++y) {
        uchar *row = img.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[size_t(x)] = row[x];
        for (int k = 0; k < 3; ++k)
            pass(w);
        for (int x = 0; x < w; ++x)
            row[x] = uchar(line[size_t(x)]);
    }
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            line[size_t(y)] = img.scanLine(y)[x];
        for (int k = 0; k < 3; ++k)
            pass(h);
        for (int y = 0; y < h; ++y)
            img.scanLine(y)[x] = uchar(line[size_t(y)]);
    }
}

// What a pixmap holds in bytes: the caches below are capped by memory, not
// by entries (a window being resized asks for a new size at every step).
qsizetype pixmapBytes(const QPixmap &pm) { return qsizetype(pm.width()) * pm.height() * std::max(1, pm.depth() / 8); }

constexpr qsizetype kShadowCacheBytes = 8 << 20;
constexpr qsizetype kPictureCacheBytes = 24 << 20;

QCache<QString, QPixmap> &pictureCache()
{
    static QCache<QString, QPixmap> cache(kPictureCacheBytes);
    return cache;
}

// Inserts a copy of pm; a pixmap larger than the whole cache is not kept.
void keep(QCache<QString, QPixmap> &cache, const QString &key, const QPixmap &pm)
{
    const qsizetype bytes = pixmapBytes(pm);
    if (bytes <= cache.maxCost())
        cache.insert(key, new QPixmap(pm), bytes);
}

// The blurred shadow image of a box of exactly the given size.
QPixmap renderShadow(QSize box, qreal radius, qreal blur, QColor color)
{
    const int pad = int(std::ceil(blur));
    const QSize full(box.width() + 2 * pad, box.height() + 2 * pad);
    // The shadow is smooth, so it is blurred at a quarter of the size and
    // scaled up.
    const int s = blur >= 8 ? 4 : 1;
    QImage mask((full.width() + s - 1) / s, (full.height() + s - 1) / s, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(qreal(pad) / s, qreal(pad) / s, qreal(box.width()) / s, qreal(box.height()) / s),
                          radius / s, radius / s);
    }
    // Flutter-style blur radius: sigma = radius / 2 reaches about the
    // radius beyond the box.
    blurAlpha(mask, blur / 2.0 / s);
    QImage img(mask.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.fillRect(img.rect(), color);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
    }
    if (s > 1)
        img = img.scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(std::move(img));
}

// How far into a box its corners shape the shadow: the corner radius plus
// the reach of the blur (three box passes, and the smoothing of the scale-up),
// rounded up to whole steps of the scaled-down mask.
int shadowCorner(qreal radius, qreal blur)
{
    const int s = blur >= 8 ? 4 : 1;
    const int r = std::max(1, int(std::lround(blur / 2.0 / s * 0.85)));
    const int reach = int(std::ceil(radius)) + 3 * r * s + 2 * s;
    return (reach + s - 1) / s * s;
}

// The shadow of a box, nine slices: past its corners a shadow is the same
// all along each edge, so one image of a box just larger than its four
// corners serves every box larger than that: its corners are drawn as they
// are, its edges repeated along the box, its middle filled with one colour.
// Only a box narrower or lower than that gets an image of its own size on
// that axis. Resizing a card then costs no new image, and the cache stays
// small.
struct ShadowSlices {
    QPixmap image;
    QPixmap top, bottom, left, right; // each edge's one step repeated to kShadowEdge
    QColor middle;
};

// How long the repeated edges are made: most boxes need one blit per edge
// (plain blits; a tiled pixmap with alpha is ten times slower).
constexpr int kShadowEdge = 512;

// The piece `from` of image, repeated along one axis to kShadowEdge.
QPixmap edge(const QPixmap &image, const QRect &from, bool alongX)
{
    const QPixmap step = image.copy(from);
    QPixmap out(alongX ? QSize(kShadowEdge, from.height()) : QSize(from.width(), kShadowEdge));
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawTiledPixmap(out.rect(), step);
    return out;
}

// Draws an edge made by edge() over target, in kShadowEdge pieces.
void drawEdge(QPainter &painter, const QRect &target, const QPixmap &piece, bool alongX)
{
    const int length = alongX ? target.width() : target.height();
    for (int at = 0; at < length; at += kShadowEdge) {
        const int n = std::min(kShadowEdge, length - at);
        if (alongX)
            painter.drawPixmap(target.left() + at, target.top(), piece, 0, 0, n, target.height());
        else
            painter.drawPixmap(target.left(), target.top() + at, piece, 0, 0, target.width(), n);
    }
}

qsizetype slicesBytes(const ShadowSlices &s)
{
    return pixmapBytes(s.image) + pixmapBytes(s.top) + pixmapBytes(s.bottom) + pixmapBytes(s.left) +
           pixmapBytes(s.right);
}

QCache<QString, ShadowSlices> &shadowCache()
{
    static QCache<QString, ShadowSlices> cache(kShadowCacheBytes);
    return cache;
}

void drawShadow(QPainter &painter, const QRect &target, QSize box, qreal radius, qreal blur, QColor color)
{
    const int pad = int(std::ceil(blur));
    const int corner = shadowCorner(radius, blur);
    const int step = blur >= 8 ? 4 : 1;
    const int least = 2 * corner + step;
    const bool sliceX = box.width() > least, sliceY = box.height() > least;
    const QSize made(sliceX ? least : box.width(), sliceY ? least : box.height());
    const int mx = sliceX ? pad + corner : 0, my = sliceY ? pad + corner : 0;
    const QString key = QStringLiteral("%1x%2/%3/%4/%5")
                            .arg(made.width())
                            .arg(made.height())
                            .arg(radius)
                            .arg(blur)
                            .arg(color.rgba(), 0, 16);
    auto &cache = shadowCache();
    const ShadowSlices *slices = cache.object(key);
    std::unique_ptr<ShadowSlices> once; // one larger than the whole cache
    if (!slices) {
        auto fresh = std::make_unique<ShadowSlices>();
        fresh->image = renderShadow(made, radius, blur, color);
        const int w = fresh->image.width(), h = fresh->image.height();
        if (sliceX) {
            // Only one axis sliced: the edge is the whole middle column.
            fresh->top = edge(fresh->image, QRect(mx, 0, w - 2 * mx, sliceY ? my : h), true);
            if (sliceY)
                fresh->bottom = edge(fresh->image, QRect(mx, h - my, w - 2 * mx, my), true);
        }
        if (sliceY) {
            fresh->left = edge(fresh->image, QRect(0, my, sliceX ? mx : w, h - 2 * my), false);
            if (sliceX)
                fresh->right = edge(fresh->image, QRect(w - mx, my, mx, h - 2 * my), false);
        }
        if (sliceX && sliceY)
            fresh->middle = fresh->image.toImage().pixelColor(w / 2, h / 2);
        const qsizetype bytes = slicesBytes(*fresh);
        slices = fresh.get();
        if (bytes <= cache.maxCost())
            cache.insert(key, fresh.release(), bytes);
        else
            once = std::move(fresh);
    }
    const QPixmap &pm = slices->image;
    if (!sliceX && !sliceY) {
        painter.drawPixmap(target.topLeft(), pm);
        return;
    }
    const int w = pm.width(), h = pm.height();
    const int midW = target.width() - 2 * mx, midH = target.height() - 2 * my;
    const int x0 = target.left(), y0 = target.top();
    const int x1 = x0 + mx + midW, y1 = y0 + my + midH; // where the far corners start
    // Corners (or, on an axis not sliced, the whole width or height).
    const int cw = sliceX ? mx : w, ch = sliceY ? my : h;
    painter.drawPixmap(x0, y0, pm, 0, 0, cw, ch);
    if (sliceX)
        painter.drawPixmap(x1, y0, pm, w - mx, 0, mx, ch);
    if (sliceY)
        painter.drawPixmap(x0, y1, pm, 0, h - my, cw, my);
    if (sliceX && sliceY)
        painter.drawPixmap(x1, y1, pm, w - mx, h - my, mx, my);
    // Edges, repeated; the middle in its one colour.
    if (sliceX) {
        drawEdge(painter, QRect(x0 + mx, y0, midW, ch), slices->top, true);
        if (sliceY)
            drawEdge(painter, QRect(x0 + mx, y1, midW, my), slices->bottom, true);
    }
    if (sliceY) {
        drawEdge(painter, QRect(x0, y0 + my, cw, midH), slices->left, false);
        if (sliceX) {
            drawEdge(painter, QRect(x1, y0 + my, mx, midH), slices->right, false);
            painter.fillRect(QRect(x0 + mx, y0 + my, midW, midH), slices->middle);
        }
    }
}

// The picture of a window as it is shown now: a copy of its backing store
// where the platform keeps one as an image (no repaint needed), else a
// fresh rendering.
QPixmap shownPicture(QWidget *window)
{
    const qreal dpr = window->devicePixelRatioF();
    const QSize size = (QSizeF(window->size()) * dpr).toSize();
    if (QBackingStore *store = window->backingStore()) {
        QPaintDevice *device = store->paintDevice();
        if (device && device->devType() == QInternal::Image) {
            const QImage &shown = *static_cast<QImage *>(device);
            if (shown.width() >= size.width() && shown.height() >= size.height() && !shown.isNull()) {
                QPixmap picture = QPixmap::fromImage(shown.copy(QRect(QPoint(0, 0), size)));
                picture.setDevicePixelRatio(dpr);
                return picture;
            }
        }
    }
    return window->grab();
}

// Over one window during a theme change: the window in the new look, and
// over it the window as it was, fading out. Opaque, so nothing under it is
// painted while it is up.
class CrossFade : public QWidget {
public:
    CrossFade(QWidget *window, QPixmap before, QPixmap after)
        : QWidget(window), _before(std::move(before)), _after(std::move(after))
    {
        setObjectName(QStringLiteral("themeCrossFade"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(window->rect());
        window->installEventFilter(this);
        show();
        raise();
    }

    void setProgress(double t)
    {
        if (t == _t)
            return;
        _t = t;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawPixmap(0, 0, _after);
        p.setOpacity(1.0 - _t);
        p.drawPixmap(0, 0, _before);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The pictures fit the window only at its size: a resize ends the
        // fade of that window (it shows its live content from then on).
        if (watched == parent() && event->type() == QEvent::Resize) {
            hide();
            deleteLater();
        } else if (watched == parent() && event->type() == QEvent::ChildAdded && isVisible()) {
            raise();
        }
        return false;
    }

private:
    QPixmap _before;
    QPixmap _after;
    double _t = 0;
};

// The windows a theme change fades: shown, not minimised, and neither a
// tooltip nor a popup (those are short-lived and simply repaint).
bool fades(QWidget *w)
{
    if (!w->isWindow() || !w->isVisible() || w->isMinimized() || w->size().isEmpty())
        return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::ToolTip && type != Qt::Popup && type != Qt::SplashScreen &&
           !w->testAttribute(Qt::WA_DontShowOnScreen);
}

} // namespace

const VisionColors &VisionColors::lightPalette()
{
    static const VisionColors p{
        false,
        argb(0xFFF7F8FC), // background
        argb(0xFFFFFFFF), // surface
        argb(0xFFFFFFFF), // sidebar
        argb(0xFFE2E8F0), // border
        argb(0xFFEDF2F7), // divider
        argb(0xFFF0F2F8), // fill
        argb(0xFF0F152C), // textStrong
        argb(0xFF1A202C), // text
        argb(0xFF4A5568), // textSecondary
        argb(0xFF718096), // textMuted
    };
    return p;
}

const VisionColors &VisionColors::darkPalette()
{
    static const VisionColors p{
        true,
        argb(0xFF0E1228), // background
        argb(0xFF111634), // surface
        argb(0xFF0B0E20), // sidebar
        argb(0x14FFFFFF), // border
        argb(0x0FFFFFFF), // divider
        argb(0xFF151B37), // fill
        argb(0xFFFFFFFF), // textStrong
        argb(0xFFD8E0F4), // text
        argb(0xFFA0AEC0), // textSecondary
        argb(0xFF718096), // textMuted
    };
    return p;
}

VisionColors VisionColors::lerp(const VisionColors *other, double t) const
{
    if (!other)
        return *this;
    VisionColors r;
    r.isDark = t < 0.5 ? isDark : other->isDark;
    r.background = mixColor(background, other->background, t);
    r.surface = mixColor(surface, other->surface, t);
    r.sidebar = mixColor(sidebar, other->sidebar, t);
    r.border = mixColor(border, other->border, t);
    r.divider = mixColor(divider, other->divider, t);
    r.fill = mixColor(fill, other->fill, t);
    r.textStrong = mixColor(textStrong, other->textStrong, t);
    r.text = mixColor(text, other->text, t);
    r.textSecondary = mixColor(textSecondary, other->textSecondary, t);
    r.textMuted = mixColor(textMuted, other->textMuted, t);
    return r;
}

const QColor &VisionColors::role(Role r) const
{
    switch (r) {
    case Role::background: return background;
    case Role::surface: return surface;
    case Role::sidebar: return sidebar;
    case Role::border: return border;
    case Role::divider: return divider;
    case Role::fill: return fill;
    case Role::textStrong: return textStrong;
    case Role::text: return text;
    case Role::textSecondary: return textSecondary;
    case Role::textMuted: return textMuted;
    }
    return text;
}

std::optional<QPalette::ColorRole> VisionColors::paletteSlot(Role r)
{
    switch (r) {
    case Role::background: return QPalette::Window;
    case Role::surface: return QPalette::Base;
    case Role::border: return QPalette::Mid;
    case Role::divider: return QPalette::Midlight;
    case Role::fill: return QPalette::AlternateBase;
    case Role::textStrong: return QPalette::BrightText;
    case Role::text: return QPalette::WindowText;
    case Role::textSecondary: return QPalette::LinkVisited;
    case Role::textMuted: return QPalette::PlaceholderText;
    case Role::sidebar: break;
    }
    return std::nullopt;
}

QLinearGradient brandGradient(const QRectF &rect)
{
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setColorAt(0, argb(brand::gradientStart));
    g.setColorAt(1, argb(brand::gradientEnd));
    return g;
}

const VisionColors &vc() { return ThemeController::instance().colors(); }

// ---- card look ----

QBrush CardDecoration::brush(const QRectF &rect) const
{
    if (gradient) {
        auto at = [&](QPointF a) {
            return QPointF(rect.center().x() + a.x() * rect.width() / 2,
                           rect.center().y() + a.y() * rect.height() / 2);
        };
        QLinearGradient g(at(gradientFrom), at(gradientTo));
        g.setColorAt(gradientStop0, gradientColor0);
        g.setColorAt(gradientStop1, gradientColor1);
        return g;
    }
    return fill ? QBrush(*fill) : QBrush(Qt::NoBrush);
}

namespace {

// The box as it is drawn everywhere: the body, antialiased, half a pixel
// under the border, then the ring of the border (two fills are cheaper
// than a stroke). `brush` is the box's brush over the whole box, so a piece
// drawn with a clip has the colours of the whole.
void paintBoxPaths(QPainter &painter, const QRectF &rect, qreal radius, qreal borderWidth, const QBrush &brush,
                   const QColor &borderColor)
{
    const qreal h = borderWidth / 2;
    QPainterPath body;
    body.addRoundedRect(rect.adjusted(h, h, -h, -h), radius - h, radius - h);
    painter.fillPath(body, brush);
    if (borderWidth > 0) {
        QPainterPath ring;
        ring.setFillRule(Qt::OddEvenFill);
        ring.addRoundedRect(rect, radius, radius);
        const qreal w = borderWidth;
        ring.addRoundedRect(rect.adjusted(w, w, -w, -w), std::max<qreal>(0, radius - w),
                            std::max<qreal>(0, radius - w));
        painter.fillPath(ring, borderColor);
    }
}

bool whole(qreal v) { return std::abs(v - std::round(v)) < 1e-6; }

// A picture of the size (in device-independent pixels) at the pixel ratio,
// transparent where `draw` leaves it.
QPixmap drawnPicture(QSize size, qreal dpr, const std::function<void(QPainter &)> &draw)
{
    QImage img((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        draw(p);
    }
    return QPixmap::fromImage(std::move(img));
}

// What of the painter's target can show, in its coordinates: the paint
// event's region (held by the engine in device pixels) and any clip set;
// null if all can.
QRectF shownArea(QPainter &painter)
{
    QRectF area;
    if (const QPaintEngine *engine = painter.paintEngine(); engine && !engine->systemClip().isEmpty())
        area = painter.deviceTransform().inverted().mapRect(QRectF(engine->systemClip().boundingRect()));
    if (painter.hasClipping()) {
        const QRectF clip = painter.clipBoundingRect();
        area = area.isNull() ? clip : area & clip;
    }
    return area;
}

} // namespace

void CardDecoration::paint(QPainter &painter, const QRectF &rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QBrush fillBrush = brush(rect);
    // The border lies inside the box, as a box border does. Most pixels of
    // a big card are its plain middle, and antialiased paths cost by the
    // area they span, clipped or not: so only the corners are drawn as
    // paths, each as the corner of a small box of the same look; the
    // straight edges are thin antialiased rects, the middle a plain fill,
    // and only the pieces the paint event shows are drawn. That holds where
    // pixel edges fall on whole positions: a whole box, drawn with a whole
    // translation at a whole pixel ratio. A gradient is drawn as one path:
    // it is fetched in runs of pixels from where each fill starts, so pieces
    // would shift its rounding (and its cards are small and kept as
    // pictures).
    const QTransform &t = painter.deviceTransform();
    const int corner = int(std::ceil(radius)) + 1;                  // where the curves are
    const int edge = std::max(1, int(std::ceil(borderWidth)) + 1); // the ring and the body's half pixel
    const bool pieces = !gradient && t.type() <= QTransform::TxScale && t.m11() == t.m22() && whole(t.m11()) &&
                        whole(t.dx()) && whole(t.dy()) && whole(rect.x()) && whole(rect.y()) &&
                        whole(rect.width()) && whole(rect.height()) && rect.width() > 2 * corner &&
                        rect.height() > 2 * corner;
    if (!pieces) {
        paintBoxPaths(painter, rect, radius, borderWidth, fillBrush, borderColor);
        painter.restore();
        return;
    }
    const QRect box = rect.toRect();
    const QRectF shown = shownArea(painter);
    auto showing = [&](const QRectF &piece) {
        return !piece.isEmpty() && (shown.isNull() || shown.intersects(piece));
    };
    const int x0 = box.left(), y0 = box.top(), w = box.width(), hgt = box.height();
    const int x1 = x0 + w - corner, y1 = y0 + hgt - corner; // where the far corners start
    // Corners: a box whose far sides lie well beyond the corner has the
    // same pixels there.
    const int small = 2 * corner + 2;
    const QPoint corners[] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    for (const QPoint &at : corners) {
        const QRect piece(at, QSize(corner, corner));
        if (!showing(piece))
            continue;
        const QPointF from(at.x() == x0 ? x0 : x0 + w - small, at.y() == y0 ? y0 : y0 + hgt - small);
        painter.save();
        painter.setClipRect(piece, Qt::IntersectClip);
        paintBoxPaths(painter, QRectF(from, QSizeF(small, small)), radius, borderWidth, fillBrush, borderColor);
        painter.restore();
    }
    // Straight edges: the body's edge half a pixel in, the border over it.
    const qreal h = borderWidth / 2, b = borderWidth;
    const qreal across = w - 2 * corner, down = hgt - 2 * corner;
    auto strip = [&](QPainter &p, const QRectF &body, const QRectF &ring) {
        p.fillRect(body, fillBrush);
        if (b > 0)
            p.fillRect(ring, borderColor);
    };
    const QRectF top(x0 + corner, y0, across, edge), bottom(x0 + corner, y0 + hgt - edge, across, edge);
    if (showing(top))
        strip(painter, top.adjusted(0, h, 0, 0), top.adjusted(0, 0, 0, b - edge));
    if (showing(bottom))
        strip(painter, bottom.adjusted(0, 0, 0, -h), bottom.adjusted(0, edge - b, 0, 0));
    // The sides are tall: a translucent fill is drawn row by row, so a box
    // of one colour draws them from a short picture of each side, blitted
    // down its length.
    const QRectF left(x0, y0 + corner, edge, down), right(x0 + w - edge, y0 + corner, edge, down);
    const QRectF leftBody(h, 0, edge - h, 1), leftRing(0, 0, b, 1);
    const QRectF rightBody(0, 0, edge - h, 1), rightRing(edge - b, 0, b, 1);
    const qreal dpr = t.m11();
    for (const bool atLeft : {true, false}) {
        const QRectF side = atLeft ? left : right;
        if (!showing(side))
            continue;
        auto shaped = [](const QRectF &r, qreal length) { return QRectF(r.x(), r.y(), r.width(), length); };
        const QRectF &body = atLeft ? leftBody : rightBody, &ring = atLeft ? leftRing : rightRing;
        if (dpr != painter.device()->devicePixelRatioF()) {
            // A painter scaled on its own: drawn straight.
            strip(painter, shaped(body, down).translated(side.topLeft()),
                  shaped(ring, down).translated(side.topLeft()));
            continue;
        }
        const QString key = QStringLiteral("cardside/%1/%2/%3/%4/%5@%6")
                                .arg(atLeft ? 0 : 1)
                                .arg(radius)
                                .arg(borderColor.rgba(), 0, 16)
                                .arg(borderWidth)
                                .arg(fill ? fill->rgba() : 0u, 0, 16)
                                .arg(dpr);
        auto &cache = pictureCache();
        const QPixmap *piece = cache.object(key);
        QPixmap made;
        if (!piece) {
            made = drawnPicture(QSize(edge, kShadowEdge), dpr, [&](QPainter &p) {
                p.setRenderHint(QPainter::Antialiasing);
                strip(p, shaped(body, kShadowEdge), shaped(ring, kShadowEdge));
            });
            keep(cache, key, made);
            piece = &made;
        }
        for (int at = 0; at < int(down); at += kShadowEdge) {
            const int n = std::min(kShadowEdge, int(down) - at);
            painter.drawPixmap(QPointF(side.x(), side.y() + at), *piece, QRectF(0, 0, edge * dpr, n * dpr));
        }
    }
    // The middle: a cross of plain fills between the edges.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect plain[] = {
        QRect(x0 + edge, y0 + corner, w - 2 * edge, hgt - 2 * corner),
        QRect(x0 + corner, y0 + edge, w - 2 * corner, corner - edge),
        QRect(x0 + corner, y1, w - 2 * corner, corner - edge),
    };
    for (const QRect &piece : plain)
        if (showing(piece))
            painter.fillRect(piece, fillBrush);
    painter.restore();
}

// A card of one colour larger than this (1 MB of picture) is drawn
// straight each time: its pieces cost a few plain fills, and its picture
// would push the smaller ones out of the cache. Smaller cards are still
// kept: a blit of a translucent picture is cheaper than its fills.
constexpr qint64 kLargestCachedCard = 512 * 512;

void CardDecoration::paintCached(QPainter &painter, const QRect &rect) const
{
    if (!gradient && qint64(rect.width()) * rect.height() > kLargestCachedCard) {
        paint(painter, QRectF(rect));
        return;
    }
    const QString key = QStringLiteral("card/%1/%2/%3/%4/%5/%6")
                            .arg(radius)
                            .arg(borderColor.rgba(), 0, 16)
                            .arg(borderWidth)
                            .arg(fill ? fill->rgba() : 0u, 0, 16)
                            .arg(gradient ? gradientColor0.rgba() ^ gradientColor1.rgba() : 0u, 0, 16)
                            .arg(gradient ? 1 : 0);
    paintCachedPicture(painter, rect.topLeft(), rect.size(), key,
                       [this, rect](QPainter &p) { paint(p, QRectF(QPointF(0, 0), QSizeF(rect.size()))); });
}

void paintCachedPicture(QPainter &painter, const QPoint &at, QSize size, const QString &key,
                        const std::function<void(QPainter &)> &draw)
{
    if (size.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QString full = key + QStringLiteral("@%1x%2x%3").arg(size.width()).arg(size.height()).arg(dpr);
    auto &cache = pictureCache();
    if (const QPixmap *pm = cache.object(full)) {
        painter.drawPixmap(at, *pm);
        return;
    }
    // A picture asked for once is drawn straight away: while a window is
    // being resized every size is new and seen once, and a picture made for
    // it would only cost time and memory. The second time it is kept (equal
    // boxes in one frame, the next repaint of a settled size).
    static QCache<QString, char> seenOnce(1024);
    if (!seenOnce.contains(full)) {
        seenOnce.insert(full, new char(0));
        painter.save();
        painter.setClipRect(QRect(at, size), Qt::IntersectClip);
        painter.translate(at);
        draw(painter);
        painter.restore();
        return;
    }
    seenOnce.remove(full);
    const QPixmap pm = drawnPicture(size, dpr, draw);
    keep(cache, full, pm);
    painter.drawPixmap(at, pm);
}

PictureCacheUse pictureCacheUse()
{
    return {pictureCache().totalCost(), pictureCache().maxCost(), shadowCache().totalCost(),
            shadowCache().maxCost()};
}

void CardDecoration::paintShadow(QPainter &painter, const QRectF &rect) const
{
    if (shadowBlur <= 0 && shadowOffset.isNull())
        return;
    const QSize box = rect.size().toSize();
    if (box.isEmpty())
        return;
    const int pad = int(std::ceil(shadowBlur));
    const QPoint at = QPointF(rect.x() + shadowOffset.x() - pad, rect.y() + shadowOffset.y() - pad).toPoint();
    drawShadow(painter, QRect(at, box + QSize(2 * pad, 2 * pad)), box, radius, shadowBlur, shadowColor);
}

QMarginsF CardDecoration::shadowExtent() const
{
    const qreal pad = std::ceil(shadowBlur);
    return QMarginsF(std::max<qreal>(0, pad - shadowOffset.x()), std::max<qreal>(0, pad - shadowOffset.y()),
                     std::max<qreal>(0, pad + shadowOffset.x()), std::max<qreal>(0, pad + shadowOffset.y()));
}

CardDecoration glassCardDecoration(bool highlight) { return glassCardDecoration(vc(), highlight); }

CardDecoration glassCardDecoration(const VisionColors &c, bool highlight)
{
    CardDecoration d;
    d.radius = 20;
    d.borderColor = c.border;
    d.borderWidth = 1;
    if (c.isDark) {
        d.shadowColor = argb(0x33000000);
        d.shadowOffset = QPointF(0, 18);
        d.shadowBlur = 40;
        if (highlight) {
            d.gradient = true;
            d.gradientFrom = QPointF(-0.6, -1.0);
            d.gradientTo = QPointF(0.6, 1.0);
            d.gradientColor0 = argb(0xF00E1228);
            d.gradientStop0 = 0.19;
            d.gradientColor1 = argb(0x7D0A0E21);
            d.gradientStop1 = 0.77;
        } else {
            QColor f = c.surface;
            f.setAlpha(0x8C);
            d.fill = f;
        }
    } else {
        d.shadowColor = argb(0x14101934);
        d.shadowOffset = QPointF(0, 12);
        d.shadowBlur = 30;
        d.fill = c.surface;
    }
    return d;
}

// ---- fonts ----

QFont appFont(int pixelSize, int weight, qreal letterSpacing)
{
    QFont f = QGuiApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

QFont appMonoFont(int pixelSize, int weight)
{
    QFont f = appFont(pixelSize, weight);
    // A clear mono face on each system first (Windows has no "monospace"
    // alias: without Consolas named it would fall to Courier New).
    f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Consolas"), QStringLiteral("Menlo"),
                   QStringLiteral("monospace")});
    f.setStyleHint(QFont::Monospace);
    return f;
}

namespace type {
QFont headlineSmall() { return appFont(24, 700); }
QFont titleMedium() { return appFont(16, 600); }
QFont titleLarge() { return appFont(22, 400); }
QFont bodyLarge() { return appFont(16, 400); }
QFont bodyMedium() { return appFont(14, 400); }
QFont bodySmall() { return appFont(12, 400); }
QFont labelLarge() { return appFont(14, 500); }
QFont labelSmall() { return appFont(11, 500); }
} // namespace type

// ---- themes ----

AppTheme AppTheme::light() { return _build(ThemeMode::light, VisionColors::lightPalette()); }
AppTheme AppTheme::dark() { return _build(ThemeMode::dark, VisionColors::darkPalette()); }

AppTheme AppTheme::_build(ThemeMode mode, const VisionColors &colors)
{
    AppTheme t;
    t.mode = mode;
    t.colors = colors;
    return t;
}

QPalette AppTheme::palette(const VisionColors &c)
{
    QPalette p;
    const QColor accent = argb(brand::accent);
    auto both = [&](QPalette::ColorRole role, const QColor &color) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
        QColor d = color;
        p.setColor(QPalette::Disabled, role, d);
    };
    both(QPalette::Window, c.background);
    both(QPalette::Base, c.surface);
    both(QPalette::AlternateBase, c.fill);
    both(QPalette::Button, c.fill);
    both(QPalette::WindowText, c.text);
    both(QPalette::Text, c.text);
    both(QPalette::ButtonText, c.text);
    both(QPalette::ToolTipBase, c.fill);
    both(QPalette::ToolTipText, c.text);
    both(QPalette::BrightText, c.textStrong);
    both(QPalette::PlaceholderText, c.textMuted);
    both(QPalette::LinkVisited, c.textSecondary);
    both(QPalette::Mid, c.border);
    both(QPalette::Dark, c.border);
    both(QPalette::Midlight, c.divider);
    both(QPalette::Light, c.surface);
    both(QPalette::Shadow, QColor(0, 0, 0, c.isDark ? 0x33 : 0x14));
    both(QPalette::Highlight, accent);
    both(QPalette::Link, accent);
    both(QPalette::HighlightedText, Qt::white);
    // Disabled text reads as muted in both looks.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                      QPalette::BrightText, QPalette::LinkVisited}) {
        QColor d = c.textMuted;
        d.setAlpha(0xB0);
        p.setColor(QPalette::Disabled, role, d);
    }
    return p;
}

// ---- controller ----

ThemeController &ThemeController::instance()
{
    static ThemeController *controller = new ThemeController; // lives as long as the process
    return *controller;
}

ThemeController::ThemeController() : _colors(VisionColors::darkPalette()) {}

bool ThemeController::animating() const
{
    return _animation && _animation->state() == QAbstractAnimation::Running;
}

void ThemeController::setMode(ThemeMode mode, bool animated)
{
    installAppStyle();
    const VisionColors &target =
        mode == ThemeMode::dark ? VisionColors::darkPalette() : VisionColors::lightPalette();
    if (mode == _mode) {
        if (!animating() && (!_pushed || _colors != target))
            apply(target); // the first call pushes the palette out
        return;
    }
    _mode = mode;
    Q_EMIT modeChanged(mode);
    if (!_animation) {
        _animation = new QVariantAnimation(this);
        _animation->setStartValue(0.0);
        _animation->setEndValue(1.0);
        _animation->setDuration(durationMs);
        connect(_animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &v) { applyFrame(_from, _to, v.toDouble()); });
        connect(_animation, &QVariantAnimation::finished, this, [this] { finishChange(); });
    }
    _animation->stop();
    if (!animated) {
        endCrossFade();
        apply(target);
        return;
    }
    // A change that reverses a running one starts from the colours (and
    // the picture) now shown.
    _from = _colors;
    _to = target;
    beginCrossFade(target);
    _animation->start();
}

void ThemeController::applyFrame(const VisionColors &from, const VisionColors &to, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    if (_fades.isEmpty()) {
        apply(from.lerp(to, t));
        return;
    }
    _colors = from.lerp(to, t);
    for (const QPointer<QWidget> &fade : std::as_const(_fades)) {
        if (fade)
            static_cast<CrossFade *>(fade.data())->setProgress(t);
    }
    Q_EMIT frame();
}

void ThemeController::finishChange()
{
    if (_animation)
        _animation->stop();
    endCrossFade();
    const VisionColors &target =
        _mode == ThemeMode::dark ? VisionColors::darkPalette() : VisionColors::lightPalette();
    if (_colors != target || !_pushed)
        apply(target);
}

int ThemeController::fadingWindows() const
{
    int n = 0;
    for (const QPointer<QWidget> &fade : _fades)
        n += fade ? 1 : 0;
    return n;
}

void ThemeController::beginCrossFade(const VisionColors &to)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // What every window shows now (an earlier fade included)...
    QList<QPair<QPointer<QWidget>, QPixmap>> shown;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (fades(w))
            shown.append({w, shownPicture(w)});
    }
    endCrossFade();
    // ...and once more in the new look: the palette goes to every widget
    // once, and the custom-painted ones read the target colours meanwhile.
    const VisionColors along = _colors;
    _colors = to;
    pushPalette(to);
    for (const auto &[window, before] : shown) {
        if (!window || !fades(window))
            continue;
        QPixmap after = window->grab();
        _fades.append(new CrossFade(window, before, std::move(after)));
    }
    _colors = along;
}

void ThemeController::endCrossFade()
{
    const bool had = !_fades.isEmpty();
    for (const QPointer<QWidget> &fade : std::as_const(_fades))
        delete fade.data();
    _fades.clear();
    if (!had)
        return;
    // Windows that opened during the change painted in between colours.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            w->update();
    }
}

void ThemeController::apply(const VisionColors &colors)
{
    _colors = colors;
    pushPalette(_colors);
    Q_EMIT frame();
}

void ThemeController::pushPalette(const VisionColors &colors)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    const QPalette p = AppTheme::palette(colors);
    QToolTip::setPalette(p);
    QApplication::setPalette(p);
    // Qt posts the change to the widgets; deliver it now so that every
    // widget holds the new palette when this returns (and repaints).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    _pushed = true;
}

} // namespace ruvo

#include "moc_app_theme.cpp"
