#pragma once
// The small controls of list rows and cards: the compact icon action, the
// row divider and the "Load more" button.

#include "widgets/vision_widgets.h"

#include <QAbstractButton>
#include <functional>
#include <optional>

class QPainter;

namespace ruvo::ui {

// A compact icon button: the icon at 17 px in the colour (textSecondary by
// default), at least 28 × 28 in list rows or 32 × 32 on cards, the tooltip
// on hover. While busy a small spinner in its colour replaces the icon and
// it cannot be pressed.
class IconAction : public QAbstractButton {
    Q_OBJECT
public:
    enum class Size { row = 28, card = 32 };
    IconAction(const QString &icon, const QString &tooltip, Tint tint = Role::textSecondary,
               Size size = Size::row, QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    QString iconName() const { return _icon; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QString _icon;
    Tint _tint;
    int _side;
    bool _busy = false;
    bool _hovered = false;
    Spinner *_spinner = nullptr;
};

// The row icon action (28 × 28); red actions pass QColor::fromRgba(brand::red).
IconAction *_iconAction(const QString &icon, const QString &tooltip, std::function<void()> action,
                        std::optional<QColor> color = std::nullopt);
// The card icon action (32 × 32).
IconAction *_cardIconAction(const QString &icon, const QString &tooltip, std::function<void()> action,
                            std::optional<QColor> color = std::nullopt);

// A check box with its label at its right (12 px, textSecondary): an
// outlined box, filled with the accent and ticked when checked. Space and
// Enter tick it; a click on the label too.
class CheckBox : public QAbstractButton {
    Q_OBJECT
public:
    explicit CheckBox(const QString &label, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    bool _hovered = false;
};

// The separator between two rows: 1 px in the palette's divider colour.
QWidget *_rowDivider();
// The same line, for item delegates that paint their rows.
void paintRowDivider(QPainter &painter, const QRect &rowRect);

// "Load more": a centred text button with 16 px above and below; while
// loading a 16 px spinner stands in and it cannot be pressed. A press turns
// it to loading at once and runs the action; the screen calls
// setLoading(false) when the page has arrived. The page logic is the
// screen's.
class LoadMoreButton : public QWidget {
    Q_OBJECT
public:
    explicit LoadMoreButton(std::function<void()> action, QWidget *parent = nullptr);
    void setLoading(bool loading);
    bool loading() const { return _button->isBusy(); }
    Button *button() const { return _button; }

private:
    Button *_button;
    std::function<void()> _action;
};
LoadMoreButton *_loadMoreButton(bool loadingMore, std::function<void()> action);

} // namespace ruvo::ui
