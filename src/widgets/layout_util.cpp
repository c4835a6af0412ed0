/*
 * Works on the controls of a page: the order Tab walks them, the emptying of their layouts, and
 * the height of a widget sized to its rows. chainInReadingOrder groups the controls into lines,
 * links them for Tab and returns their boxes as a snapshot; focusBeside then searches such a list
 * from a spot. The stops hold plain pointers, so the list has to be built again once controls move
 * or are deleted.
 */
#include "widgets/layout_util.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace ruvo::ui {

namespace {

// Whether b comes after a when reading: further along the same line (their
// heights overlap by half the lower one), or on a later line.
bool readsAfter(const QRect &a, const QRect &b)
{
    // Boxes 28 high with tops 0 and 10 overlap by 27 - 10 = 17, and 34 >= 28 puts them on one
    // line, where the left edges decide. With tops 0 and 20 the overlap is 7, so the centres
    // decide.
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    if (overlap * 2 >= std::min(a.height(), b.height()))
        return b.left() > a.left();
    return b.center().y() > a.center().y();
}

} // namespace

std::vector<ReadingStop> chainInReadingOrder(QWidget *root)
{
    std::vector<ReadingStop> stops;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // isVisibleTo also counts the controls of a root that is not shown yet. A control with a
        // focus proxy is left out because the proxy takes its focus.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(root) && !w->focusProxy()
            && w->window() == root->window())
            stops.push_back({w, QRect(w->mapTo(root, QPoint(0, 0)), w->size())});
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const ReadingStop &a, const ReadingStop &b) { return a.box.top() < b.box.top(); });
    // Lines, top down; each line left to right.
    std::vector<ReadingStop> order;
    order.reserve(stops.size());
    size_t lineStart = 0;
    int bandTop = 0, bandBottom = -1;
    for (const ReadingStop &s : stops) {
        const int overlap = std::min(bandBottom, s.box.bottom()) - std::max(bandTop, s.box.top());
        if (order.empty() || overlap * 2 < std::min(bandBottom - bandTop, s.box.height())) {
            lineStart = order.size();
            bandTop = s.box.top();
            bandBottom = s.box.bottom();
        } else {
            // The stops come sorted by top edge, so bandTop already is the line's highest; only
            // the bottom can grow.
            bandBottom = std::max(bandBottom, s.box.bottom());
        }
        // Into its line by its left edge.
        auto at = std::upper_bound(order.begin() + std::ptrdiff_t(lineStart), order.end(), s,
                                   [](const ReadingStop &a, const ReadingStop &b) { return a.box.left() < b.box.left(); });
        order.insert(at, s);
    }
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1].widget, order[i].widget);
    return order;
}

bool focusBeside(const std::vector<ReadingStop> &order, const QRect &spot, bool next)
{
    const ReadingStop *to = nullptr;
    if (next) {
        for (const ReadingStop &s : order)
            if (readsAfter(spot, s.box) && s.widget->isEnabled()) {
                to = &s;
                break;
            }
    } else {
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (readsAfter(it->box, spot) && it->widget->isEnabled()) {
                to = &*it;
                break;
            }
    }
    if (!to)
        return false;
    to->widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void clearLayout(QLayout *layout)
{
    if (!layout)
        return;
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            // A nested layout is its own item: it is emptied here, then deleted below as item.
            clearLayout(inner);
        }
        delete item;
    }
}

FitToContent::FitToContent(QWidget *content) : _content(content)
{
    content->setParent(this);
    content->installEventFilter(this);
}

void FitToContent::fit()
{
    // In a holder 400 high, a hint of 120 gives 120 and one of 900 gives 400; an invalid hint (-1)
    // gives 0.
    const int wanted = _content->sizeHint().height();
    _content->setGeometry(0, 0, width(), std::min(height(), std::max(wanted, 0)));
}

void FitToContent::resizeEvent(QResizeEvent *) { fit(); }

void FitToContent::showEvent(QShowEvent *) { fit(); }

bool FitToContent::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        fit();
    // False lets the content handle the request as well.
    return false;
}

} // namespace ruvo::ui
