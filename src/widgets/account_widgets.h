#pragma once
// Small pieces shared by the sign-in page and the account settings: the
// brand mark, the tinted boxes (the demo offer, the error box, the recovery
// codes), the captions above fields, and the sign-in page's gradient button.
// All of them read the palette when they paint.

#include "widgets/brand_mark.h"
#include "widgets/tinted_box.h"
#include "widgets/vision_widgets.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

class QVBoxLayout;

namespace ruvo::account {

// The brand mark lives with the shared widgets (the sidebar uses it too).
using BrandMark = ui::BrandMark;

// The tinted box lives with the shared widgets (backup uses it too).
using TintedBox = ui::TintedBox;

// The amber of the demo offer and the recovery codes (10 % fill, 35 % line).
inline constexpr QRgb kAmber = 0xFFF6C343;
TintedBox *amberBox(QWidget *parent = nullptr);

// The caption above a field, as written (not upper-cased).
ui::TextLabel *caption(const QString &text);

// The sign-in page's main button: as wide as its column, filled with the
// brand gradient, a white label after an optional icon; while running a
// small white spinner takes the place of both.
class GradientButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit GradientButton(const QString &text, const QString &icon = {}, QWidget *parent = nullptr);
    void setRunning(bool running);
    bool running() const { return _running; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QString _icon;
    bool _running = false;
    bool _hovered = false;
    ui::Spinner *_spinner;
};

} // namespace ruvo::account
