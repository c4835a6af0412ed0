#pragma once
// The form controls of the app's look: the caption above a field, the
// drop-down, the switch and the one-line field, and how a field is named
// for assistive technology. The form dialog and the inline settings forms
// lay them out (form_dialog.h, form_fields.h).

#include "widgets/icons.h"
#include "widgets/vision_widgets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace ruvo::ui {

// The caption above a form field: upper-cased, 11 px, weight 600, letter
// spacing 0.6, textSecondary, 6 px of space below it. The upper case is a
// look: assistive technology reads the caption as written.
TextLabel *_label(const QString &caption);

// Names a form control for assistive technology by its caption, written in
// its own case ("IP address", never the upper-cased look), with the
// caption label as its label; its hint is its description. Every field of
// the kit is named so; a screen's inline field goes through here too.
void nameField(QWidget *control, const QString &caption, QLabel *captionLabel = nullptr);
// A field's message (a failed check): its description while it shows, the
// hint again once cleared.
void describeField(QWidget *control, const std::optional<QString> &message);

// The first entry of a drop-down that may hold no choice.
inline const QString kNoneChoice = QStringLiteral("\u2014 None \u2014");

// A bordered drop-down: fill colour, 1 px border, corner radius 12, inset 12
// across, an expand-more chevron in textSecondary; its menu a rounded list
// on the surface colour. It takes the mouse wheel only when focused, so a
// form scrolled with the wheel never changes it. With no current item
// (setCurrentIndex(-1)) it shows its placeholderText() in textMuted.
class Dropdown : public QComboBox {
    Q_OBJECT
public:
    struct Choice {
        QString value;
        QString label;
    };
    explicit Dropdown(QWidget *parent = nullptr);
    void setChoices(const std::vector<Choice> &choices, const QString &selected);
    // The same, selecting the entry at `selected` (-1: none), for entries
    // whose values repeat (a stored blank beside a none entry).
    void setEntries(const std::vector<Choice> &choices, int selected);
    // Entries are added through these (or addChoices), never addItem: an
    // entry shows the start of a long label (ui::shownLine) and keeps the
    // whole value, so read the choice by value(), not by its text.
    void addChoices(const std::vector<Choice> &choices);
    QString value() const { return currentData().toString(); }
    static constexpr int kMeasuredEntries = 200;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void wheelEvent(QWheelEvent *event) override;
};
// A drop-down with the value selected; choosing a choice runs onChange with
// its value.
Dropdown *_dropdown(const QString &value, const std::vector<Dropdown::Choice> &choices,
                    std::function<void(const QString &)> onChange);

// An on/off switch whose track is the accent when on; Space and Enter flip
// it.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(44, 24); }

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;
};
// A labelled switch row: the label (14 px, text colour) taking the free
// width and the switch; flipping it runs onChange with the new value. The
// switch is the row's child named "switch"; a click on the label flips it
// too. switchFirst: the switch, then its label (the tag form's "Enabled").
QWidget *_switch(const QString &label, bool value, std::function<void(bool)> onChange, bool switchFirst = false);
// The row of a switch and its caption, as _switch lays it out (a form's
// toggle field).
QWidget *switchRow(const QString &caption, Switch *sw, bool switchFirst);

// A captioned numeric text field: the caption (12 px, textSecondary), 6 px,
// and the field with the hint; asks for a numeric keyboard, filters nothing.
QWidget *_field(const QString &caption, QLineEdit *field, const QString &hint);

// A text field in the app's look (the app style draws it). It holds a text
// of any length (QLineEdit would cut one past 32,767 characters). A hint
// that is a mere mark (a dash for "none") is painted, not made the
// placeholder: assistive technology reads a placeholder as the field's
// description. A leading icon is painted in the field too, not put on a
// nameless button inside it.
class TextField : public QLineEdit {
public:
    explicit TextField(QWidget *parent = nullptr);
    // The hint shown while empty.
    void setHint(const QString &hint);
    QString hint() const;
    // A decorative icon at the start (18 px, in the tint).
    void setLeadingIcon(const QString &icon, Tint tint = Role::textSecondary);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _mark;
    QString _icon;
    Tint _iconTint = Role::textSecondary;
};
// Whether a hint is a mere mark (a dash), which says nothing when read.
bool isMarkHint(const QString &hint);
TextField *textField(const QString &hint = {}, const QString &text = {});
// The control of a one-line field as a line edit (null for other kinds).
inline QLineEdit *lineEdit(QWidget *control) { return qobject_cast<QLineEdit *>(control); }

} // namespace ruvo::ui
