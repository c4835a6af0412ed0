#pragma once
// One choice out of several, as desktop radio buttons are for the
// keyboard and for assistive technology:
//
// - each option reads as a radio button, checked when chosen;
// - the group is one Tab stop: the chosen option, or the first while none
//   is chosen;
// - the arrow keys go to the next (Right, Down) or previous (Left, Up)
//   option, round the ends, and choose it; Space and a click choose the
//   option they are on, and a chosen option stays chosen; the arrows with
//   Ctrl, Alt or Meta are left to the page (Alt+Left goes back);
// - none may be chosen (a stored value the options lack, a choice not yet
//   made), set by the program, never by the user.
//
// The options are any checkable buttons (QRadioButton, a card that paints
// its own radio mark); the group takes charge of their checking. The
// widget holding them is named by the group's caption and reads as a
// grouping:
//
//   auto *group = new ui::RadioGroup(column, QStringLiteral("Enforcement"));
//   for (const Option &o : options)
//       column->layout()->addWidget(group->addOption(new QRadioButton(o.label)));
//   group->setChosen(1);
//   connect(group, &ui::RadioGroup::picked, this, [this](int at) { ... });

#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class QAbstractButton;
class QWidget;

namespace ruvo::ui {

class RadioGroup : public QObject {
    Q_OBJECT
public:
    // `box`: the widget that holds the options (named by `caption`).
    RadioGroup(QWidget *box, const QString &caption);

    // Adds an option at the end; gives it back.
    QAbstractButton *addOption(QAbstractButton *option);
    int count() const { return int(_options.size()); }
    QAbstractButton *option(int at) const;
    // The chosen option, -1 for none.
    int chosen() const;
    // Chooses an option (-1: none) without telling `picked`.
    void setChosen(int at);

Q_SIGNALS:
    // The user chose an option (a click, Space, an arrow key); also when
    // it was chosen already.
    void picked(int at);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void check(int at);
    void placeTabStop();
    // The next option that can take the keyboard, `step` away round the
    // ends (-1 for none).
    int neighbour(int from, int step) const;

    std::vector<QPointer<QAbstractButton>> _options;
};

} // namespace ruvo::ui
