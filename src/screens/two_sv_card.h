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

#include "widgets/vision_widgets.h"

#include <QPointer>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;

namespace ruvo {

class AppState;
class QrCodeView;

namespace account {
class TintedBox;
}

class TwoStepVerificationSection : public VisionCard {
    Q_OBJECT
public:
    explicit TwoStepVerificationSection(AppState *state, QWidget *parent = nullptr);

    // Which view the card shows (for tests and accessibility).
    enum class View { loading, error, recoveryCodes, enabled, invitation, enrollment };
    View view() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> _load();
    QCoro::Task<> _setup();
    QCoro::Task<> _enable();
    QCoro::Task<> _disable();
    void _copy(const QString &text, const QString &label);

    QWidget *_disabledBody();
    QWidget *_enrollmentBody();
    QWidget *_enabledBody();
    QWidget *_recoveryCodesCard();
    void _refresh();
    void _snack(const QString &message);
    // The action error text, with 400/401 as a wrong code.
    static QString _codeActionError(std::exception_ptr failure);

    QPointer<AppState> _state;

    // ---- the card's state ----
    bool _loading = true;
    std::optional<QString> _error;
    Json _status = Json::object();
    std::optional<QString> _secret;
    std::optional<QString> _otpauthUri;
    std::optional<QStringList> _recoveryCodes;
    std::optional<QString> _busy; // "setup", "enable" or "disable"
    bool _started = false;
    // Status loads are numbered: an answer older than one already applied
    // is dropped, so a slow reply cannot overwrite a newer status.
    quint64 _loadsAsked = 0;
    quint64 _loadsApplied = 0;

    // ---- controls ----
    StateView *_stateView;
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
