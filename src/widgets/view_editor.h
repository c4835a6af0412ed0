#pragma once
// The read-only editor inside ui::TextView, painted by itself: a line
// piece holds up to a thousand characters, most of them out of view on
// either side, and drawing the whole of each line in view cost a frame and
// more when its characters take turns between fonts (a zero-width space
// the monospace font lacks, every third character: a run per font change).
// A long line is drawn as the part that shows, laid out on its own at the
// place the whole line gives it; everything else is drawn as the editor
// draws it (the text, the selection, the caret).

#include <QBasicTimer>
#include <QCache>
#include <QTextEdit>

class QPainter;
class QTextBlock;
class QTextLayout;

namespace ruvo::ui {

class ViewEditor : public QTextEdit {
public:
    explicit ViewEditor(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Draws the part of a one-line block that the clip shows, where the
    // whole line has it; false when the line is to be drawn whole (it
    // mostly shows, or its parts do not lie apart).
    bool drawPart(QPainter &p, const QTextBlock &block, const QFont &font, const QRectF &clip);
    bool caretWanted() const;
    void restartCaret();
    void updateCaret();

    QBasicTimer _blink;
    bool _caretOn = false;
    QRect _caretRect; // viewport coordinates, where it was last drawn
    // The parts laid out, by block number and character range.
    struct PartKey {
        int block;
        int from;
        int to;
        bool operator==(const PartKey &o) const { return block == o.block && from == o.from && to == o.to; }
        friend size_t qHash(const PartKey &k, size_t seed = 0) noexcept { return qHashMulti(seed, k.block, k.from, k.to); }
    };
    // The least recently drawn go first once this many are held.
    static constexpr qsizetype kPartsHeld = 256;
    QCache<PartKey, QTextLayout> _parts{kPartsHeld};
};

} // namespace ruvo::ui
