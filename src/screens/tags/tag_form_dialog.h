#pragma once
// The dialog that creates a tag in the selected organisation or edits one.
//
// Create asks for the name, the EPC, a tag template of the organisation
// (loaded when the dialog opens, the first one chosen) and the enabled
// flag, and always sends those four keys; without a template it refuses
// ("A tag template is required."). Edit shows the name, the EPC,
// the lifecycle state, the enabled flag, the thresholds and the asset
// details, and sends only what changed: texts trimmed and compared with the
// stored value, an emptied text as null, numbers compared as numbers, an
// emptied number not at all; an edit that changes nothing is still sent.
//
// A stored state that is none of the ten choices stays shown as an extra
// entry and chosen, and is sent only when the user picks another state.
//
// Answers Accepted after a save (the opener reloads), Rejected on "Cancel";
// while it saves, neither "Cancel" nor Escape closes it.

#include "models/models.h"
#include "widgets/form_dialog.h"
#include "widgets/screen_kit.h"

#include <QStringList>
#include <optional>

namespace ruvo {

class TagFormDialog : public ui::FormDialog {
    Q_OBJECT
public:
    // The lifecycle states the state selector offers, in its order.
    static const QStringList &states();

    TagFormDialog(QWidget *parent, std::optional<Tag> tag);

    const std::optional<Tag> &tag() const { return _tag; }

    // The bodies a save sends now.
    Json _createBody() const { return createBody(); }
    Json _editBody() const { return editBody(); }

private:
    std::optional<Tag> _tag;
};

} // namespace ruvo
