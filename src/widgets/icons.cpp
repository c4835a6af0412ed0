/*
 * Turns icon names into coloured pixmaps. A name leads to an SVG renderer kept for the process,
 * iconPixmap draws and recolours its shape, and the result goes into a cache. paintIcon and the
 * icon engine behind themedIcon both draw through iconPixmap, the engine choosing its colour at
 * each paint. The renderer map and the pixmap cache are shared without a lock, so calls belong on
 * the GUI thread.
 */
#include "widgets/icons.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>

// The icon resources live in the static library; pull them in explicitly,
// since nothing else references their initialiser.
static void initIconResources() { Q_INIT_RESOURCE(icons); }

namespace ruvo::ui {

namespace {

void ensureResources()
{
    // Must run before the first look under ":/icons": until the resources are registered the files
    // seem absent, and renderer() would remember the name as unknown.
    static std::once_flag once;
    std::call_once(once, initIconResources);
}

QString pathOf(const QString &name) { return QStringLiteral(":/icons/") + name + QStringLiteral(".svg"); }

QSvgRenderer *renderer(const QString &name)
{
    ensureResources();
    // One per icon for the process, owned here so that they go at exit (an
    // unknown name keeps a null entry).
    static std::unordered_map<QString, std::unique_ptr<QSvgRenderer>> renderers;
    auto it = renderers.find(name);
    if (it != renderers.end())
        return it->second.get();
    // A missing file and an SVG that does not parse both leave this null. The null is stored too,
    // so asking again for a bad name costs one map lookup.
    std::unique_ptr<QSvgRenderer> r;
    if (QFile::exists(pathOf(name))) {
        r = std::make_unique<QSvgRenderer>(pathOf(name));
        if (!r->isValid())
            r.reset();
    }
    return renderers.emplace(name, std::move(r)).first->second.get();
}

class TintedIconEngine : public QIconEngine {
public:
    TintedIconEngine(QString name, Tint tint) : _name(std::move(name)), _tint(std::move(tint)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const int side = std::min(rect.width(), rect.height());
        paintIcon(*painter, rect, _name, colorFor(mode), side);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        return iconPixmap(_name, std::min(size.width(), size.height()), colorFor(mode));
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return iconPixmap(_name, std::min(size.width(), size.height()), colorFor(mode), scale);
    }
    // The copy gets the tint itself, not a resolved colour, so it follows theme changes as well.
    QIconEngine *clone() const override { return new TintedIconEngine(_name, _tint); }
    QString key() const override { return QStringLiteral("ruvo-tinted"); }
    QString iconName() override { return _name; }
    bool isNull() override { return !hasIcon(_name); }

private:
    QColor colorFor(QIcon::Mode mode) const
    {
        // Active and selected icons take the tint like normal ones.
        return mode == QIcon::Disabled ? vc().textMuted : _tint.color();
    }
    QString _name;
    Tint _tint;
};

} // namespace

QColor Tint::color() const
{
    if (auto *r = std::get_if<Role>(&value))
        return vc().role(*r);
    return std::get<QColor>(value);
}

bool hasIcon(const QString &name) { return renderer(name) != nullptr; }

QStringList iconNames()
{
    ensureResources();
    QStringList names;
    for (const QString &f : QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")}))
        names << f.chopped(4);
    return names;
}

QPixmap iconPixmap(const QString &name, int size, const QColor &color, qreal dpr)
{
    // Each pixmap is inserted at cost 1, so the limit is 512 pixmaps, whatever their size; the
    // least recently used go first.
    static QCache<QString, QPixmap> cache(512);
    if (size <= 0)
        return {};
    // The colour is part of the key with its alpha, so a theme change leads to a new entry.
    // Example: "edit" at 20 in opaque white for ratio 2 gives "edit/20/ffffffff/2".
    const QString key = name + u'/' + QString::number(size) + u'/' +
                        QString::number(color.rgba(), 16) + u'/' + QString::number(dpr);
    if (QPixmap *hit = cache.object(key))
        return *hit;
    QSvgRenderer *r = renderer(name);
    if (!r)
        return {};
    // Rounded up so that a fractional ratio does not come out short: 15 at 1.25 is 18.75, so 19
    // device pixels.
    const int px = int(std::ceil(size * dpr));
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is converted.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        r->render(&p, QRectF(0, 0, px, px));
        // Keep the shape, take the colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), color);
    }
    auto *pm = new QPixmap(QPixmap::fromImage(img));
    pm->setDevicePixelRatio(dpr);
    // Copied before the insert, since the cache then owns pm and may delete it. The copy shares
    // the pixel data.
    const QPixmap copy = *pm;
    cache.insert(key, pm, 1);
    return copy;
}

void paintIcon(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color, int size)
{
    if (size <= 0)
        size = int(std::min(rect.width(), rect.height()));
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pm = iconPixmap(name, size, color, dpr);
    if (pm.isNull())
        return;
    // Works in fractions, so an odd difference is split evenly: a 20 icon in a side of 25 starts
    // 2.5 in.
    const QPointF topLeft(rect.center().x() - size / 2.0, rect.center().y() - size / 2.0);
    painter.drawPixmap(topLeft, pm);
}

QIcon themedIcon(const QString &name, Tint tint) { return QIcon(new TintedIconEngine(name, std::move(tint))); }

} // namespace ruvo::ui
