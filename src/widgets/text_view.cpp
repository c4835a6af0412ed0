#include "widgets/text_view.h"

#include "core/readers.h"
#include "core/turn_queue.h"
#include "theme/app_theme.h"
#include "theme/focus_ring.h"
#include "widgets/snack.h"
#include "widgets/view_editor.h"
#include "widgets/vision_widgets.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace ruvo::ui {

QString _pretty(const Json &value)
{
    try {
        return toIndentedJson(value);
    } catch (const std::exception &) {
        return read::plainText(value);
    }
}

QString TextView::shownForm(const QString &text, bool *cut, qsizetype *keptChars, qsizetype limit)
{
    QStringView kept(text);
    const bool tooLong = text.size() > limit;
    if (tooLong) {
        qsizetype end = limit;
        // At the end of a line when one ends near the limit.
        const qsizetype lineEnd = text.lastIndexOf(QLatin1Char('\n'), limit - 1);
        if (lineEnd >= limit - limit / 10)
            end = lineEnd;
        else if (text[end - 1].isHighSurrogate())
            --end;
        kept = kept.left(end);
    }
    if (cut)
        *cut = tooLong;
    if (keptChars)
        *keptChars = kept.size();
    QString out;
    out.reserve(kept.size() + kept.size() / kLineChars + 1);
    qsizetype run = 0;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const QChar c = kept[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < kept.size() && kept[i + 1] == u'\n')
                ++i;
            out += u'\n';
            run = 0;
            continue;
        }
        // A long line goes on in pieces; a character pair stays whole.
        if (run >= kLineChars && !c.isLowSurrogate()) {
            out += u'\n';
            run = 0;
        }
        out += c;
        ++run;
    }
    return out;
}

TextView::TextView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("textView"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    // A text document rather than the plain text editor: that one ignores
    // a block's line height. The shown text is at most kShownChars in lines
    // of at most kLineChars, which this lays out quickly enough.
    _editor = new ViewEditor;
    _editor->setObjectName(QStringLiteral("textViewText"));
    _editor->setReadOnly(true);
    _editor->setAcceptRichText(false);
    _editor->setUndoRedoEnabled(false);
    _editor->setLineWrapMode(QTextEdit::NoWrap);
    _editor->setWordWrapMode(QTextOption::NoWrap);
    _editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _editor->setTabChangesFocus(true);
    _editor->setFrameShape(QFrame::NoFrame);
    _editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _editor->setFont(appMonoFont(13));
    _editor->document()->setDocumentMargin(0);
    // The box paints the background; the text and the selection take the
    // palette in force.
    QPalette palette = _editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    _editor->setPalette(palette);
    _editor->viewport()->setAutoFillBackground(false);
    // The corner between the two scroll bars shows the box, not a style's
    // square.
    auto *corner = new QWidget;
    corner->setAutoFillBackground(false);
    _editor->setCornerWidget(corner);
    FocusRing::setShape(_editor, 8, QMargins(-6, -6, -6, -6));
    column->addWidget(_editor);

    _note = new TextLabel({}, appFont(12), Role::textMuted);
    _note->setObjectName(QStringLiteral("textViewNote"));
    _note->setWordWrap(true);
    _note->hide();
    column->addWidget(_note);
    fitHeight();
}

qreal TextView::lineStep() const
{
    const QFont font = _editor->font();
    const qreal size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // Never closer than the font's own line distance.
    return std::max<qreal>(kLineHeight * size, QFontMetricsF(font).lineSpacing());
}

void TextView::applyLineHeight()
{
    QTextBlockFormat lines;
    lines.setLineHeight(lineStep(), QTextBlockFormat::FixedHeight);
    QTextCursor all(_editor->document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(lines);
}

namespace {

// The pieces of the shown text go in whole lines, each sized by what the
// characters before it cost to lay out: a line whose characters take turns
// between fonts (a zero-width space the monospace font lacks) costs some
// forty times what a line of JSON does. A piece takes about this long.
constexpr qint64 kPieceNanoseconds = 1'000'000;
// The first piece of a text, before its cost is known: a long line or a
// screenful of short ones.
constexpr qsizetype kFirstPieceChars = 1'000;
constexpr qsizetype kMostPieceChars = 32'000;

} // namespace

void TextView::setText(const QString &text)
{
    QElapsedTimer turn;
    turn.start();
    _text = text;
    qsizetype kept = 0;
    const QString shown = shownForm(text, &_cut, &kept);
    _lines = 1;
    _longestLine = 0;
    qsizetype run = 0;
    for (const QChar c : shown) {
        if (c == u'\n') {
            ++_lines;
            _longestLine = std::max<int>(_longestLine, int(run));
            run = 0;
        } else {
            ++run;
        }
    }
    _longestLine = std::max<int>(_longestLine, int(run));
    QTextDocument *document = _editor->document();
    document->clear();
    {
        // The new blocks take the first one's format as the text goes in.
        QTextCursor cursor(document);
        QTextBlockFormat lines;
        lines.setLineHeight(lineStep(), QTextBlockFormat::FixedHeight);
        cursor.setBlockFormat(lines);
    }
    _shown = shown;
    _filled = 0;
    _charCost = 0;
    if (_cut) {
        static const QLocale us(QLocale::English, QLocale::UnitedStates);
        _note->setText(QStringLiteral("Cut to the first %1 of %2 characters; copying takes the whole text.")
                           .arg(us.toString(qlonglong(kept)), us.toString(qlonglong(text.size()))));
    }
    _note->setVisible(_cut);
    // The height and the scroll bars follow from the line count alone:
    // settled while the box is still empty, they cost no layout of lines
    // already in.
    fit();
    holdUpBar();
    fillMore(turn, pace::kTextFillWithCallerNs);
    _editor->moveCursor(QTextCursor::Start);
}

qsizetype TextView::pieceEnd(qsizetype chars) const
{
    const qsizetype end = _filled + std::max<qsizetype>(1, chars);
    if (end >= _shown.size())
        return _shown.size();
    // Whole lines: a line is laid out once, not again when it goes on.
    const qsizetype lineEnd = _shown.lastIndexOf(u'\n', end - 1);
    if (lineEnd >= _filled)
        return lineEnd + 1;
    // No line ends within: up to the end of this one (at most kLineChars).
    const qsizetype next = _shown.indexOf(u'\n', end);
    return next < 0 ? _shown.size() : next + 1;
}

void TextView::fillMore(const QElapsedTimer &turn, qint64 budget)
{
    QTextDocument *document = _editor->document();
    bool first = true;
    while (_filled < _shown.size()) {
        const qint64 left = budget - turn.nsecsElapsed();
        if (!first && left <= 0)
            break;
        const qsizetype chars = _charCost > 0 ? std::clamp<qsizetype>(std::min(kPieceNanoseconds, left) / _charCost,
                                                                      1, kMostPieceChars)
                                              : kFirstPieceChars;
        const qsizetype end = pieceEnd(chars);
        // A piece that would end past the budget waits for the next turn
        // (each turn puts at least one in).
        if (!first && _charCost * (end - _filled) > left)
            break;
        QElapsedTimer piece;
        piece.start();
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringView(_shown).mid(_filled, end - _filled).toString());
        const qint64 cost = std::max<qint64>(1, piece.nsecsElapsed() / (end - _filled));
        _charCost = _charCost > 0 ? (_charCost + cost) / 2 : cost;
        _filled = end;
        first = false;
    }
    if (_filled == _shown.size()) {
        holdUpBar();
        return;
    }
    if (_fillQueued)
        return;
    _fillQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _fillQueued = false;
            QElapsedTimer turn;
            turn.start();
            fillMore(turn, pace::kTextFillNs);
        },
        Qt::QueuedConnection);
}

void TextView::holdUpBar()
{
    // The bar appearing half way would narrow the lines' room, and the
    // editor then lays out every line already in again, wrapped or not.
    // Unwrapped lines are one step high each: their height is known before
    // they are in. Wrapped ones take their room as they come.
    Qt::ScrollBarPolicy policy = Qt::ScrollBarAsNeeded;
    if (!isFilled() && !_wrapAnywhere) {
        const int sideBar = needsSideBar() ? _editor->horizontalScrollBar()->sizeHint().height() : 0;
        // As the editor decides: the lines' height against the room above
        // the side bar.
        if (qRound(_lines * lineStep()) > _editor->height() - sideBar)
            policy = Qt::ScrollBarAlwaysOn;
    }
    if (_editor->verticalScrollBarPolicy() != policy)
        _editor->setVerticalScrollBarPolicy(policy);
}

void TextView::setMaxVisibleLines(int lines)
{
    _maxLines = std::max(1, lines);
    fit();
}

void TextView::setWrapAnywhere(bool on)
{
    _wrapAnywhere = on;
    _editor->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    _editor->setWordWrapMode(on ? QTextOption::WrapAnywhere : QTextOption::NoWrap);
    _editor->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    fitHeight();
    holdUpBar();
}

int TextView::shownLines() const
{
    if (!_wrapAnywhere)
        return _lines;
    // Each line broken where the view's width ends, as the editor breaks it
    // (its document has no margin). The box's own width is known first: the
    // editor inside it follows only once the box's layout has run.
    const QMargins inset = layout()->contentsMargins();
    const int width = std::max(1, this->width() - inset.left() - inset.right());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    int lines = 0;
    for (const QString &line : _shown.split(QLatin1Char('\n'))) {
        QTextLayout layout(line, _editor->font());
        layout.setTextOption(option);
        layout.beginLayout();
        int pieces = 0;
        for (QTextLine piece = layout.createLine(); piece.isValid(); piece = layout.createLine()) {
            piece.setLineWidth(width);
            ++pieces;
        }
        layout.endLayout();
        lines += std::max(1, pieces);
    }
    return lines;
}

void TextView::copyAll()
{
    QGuiApplication::clipboard()->setText(_text);
    _snack(this, _copiedMessage);
}

Button *TextView::copyButton(const QString &label, const QString &copiedMessage)
{
    _copiedMessage = copiedMessage;
    auto *button = new Button(label, Button::Kind::text);
    button->setObjectName(QStringLiteral("copyButton"));
    button->setIconName(QStringLiteral("content_copy"));
    connect(button, &QAbstractButton::clicked, this, &TextView::copyAll);
    return button;
}

void TextView::setFillsPage(bool on)
{
    _fillsPage = on;
    followPage();
    fit();
}

void TextView::followPage()
{
    QScrollArea *page = nullptr;
    if (_fillsPage) {
        for (QWidget *w = parentWidget(); w && !page; w = w->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(w); area && area->widget() && area->widget()->isAncestorOf(this))
                page = area;
    }
    if (page == _page)
        return;
    if (_page) {
        _page->viewport()->removeEventFilter(this);
        if (_page->widget())
            _page->widget()->removeEventFilter(this);
    }
    _page = page;
    if (_page) {
        // Its visible height changes with the window; what the rest of the
        // page needs changes with its layout.
        _page->viewport()->installEventFilter(this);
        _page->widget()->installEventFilter(this);
    }
}

int TextView::visibleLines() const
{
    const int sideBar = needsSideBar() ? _editor->horizontalScrollBar()->sizeHint().height() : 0;
    return std::max(0, int(std::floor((_editor->height() - sideBar) / lineStep() + 1e-6)));
}

int TextView::editorHeightFor(int lines) const
{
    // A pixel to spare: the last line's box ends a fraction below n steps.
    int h = int(std::ceil(lines * lineStep())) + 1;
    if (needsSideBar())
        h += _editor->horizontalScrollBar()->sizeHint().height();
    return h;
}

bool TextView::needsSideBar() const
{
    if (_wrapAnywhere)
        return false;
    const int wide = _longestLine * QFontMetrics(_editor->font()).horizontalAdvance(QLatin1Char('M'));
    return wide > _editor->viewport()->width() || wide > width() - 28;
}

void TextView::fitHeight()
{
    // Wrapped lines count as the editor breaks them.
    const int lines = shownLines();
    const int all = editorHeightFor(std::max(1, lines));
    int h = editorHeightFor(std::clamp(lines, 1, _maxLines));
    if (_fillsPage && _page && _page->widget()) {
        // What the page needs besides this view, from the heights its
        // parts ask for (this view's taken out again), so the answer does
        // not depend on how the page happens to be laid out right now.
        QWidget *content = _page->widget();
        const int needed = content->hasHeightForWidth() ? content->heightForWidth(content->width())
                                                        : content->sizeHint().height();
        const int mine = sizeHint().height();
        const int chrome = mine - _editor->height();
        int free = _page->viewport()->height() - (needed - mine) - chrome;
        // The page also scrolls when its parts' least heights do not fit,
        // and those can be more: a word-wrapped label (the cut note) asks
        // at least for the lines it takes when narrowest.
        const int least = minimumSizeHint().height();
        free = std::min(free, _page->viewport()->height() - (content->minimumSizeHint().height() - least)
                                  - (least - _editor->height()));
        h = std::clamp(free, std::min(all, editorHeightFor(kFillMinLines)), all);
    }
    if (_editor->height() == h)
        return;
    _editor->setFixedHeight(h);
    holdUpBar();
    if (!_fillsPage || !_page || !_page->widget())
        return;
    // The layouts between here and the page hold the heights they were
    // last told until their turn in the event loop comes: they learn this
    // view's new one now, so the next fit reads the page as it will be.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (QLayout *layout = w->layout())
            layout->invalidate();
        if (w == _page->widget())
            break;
    }
}

void TextView::fit()
{
    if (_fillsPage && _page)
        fitSoon();
    else
        fitHeight();
}

void TextView::fitSoon()
{
    if (_fitQueued)
        return;
    _fitQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _fitQueued = false;
            fitHeight();
        },
        Qt::QueuedConnection);
}

bool TextView::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the page is read only for these, never for the
    // events it sends while it is being destroyed (no longer a scroll area
    // by then).
    if ((event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) && _page
        && (watched == _page->viewport() || watched == _page->widget()))
        fitSoon();
    return QWidget::eventFilter(watched, event);
}

void TextView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(vc().border, 1));
    p.setBrush(vc().fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void TextView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fit();
}

void TextView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page is known once the view is placed on it.
    followPage();
    fitSoon();
}

void TextView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        applyLineHeight();
        fit();
    }
    if (event->type() == QEvent::ParentChange)
        followPage();
}

} // namespace ruvo::ui

#include "moc_text_view.cpp"
