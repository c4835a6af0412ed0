#pragma once
// The passport template dialog: creates a template of the selected
// organisation or edits one. Name (required), logo URL, the primary and
// accent colours (each field shows a live swatch of the colour typed),
// font family, the tag type and chip manufacturer it binds to on its own,
// and the default flag.
//
// A create sends the name, the filled texts and always "is_default"; an
// edit sends, in the body's order, each key the user edited whose value
// differs from the stored one (texts compared exactly), also an empty
// object; a field left alone is never sent (a 40,000-character data: logo
// URL stays whole when only the font changes). Colours are sent as typed
// (trimmed), parsed or not.
//
// A stored auto-bind tag type that is none of the six codes (a blank one
// included) stays shown as an extra, selected entry and is sent only when
// the user picks another choice, so saving a name never wipes it.

#include "models/models.h"
#include "widgets/form_dialog.h"

#include <QColor>
#include <optional>

namespace ruvo {

// An opaque colour from a colour text: blanks around it and the first "#"
// (wherever it stands) removed, three digits doubled, then exactly six
// characters read as one base-16 number (an optional sign and blanks at
// their ends allowed, no "0x"; a negative number gives its lowest 24 bits
// in two's complement). None for anything else.
std::optional<QColor> parseHexColor(const std::optional<QString> &text);

class PassportTemplateFormDialog : public ui::FormDialog {
    Q_OBJECT
public:
    PassportTemplateFormDialog(QWidget *parent, std::optional<PassportTemplate> tpl);

    const std::optional<PassportTemplate> &passportTemplate() const { return _template; }

private:
    std::optional<PassportTemplate> _template;
};

} // namespace ruvo
