#pragma once
// The form dialog of every create and edit, and the form controls.
//
//   class OrganisationFormDialog : public ui::FormDialog {
//   public:
//       OrganisationFormDialog(QWidget *parent, std::optional<Organisation> org)
//           : FormDialog(parent, QStringLiteral("organisation"), org.has_value()), _org(std::move(org))
//       {
//           _name = addTextField(QStringLiteral("Name"), QStringLiteral("Acme Ltd"),
//                                _org ? _org->name : QString(), ui::_nameRequired);
//       }
//
//   protected:
//       QCoro::Task<> save() override
//       {
//           // Read every field before the first co_await; touch nothing of
//           // the dialog after it (it may be gone).
//           const QString name = _name->text().trimmed();
//           auto api = ui::screenContext()->api();
//           co_await api.createOrganisation(name);
//       }
//
//   private:
//       std::optional<Organisation> _org;
//       QLineEdit *_name;
//   };
//
//   // in the screen:
//   if (co_await ui::execDialog(new OrganisationFormDialog(this, std::nullopt)) == QDialog::Accepted && self)
//       _load();
//
// The save flow: validators run only on save; a failing one shows its text
// under its field and nothing is sent; otherwise the dialog turns busy (the
// accent button shows a white spinner, both buttons are disabled, Escape
// and closing do nothing), runs save(), and closes answering Accepted on
// success; a failure clears busy and shows the action error text in the
// red line, keeping what the user typed.

#include "widgets/dialog_base.h"
#include "widgets/error_texts.h"
#include "widgets/vision_widgets.h"

#include <QComboBox>
#include <QLineEdit>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace ruvo::ui {

using Validator = std::function<std::optional<QString>(const std::optional<QString> &)>;

// ---- form controls ----

// The caption above a form field: upper-cased, 11 px, weight 600, letter
// spacing 0.6, textSecondary, 6 px of space below it.
TextLabel *_label(const QString &caption);

// A bordered drop-down: fill colour, 1 px border, corner radius 12, inset 12
// across, an expand-more chevron in textSecondary; its menu on the surface.
class Dropdown : public QComboBox {
    Q_OBJECT
public:
    struct Choice {
        QString value;
        QString label;
    };
    explicit Dropdown(QWidget *parent = nullptr);
    void setChoices(const std::vector<Choice> &choices, const QString &selected);
    QString value() const { return currentData().toString(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
};
// A drop-down with the value selected; choosing a choice runs onChange with
// its value.
Dropdown *_dropdown(const QString &value, const std::vector<Dropdown::Choice> &choices,
                    std::function<void(const QString &)> onChange);

// An on/off switch whose track is the accent when on.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(44, 24); }

protected:
    void paintEvent(QPaintEvent *) override;
};
// A labelled switch row: the label (14 px, text colour) taking the free
// width and the switch; flipping it runs onChange with the new value. The
// switch is the row's child named "switch".
QWidget *_switch(const QString &label, bool value, std::function<void(bool)> onChange);

// A captioned numeric text field: the caption (12 px, textSecondary), 6 px,
// and the field with the hint; asks for a numeric keyboard, filters nothing.
QWidget *_field(const QString &caption, QLineEdit *field, const QString &hint);

// A text field in the app's look (the app style draws it).
QLineEdit *textField(const QString &hint = {}, const QString &text = {});

// ---- the dialog ----

class FormDialog : public AppDialog {
    Q_OBJECT
public:
    // kind: the record's noun ("organisation"): titles "New <kind>" and
    // "Edit <kind>", button "Create <kind>" or "Save changes".
    FormDialog(QWidget *parent, const QString &kind, bool isEdit, int maxWidth = 480);

    // Titles that do not follow the noun (e.g. "New DPP record" with
    // "Create record").
    void setTitle(const QString &title);
    void setCreateLabel(const QString &label);

    // Adds a captioned text field; the validator runs on save.
    QLineEdit *addTextField(const QString &caption, const QString &hint, const QString &text = {},
                            Validator validator = {});
    // Adds any captioned control; validate (optional) runs on save and gives
    // the text to show under it.
    void addField(const QString &caption, QWidget *field,
                  std::function<std::optional<QString>()> validate = {});
    // Adds a control without caption (a switch row, a note).
    void addRow(QWidget *row);

    bool _isEdit() const { return _edit; }
    bool busy() const { return _busy; }
    std::optional<QString> error() const { return _error; }
    void setError(std::optional<QString> error);

    // The save in the form of a callable, for dialogs that do not subclass
    // (and tests). It must return a task and not itself be a coroutine
    // lambda with captures: build the request first, then return the
    // client's task.
    void setSaveAction(std::function<QCoro::Task<>()> action) { _saveAction = std::move(action); }
    // A check before the request (e.g. kNoOrganisationText): a text stops
    // the save and shows in the red line.
    void setPrecheck(std::function<std::optional<QString>()> check) { _precheck = std::move(check); }

    Button *submitButton() const { return _submitButton; }
    Button *cancelButton() const { return _cancel; }

public Q_SLOTS:
    void _cancelForm();
    // Validates, saves and closes (see the save flow above).
    QCoro::Task<> _submit();

protected:
    virtual QCoro::Task<> save();
    virtual std::optional<QString> precheck();
    // Ends a failed save by the action error rule.
    void _submitFailed(std::exception_ptr failure);

    void reject() override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct FieldEntry {
        TextLabel *errorLabel;
        std::function<std::optional<QString>()> validate;
    };
    bool validateAll();
    void fitHeight();
    void setBusy(bool busy);
    void placeField(const QString &caption, QWidget *field, std::function<std::optional<QString>()> validate);

    bool _edit;
    QString _kind;
    QString _createLabel;
    bool _busy = false;
    std::optional<QString> _error;
    TextLabel *_title;
    QWidget *_form;
    QVBoxLayout *_fields;
    TextLabel *_errorLine;
    QWidget *_errorGap;
    Button *_cancel;
    Button *_submitButton;
    std::vector<FieldEntry> _entries;
    std::function<QCoro::Task<>()> _saveAction;
    std::function<std::optional<QString>()> _precheck;
};

} // namespace ruvo::ui
