#pragma once
// A layout that places its items left to right and wraps them onto further
// lines when the width runs out, each line's items vertically centred. The
// chip groups of the cards use it.
//
//   auto *chips = new ui::WrapLayout(8, 8);   // 8 apart across, 8 between lines
//   chips->addWidget(chip);

#include <QLayout>
#include <QList>

namespace ruvo::ui {

class WrapLayout : public QLayout {
    Q_OBJECT
public:
    explicit WrapLayout(int spacingX = 8, int spacingY = 8, QWidget *parent = nullptr);
    ~WrapLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Lays the items out in rect (only measuring when apply is false) and
    // gives the height used.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> _items;
    int _spacingX;
    int _spacingY;
};

} // namespace ruvo::ui
