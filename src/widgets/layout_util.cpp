#include "widgets/layout_util.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace ruvo::ui {

void chainInReadingOrder(QWidget *root)
{
    struct Stop {
        QWidget *widget;
        QRect box;
    };
    std::vector<Stop> stops;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(root) && !w->focusProxy()
            && w->window() == root->window())
            stops.push_back({w, QRect(w->mapTo(root, QPoint(0, 0)), w->size())});
    }
    std::stable_sort(stops.begin(), stops.end(), [](const Stop &a, const Stop &b) { return a.box.top() < b.box.top(); });
    // Lines, top down; each line left to right.
    std::vector<std::vector<Stop>> lines;
    int bandTop = 0, bandBottom = -1;
    for (const Stop &s : stops) {
        const int overlap = std::min(bandBottom, s.box.bottom()) - std::max(bandTop, s.box.top());
        if (lines.empty() || overlap * 2 < std::min(bandBottom - bandTop, s.box.height())) {
            lines.emplace_back();
            bandTop = s.box.top();
            bandBottom = s.box.bottom();
        } else {
            bandBottom = std::max(bandBottom, s.box.bottom());
        }
        lines.back().push_back(s);
    }
    QWidget *previous = nullptr;
    for (auto &line : lines) {
        std::stable_sort(line.begin(), line.end(), [](const Stop &a, const Stop &b) { return a.box.left() < b.box.left(); });
        for (const Stop &s : line) {
            if (previous)
                QWidget::setTabOrder(previous, s.widget);
            previous = s.widget;
        }
    }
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
    const int wanted = _content->sizeHint().height();
    _content->setGeometry(0, 0, width(), std::min(height(), std::max(wanted, 0)));
}

void FitToContent::resizeEvent(QResizeEvent *) { fit(); }

void FitToContent::showEvent(QShowEvent *) { fit(); }

bool FitToContent::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        fit();
    return false;
}

} // namespace ruvo::ui
