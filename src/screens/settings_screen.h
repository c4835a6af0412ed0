#pragma once
// The account settings page: the signed-in account, the server connection,
// two-step verification for the account, and signing out.
//
// The account and connection cards follow every notification of the
// session; the two-step verification card keeps its own state for as long
// as the page lives and is never rebuilt.

#include "widgets/screen_kit.h"

#include <QPointer>

namespace ruvo {

class AppState;
class TwoStepVerificationSection;

class SettingsScreen : public ui::Screen {
    Q_OBJECT
public:
    explicit SettingsScreen(AppState *state, QWidget *parent = nullptr);

    TwoStepVerificationSection *twoStepVerification() const { return _twoSv; }

private:
    // One row of a card: the label in a 140 wide column, the value wrapping
    // in the rest. Gives the value's label.
    ui::TextLabel *_row(QWidget *card, const QString &label, const QString &name);
    void _refresh();

    QPointer<AppState> _state;
    ui::TextLabel *_name;
    ui::TextLabel *_email;
    ui::TextLabel *_role;
    ui::TextLabel *_status;
    ui::TextLabel *_server;
    ui::TextLabel *_organisation;
    ui::TextLabel *_organisationCount;
    TwoStepVerificationSection *_twoSv;
};

} // namespace ruvo
