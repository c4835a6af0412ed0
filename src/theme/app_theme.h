#pragma once
// The two looks of the app, light and dark, and the palette every widget
// paints with.
//
// Colours are named by role: a widget that paints a card border asks for
// vc().border and the same code serves both looks. Custom-painted widgets
// read vc() in paintEvent, never at construction, so a theme change only
// repaints: no widget is rebuilt, screens keep their fields, location and
// page stack.
//
// Stock Qt widgets follow through QPalette (see AppTheme::palette for which
// palette slot carries which role) and the app style (theme/app_style.h),
// which draws text fields, drop-downs and tooltips from vc() at paint time.
// Labels pick their colour role with ui::setTextRole().

#include "theme/theme_mode.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QObject>
#include <QPalette>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <optional>

class QPainter;
class QVariantAnimation;
class QWidget;

namespace ruvo {

// The colour roles of the palette, for widgets that take a role rather
// than a colour (labels, icons) and resolve it at paint time.
enum class Role {
    background, surface, sidebar, border, divider, fill,
    textStrong, text, textSecondary, textMuted
};

// The palette: ten colours by role and the dark flag.
struct VisionColors {
    bool isDark = false;
    QColor background;    // page background behind everything
    QColor surface;       // cards, dialogs, menus
    QColor sidebar;       // sidebar background
    QColor border;        // outlines of cards, inputs, tooltips, shell edges
    QColor divider;       // separators between list rows
    QColor fill;          // input fill, tooltip and snack background, hover tint
    QColor textStrong;    // headings, titles, figures
    QColor text;          // body text
    QColor textSecondary; // labels, captions, icons
    QColor textMuted;     // hints, footnotes, empty-state text

    static const VisionColors &lightPalette();
    static const VisionColors &darkPalette();

    // The palette between this one (t = 0) and other (t = 1), every colour
    // blended per channel; isDark flips to other's at t >= 0.5. A null
    // other gives this palette unchanged.
    VisionColors lerp(const VisionColors *other, double t) const;
    VisionColors lerp(const VisionColors &other, double t) const { return lerp(&other, t); }

    // The colour of a role.
    const QColor &role(Role r) const;
    // The QPalette slot that carries a role for stock widgets (see
    // AppTheme::palette); none for the sidebar, which has no slot.
    static std::optional<QPalette::ColorRole> paletteSlot(Role r);

    bool operator==(const VisionColors &) const = default;
};

// A colour with its own opacity replaced: 0..255, or a fraction 0..1.
inline QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}
inline QColor withAlphaF(QColor c, qreal alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

// Fixed colours, the same in both looks.
namespace brand {
inline constexpr QRgb accent = 0xFF34A1DD;       // primary, focus, progress, accent buttons
inline constexpr QRgb secondary = 0xFF7ECBEF;
inline constexpr QRgb error = 0xFFEF4444;        // theme error; readings above the high threshold
inline constexpr QRgb gradientStart = 0xFF34A1DD;
inline constexpr QRgb gradientEnd = 0xFF5BBCE6;
inline constexpr QRgb darkBlue = 0xFF1F6C96;     // selected sidebar entry (light), avatar
inline constexpr QRgb red = 0xFFF87171;          // destructive actions, failures, alert states
inline constexpr QRgb green = 0xFF4ADE80;        // online, healthy, enabled
inline constexpr QRgb orange = 0xFFFB923C;       // reboot, low battery, pending
inline constexpr QRgb purple = 0xFFC084FC;       // below the low threshold, cluster selection
inline constexpr QRgb blue = 0xFF60A5FA;         // running or pending commands
inline constexpr QRgb approveGreen = 0xFF22C55E; // approve buttons
inline constexpr QRgb white = 0xFFFFFFFF;
} // namespace brand

// The brand gradient over a rectangle: 0xFF34A1DD at the top-left corner to
// 0xFF5BBCE6 at the bottom-right corner.
QLinearGradient brandGradient(const QRectF &rect);

// The palette in force (during a theme change, the blended one). Cheap: a
// reference to the controller's current palette, no allocation.
const VisionColors &vc();

// The box look of a card. A value; paint() draws it into a rectangle.
struct CardDecoration {
    qreal radius = 20;
    QColor borderColor;
    qreal borderWidth = 1;
    QColor shadowColor;
    QPointF shadowOffset;
    qreal shadowBlur = 0;
    std::optional<QColor> fill;
    // Highlighted dark cards: a gradient instead of a fill. Alignments on
    // the box's own scale, (-1, -1) the top-left corner.
    bool gradient = false;
    QPointF gradientFrom, gradientTo;
    QColor gradientColor0, gradientColor1;
    qreal gradientStop0 = 0, gradientStop1 = 1;

    // The brush of the box over rect (the fill or the gradient).
    QBrush brush(const QRectF &rect) const;
    // Fill and border (not the shadow: see paintShadow).
    void paint(QPainter &painter, const QRectF &rect) const;
    // The same through a pixmap cache shared by equal boxes (the cards of a
    // grid during one frame of a theme change draw it once).
    void paintCached(QPainter &painter, const QRect &rect) const;
    // The shadow below a box at rect (drawn from a cached blurred image).
    void paintShadow(QPainter &painter, const QRectF &rect) const;
    // How far the shadow reaches beyond the box on each side.
    QMarginsF shadowExtent() const;
};

// Draws through a small process-wide cache of pixmaps (capped in bytes):
// `draw` paints the picture of `key` at `size`; from the second call with
// the same key and size on, it is kept and blitted. `draw` paints within
// (0, 0, size) and may be handed a painter translated there.
// For small widgets whose look depends only on what the key holds.
void paintCachedPicture(QPainter &painter, const QPoint &at, QSize size, const QString &key,
                        const std::function<void(QPainter &)> &draw);

// What the picture and shadow caches hold and may hold, in bytes.
struct PictureCacheUse {
    qsizetype pictureBytes, pictureLimit;
    qsizetype shadowBytes, shadowLimit;
};
PictureCacheUse pictureCacheUse();

// The card look of the palette in force.
CardDecoration glassCardDecoration(bool highlight);
CardDecoration glassCardDecoration(const VisionColors &colors, bool highlight);

// Fonts in logical pixels. weight 400/500/600/700 = Normal/Medium/DemiBold/Bold.
QFont appFont(int pixelSize, int weight = 400, qreal letterSpacing = 0);
// The monospace font of raw text (ids, tokens, JSON, paths), in pixels.
QFont appMonoFont(int pixelSize, int weight = 400);
// The type scale of the theme (Material 3 sizes).
namespace type {
QFont headlineSmall(); // 24, bold
QFont titleMedium();   // 16, demi-bold
QFont titleLarge();    // 22
QFont bodyLarge();     // 16
QFont bodyMedium();    // 14
QFont bodySmall();     // 12
QFont labelLarge();    // 14, medium
QFont labelSmall();    // 11, medium
} // namespace type

// One of the two looks: the palette and what stock widgets get from it.
struct AppTheme {
    ThemeMode mode = ThemeMode::dark;
    VisionColors colors;

    static AppTheme light();
    static AppTheme dark();
    static AppTheme _build(ThemeMode mode, const VisionColors &colors);

    // The QPalette for stock widgets. Slots: Window = background,
    // Base = surface, AlternateBase = fill, Button = fill, WindowText/Text/
    // ButtonText/ToolTipText = text, BrightText = textStrong,
    // PlaceholderText = textMuted, LinkVisited = textSecondary (the app
    // shows no rich-text links, so that slot carries the secondary role),
    // Mid/Dark = border, Midlight = divider, Light = surface,
    // ToolTipBase = fill, Highlight/Link = accent, HighlightedText = white.
    static QPalette palette(const VisionColors &colors);
};

// The theme in force for the whole process, and its 200 ms change.
// The root window calls setMode(); everything else reads vc().
//
// The change is a cross-fade, so that no widget repaints during it: at its
// start every window is pictured as shown (old look) and once more with
// the new palette in force; each frame then only fades the first picture
// out over the second, and at the end the windows repaint once for real.
// Along the way vc() still walks the blended palette and isDark flips
// half-way, so whatever does paint during the change (and the frame()
// listeners) sees the colours in between.
class ThemeController : public QObject {
    Q_OBJECT
public:
    static ThemeController &instance();

    ThemeMode mode() const { return _mode; }
    const VisionColors &colors() const { return _colors; }
    bool animating() const;

    // Switches to the mode: over 200 ms when animated (each frame blends the
    // palettes, isDark flips half-way), else at once. The same mode again
    // does nothing (a running change to it just goes on).
    void setMode(ThemeMode mode, bool animated = true);
    // One frame of the change at position t (0..1) between two palettes:
    // sets the blended palette and moves the cross-fade of a running change
    // on; without one, pushes the blended palette to every widget. Public
    // so the benchmark can drive exactly one frame.
    void applyFrame(const VisionColors &from, const VisionColors &to, double t);
    // Ends a running change at once, in its target look.
    void finishChange();
    // The number of windows cross-fading now (for tests).
    int fadingWindows() const;

    static constexpr int durationMs = 200;

Q_SIGNALS:
    // After every change of the palette in force (every animation frame).
    void frame();
    // When the mode changes (at the start of its animation).
    void modeChanged(ruvo::ThemeMode mode);

private:
    ThemeController();
    void apply(const VisionColors &colors);
    void pushPalette(const VisionColors &colors);
    void beginCrossFade(const VisionColors &to);
    void endCrossFade();

    ThemeMode _mode = ThemeMode::dark;
    VisionColors _colors;
    VisionColors _from, _to;
    QVariantAnimation *_animation = nullptr;
    bool _pushed = false; // the palette has reached QApplication
    QList<QPointer<QWidget>> _fades; // the cross-fade over each window
};

} // namespace ruvo
