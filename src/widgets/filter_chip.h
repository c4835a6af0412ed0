#pragma once
// A pill chip that filters or chooses: the label (12 px, semi-bold) with
// 14 by 7 of inner spacing. Selected, it is drawn in its colour (the text
// in the colour, the fill at 16 % and the outline at 50 % opacity); not
// selected, in the palette's fill, border and textSecondary. The colour
// defaults to the accent; a state chip passes the state's colour.
//
//   auto *chip = ui::_filterChip("All", filter == std::nullopt, [this] { _setFilter({}); });
//   auto *alert = ui::_filterChip("ALERT", selected, onTap, ui::stateColor(QStringLiteral("ALERT")));
//
// Every click emits clicked(), also on the selected chip; what a click on
// the selected chip means is the screen's choice.

#include "widgets/icons.h"

#include <QAbstractButton>
#include <functional>
#include <optional>

namespace ruvo::ui {

class FilterChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit FilterChip(const QString &label, bool selected = false,
                        Tint color = QColor::fromRgba(brand::accent), QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return _selected; }
    void setColor(Tint color);
    QColor color() const { return _color.color(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void describeSelection();
    bool _selected;
    Tint _color;
};

// A chip that runs onTap on every click; colour defaults to the accent.
FilterChip *_filterChip(const QString &label, bool selected, std::function<void()> onTap,
                        std::optional<Tint> color = std::nullopt);

} // namespace ruvo::ui
