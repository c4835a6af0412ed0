#pragma once
// A screen's title row, left to right: an optional back arrow, an optional
// leading tile (an IconBox), the title with an optional line under it,
// widgets that stand beside the title (a badge), free space, and the
// trailing actions (buttons, icon actions) at the far right.
//
// A tool screen reached from a hub:
//
//   auto *header = new ui::PageTitleRow(QStringLiteral("Licenses"));
//   header->setBackToHub(QStringLiteral("/admin/system-administration"));
//   header->addAction(mintButton);
//   column->addWidget(header);
//
// A detail screen's header:
//
//   auto *header = new ui::PageTitleRow({}, ui::PageTitleRow::Look::detail);
//   header->setBackAction([this] { _go(QStringLiteral("/readers")); });
//   header->setLeading(new ui::IconBox({.icon = QStringLiteral("sensors"), .gradient = true,
//                                       .iconColor = ui::Tint(QColor(Qt::white))}));
//   header->title()->setObjectName(QStringLiteral("readerName"));
//   header->addAction(badge);
//   header->addAction(editButton);
//
// The title and the line under it are plain text (server names are safe)
// and one line each, cut with an ellipsis when the row is too narrow.

#include <QString>
#include <QWidget>
#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QSpacerItem;
class QVBoxLayout;

namespace ruvo::ui {

class TextLabel;

class PageTitleRow : public QWidget {
    Q_OBJECT
public:
    enum class Look {
        // A page's title: 20 px bold, 4 px after the back arrow, a line
        // under it in 13 px secondary text; items 12 apart.
        page,
        // A detail screen's header: 22 px bold, a line under it in 12 px
        // muted text; items 14 apart.
        detail,
    };

    explicit PageTitleRow(const QString &title = {}, Look look = Look::page, QWidget *parent = nullptr);

    // The back arrow (objectName "backButton"): it goes back one page when
    // one lies below, else to the hub that lists the screen (ui::_goBack).
    QWidget *setBackToHub(const QString &hub);
    // A back arrow with an action of its own (the detail screens replace
    // the location with their list).
    QWidget *setBackAction(std::function<void()> onBack);
    QWidget *backButton() const { return _back; }

    // The tile between the arrow and the title (one; a second replaces it).
    void setLeading(QWidget *leading);

    void setTitle(const QString &title);
    TextLabel *title() const { return _title; }
    // The line under the title (a page title's is hidden while empty; a
    // detail header keeps its place).
    void setSubtitle(const QString &subtitle);
    TextLabel *subtitle() const { return _subtitle; }

    // A widget right after the title (a state badge); the free space then
    // lies between it and the actions.
    void addBesideTitle(QWidget *widget);
    // An action at the far right, after the ones added before.
    void addAction(QWidget *widget);

private:
    void relayout();

    Look _look;
    QHBoxLayout *_row;
    QHBoxLayout *_lead;
    QSpacerItem *_leadGap;
    QVBoxLayout *_titleColumn;
    QHBoxLayout *_beside;
    QSpacerItem *_fill;
    QHBoxLayout *_actions;
    QWidget *_back = nullptr;
    QWidget *_leading = nullptr;
    TextLabel *_title;
    TextLabel *_subtitle;
};

} // namespace ruvo::ui
