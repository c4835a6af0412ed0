#pragma once
// The shared views that give every screen one look: VisionCard, StatCard,
// IconBox, StatusBadge, StateView, and the small bricks under them (Spinner,
// Button, TextLabel). All of them read their colours from vc() when they
// paint, so a theme change repaints them in place.
//
//   auto *card = new ui::VisionCard(nullptr, QMargins(22, 22, 22, 22));
//   card->contentLayout()->addWidget(new ui::TextLabel(QStringLiteral("Readers"), type::titleMedium(),
//                                                      Role::textStrong));
//   auto *badge = new ui::StatusBadge(QStringLiteral("ONLINE"), ui::Tint::rgba(brand::green));
//   auto *state = new ui::StateView;
//   state->set({.error = text, .onRetry = [this] { _load(); }});   // members in declaration order
//
// Sizes are logical pixels; fonts are set in pixels.

#include "theme/app_theme.h"
#include "widgets/icons.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QTextDocument;
class QVBoxLayout;
class QStackedLayout;
class QVariantAnimation;

namespace ruvo {

namespace ui {

// Sets a label's text colour. A role follows the theme through the palette
// slot that AppTheme::palette gives it; a fixed colour stays.
void setTextRole(QWidget *label, const Tint &tint);

// A label of app text: plain text always (server texts are never rich
// text), a font in pixels, a colour by role or fixed, and optionally one
// line cut with an ellipsis. It holds what it shows of its text: the start
// of a long one (ui::shownText), so no label lays out a megabyte.
class TextLabel : public QLabel {
    Q_OBJECT
public:
    explicit TextLabel(const QString &text = {}, const QFont &font = type::bodyMedium(),
                       Tint tint = Role::text, QWidget *parent = nullptr);
    // Shows the text (its start when it is long). Hides QLabel's: set the
    // text through a TextLabel, not a QLabel pointer.
    void setText(const QString &text);
    // One line, cut with "…" when too long for the width.
    void setElided(bool elided);
    bool elided() const { return _elided; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Layouts ask again and again for the height at a few widths (at the
    // layout's minimum, at its hint, at the width given, with and without
    // the page's scroll bar), and a word-wrapped (or selectable) text is
    // laid out anew for every answer: the last answers are kept with all
    // they depend on, enough of them that one layout pass never lays the
    // text out twice for one width.
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // What the sizes of the text depend on; the sizes kept are dropped
    // when any of it changes.
    struct SizeKey {
        QString text;
        QFont font;
        int margin = 0;
        int indent = 0;
        int frame = 0;
        Qt::Alignment alignment;
        bool wordWrap = false;
        QMargins contents;
        QSize minimum;
        Qt::TextInteractionFlags interaction;
        Qt::TextFormat format = Qt::PlainText;
        bool operator==(const SizeKey &) const = default;
    };
    SizeKey _sizeKey() const;
    // A text QLabel would show in a document (selectable) is measured
    // here, not by QLabel.
    bool _measuresItself() const;
    // Drops the sizes kept when what they depend on changed.
    void _checkSizes() const;
    // A selectable text's size at a width (-1: the label's preferred
    // width) as QLabel finds it, measured on a document of the label's
    // own instead of the one it shows: QLabel measures on the shown one
    // and lays it out once more to put its width back, twice the work.
    QSize _selectableSizeFor(int width) const;

    bool _elided = false;
    struct Sizes {
        SizeKey key;
        std::optional<QSize> hint;
        std::optional<QSize> minimumHint;
        static constexpr int kKept = 8;
        int widths[kKept] = {-1, -1, -1, -1, -1, -1, -1, -1};
        int heights[kKept] = {};
        int next = 0;
    };
    mutable Sizes _sizes;
    mutable std::unique_ptr<QTextDocument> _measure; // selectable texts only
};

// The circular indeterminate progress indicator. Turns only while visible.
class Spinner : public QWidget {
    Q_OBJECT
public:
    // The common sizes: 36 with a 4 line (StateView), 18/2 in the form
    // button, 16/2 in buttons and "Load more".
    explicit Spinner(int size = 36, qreal lineWidth = 4, Tint tint = QColor::fromRgba(brand::accent),
                     QWidget *parent = nullptr);
    void setTint(Tint tint);
    QSize sizeHint() const override { return QSize(_size, _size); }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    int _size;
    qreal _lineWidth;
    Tint _tint;
    QVariantAnimation *_turn = nullptr;
    qreal _phase = 0.3; // a visible arc before the first frame
};

// The app's buttons: filled (white text on a colour), outlined (text and
// outline in a colour) and text buttons. Optional leading icon; while busy
// a spinner takes the icon's place (or the text's, when there is no icon)
// and the button cannot be pressed.
class Button : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { filled, outlined, text };
    Button(const QString &text, Kind kind, Tint tint = QColor::fromRgba(brand::accent),
           QWidget *parent = nullptr);

    void setIconName(const QString &name); // empty: no icon
    void setTint(Tint tint);
    void setPadding(int horizontal, int vertical);
    // An outlined button's outline opacity (0..255; 40 % by default).
    void setOutlineAlpha(int alpha)
    {
        _outlineAlpha = alpha;
        update();
    }
    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    // The size of the busy spinner (16 by default; the form button uses 18).
    void setSpinnerSize(int size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    void layoutSpinner();

    Kind _kind;
    Tint _tint;
    QString _iconName;
    int _padX = 18, _padY = 12;
    int _outlineAlpha = 0x66;
    bool _busy = false;
    bool _hovered = false;
    Spinner *_spinner = nullptr;
    int _spinnerSize = 16;
};


// The card box: the glassCardDecoration look around its content, with the
// given inner spacing. With an onTap action the whole card is clickable and
// shows the hand pointer; without one it takes no clicks.
//
// The card's shadow falls on its parent: the card paints it from the
// parent's paint event, under every sibling, so put cards on a container
// that paints its background with autoFillBackground (a scroll area's
// content does) or not at all, and leave the shadow some room below the
// card (a layout margin or spacing): a card whose parent ends with it
// casts no shadow rather than a cut one.
class VisionCard : public QWidget {
    Q_OBJECT
public:
    explicit VisionCard(QWidget *child = nullptr, QMargins insets = QMargins(22, 22, 22, 22),
                        bool highlight = false, std::function<void()> onTap = {},
                        QWidget *parent = nullptr);

    // The content column (its margins are the insets): add widgets here.
    QVBoxLayout *contentLayout() const { return _layout; }
    void setChild(QWidget *child);
    void setInsets(QMargins insets);
    void setHighlight(bool highlight);
    bool highlight() const { return _highlight; }
    void setOnTap(std::function<void()> onTap);
    bool tappable() const { return bool(_onTap); }

    // How far the card's shadow reaches beyond it, in either look (the
    // parent repaints this much around the card when it moves, resizes,
    // shows or hides).
    static QMargins shadowMargins();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    bool event(QEvent *) override;

private:
    void castShadowOnParent();
    void repaintShadowArea(const QRect &geometry);

    QVBoxLayout *_layout;
    bool _highlight;
    std::function<void()> _onTap;
    bool _pressed = false;
};

// A square icon tile: side `size`, corner radius 0.32 × size; the brand
// gradient when `gradient` is set (whatever the background), else the
// background, else the palette's fill; the icon centred at iconSize (half
// the side by default) in iconColor (textSecondary by default).
class IconBox : public QWidget {
    Q_OBJECT
public:
    struct Look {
        // Every member has a default, so designated initializers may name
        // only what they need.
        QString icon = {};
        int size = 44;
        bool gradient = false;
        std::optional<ui::Tint> background = std::nullopt;
        std::optional<ui::Tint> iconColor = std::nullopt;
        std::optional<int> iconSize = std::nullopt;
    };
    explicit IconBox(Look look, QWidget *parent = nullptr);
    IconBox(const QString &icon, int size, QWidget *parent = nullptr);

    const Look &look() const { return _look; }
    void setIcon(const QString &icon);
    qreal cornerRadius() const { return 0.32 * _look.size; }
    int effectiveIconSize() const { return _look.iconSize.value_or(_look.size / 2); }
    QSize sizeHint() const override { return QSize(_look.size, _look.size); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Look _look;
};

// The highlighted figure card of the dashboard: an upper-cased label, the
// value and a caption beside a gradient icon tile.
class StatCard : public VisionCard {
    Q_OBJECT
public:
    StatCard(const QString &label, const QString &value, const QString &caption, const QString &icon,
             QWidget *parent = nullptr);
    void setValue(const QString &value);
    void setCaption(const QString &caption);
    ui::TextLabel *labelText() const { return _label; }
    ui::TextLabel *valueText() const { return _value; }
    ui::TextLabel *captionText() const { return _caption; }

private:
    ui::TextLabel *_label;
    ui::TextLabel *_value;
    ui::TextLabel *_caption;
};

// A pill badge: the colour at 14 % opacity inside, its 35 % outline, and the
// label in the colour, in the case the caller gave.
class StatusBadge : public QWidget {
    Q_OBJECT
public:
    StatusBadge(const QString &label, ui::Tint color, QWidget *parent = nullptr);
    void setLabel(const QString &label);
    void setColor(ui::Tint color);
    QString label() const { return _label; }
    ui::Tint color() const { return _color; }
    QSize sizeHint() const override;
    // Whole, unless the label is longer than a badge ever is: then it may
    // narrow to kMaxMinimumWidth, cut with an ellipsis.
    QSize minimumSizeHint() const override;
    static constexpr int kMaxMinimumWidth = 240;

    static constexpr int fillAlpha = 0x24;
    static constexpr int outlineAlpha = 0x59;

    // The badge's look without a widget (item delegates): the pill fills
    // `box`; sizeFor gives the size a badge of that label wants.
    static void paintPill(QPainter &painter, const QRectF &box, const QString &label, const QColor &color);
    static QSize sizeFor(const QString &label);
    static QFont badgeFont();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString _label;
    ui::Tint _color;
};

// Stands in for a list or panel: the first that applies of loading (a
// spinner), an error (icon, text and "Retry" when a retry action is given),
// empty (the empty message), or nothing (no size at all).
class StateView : public QWidget {
    Q_OBJECT
public:
    struct State {
        bool loading = false;
        std::optional<QString> error = std::nullopt;
        bool empty = false;
        QString emptyMessage = QStringLiteral("Nothing here yet");
        std::function<void()> onRetry = {};
    };
    enum class Shown { nothing, loading, error, empty };

    explicit StateView(QWidget *parent = nullptr);
    explicit StateView(State state, QWidget *parent = nullptr);
    void set(State state);
    Shown shown() const { return _shown; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // What a state shows, by the precedence above.
    static Shown shownFor(const State &state);

private:
    State _state;
    Shown _shown = Shown::nothing;
    ui::Spinner *_spinner;
    QWidget *_errorBox;
    ui::TextLabel *_errorText;
    ui::Button *_retry;
    ui::TextLabel *_emptyText;
};


// A content area in one of four states: StateView's three, or the content
// itself when none applies. The usual body of a list screen:
//
//   _body = new ui::ContentStack(_list);
//   // in the screen's redraw, from its ui::Loader<QList<TagSku>> _skus:
//   _body->set(_skus.view(_skus.get().isEmpty(), QStringLiteral("No SKUs"), [this] { _load(); }));
class ContentStack : public QWidget {
    Q_OBJECT
public:
    explicit ContentStack(QWidget *content, QWidget *parent = nullptr);
    void set(StateView::State state);
    // Heights of the box while the state view stands in (a picker above a
    // list): never less than the state view needs; the content takes its
    // own height.
    struct StateHeights {
        int loading = 0;
        int error = 0;
        int empty = 0;
    };
    void setStateHeights(StateHeights heights);
    StateView *stateView() const { return _stateView; }
    QWidget *content() const { return _content; }
    bool showsContent() const;

private:
    void _fitHeight(StateView::Shown shown);

    QStackedLayout *_stack;
    StateView *_stateView;
    QWidget *_content;
    std::optional<StateHeights> _heights;
};


} // namespace ui

} // namespace ruvo
