#pragma once
// The brand mark, on the sign-in card and at the top of the sidebar.

#include <QWidget>

namespace ruvo::ui {

// The brand mark: a square tile in the brand gradient with the first letter
// of "RUVO" in white, and the word beside it.
class BrandMark : public QWidget {
    Q_OBJECT
public:
    explicit BrandMark(int tileSize = 40, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int _tile;
};

} // namespace ruvo::ui
