/*
 * Draws the program's basic widgets: labels, buttons, cards, badges, icon boxes, a spinner, and a
 * view for loading, error and empty states. Painted widgets keep their colours as Tint values and
 * resolve them while painting; labels hand theirs to the palette instead. ContentStack passes a
 * state to its StateView first, then switches between that view and the content, then fits its own
 * height to what is shown. A VisionCard paints only its body: its shadow is painted by an event
 * filter on the parent, so the card reports to the parent whenever the shadow's place changes.
 */
#include "widgets/vision_widgets.h"

#include "theme/focus_ring.h"
#include "widgets/layout_util.h"
#include "widgets/elided_text.h"
#include "widgets/server_text.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QStyle>
#include <QTextDocument>
#include <QTextFrame>
#include <QtMath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace ruvo::ui {

namespace {

// Paints the shadows of a container's cards in the container's own paint
// event, so they fall outside the cards and under every sibling.
class ShadowCaster : public QObject {
public:
    using QObject::QObject;

protected:
    // Runs before the host's own paintEvent, and returns false so that the host still paints
    // itself afterwards. One filter serves all the cards that are direct children of the host; a
    // card nested deeper is served by the filter on its own parent.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto *host = static_cast<QWidget *>(watched);
        QPainter *painter = nullptr;
        for (QObject *child : host->children()) {
            auto *card = qobject_cast<VisionCard *>(child);
            if (!card || !card->isVisibleTo(host))
                continue;
            const CardDecoration look = glassCardDecoration(card->highlight());
            // A host that ends with the card would cut the shadow off in
            // hard lines: such a card casts none.
            const QRect room = card->geometry().adjusted(0, 0, 0, int(look.shadowOffset.y()));
            // Only the downward offset is added to the card's rectangle, not the spread at the
            // sides. With an offset of 8, a card ending at 95 in a host 100 high would need 103
            // and is passed over.
            if (!host->rect().contains(room))
                continue;
            // The painter is made for the first card that casts a shadow, so a host without one
            // pays nothing for it.
            if (!painter) {
                painter = new QPainter(host);
                painter->setClipRegion(static_cast<QPaintEvent *>(event)->region());
            }
            look.paintShadow(*painter, QRectF(card->geometry()));
        }
        // The painter has to end here: the host opens its own in the paintEvent that follows, and
        // a widget takes one active painter at a time.
        delete painter;
        return false;
    }
};

} // namespace



// ---- TextLabel ----

void setTextRole(QWidget *label, const Tint &tint)
{
    // With a palette slot only the role is chosen. The colour itself is looked up when the label
    // paints, so a palette change reaches the label without another call.
    if (auto *role = std::get_if<Role>(&tint.value)) {
        if (auto slot = VisionColors::paletteSlot(*role)) {
            label->setForegroundRole(*slot);
            return;
        }
    }
    // A fixed colour (or a role without a palette slot) is pinned.
    QPalette p = label->palette();
    const QColor c = tint.color();
    p.setColor(QPalette::Active, QPalette::WindowText, c);
    p.setColor(QPalette::Inactive, QPalette::WindowText, c);
    // A disabled label keeps six tenths of the colour's opacity: an alpha of 255 becomes 153.
    p.setColor(QPalette::Disabled, QPalette::WindowText, withAlpha(c, c.alpha() * 6 / 10));
    label->setPalette(p);
    // An earlier call may have chosen another slot, and the colour pinned above is read only
    // through WindowText.
    label->setForegroundRole(QPalette::WindowText);
}

TextLabel::TextLabel(const QString &text, const QFont &font, Tint tint, QWidget *parent)
    : QLabel(parent)
{
    // Set before the text, so that QLabel never guesses from the content whether it is markup.
    setTextFormat(Qt::PlainText);
    setFont(font);
    setTextRole(this, tint);
    setText(text);
}

// QLabel::setText is not virtual: a call through a QLabel pointer skips this method, and with it
// both the conversion of the text and the care for the accessible name.
void TextLabel::setText(const QString &text)
{
    // A reader is given the words alone: the marks that isolate a server
    // text inside a sentence would be spelled out. A name a caller gave
    // stays.
    const QString named = accessibleName();
    // Has to be decided before the text is replaced: the name counts as the label's own when it is
    // empty or equals what was spoken for the old text. Compared with the new text, a name set
    // here earlier would look like a caller's and stay for good.
    const bool ours = named.isEmpty() || named == spokenText(QLabel::text());
    QLabel::setText(shownText(text));
    if (ours) {
        const QString spoken = spokenText(QLabel::text());
        // Equal lengths mean that nothing was taken out for speech. The name is then left empty,
        // and accessibility falls back to the label's text.
        setAccessibleName(spoken.size() == QLabel::text().size() ? QString() : spoken);
    }
}

void TextLabel::setElided(bool elided)
{
    _elided = elided;
    // Ignored lets a layout give the label any width, whatever its text would like; paintEvent
    // cuts the text to that width. Wrapping goes off because the cut text is drawn as a single
    // line.
    if (elided) {
        setWordWrap(false);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    updateGeometry();
    update();
}

// Gathers what the remembered sizes depend on. A further property that changes the size has to be
// added here, or the label goes on reporting the size it had before that property changed.
TextLabel::SizeKey TextLabel::_sizeKey() const
{
    return {.text = text(),
            .font = font(),
            .margin = margin(),
            .indent = indent(),
            .frame = frameWidth(),
            .alignment = alignment(),
            .wordWrap = wordWrap(),
            .contents = contentsMargins(),
            .minimum = minimumSize(),
            .interaction = textInteractionFlags(),
            .format = textFormat()};
}

bool TextLabel::_measuresItself() const
{
    // What makes QLabel show a plain text in a document: selecting it. (Its
    // default, links by mouse, does not.) An empty text QLabel sizes as one
    // average character, whatever it shows it in.
    constexpr Qt::TextInteractionFlags kDocument =
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    return (textInteractionFlags() & kDocument) && !text().isEmpty();
}

// Has to run before anything in _sizes or _measure is read. The state is compared on each request
// because QLabel's setters are not virtual: a font or margin changed through the base class would
// go unnoticed otherwise.
void TextLabel::_checkSizes() const
{
    SizeKey key = _sizeKey();
    if (key == _sizes.key)
        return;
    _sizes = {};
    _sizes.key = std::move(key);
    // The document holds the old text, font and wrapping, so it goes together with the sizes taken
    // from it.
    _measure.reset();
}

// A negative width asks for the natural size, 0 for the narrowest layout, and a positive one for
// the size at that width. A minimum width comes first: with a minimum of 200, a request of -1 is
// answered as one for 200. The result includes all margins. Callers run _checkSizes first, since
// the document in _measure is reused as it is.
QSize TextLabel::_selectableSizeFor(int width) const
{
    // The steps and the document are QLabel's own (a plain text, the
    // label's font, alignment and wrapping, no document margin), so every
    // size is the one it would give.
    if (minimumWidth() > 0)
        width = std::max(width, minimumWidth());
    const QMargins cm = contentsMargins();
    const QSize contentsMargin(cm.left() + cm.right(), cm.top() + cm.bottom());
    int hextra = 2 * margin();
    int vextra = hextra;
    // QLabel keeps the wrapping among the alignment's bits.
    const Qt::Alignment withWrap(QFlag(int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0)));
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), withWrap);
    int m = indent();
    // A negative indent means automatic, and amounts to something only with a frame: an x 7 wide
    // and a margin of 2 give 7 - 4 = 3. Without a frame it stays negative and adds nothing below.
    if (m < 0 && frameWidth())
        m = fontMetrics().horizontalAdvance(u'x') - margin() * 2;
    // The indent is counted once, on the edge the text is aligned to; text centred in a direction
    // gets none there.
    if (m > 0) {
        if (align & (Qt::AlignLeft | Qt::AlignRight))
            hextra += m;
        if (align & (Qt::AlignTop | Qt::AlignBottom))
            vextra += m;
    }
    // Built once and kept while the key holds, so asking for another width only lays the same
    // document out again instead of filling a new one.
    if (!_measure) {
        _measure = std::make_unique<QTextDocument>();
        _measure->setUndoRedoEnabled(false);
        _measure->setDefaultFont(font());
        _measure->setPlainText(text());
        QTextOption option = _measure->defaultTextOption();
        option.setAlignment(withWrap);
        option.setWrapMode(wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
        _measure->setDefaultTextOption(option);
        QTextFrameFormat frame = _measure->rootFrame()->frameFormat();
        frame.setMargin(0);
        _measure->rootFrame()->setFrameFormat(frame);
    }
    // The room for the text is what the margins leave: a width of 200 with hextra 4 and contents
    // margins of 5 on each side gives 186. The floor of 0 matters because a negative text width
    // means no limit: a request narrower than the margins would otherwise return the widest layout
    // instead of the narrowest.
    if (!wordWrap())
        _measure->setTextWidth(-1);
    else if (width >= 0)
        _measure->setTextWidth(std::max(width - hextra - contentsMargin.width(), 0));
    else
        _measure->adjustSize();
    const QSizeF size = _measure->size();
    // Rounded up, as a text 120.2 wide would not fit into 120 pixels.
    const QSize contents(qCeil(size.width()) + hextra, qCeil(size.height()) + vextra);
    return (contents + contentsMargin).expandedTo(minimumSize());
}

QSize TextLabel::sizeHint() const
{
    if (!_measuresItself())
        return QLabel::sizeHint();
    // Polishing may change the font through the style, so it has to come before the key is taken.
    ensurePolished();
    _checkSizes();
    if (!_sizes.hint)
        _sizes.hint = _selectableSizeFor(-1);
    return *_sizes.hint;
}

QSize TextLabel::minimumSizeHint() const
{
    // An elided label may shrink until only the ellipsis is left. The height is still QLabel's, so
    // the line is not cut from above or below.
    if (_elided)
        return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")), QLabel::minimumSizeHint().height());
    if (!_measuresItself())
        return QLabel::minimumSizeHint();
    ensurePolished();
    _checkSizes();
    if (!_sizes.minimumHint) {
        // QLabel's: one line high (at most the hint), as wide as the
        // narrowest the text can be laid out.
        const QSize hint = sizeHint();
        // At width 0 the text breaks wherever it may, so the width is that of its widest
        // unbreakable piece. At the largest widget width nothing wraps, which gives the lowest
        // height.
        QSize least(_selectableSizeFor(0).width(), _selectableSizeFor(QWIDGETSIZE_MAX).height());
        least.setHeight(std::min(least.height(), hint.height()));
        _sizes.minimumHint = least;
    }
    return *_sizes.minimumHint;
}

// Layouts ask for the same few widths again and again, so the last kKept answers are held, for
// labels that QLabel measures as well. _checkSizes comes first, because it empties the table once
// the text or another part of the key has changed.
int TextLabel::heightForWidth(int width) const
{
    _checkSizes();
    Sizes &h = _sizes;
    for (int i = 0; i < Sizes::kKept; ++i)
        if (h.widths[i] == width)
            return h.heights[i];
    const int height = _measuresItself() ? _selectableSizeFor(width).height() : QLabel::heightForWidth(width);
    h.widths[h.next] = width;
    h.heights[h.next] = height;
    // The slots are filled in turn, so a new width replaces the oldest answer, not the least used
    // one.
    h.next = (h.next + 1) % Sizes::kKept;
    return height;
}

void TextLabel::paintEvent(QPaintEvent *event)
{
    if (!_elided) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setFont(font());
    // Reads the colour through foregroundRole, so both outcomes of setTextRole, a palette slot and
    // a pinned colour, show in elided text too.
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    // The text is cut to this width first and isolated afterwards. The other way round, the cut
    // could take away the closing mark of the isolated run.
    const QRect r = contentsRect();
    // Titles hold server text: drawn as one isolated run (server_text.h).
    p.drawText(r, int(alignment()) | Qt::TextSingleLine,
               isolated(fontMetrics().elidedText(text(), Qt::ElideRight, r.width())));
}

// ---- Spinner ----

Spinner::Spinner(int size, qreal lineWidth, Tint tint, QWidget *parent)
    : QWidget(parent), _size(size), _lineWidth(lineWidth), _tint(std::move(tint))
{
    setFixedSize(size, size);
    // A spinner lies on top of other widgets, such as a button; mouse events pass through it to
    // the widget below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Spinner::setTint(Tint tint)
{
    _tint = std::move(tint);
    update();
}

// The animation is made on the first show and runs only while the spinner is shown: hideEvent
// stops it, so a hidden spinner causes no timer ticks or repaints.
void Spinner::showEvent(QShowEvent *)
{
    if (!_turn) {
        _turn = new QVariantAnimation(this);
        _turn->setStartValue(0.0);
        _turn->setEndValue(1.0);
        _turn->setDuration(1400);
        _turn->setLoopCount(-1);
        connect(_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            _phase = v.toDouble();
            update();
        });
    }
    _turn->start();
}

void Spinner::hideEvent(QHideEvent *)
{
    if (_turn)
        _turn->stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(_tint.color(), _lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Half the pen lies outside the path it draws. For a line width of 4 the inset is 2.5, which
    // keeps the stroke and its antialiased edge inside the widget.
    const qreal inset = _lineWidth / 2 + 0.5;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // The arc grows and shrinks while the whole turns.
    const qreal sweep = 30 + 240 * (0.5 - 0.5 * std::cos(_phase * 2 * M_PI));
    // Phase 0 gives a sweep of 30 degrees, phase 0.5 gives 270, and phase 1 is back at 30. Over
    // one loop the start moves by 720 degrees, two full turns, so the end of a loop meets the
    // beginning without a jump. drawArc counts in sixteenths of a degree, and negative values run
    // clockwise.
    const qreal start = -_phase * 720;
    p.drawArc(r, int(start * 16), int(-sweep * 16));
}

// ---- Button ----

Button::Button(const QString &text, Kind kind, Tint tint, QWidget *parent)
    : QAbstractButton(parent), _kind(kind), _tint(std::move(tint))
{
    setText(text);
    setFont(appFont(14, 500));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::setShape(this, FocusRing::pill);
    if (kind == Kind::text)
        _padX = 12, _padY = 10;
}

// Only a tooltip set while the text is empty becomes the name, so an icon button needs its tooltip
// after any text has been cleared.
bool Button::event(QEvent *event)
{
    // A button of an icon alone is named by its tooltip, so a screen
    // reader has something to say for it.
    if (event->type() == QEvent::ToolTipChange && text().isEmpty())
        setAccessibleName(toolTip());
    return QAbstractButton::event(event);
}

void Button::setIconName(const QString &name)
{
    _iconName = name;
    updateGeometry();
    update();
}

void Button::setTint(Tint tint)
{
    _tint = std::move(tint);
    // The spinner of a filled button is white on the tinted ground and does not follow the tint.
    if (_spinner && _kind != Kind::filled)
        _spinner->setTint(_tint);
    update();
}

void Button::setPadding(int horizontal, int vertical)
{
    _padX = horizontal;
    _padY = vertical;
    updateGeometry();
}

void Button::setSpinnerSize(int size)
{
    _spinnerSize = size;
    // A spinner's size is fixed when it is made, so it is thrown away. setBusy makes a new one at
    // once if the button is busy, otherwise at the next busy turn.
    delete _spinner;
    _spinner = nullptr;
    setBusy(_busy);
}

// Being busy also governs whether the button is enabled: setBusy(false) enables it, so a caller
// that wants it disabled has to say so afterwards. The spinner is made on first need and then only
// shown and hidden.
void Button::setBusy(bool busy)
{
    _busy = busy;
    setEnabled(!busy);
    if (busy && !_spinner) {
        _spinner = new Spinner(_spinnerSize, 2,
                               _kind == Kind::filled ? Tint(QColor(Qt::white)) : _tint, this);
    }
    if (_spinner) {
        _spinner->setVisible(busy);
        layoutSpinner();
    }
    update();
}

void Button::layoutSpinner()
{
    if (!_spinner)
        return;
    const QSize s = _spinner->size();
    if (_iconName.isEmpty()) {
        _spinner->move((width() - s.width()) / 2, (height() - s.height()) / 2);
    } else {
        // Centres the spinner in the 18 pixels the icon takes: with a padding of 12, a spinner of
        // 14 starts at 12 + 2 = 14.
        _spinner->move(_padX + (18 - s.width()) / 2, (height() - s.height()) / 2);
    }
}

// The icon's 18 pixels and the gap of 8 before a text are used again in paintEvent and
// layoutSpinner, and have to change there too. An icon alone with a horizontal padding of 12 is 24
// + 18 = 42 wide.
QSize Button::sizeHint() const
{
    const QFontMetrics fm(font());
    int w = fm.horizontalAdvance(text()) + 2 * _padX;
    if (!_iconName.isEmpty())
        w += 18 + (text().isEmpty() ? 0 : 8);
    const int h = std::max(fm.height(), 18) + 2 * _padY;
    return QSize(w, h);
}

void Button::enterEvent(QEnterEvent *)
{
    _hovered = true;
    update();
}

void Button::leaveEvent(QEvent *)
{
    _hovered = false;
    update();
}

void Button::paintEvent(QPaintEvent *)
{
    // The size, the icon or the padding may have changed since the spinner was last placed.
    layoutSpinner();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VisionColors &c = vc();
    const QColor tint = _tint.color();
    const bool enabled = isEnabled() || _busy; // busy keeps its colour
    // The half pixel puts the outline, one pixel wide, on the middle of the pixels, where it is
    // drawn sharp instead of spread over two.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = r.height() / 2;
    QColor fg;
    switch (_kind) {
    case Kind::filled: {
        QColor bg = enabled ? tint : withAlpha(tint, 0x61);
        // A factor below 100 makes lighter() darken: a pressed button gets slightly darker, a
        // hovered one slightly lighter.
        if (enabled && (_hovered || isDown()) && !_busy)
            bg = bg.lighter(isDown() ? 95 : 108);
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(r, radius, radius);
        fg = enabled ? QColor(Qt::white) : withAlpha(QColor(Qt::white), 0xB0);
        break;
    }
    case Kind::outlined: {
        const QColor line = enabled ? withAlpha(tint, _outlineAlpha) : withAlpha(c.textMuted, 0x60);
        p.setBrush(enabled && _hovered ? withAlpha(tint, 0x14) : QColor(Qt::transparent));
        p.setPen(QPen(line, 1));
        p.drawRoundedRect(r, radius, radius);
        fg = enabled ? tint : c.textMuted;
        break;
    }
    case Kind::text:
        if (enabled && _hovered && !_busy) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(tint, 0x14));
            p.drawRoundedRect(r, radius, radius);
        }
        fg = enabled ? tint : c.textMuted;
        break;
    }
    const QFontMetrics fm(font());
    const int textW = fm.horizontalAdvance(text());
    const bool hasIcon = !_iconName.isEmpty();
    int contentW = textW + (hasIcon ? 18 + (text().isEmpty() ? 0 : 8) : 0);
    int x = (width() - contentW) / 2;
    // The icon's room is kept while the button is busy, as the spinner stands there. The text
    // beside it does not move when the work starts or ends.
    if (hasIcon) {
        if (!_busy)
            paintIcon(p, QRectF(x, (height() - 18) / 2.0, 18, 18), _iconName, fg, 18);
        x += 18 + (text().isEmpty() ? 0 : 8);
    }
    if (_busy && !hasIcon)
        return; // the spinner stands in for the text
    p.setFont(font());
    p.setPen(fg);
    p.drawText(QRect(x, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- ContentStack ----

ContentStack::ContentStack(QWidget *content, QWidget *parent)
    : QWidget(parent), _stack(new QStackedLayout(this)), _stateView(new StateView), _content(content)
{
    // The layout makes this widget the parent of both pages. The first page added becomes the
    // current one by itself, so the content has to be chosen explicitly.
    _stack->setContentsMargins(0, 0, 0, 0);
    _stack->addWidget(_stateView);
    _stack->addWidget(_content);
    _stack->setCurrentWidget(_content);
}

void ContentStack::set(StateView::State state)
{
    // Worked out before the state is moved away below. The view gets its state before it is
    // brought to the front, and _fitHeight comes last because it reads the view's new size hint.
    const StateView::Shown shown = StateView::shownFor(state);
    const bool covered = shown != StateView::Shown::nothing;
    _stateView->set(std::move(state));
    _stack->setCurrentWidget(covered ? static_cast<QWidget *>(_stateView) : _content);
    _fitHeight(shown);
}

void ContentStack::setStateHeights(StateHeights heights)
{
    _heights = heights;
    _fitHeight(_stateView->shown());
}

void ContentStack::_fitHeight(StateView::Shown shown)
{
    if (!_heights)
        return;
    int height = 0;
    switch (shown) {
    case StateView::Shown::loading:
        height = _heights->loading;
        break;
    case StateView::Shown::error:
        height = _heights->error;
        break;
    case StateView::Shown::empty:
        height = _heights->empty;
        break;
    case StateView::Shown::nothing:
        // Takes back the fixed height of an earlier state, so the content is free to choose its
        // own again.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // The given height is a minimum: with 120 for errors and a message that needs 150, the stack
    // becomes 150 high and the message is not cut off.
    setFixedHeight(std::max(height, _stateView->sizeHint().height()));
}

bool ContentStack::showsContent() const { return _stack->currentWidget() == _content; }



// ---- VisionCard ----

VisionCard::VisionCard(QWidget *child, QMargins insets, bool highlight, std::function<void()> onTap,
                       QWidget *parent)
    : QWidget(parent), _layout(new QVBoxLayout(this)), _highlight(highlight)
{
    _layout->setContentsMargins(insets);
    _layout->setSpacing(0);
    if (child)
        _layout->addWidget(child);
    setOnTap(std::move(onTap));
    // A parent passed to the constructor is set before this class's event() can be reached, so
    // ParentChange does not cover it.
    castShadowOnParent();
}

void VisionCard::setChild(QWidget *child)
{
    clearLayout(_layout);
    if (child)
        _layout->addWidget(child);
}

void VisionCard::setInsets(QMargins insets) { _layout->setContentsMargins(insets); }

void VisionCard::setHighlight(bool highlight)
{
    _highlight = highlight;
    update();
    // The shadow is part of the parent's painting; updating the card alone would leave it as it
    // was.
    repaintShadowArea(geometry());
}

void VisionCard::setOnTap(std::function<void()> onTap)
{
    _onTap = std::move(onTap);
    if (_onTap)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void VisionCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    glassCardDecoration(_highlight).paintCached(p, rect());
}

void VisionCard::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press makes the card receive the release as well. Without an action the press
    // goes on to the base class, and so to the widgets behind the card.
    if (_onTap && event->button() == Qt::LeftButton) {
        _pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void VisionCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (_onTap && _pressed && event->button() == Qt::LeftButton) {
        _pressed = false;
        // A release outside the card cancels the tap. The action may delete the card, so it runs
        // from a local copy and no member is touched after it.
        if (rect().contains(event->position().toPoint())) {
            auto tap = _onTap; // the action may replace the card's screen
            tap();
        }
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

bool VisionCard::event(QEvent *event)
{
    // The shadow lies on the parent, outside the card: Qt repaints only the
    // card's own rectangle when it moves or resizes, so the parent is told
    // about the shadow's area at the old and the new place, else the old
    // shadow stays behind and the new one shows cut off.
    switch (event->type()) {
    // A new parent needs a filter of its own. The one on the old parent stays there and no longer
    // finds this card among the children.
    case QEvent::ParentChange:
        castShadowOnParent();
        break;
    case QEvent::Move: {
        const auto *move = static_cast<QMoveEvent *>(event);
        // A move leaves the size as it was, so the old rectangle is the old position with the
        // present size; a resize does it the other way round.
        repaintShadowArea(QRect(move->oldPos(), size()));
        repaintShadowArea(geometry());
        break;
    }
    case QEvent::Resize: {
        const auto *resize = static_cast<QResizeEvent *>(event);
        repaintShadowArea(QRect(pos(), resize->oldSize()));
        repaintShadowArea(geometry());
        break;
    }
    case QEvent::Show:
    case QEvent::Hide:
        repaintShadowArea(geometry());
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

QMargins VisionCard::shadowMargins()
{
    // Computed once, from the larger of the light and the dark shadow on each side, so it holds
    // when the theme changes. Extents of 23.4 and 30.2 give 31, and 32 with the extra pixel.
    static const QMargins margins = [] {
        const QMarginsF light = glassCardDecoration(VisionColors::lightPalette(), false).shadowExtent();
        const QMarginsF dark = glassCardDecoration(VisionColors::darkPalette(), false).shadowExtent();
        // One more pixel all round for the antialiased edge.
        return QMargins(int(std::ceil(std::max(light.left(), dark.left()))) + 1,
                        int(std::ceil(std::max(light.top(), dark.top()))) + 1,
                        int(std::ceil(std::max(light.right(), dark.right()))) + 1,
                        int(std::ceil(std::max(light.bottom(), dark.bottom()))) + 1);
    }();
    return margins;
}

void VisionCard::repaintShadowArea(const QRect &geometry)
{
    QWidget *host = parentWidget();
    // A hidden parent is painted whole when it is shown, and an empty rectangle, such as the old
    // size at a first resize, had no shadow to remove.
    if (!host || !host->isVisible() || geometry.isEmpty())
        return;
    host->update(geometry.marginsAdded(shadowMargins()));
}

void VisionCard::castShadowOnParent()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    // One filter per parent: a second would paint each shadow again and darken it. ShadowCaster
    // has no Q_OBJECT, so qobject_cast cannot recognise it.
    for (QObject *o : host->children())
        if (dynamic_cast<ShadowCaster *>(o))
            return;
    // The filter is a child of the parent it watches and is deleted with it.
    host->installEventFilter(new ShadowCaster(host));
}

// ---- IconBox ----

IconBox::IconBox(Look look, QWidget *parent) : QWidget(parent), _look(std::move(look))
{
    setFixedSize(_look.size, _look.size);
}

IconBox::IconBox(const QString &icon, int size, QWidget *parent) : IconBox(Look{icon, size}, parent) {}

void IconBox::setIcon(const QString &icon)
{
    _look.icon = icon;
    update();
}

void IconBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // With a gradient the background is left out, so a background that is set but not drawn does
    // not lead to separate pictures.
    const QColor bg = _look.gradient ? QColor() : (_look.background ? _look.background->color() : vc().fill);
    const QColor iconColor = _look.iconColor ? _look.iconColor->color() : vc().textSecondary;
    // The colours enter the key as resolved values: a tint that turns into another colour with the
    // theme gives another key, and the box is drawn anew.
    const QString key = QStringLiteral("iconbox/%1/%2/%3/%4/%5")
                            .arg(_look.icon)
                            .arg(_look.gradient ? 1 : 0)
                            .arg(bg.rgba(), 0, 16)
                            .arg(iconColor.rgba(), 0, 16)
                            .arg(effectiveIconSize());
    paintCachedPicture(p, QPoint(0, 0), size(), key, [&](QPainter &q) {
        q.setRenderHint(QPainter::Antialiasing);
        const QRectF r(QPointF(0, 0), QSizeF(size()));
        q.setPen(Qt::NoPen);
        if (_look.gradient)
            q.setBrush(brandGradient(r));
        else
            q.setBrush(bg);
        q.drawRoundedRect(r, cornerRadius(), cornerRadius());
        ui::paintIcon(q, r, _look.icon, iconColor, effectiveIconSize());
    });
}

// ---- StatCard ----

StatCard::StatCard(const QString &label, const QString &value, const QString &caption, const QString &icon,
                   QWidget *parent)
    : VisionCard(nullptr, QMargins(22, 22, 22, 22), true, {}, parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    _label = new ui::TextLabel(label.toUpper(), appFont(11, 600, 1.0), Role::textSecondary);
    _value = new ui::TextLabel(value, appFont(26, 700), Role::textStrong);
    _caption = new ui::TextLabel(caption, appFont(12, 500), Role::textSecondary);
    // Long texts are cut at the card's width instead of widening the card.
    for (auto *l : {_label, _value, _caption})
        l->setElided(true);
    _label->setObjectName(QStringLiteral("statLabel"));
    _value->setObjectName(QStringLiteral("statValue"));
    _caption->setObjectName(QStringLiteral("statCaption"));
    column->addWidget(_label);
    column->addSpacing(8);
    column->addWidget(_value);
    column->addSpacing(4);
    column->addWidget(_caption);
    // The column takes all the width that is left over, while the icon box keeps its 52 pixels.
    row->addLayout(column, 1);
    row->addWidget(new IconBox({.icon = icon, .size = 52, .gradient = true,
                                .iconColor = ui::Tint(QColor(Qt::white)), .iconSize = 26}),
                   0, Qt::AlignVCenter);
    contentLayout()->addLayout(row);
}

void StatCard::setValue(const QString &value) { _value->setText(value); }
void StatCard::setCaption(const QString &caption) { _caption->setText(caption); }

// ---- StatusBadge ----

StatusBadge::StatusBadge(const QString &label, ui::Tint color, QWidget *parent)
    : QWidget(parent), _color(std::move(color))
{
    setFont(badgeFont());
    setLabel(label);
}

void StatusBadge::setLabel(const QString &label)
{
    _label = shownLine(label);
    // Painted, so a screen reader learns the label only from its name.
    setAccessibleName(_label);
    // A badge keeps its size; one longer than any badge may give way.
    const bool overlong = sizeFor(_label).width() > kMaxMinimumWidth;
    setSizePolicy(overlong ? QSizePolicy::Maximum : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

QSize StatusBadge::minimumSizeHint() const
{
    // A badge wider than the limit may shrink to it: were the limit 160, a badge of 240 could go
    // down to 160, with paintPill shortening its text, while one of 120 would stay at 120.
    const QSize whole = sizeHint();
    return QSize(std::min(whole.width(), kMaxMinimumWidth), whole.height());
}

void StatusBadge::setColor(ui::Tint color)
{
    _color = std::move(color);
    update();
}

QFont StatusBadge::badgeFont() { return appFont(11, 600, 0.3); }

QSize StatusBadge::sizeFor(const QString &label)
{
    // Asked on every paint of the rows that draw badges: the label's
    // advance is remembered (elided_text.h).
    const QFont font = badgeFont();
    // The 20 are the 10 pixels on each side that paintPill leaves beside the text, and the 2 are
    // spare. An advance of 50 gives a badge 72 wide with 52 for the text, so the label is drawn
    // whole.
    return QSize(lineAdvance(label, font) + 20 + 2, QFontMetrics(font).height() + 8);
}

QSize StatusBadge::sizeHint() const { return sizeFor(_label); }

void StatusBadge::paintPill(QPainter &q, const QRectF &box, const QString &label, const QColor &c)
{
    // The painter belongs to the caller, who may go on drawing with it; its pen, brush, font and
    // hints are put back at the end.
    q.save();
    q.setRenderHint(QPainter::Antialiasing);
    const QRectF r = box.adjusted(0.5, 0.5, -0.5, -0.5);
    q.setBrush(withAlpha(c, fillAlpha));
    q.setPen(QPen(withAlpha(c, outlineAlpha), 1));
    q.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    q.setPen(c);
    const QFont f = badgeFont();
    q.setFont(f);
    const QRectF text = box.adjusted(10, 0, -10, 0);
    // elidedText measures a little wider than horizontalAdvance: a label
    // that has its full room is drawn whole.
    const bool fits = lineAdvance(label, f) <= text.width() + 2;
    q.drawText(text.adjusted(-1, 0, 1, 0), Qt::AlignCenter | Qt::TextSingleLine,
               isolated(fits ? label : elidedLine(label, f, int(text.width()))));
    q.restore();
}

void StatusBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor c = _color.color();
    // The label is filled in last, so a percent sign followed by a digit inside it is not taken
    // for a placeholder.
    const QString key = QStringLiteral("badge/%1/%2").arg(c.rgba(), 0, 16).arg(_label);
    paintCachedPicture(p, QPoint(0, 0), size(), key,
                       [&](QPainter &q) { paintPill(q, QRectF(QPointF(0, 0), QSizeF(size())), _label, c); });
}

// ---- StateView ----

StateView::StateView(QWidget *parent) : StateView(State{}, parent) {}

// The parts for all states are built here once; set() only shows the one that applies and fills in
// its text.
StateView::StateView(State state, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setAlignment(Qt::AlignCenter);

    _spinner = new ui::Spinner(36, 4, QColor::fromRgba(brand::accent));
    _spinner->setObjectName(QStringLiteral("stateSpinner"));
    layout->addWidget(_spinner, 0, Qt::AlignCenter);

    _errorBox = new QWidget;
    _errorBox->setObjectName(QStringLiteral("stateError"));
    auto *errorColumn = new QVBoxLayout(_errorBox);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    errorColumn->setSpacing(0);
    errorColumn->addWidget(new IconBox({.icon = QStringLiteral("error_outline"), .size = 36,
                                        .background = ui::Tint(QColor(Qt::transparent)),
                                        .iconColor = ui::Tint::rgba(brand::red), .iconSize = 36}),
                           0, Qt::AlignHCenter);
    errorColumn->addSpacing(12);
    _errorText = new ui::TextLabel({}, type::bodyMedium(), Role::textSecondary);
    _errorText->setObjectName(QStringLiteral("stateErrorText"));
    _errorText->setAlignment(Qt::AlignCenter);
    _errorText->setWordWrap(true);
    errorColumn->addWidget(_errorText);
    _retry = new ui::Button(QStringLiteral("Retry"), ui::Button::Kind::text);
    _retry->setObjectName(QStringLiteral("stateRetry"));
    errorColumn->addSpacing(16);
    errorColumn->addWidget(_retry, 0, Qt::AlignHCenter);
    connect(_retry, &QAbstractButton::clicked, this, [this] {
        // Setting a new state assigns _state, which would destroy the stored function while it is
        // still running; the copy keeps it alive.
        auto retry = _state.onRetry; // the action usually sets a new state
        if (retry)
            retry();
    });
    // As wide as the place allows up to a readable measure, centred: a long
    // text wraps in the width it has, not in a narrow column.
    _errorBox->setMaximumWidth(560);
    // The box gets 100 of 102 shares until it reaches its maximum, and the stretches take the
    // rest: in 408 pixels it is about 400 wide, in 1000 it is 560 with 220 on each side.
    auto *errorRow = new QHBoxLayout;
    errorRow->addStretch(1);
    errorRow->addWidget(_errorBox, 100);
    errorRow->addStretch(1);
    layout->addLayout(errorRow);

    _emptyText = new ui::TextLabel({}, type::bodyMedium(), Role::textMuted);
    _emptyText->setObjectName(QStringLiteral("stateEmpty"));
    _emptyText->setAlignment(Qt::AlignCenter);
    _emptyText->setWordWrap(true);
    // Placed like the error text: a long message wraps in the width the
    // place has, instead of in a narrow column cut off below.
    _emptyText->setMaximumWidth(560);
    auto *emptyRow = new QHBoxLayout;
    emptyRow->addStretch(1);
    emptyRow->addWidget(_emptyText, 100);
    emptyRow->addStretch(1);
    layout->addLayout(emptyRow);

    set(std::move(state));
}

StateView::Shown StateView::shownFor(const State &s)
{
    // The order decides when several are set: a reload that still carries the last error shows the
    // spinner, and an error hides the empty message.
    if (s.loading)
        return Shown::loading;
    if (s.error)
        return Shown::error;
    if (s.empty)
        return Shown::empty;
    return Shown::nothing;
}

void StateView::set(State state)
{
    _state = std::move(state);
    _shown = shownFor(_state);
    _spinner->setVisible(_shown == Shown::loading);
    _errorBox->setVisible(_shown == Shown::error);
    _emptyText->setVisible(_shown == Shown::empty);
    if (_shown == Shown::error) {
        // The error may be read here because shownFor answers error only when one is set. The
        // Retry button appears only if there is an action to run.
        _errorText->setText(*_state.error);
        _retry->setVisible(bool(_state.onRetry));
    }
    if (_shown == Shown::empty)
        _emptyText->setText(_state.emptyMessage);
    // With nothing to show, the view may take no room at all, even from a layout that would
    // stretch it.
    if (_shown == Shown::nothing)
        setMaximumSize(0, 0);
    else
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    updateGeometry();
}

QSize StateView::sizeHint() const
{
    // The layout's margins of 24 on each side would still ask for 48 by 48 with every part hidden.
    if (_shown == Shown::nothing)
        return QSize(0, 0);
    return QWidget::sizeHint();
}

} // namespace ruvo::ui

#include "moc_vision_widgets.cpp"
