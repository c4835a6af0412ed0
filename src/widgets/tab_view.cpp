/*
 * Draws a row of tabs by hand and couples it to a stack of pages. The bar holds the selection: its
 * currentChanged signal switches the stack, and the view then passes the signal on. Tabs and pages
 * are appended together, so one index serves both. Painting reads the hovered index that event()
 * keeps, and the focus ring is reshaped whenever the selection, the tab layout or the bar's size
 * changes.
 */
#include "widgets/tab_view.h"

#include "theme/app_theme.h"
#include "theme/focus_ring.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace ruvo::ui {

namespace {

QFont tabFont() { return appFont(14, 600); }

} // namespace

TabBar::TabBar(QWidget *parent) : QTabBar(parent)
{
    setObjectName(QStringLiteral("tabBar"));
    // tabSizeHint measures with this same font; painting with another would make labels miss the
    // width of their tabs.
    setFont(tabFont());
    setDrawBase(false);
    setDocumentMode(true);
    setExpanding(false);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideNone);
    setFocusPolicy(Qt::TabFocus);
    // Without tracking, moves arrive only while a button is pressed.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    // The bar runs the whole width (its divider line does); the tabs stay
    // at the start, each as wide as its label.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QTabBar::currentChanged, this, [this] {
        placeFocusRing();
        update();
    });
}

QSize TabBar::tabSizeHint(int index) const
{
    const QFontMetrics fm(tabFont());
    // A label 60 px wide gives a tab of 60 + 2 * 16 = 92 px.
    return QSize(fm.horizontalAdvance(tabText(index)) + 2 * kPadding, kHeight);
}

QSize TabBar::sizeHint() const
{
    int w = 0;
    for (int i = 0; i < count(); ++i)
        w += tabSizeHint(i).width();
    return QSize(w, kHeight);
}

// Labels are neither shortened nor scrolled, so the layout is asked to keep room for all of them.
QSize TabBar::minimumSizeHint() const { return sizeHint(); }

void TabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VisionColors &c = vc();
    const QColor accent = QColor::fromRgba(brand::accent);
    // The divider under the whole bar.
    p.fillRect(QRect(0, height() - 1, width(), 1), c.divider);
    p.setFont(font());
    for (int i = 0; i < count(); ++i) {
        const QRect r = tabRect(i);
        const bool selected = i == currentIndex();
        if (i == _hovered && !selected && isTabEnabled(i)) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(accent, 0x12));
            // The bottom inset of 4 keeps the hover shape clear of the underline strip.
            p.drawRoundedRect(QRectF(r).adjusted(2, 4, -2, -kIndicator - 1), 10, 10);
        }
        QColor text = selected ? accent : c.textSecondary;
        // Disabled wins over selected for the label's colour.
        if (!isTabEnabled(i))
            text = c.textMuted;
        p.setPen(text);
        p.drawText(r.adjusted(0, 0, 0, -kIndicator), Qt::AlignCenter | Qt::TextSingleLine, tabText(i));
        if (selected) {
            // QRect::bottom() is the last row inside, hence the + 1: a 46 px tab at the top has
            // its underline from 43 to 46, over the divider in row 45.
            const QRectF line(r.left(), r.bottom() + 1 - kIndicator, r.width(), kIndicator);
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawRoundedRect(line, kIndicator / 2.0, kIndicator / 2.0);
        }
    }
}

void TabBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Home || event->key() == Qt::Key_End) {
        const bool first = event->key() == Qt::Key_Home;
        for (int n = 0; n < count(); ++n) {
            // With three tabs, End tries 2, 1, 0 and stops at the first enabled one.
            const int i = first ? n : count() - 1 - n;
            if (isTabEnabled(i)) {
                setCurrentIndex(i);
                break;
            }
        }
        event->accept();
        return;
    }
    QTabBar::keyPressEvent(event);
}

// The page scrolls: a wheel over the bar never switches tabs.
void TabBar::wheelEvent(QWheelEvent *event) { event->ignore(); }

void TabBar::tabLayoutChange()
{
    QTabBar::tabLayoutChange();
    // A new tab or a changed label moves the tab rectangles even when the selected index stays the
    // same.
    placeFocusRing();
}

void TabBar::resizeEvent(QResizeEvent *event)
{
    QTabBar::resizeEvent(event);
    placeFocusRing();
}

bool TabBar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::HoverMove: {
        const QPoint at = event->type() == QEvent::MouseMove ? static_cast<QMouseEvent *>(event)->position().toPoint()
                                                            : static_cast<QHoverEvent *>(event)->position().toPoint();
        const int hovered = tabAt(at);
        // Repaints only when the pointer crosses to another tab; tabAt gives -1 beside the tabs,
        // which matches none in paintEvent.
        if (hovered != _hovered) {
            _hovered = hovered;
            update();
        }
        break;
    }
    case QEvent::Leave:
        _hovered = -1;
        update();
        break;
    default:
        break;
    }
    // The cases above only track the pointer; the base class still handles the event.
    return QTabBar::event(event);
}

void TabBar::placeFocusRing()
{
    // The ring goes round the selected tab, not the whole bar.
    const QRect r = currentIndex() >= 0 ? tabRect(currentIndex()) : rect();
    // Insets are measured from the bar's edges: in a 500 px bar, a tab at 92 that is 110 wide
    // gives 94 on the left and 300 on the right.
    const QMargins inset(r.left() - rect().left() + 2, 4, rect().right() - r.right() + 2, kIndicator + 5);
    FocusRing::setShape(this, 10, inset);
}

// ---- TabView ----

TabView::TabView(QWidget *parent, int spacing) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    _bar = new TabBar;
    _pages = new QStackedWidget;
    _pages->setObjectName(QStringLiteral("tabPages"));
    column->addWidget(_bar);
    column->addWidget(_pages, 1);
    connect(_bar, &QTabBar::currentChanged, this, [this](int index) {
        // The index is -1 when no tab is selected; the stack then keeps its page, but the signal
        // still goes out.
        if (index >= 0 && index < _pages->count())
            _pages->setCurrentIndex(index);
        Q_EMIT currentChanged(index);
    });
}

int TabView::addTab(const QString &label, QWidget *page)
{
    _pages->addWidget(page);
    const QSignalBlocker quiet(_bar); // the first tab is selected, nothing changed
    const int index = _bar->addTab(label);
    // The blocked signal did not reach the stack, so it is matched to the bar by hand; adding
    // later tabs leaves the selected page in place.
    _pages->setCurrentIndex(_bar->currentIndex());
    return index;
}

int TabView::count() const { return _bar->count(); }
int TabView::currentIndex() const { return _bar->currentIndex(); }
// Set on the bar alone, whose signal brings the page along; choosing the current tab again emits
// nothing.
void TabView::setCurrentIndex(int index) { _bar->setCurrentIndex(index); }
QWidget *TabView::page(int index) const { return _pages->widget(index); }
QWidget *TabView::currentPage() const { return _pages->currentWidget(); }

} // namespace ruvo::ui

#include "moc_tab_view.cpp"
