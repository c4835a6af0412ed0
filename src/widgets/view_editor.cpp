#include "widgets/view_editor.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace ruvo::ui {
namespace {

// Characters laid out beyond each side of the view: the part's ends, where
// its shaping may differ from the whole line's, stay out of sight.
constexpr int kPartMargin = 16;
// Lines longer than this keep their glyphs.
constexpr int kCachedLineChars = 256;

// Whether a line's part lies where the whole line puts it: its characters
// run left to right in their own order (nothing right to left to turn a
// stretch round) and no tab takes its width from the line's start.
bool drawableInPart(const QString &text)
{
    for (const QChar c : text) {
        if (c == u'\t')
            return false;
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return false;
        default: break;
        }
    }
    return true;
}

} // namespace

ViewEditor::ViewEditor(QWidget *parent) : QTextEdit(parent)
{
    connect(this, &QTextEdit::cursorPositionChanged, this, &ViewEditor::restartCaret);
    // Parts are found by block number: a change renumbers or alters the
    // blocks from its own on, never those before it (a piece going in at
    // the end keeps every part in view).
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        // A long line's layout keeps its shaped glyphs (the editor drops
        // them once a line is laid out): the first paint finds the part in
        // view from them, where shaping a line of a thousand characters
        // again cost as much as its layout did. Short lines are shaped again
        // quickly, and their glyphs kept would make a text of many lines
        // slow to replace. This runs before the layout.
        for (QTextBlock block = document()->findBlock(position); block.isValid() && block.position() <= position + added;
             block = block.next())
            if (block.length() > kCachedLineChars)
                block.layout()->setCacheEnabled(true);
        const int changed = document()->findBlock(position).blockNumber();
        if (changed <= 0) {
            _parts.clear();
            return;
        }
        const QList<PartKey> held = _parts.keys();
        for (const PartKey &key : held)
            if (key.block >= changed)
                _parts.remove(key);
    });
}

bool ViewEditor::drawPart(QPainter &p, const QTextBlock &block, const QFont &font, const QRectF &clip)
{
    const QTextLayout &whole = *block.layout();
    if (whole.lineCount() != 1)
        return false;
    const QTextLine line = whole.lineAt(0);
    const QPointF at = whole.position();
    const qreal left = clip.left() - at.x();
    const qreal right = clip.right() + 1 - at.x();
    if (line.naturalTextWidth() <= 2 * (right - left))
        return false;
    const QString text = block.text();
    if (!drawableInPart(text))
        return false;
    int from = std::max(0, line.xToCursor(left) - kPartMargin);
    int to = std::min(int(text.size()), line.xToCursor(right) + kPartMargin);
    // Never half a character, nor a mark without its base.
    while (from > 0 && (text.at(from).isLowSurrogate() || text.at(from).isMark()))
        --from;
    while (to < text.size() && (text.at(to).isLowSurrogate() || text.at(to).isMark()))
        ++to;
    if (from >= to)
        return true; // nothing of it shows
    // The same part is drawn again on the next paint (a turn of filling, a
    // selection elsewhere, the caret): laid out once.
    const PartKey key{block.blockNumber(), from, to};
    QTextLayout *found = _parts.object(key);
    if (!found) {
        auto *part = new QTextLayout(text.mid(from, to - from), font);
        QTextOption option = whole.textOption();
        option.setWrapMode(QTextOption::NoWrap);
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        part->setTextOption(option);
        part->beginLayout();
        QTextLine piece = part->createLine();
        if (piece.isValid())
            piece.setLineWidth(line.naturalTextWidth() + 1);
        part->endLayout();
        _parts.insert(key, part);
        found = part;
    }
    QTextLayout &part = *found;
    if (part.lineCount() != 1)
        return true;
    QTextLine piece = part.lineAt(0);
    piece.setPosition(QPointF(line.cursorToX(from), line.y() + line.ascent() - piece.ascent()));
    part.draw(&p, at, {}, clip);
    return true;
}

void ViewEditor::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        _parts.clear();
}

bool ViewEditor::caretWanted() const
{
    return hasFocus() && isEnabled()
        && (textInteractionFlags() & (Qt::TextEditable | Qt::TextSelectableByKeyboard));
}

void ViewEditor::restartCaret()
{
    if (!caretWanted()) {
        _blink.stop();
        _caretOn = false;
        updateCaret();
        return;
    }
    // A caret blinks where one types; in a read-only text it stays.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    _caretOn = true;
    if (flash >= 2 && (textInteractionFlags() & Qt::TextEditable))
        _blink.start(flash / 2, this);
    else
        _blink.stop();
    updateCaret();
}

void ViewEditor::updateCaret()
{
    const QRect now = cursorRect().adjusted(-1, 0, std::max(1, cursorWidth()) + 1, 0);
    viewport()->update(_caretRect.united(now));
    _caretRect = now;
}

void ViewEditor::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    restartCaret();
}

void ViewEditor::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    restartCaret();
}

void ViewEditor::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _blink.timerId()) {
        QTextEdit::timerEvent(event);
        return;
    }
    _caretOn = !_caretOn;
    updateCaret();
}

void ViewEditor::paintEvent(QPaintEvent *event)
{
    // Wrapped lines are no wider than the view: drawn as they are.
    if (lineWrapMode() != NoWrap) {
        QTextEdit::paintEvent(event);
        return;
    }
    QPainter p(viewport());
    const QScrollBar *across = horizontalScrollBar();
    const int dx = isRightToLeft() ? across->maximum() - across->value() : across->value();
    const int dy = verticalScrollBar()->value();
    p.translate(-dx, -dy);
    const QRectF clip(event->rect().translated(dx, dy));
    p.setClipRect(clip, Qt::IntersectClip);

    // The selection and the caret as the editor shows them.
    const QTextCursor cursor = textCursor();
    QTextCharFormat selected;
    if (cursor.hasSelection()) {
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        selected.setBackground(palette().brush(group, QPalette::Highlight));
        selected.setForeground(palette().brush(group, QPalette::HighlightedText));
        QStyleOption option;
        option.initFrom(this);
        if (style()->styleHint(QStyle::SH_RichText_FullWidthSelection, &option, this))
            selected.setProperty(QTextFormat::FullWidthSelection, true);
    }
    const int caret = _caretOn && caretWanted() ? cursor.position() : -1;
    const QColor ink = palette().color(QPalette::Text);

    QTextDocument *doc = document();
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    const QFont font = doc->defaultFont();
    // The first block in view, found by halves (blocks lie in order).
    int low = 0;
    int high = doc->blockCount() - 1;
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (layout->blockBoundingRect(doc->findBlockByNumber(mid)).top() <= clip.top())
            low = mid;
        else
            high = mid - 1;
    }
    for (QTextBlock block = doc->findBlockByNumber(low); block.isValid(); block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        if (box.top() > clip.bottom())
            break;
        if (box.bottom() < clip.top())
            continue;
        QTextLayout *lines = block.layout();
        const int start = block.position();
        const int length = block.length();
        QList<QTextLayout::FormatRange> selections;
        if (cursor.hasSelection()) {
            const int selStart = cursor.selectionStart() - start;
            const int selEnd = cursor.selectionEnd() - start;
            if (selStart < length && selEnd > 0 && selEnd > selStart)
                selections.append({selStart, selEnd - selStart, selected});
        }
        p.setPen(ink);
        if (!selections.isEmpty() || !drawPart(p, block, font, clip))
            lines->draw(&p, QPointF(), selections, clip);
        if (caret >= start && caret < start + length)
            lines->drawCursor(&p, QPointF(), caret - start, cursorWidth());
    }
}

} // namespace ruvo::ui
