#pragma once
// The organisation dialog: creates an organisation (none given) or edits
// one. Not tied to the selected organisation. A create sends the name and
// the optional texts that are filled, trimmed; an edit sends, in the form's
// order, each key whose trimmed value differs from the stored one, an
// emptied field as null (also over a stored empty text), and an empty
// object when nothing changed.

#include "models/models.h"
#include "widgets/form_dialog.h"

#include <optional>

namespace ruvo {

class OrganisationFormDialog : public ui::FormDialog {
    Q_OBJECT
public:
    OrganisationFormDialog(QWidget *parent, std::optional<Organisation> organisation);

    const std::optional<Organisation> &organisation() const { return _organisation; }

private:
    std::optional<Organisation> _organisation;
};

} // namespace ruvo
