#pragma once
// The passport templates ("/admin/dpp/templates") of the selected
// organisation: each row shows the name, swatches of its primary and
// accent colours (a colour that does not parse leaves its place empty) and
// a "DEFAULT" badge on default templates; created and edited in the
// passport template dialog, deleted one at a time or as a selection.

#include "widgets/list_screen.h"

namespace ruvo {

class PassportTemplatesScreen : public ui::ListScreen<PassportTemplate> {
    Q_OBJECT
public:
    explicit PassportTemplatesScreen(QWidget *parent = nullptr);

    static ui::RowSpec _row(const PassportTemplate &tpl);
};

} // namespace ruvo
