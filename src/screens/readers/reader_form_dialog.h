#pragma once
// The reader dialog: creates a reader (no reader given) or edits one. It
// always sends all seven fields, on a create and on an edit alike: the name
// trimmed, the three choices, the MAC address trimmed (null when empty) and
// latitude and longitude as numbers with a fraction (45 as 45.0).
//
// A stored device model, role or desired state that the dialog does not
// offer is shown as an extra, selected entry and sent back unchanged, so
// saving a name never rewrites a reader's state behind the user's back; an
// empty one shows, and sends, the list's default.

#include "models/models.h"
#include "widgets/form_dialog.h"

#include <QStringList>
#include <optional>

namespace ruvo {

class ReaderFormDialog : public ui::FormDialog {
    Q_OBJECT
public:
    ReaderFormDialog(QWidget *parent, std::optional<Reader> reader);

    // The options, in their order; the first of the device models and of
    // the roles, and "STANDBY" of the desired states, are the defaults.
    static const QStringList &deviceModels();
    static const QStringList &roles();
    static const QStringList &desiredStates();

    // Latitude and longitude: "Required" when blank, "Invalid number" when
    // not a finite decimal number; no range check.
    static std::optional<QString> _numberValidator(const std::optional<QString> &text);

    const std::optional<Reader> &reader() const { return _reader; }

private:
    std::optional<Reader> _reader;
};

} // namespace ruvo
