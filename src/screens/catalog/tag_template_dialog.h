#pragma once
// The tag template dialog: creates a template for the selected organisation
// or edits one. Name, tag type, the two thresholds, the auto-discovery
// prefix and the four alert switches; the unit and the default flag are
// never sent, so an edit leaves them as the server holds them. An edit
// sends only what the user edited: a stored tag type the six codes lack
// ("", blanks, none or an old code) stays shown as an extra, selected entry
// and is sent only when the user picks one of the six.

#include "widgets/form_dialog.h"

namespace ruvo {

class TagTemplateFormDialog : public ui::FormDialog {
    Q_OBJECT
public:
    TagTemplateFormDialog(QWidget *parent, std::optional<TagTemplate> tagTemplate);

private:
    std::optional<TagTemplate> _template;
};

} // namespace ruvo
