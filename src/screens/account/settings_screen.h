#pragma once
// The account settings page: the signed-in account, the server connection,
// two-step verification for the account, and signing out.
//
// The account and connection cards follow every notification of the
// session; the two-step verification card keeps its own state for as long
// as the page lives and is never rebuilt.

#include "widgets/screen_kit.h"


namespace ruvo {

class TwoStepVerificationSection;

namespace ui {
class LabelValueRow;
}

class SettingsScreen : public ui::Screen {
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget *parent = nullptr);

    TwoStepVerificationSection *twoStepVerification() const { return _twoSv; }

private:
    // One row of a card: the label in a 140 wide column, the value wrapping
    // in the rest.
    ui::LabelValueRow *_row(ui::VisionCard *card, const QString &label, const QString &name);
    void _refresh();

    ui::LabelValueRow *_name;
    ui::LabelValueRow *_email;
    ui::LabelValueRow *_role;
    ui::LabelValueRow *_status;
    ui::LabelValueRow *_server;
    ui::LabelValueRow *_organisation;
    ui::LabelValueRow *_organisationCount;
    TwoStepVerificationSection *_twoSv;
};

} // namespace ruvo
