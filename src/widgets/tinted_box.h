#pragma once
// A box tinted with one colour: the colour at fillAlpha inside, a 1 px line
// at borderAlpha, rounded corners. Content goes into contentLayout(). The
// sign-in page's error box, the recovery codes and the "Backup saved" note.

#include <QColor>
#include <QMargins>
#include <QWidget>

class QVBoxLayout;

namespace ruvo::ui {

class TintedBox : public QWidget {
    Q_OBJECT
public:
    TintedBox(QColor color, int fillAlpha, int borderAlpha, QMargins insets = QMargins(16, 14, 16, 14),
              QWidget *parent = nullptr);
    QVBoxLayout *contentLayout() const { return _layout; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor _color;
    int _fillAlpha;
    int _borderAlpha;
    QVBoxLayout *_layout;
};

} // namespace ruvo::ui
