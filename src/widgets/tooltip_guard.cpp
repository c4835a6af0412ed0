#include "widgets/tooltip_guard.h"

#include "widgets/server_text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QTextDocument>
#include <QWhatsThis>
#include <QTabBar>
#include <QToolTip>
#include <optional>

namespace ruvo::ui {

// Out of line: the filter's file is linked wherever a source is.
ToolTipSource::~ToolTipSource() = default;

namespace {

// The part of an item view under a point of its viewport.
std::optional<ToolTipAt> itemToolTip(QAbstractItemView *view, const QPoint &pos)
{
    QAbstractItemModel *model = view->model();
    if (!model)
        return std::nullopt;
    const int role = Qt::ToolTipRole; // any text: shown through plainToolTip below
    ToolTipAt tip;
    if (auto *header = qobject_cast<QHeaderView *>(view)) {
        const int section = header->logicalIndexAt(pos);
        if (section >= 0)
            tip.text = model->headerData(section, header->orientation(), role).toString();
    } else {
        const QModelIndex index = view->indexAt(pos);
        if (index.isValid()) {
            tip.text = index.data(role).toString();
            tip.area = view->visualRect(index);
        }
    }
    if (tip.text.isEmpty())
        return std::nullopt;
    return tip;
}

// The tooltip of `widget` at `pos`: none when it has none there (the
// request then goes on to its parent).
std::optional<ToolTipAt> toolTipOf(QWidget *widget, const QPoint &pos)
{
    if (auto *source = dynamic_cast<const ToolTipSource *>(widget))
        return source->toolTipAt(pos);
    auto *area = qobject_cast<QAbstractScrollArea *>(widget->parentWidget());
    if (area && area->viewport() == widget) {
        if (auto *source = dynamic_cast<const ToolTipSource *>(area))
            return source->toolTipAt(pos);
        if (auto *view = qobject_cast<QAbstractItemView *>(area)) {
            if (std::optional<ToolTipAt> tip = itemToolTip(view, pos))
                return tip;
            QToolTip::hideText(); // no item's tooltip stays over another item
            return std::nullopt;
        }
    }
    if (auto *menu = qobject_cast<QMenu *>(widget)) {
        // As QMenu shows them: an action's own tooltip (not the text it
        // falls back to), when the menu shows tooltips at all.
        QAction *action = menu->actionAt(pos);
        if (!action || !menu->toolTipsVisible())
            return ToolTipAt{};
        const QString tip = action->toolTip();
        if (tip == QString(action->text()).remove(u'&'))
            return ToolTipAt{};
        return ToolTipAt{tip, menu->actionGeometry(action)};
    }
    if (auto *bar = qobject_cast<QTabBar *>(widget)) {
        const int tab = bar->tabAt(pos);
        if (tab >= 0 && !bar->tabToolTip(tab).isEmpty())
            return ToolTipAt{bar->tabToolTip(tab), bar->tabRect(tab)};
    }
    if (widget->toolTip().isEmpty())
        return std::nullopt;
    return ToolTipAt{widget->toolTip()};
}

// A widget's what's-this text, else none (the request then goes on to its
// parent): a menu's is its action's under the pointer, else its own.
QString whatsThisOf(QWidget *widget, const QPoint &pos)
{
    if (auto *menu = qobject_cast<QMenu *>(widget))
        if (const QAction *action = menu->actionAt(pos); action && !action->whatsThis().isEmpty())
            return action->whatsThis();
    return widget->whatsThis();
}

class ToolTipGuard : public QObject {
public:
    using QObject::QObject;

private:
    // Qt shows a what's-this text as rich text when it looks like markup
    // (an <img> loads a file on the UI thread): it is shown here, the
    // start of it, escaped, so it reads as written.
    static bool whatsThis(QWidget *widget, QHelpEvent *help)
    {
        const QString text = whatsThisOf(widget, help->pos());
        if (text.isEmpty()) {
            help->ignore();
            return true;
        }
        QWhatsThis::showText(help->globalPos(), Qt::convertFromPlainText(plainToolTip(text)), widget);
        help->accept();
        return true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            // Qt's tooltip label is polished before its first text is set.
            if (watched->inherits("QTipLabel"))
                static_cast<QLabel *>(watched)->setTextFormat(Qt::PlainText);
            return false;
        }
        if (event->type() == QEvent::WhatsThis && watched->isWidgetType())
            return whatsThis(static_cast<QWidget *>(watched), static_cast<QHelpEvent *>(event));
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        auto *help = static_cast<QHelpEvent *>(event);
        const std::optional<ToolTipAt> tip = toolTipOf(widget, help->pos());
        if (!tip) {
            // Not taken: the application offers it to the parent next (and
            // to this filter again), as for a widget without a tooltip.
            event->ignore();
            return true;
        }
        if (tip->text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), plainToolTip(tip->text), widget, tip->area,
                               widget->toolTipDuration());
        event->accept();
        return true;
    }
};

void installToolTipGuard()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        qApp->installEventFilter(new ToolTipGuard(qApp));
}

} // namespace

// As every QApplication is constructed, before any widget exists.
Q_COREAPP_STARTUP_FUNCTION(installToolTipGuard)

} // namespace ruvo::ui
