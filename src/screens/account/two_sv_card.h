#pragma once
// The two-step verification card of the account settings: the account's
// status, the invitation to set it up, the enrolment with its QR code and
// secret, the one-time recovery codes, and turning it off.
//
// The card keeps its state for as long as it lives: it does not follow the
// session's notifications (a theme or organisation switch must not drop an
// open enrolment or the recovery codes). Each action builds a fresh client
// from the session's server and token at that moment.

#include "core/json.h"

#include "widgets/screen_kit.h"
#include "widgets/vision_widgets.h"

#include <QPointer>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;

namespace ruvo {

class QrCodeView;

namespace ui {
class TintedBox;
}

class TwoStepVerificationSection : public ui::VisionCard {
    Q_OBJECT
public:
    explicit TwoStepVerificationSection(QWidget *parent = nullptr);

    // Which view the card shows (for tests and accessibility).
    enum class View { loading, error, recoveryCodes, enabled, invitation, enrollment };
    View view() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _load();
    void _setup();
    void _enable();
    void _disable();
    bool _anyBusy() const { return _setupBusy || _enableBusy || _disableBusy; }
    void _copy(const QString &text, const QString &label);

    QWidget *_disabledBody();
    QWidget *_enrollmentBody();
    QWidget *_enabledBody();
    QWidget *_recoveryCodesCard();
    void _refresh();
    // The action error text, with 400/401 as a wrong code.
    static QString _codeActionError(std::exception_ptr failure);

    // ---- the card's state ----
    ui::Loader<Json> _status{this, [this] { _refresh(); }, ui::LoadRule::permission};
    std::optional<QString> _secret;
    std::optional<QString> _otpauthUri;
    std::optional<QStringList> _recoveryCodes;
    bool _setupBusy = false;
    bool _enableBusy = false;
    bool _disableBusy = false;
    bool _started = false;

    // ---- controls ----
    ui::StateView *_stateView;
    QWidget *_invitation;
    QWidget *_enrollment;
    QWidget *_enabled;
    QWidget *_codesCard;
    ui::Button *_setupButton;
    QrCodeView *_qr;
    ui::TextLabel *_secretText;
    QLineEdit *_enableCode;
    ui::Button *_enableButton;
    ui::TextLabel *_remaining;
    QLineEdit *_disableCode;
    ui::Button *_disableButton;
    QWidget *_codeLines;
};

} // namespace ruvo
