#include "widgets/json_table.h"

#include "core/readers.h"
#include "theme/app_theme.h"
#include "widgets/error_texts.h"
#include "widgets/server_text.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <algorithm>

namespace ruvo::ui {

namespace {

QFont headingFont() { return appFont(12, 600); }

// What shows through the table: a card's fill over the page background.
// Painting it ourselves keeps the table opaque, so scrolling repaints the
// cells only, never the card and the page under them.
QColor cardBackdrop()
{
    const VisionColors &c = vc();
    const CardDecoration card = glassCardDecoration(false);
    const QColor top = card.fill.value_or(c.surface);
    const qreal a = top.alphaF();
    const QColor under = c.background;
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
                            float(top.greenF() * a + under.greenF() * (1 - a)),
                            float(top.blueF() * a + under.blueF() * (1 - a)));
}
QFont cellFont() { return appFont(13); }

// The heading row: the fill colour under every column name, a divider
// below. Painted here whole, so no style's header look shows through.
class HeadingRow : public QHeaderView {
public:
    explicit HeadingRow(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setFont(headingFont());
        setSectionsClickable(false);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setFixedHeight(40);
        // The fill below covers every pixel.
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(viewport());
        const VisionColors &c = vc();
        p.fillRect(viewport()->rect(), c.fill);
        p.setFont(font());
        p.setPen(c.textStrong);
        const QFontMetrics fm(font());
        int first = visualIndexAt(event->rect().left());
        int last = visualIndexAt(event->rect().right());
        if (first < 0)
            first = 0;
        if (last < 0)
            last = count() - 1;
        for (int v = first; v <= last; ++v) {
            const int logical = logicalIndex(v);
            if (logical < 0 || isSectionHidden(logical))
                continue;
            const QRect cell(sectionViewportPosition(logical), 0, sectionSize(logical), viewport()->height());
            const QRect text = cell.adjusted(JsonTable::kCellPadding, 0, -JsonTable::kCellPadding, 0);
            const QString name = model() ? model()->headerData(logical, Qt::Horizontal).toString() : QString();
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       fm.elidedText(name, Qt::ElideRight, text.width()));
        }
        p.fillRect(QRect(0, viewport()->height() - 1, viewport()->width(), 1), c.divider);
    }
};

// One cell: its text in one line, cut with an ellipsis. Shaping text is
// most of a frame's cost, so each cell's laid-out line is kept for the
// width it was cut to: a scroll or a further page repaints the cells still
// in view without shaping them again. A new list (a reset) forgets them.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(QAbstractItemModel *model, QObject *parent) : QStyledItemDelegate(parent)
    {
        connect(model, &QAbstractItemModel::modelReset, this, [this] { _lines.clear(); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { _lines.clear(); });
        // Lines are kept by row and column: anything but rows added at the
        // end moves cells, so it forgets them too.
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { _lines.clear(); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { _lines.clear(); });
        connect(model, &QAbstractItemModel::columnsInserted, this, [this] { _lines.clear(); });
        connect(model, &QAbstractItemModel::columnsRemoved, this, [this] { _lines.clear(); });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this, model](const QModelIndex &, int, int last) {
            if (last != model->rowCount() - 1)
                _lines.clear();
        });
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect text = option.rect.adjusted(JsonTable::kCellPadding, 0, -JsonTable::kCellPadding, 0);
        if (text.width() <= 0)
            return;
        const quint64 key = (quint64(quint32(index.row())) << 32) | quint32(index.column());
        auto found = _lines.find(key);
        if (found == _lines.end() || found->width != text.width()) {
            if (_lines.size() >= kKeptLines)
                _lines.clear();
            Line line{text.width(), QStaticText(_metrics.elidedText(index.data().toString(), Qt::ElideRight,
                                                                    text.width()))};
            line.text.setTextFormat(Qt::PlainText);
            line.text.setTextWidth(-1);
            line.text.prepare(QTransform(), _font);
            found = _lines.insert(key, std::move(line));
        }
        p->save();
        p->setFont(_font);
        p->setPen(vc().text);
        const qreal top = text.top() + (text.height() - found->text.size().height()) / 2;
        p->drawStaticText(QPointF(text.left(), top), found->text);
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(JsonTable::kMinColumnWidth, JsonTable::kRowHeight);
    }

private:
    // A few screens full of cells.
    static constexpr qsizetype kKeptLines = 4000;
    struct Line {
        int width;
        QStaticText text;
    };
    QFont _font = cellFont();
    QFontMetrics _metrics{_font};
    mutable QHash<quint64, Line> _lines;
};

} // namespace

namespace {

// Appends the start of read::plainText(value) to `out`, stopping once it
// holds more than `limit` characters.
void appendPlainStart(QString &out, const Json &value, qsizetype limit)
{
    if (out.size() > limit)
        return;
    if (value.is_string()) {
        const auto &s = value.get_ref<const std::string &>();
        // Three bytes of UTF-8 give at least one character: enough bytes
        // for the characters still wanted (and one to spare for the cut),
        // cut where a character begins.
        size_t take = std::min(s.size(), size_t(limit - out.size() + 2) * 3);
        while (take < s.size() && take > 0 && (static_cast<unsigned char>(s[take]) & 0xC0) == 0x80)
            --take;
        out += QString::fromUtf8(s.data(), qsizetype(take));
        return;
    }
    if (value.is_object()) {
        out += QLatin1Char('{');
        bool first = true;
        for (const auto &[key, member] : value.items()) {
            if (out.size() > limit)
                return;
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            out += QString::fromStdString(key);
            out += QStringLiteral(": ");
            appendPlainStart(out, member, limit);
        }
        out += QLatin1Char('}');
        return;
    }
    if (value.is_array()) {
        out += QLatin1Char('[');
        bool first = true;
        for (const Json &element : value) {
            if (out.size() > limit)
                return;
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            appendPlainStart(out, element, limit);
        }
        out += QLatin1Char(']');
        return;
    }
    out += read::plainText(value);
}

} // namespace

QString cellText(const Json &record, const std::string &key)
{
    const Json &value = member(record, key);
    return value.is_null() ? kDash : read::plainText(value);
}

QString cellText(const Json &record, const std::string &key, qsizetype chars)
{
    const Json &value = member(record, key);
    if (value.is_null())
        return kDash;
    QString start;
    appendPlainStart(start, value, chars);
    return shownText(start, chars);
}

JsonTableModel::JsonTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void JsonTableModel::setColumns(const QStringList &columns)
{
    beginResetModel();
    _given = columns.size();
    _columns = columns.mid(0, kMaxColumns);
    for (QString &c : _columns)
        c = shownLine(c);
    _keys.clear();
    _keys.reserve(size_t(columns.size()));
    for (qsizetype i = 0; i < _columns.size(); ++i)
        _keys.push_back(columns.at(i).toStdString());
    endResetModel();
}

void JsonTableModel::setRecords(QList<Json> records)
{
    beginResetModel();
    _records = std::move(records);
    endResetModel();
}

void JsonTableModel::appendRecords(QList<Json> more)
{
    if (more.isEmpty())
        return;
    const int first = int(_records.size());
    beginInsertRows({}, first, first + int(more.size()) - 1);
    _records.append(std::move(more));
    endInsertRows();
}

int JsonTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_records.size());
}

int JsonTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_keys.size());
}

QVariant JsonTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Json &record = _records.at(index.row());
    const std::string &key = _keys.at(size_t(index.column()));
    if (role == Qt::DisplayRole)
        return cellText(record, key, kCellChars);
    // A cell cut by its width reads further in its tooltip: a character
    // more than a tooltip shows, so the tooltip cuts it as any long text.
    if (role == Qt::ToolTipRole) // any text: shown through plainToolTip
        return cellText(record, key, kToolTipChars + 1);
    return {};
}

QVariant JsonTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < _columns.size() ? QVariant(_columns.at(section)) : QVariant();
    return section + 1;
}

Qt::ItemFlags JsonTableModel::flags(const QModelIndex &index) const
{
    // Shown, never selected or edited.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

JsonTable::JsonTable(JsonTableModel *model, QWidget *parent) : QTableView(parent), _model(model)
{
    if (!model->parent())
        model->setParent(this);
    setHorizontalHeader(new HeadingRow(this));
    setModel(model);
    setItemDelegate(new CellDelegate(model, this));
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalScrollBar()->setSingleStep(24);
    verticalScrollBar()->setSingleStep(24);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The corner between the scroll bars shows the card, not a style's box.
    auto *corner = new QWidget;
    corner->setAutoFillBackground(false);
    setCornerWidget(corner);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setMinimumSectionSize(kMinColumnWidth);
    horizontalHeader()->setMaximumSectionSize(kMaxColumnWidth);
    horizontalHeader()->setStretchLastSection(false);
    connect(model, &QAbstractItemModel::modelReset, this, [this] { fitColumns(); });
    fitColumns();
}

void JsonTable::fitColumns()
{
    // Measured once per list on its first rows: a further page keeps the
    // widths, so the columns never jump while the user reads.
    const QFontMetrics heading(headingFont());
    const QFontMetrics cells(cellFont());
    const int rows = std::min(_model->rowCount(), kMeasuredRows);
    for (int column = 0; column < _model->columnCount(); ++column) {
        // No column is wider than kMaxColumnWidth, and no visible character
        // narrower than a pixel: that many characters tell the width.
        int wanted = heading.horizontalAdvance(_model->columns().at(column).left(kMaxColumnWidth));
        for (int row = 0; row < rows && wanted < kMaxColumnWidth; ++row)
            wanted = std::max(wanted, cells.horizontalAdvance(
                                          _model->index(row, column).data().toString().left(kMaxColumnWidth)));
        // A pixel to spare: a text exactly as wide as its place is cut.
        setColumnWidth(column, std::clamp(wanted + 2 * kCellPadding + 2, kMinColumnWidth, kMaxColumnWidth));
    }
}

void JsonTable::paintEvent(QPaintEvent *event)
{
    {
        QPainter under(viewport());
        under.fillRect(event->rect(), cardBackdrop());
    }
    QTableView::paintEvent(event);
    QPainter p(viewport());
    const VisionColors &c = vc();
    const int rows = _model->rowCount();
    if (rows == 0)
        return;
    // Hairlines between the rows in view, as wide as the columns.
    const int width = std::min(viewport()->width(), horizontalHeader()->length() - horizontalOffset());
    int row = std::max(0, rowAt(event->rect().top()));
    int last = rowAt(event->rect().bottom());
    if (last < 0)
        last = rows - 1;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.divider, 0.5));
    for (; row <= last; ++row) {
        const qreal y = rowViewportPosition(row) + rowHeight(row) - 0.25;
        p.drawLine(QPointF(0, y), QPointF(width, y));
    }
    // The keyboard's place, only while the table has the focus.
    const QModelIndex current = currentIndex();
    if (hasFocus() && current.isValid()) {
        p.setPen(QPen(QColor::fromRgba(brand::accent), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(visualRect(current)).adjusted(1, 1, -1, -1), 4, 4);
    }
}

void JsonTable::focusInEvent(QFocusEvent *event)
{
    if (!currentIndex().isValid() && _model->rowCount() > 0 && _model->columnCount() > 0)
        setCurrentIndex(_model->index(0, 0));
    QTableView::focusInEvent(event);
    viewport()->update();
}

void JsonTable::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

} // namespace ruvo::ui

#include "moc_json_table.cpp"
