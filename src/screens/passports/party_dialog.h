#pragma once
// The dialogs of the two passport parties, one form for both: a
// manufacturer's or a representative's name (required, at most 200
// characters), address, e-mail, phone and website.
//
// A create sends the trimmed name and the filled fields; an edit sends
// each key the user edited whose trimmed value differs from the stored
// text, compared exactly ("" for an emptied field as null), also an empty
// object; a field left alone is never sent (a 250-character name, an
// address with CR LF breaks). The default flag is not part of the form and
// is never sent.

#include "models/models.h"
#include "widgets/form_dialog.h"

#include <optional>

namespace ruvo {

class PartyFormDialog : public ui::FormDialog {
    Q_OBJECT
public:
    // The form of both parties.
    static ui::FormSpec<PartyFields> form();

protected:
    // kind: "manufacturer" or "representative" (titles and the create button).
    PartyFormDialog(QWidget *parent, const QString &kind, std::optional<PartyFields> party);
};

class ManufacturerFormDialog : public PartyFormDialog {
    Q_OBJECT
public:
    ManufacturerFormDialog(QWidget *parent, std::optional<Manufacturer> manufacturer);
};

class RepresentativeFormDialog : public PartyFormDialog {
    Q_OBJECT
public:
    RepresentativeFormDialog(QWidget *parent, std::optional<Representative> representative);
};

} // namespace ruvo
