/*
 * Shows and changes an account's two-step verification in one card. The constructor builds the
 * alternative bodies once; view() derives the one to show from the shared fields (status, loading
 * flag, error, enrolment data, recovery codes), and _refresh() copies those fields into the
 * widgets, so an action changes the fields first and refreshes afterwards. Setup opens the
 * enrolment, an accepted code replaces it with the recovery codes, and disabling leads back
 * through a status reload. Setup, enable and disable exclude each other through _busy, and each
 * coroutine checks that the card still exists before touching it after a wait.
 */
#include "screens/two_sv_card.h"

#include "core/errors.h"
#include "models/models.h"
#include "platform/qr_painter.h"
#include "screens/account_widgets.h"
#include "state/app_state.h"
#include "widgets/confirm_dialog.h"
#include "widgets/error_texts.h"
#include "widgets/snack.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace ruvo {

// Every coroutine here is called with named arguments into a named task
// that is then awaited: with GCC 12 and QCoro, a temporary argument of a
// coroutine awaited in the same expression was freed while the called
// coroutine's frame still used it (a use-after-free under AddressSanitizer
// once the call failed).

namespace {

// The values _busy takes while a request runs; _refresh() compares against them to choose the
// button that spins.
const QString kSetup = QStringLiteral("setup");
const QString kEnable = QStringLiteral("enable");
const QString kDisable = QStringLiteral("disable");
const QString kInvalidCode = QStringLiteral("Invalid verification code");

// Used for the secret and the recovery codes. The family list replaces the constructor's single
// family: the first installed name wins, and the style hint steers the fallback when none is.
QFont monospace()
{
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Consolas"),
                   QStringLiteral("Menlo"), QStringLiteral("monospace")});
    f.setPixelSize(14);
    return f;
}

ui::TextLabel *paragraph(const QString &text, Role role = Role::text)
{
    auto *label = new ui::TextLabel(text, type::bodyMedium(), role);
    label->setWordWrap(true);
    return label;
}

// No length limit or digit validator is set, so the disable field can take a recovery code as well
// as six digits; the actions trim the text themselves. The hints ask input methods not to predict,
// capitalise or store what is typed.
QLineEdit *codeField(const QString &name)
{
    auto *f = new QLineEdit;
    f->setObjectName(name);
    f->setPlaceholderText(QStringLiteral("123456"));
    f->setFont(appFont(14));
    f->setMinimumHeight(44);
    f->setMaximumWidth(320);
    f->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData);
    return f;
}

// Returns the widget and hands its layout back through the out parameter. With margins and spacing
// at zero, the gaps in a body are just those its builder adds. The widget has no parent until the
// constructor puts it into the card's layout.
QWidget *column(QVBoxLayout **layout, const QString &name)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    *layout = new QVBoxLayout(w);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(0);
    return w;
}

} // namespace

TwoStepVerificationSection::TwoStepVerificationSection(AppState *state, QWidget *parent)
    : VisionCard(nullptr, QMargins(22, 22, 22, 22), false, {}, parent), _state(state)
{
    setObjectName(QStringLiteral("twoSvCard"));
    auto *layout = contentLayout();
    layout->setSpacing(0);
    auto *title = new ui::TextLabel(QStringLiteral("Two-step verification"), type::titleMedium(),
                                    Role::textStrong);
    title->setObjectName(QStringLiteral("sectionTitle"));
    layout->addWidget(title);
    layout->addSpacing(14);

    _stateView = new StateView;
    _stateView->setObjectName(QStringLiteral("twoSvState"));
    layout->addWidget(_stateView);
    _codesCard = _recoveryCodesCard();
    layout->addWidget(_codesCard);
    _enabled = _enabledBody();
    layout->addWidget(_enabled);
    _invitation = _disabledBody();
    layout->addWidget(_invitation);
    _enrollment = _enrollmentBody();
    layout->addWidget(_enrollment);

    // Must come last: _refresh() sets visibility, text and busy state on widgets from all the
    // builders above, and without it the bodies would all show at once.
    _refresh();
}

void TwoStepVerificationSection::showEvent(QShowEvent *event)
{
    VisionCard::showEvent(event);
    // A widget gets a show event each time it reappears, so the flag keeps the automatic load to
    // the first one. Later loads come from the retry action and from a successful enable or
    // disable.
    if (_started)
        return;
    _started = true;
    // After the first frame of the card, like every load of a screen.
    QTimer::singleShot(0, this, [this] { _load(); });
}

// ---- views ----

QWidget *TwoStepVerificationSection::_disabledBody()
{
    QVBoxLayout *l;
    QWidget *w = column(&l, QStringLiteral("twoSvInvitation"));
    l->addWidget(paragraph(QStringLiteral("Add an extra layer of security by requiring a one-time code "
                                          "from an authenticator app when you sign in."),
                           Role::textSecondary));
    l->addSpacing(16);
    _setupButton = new ui::Button(QStringLiteral("Set up two-step verification"), ui::Button::Kind::filled,
                                  QColor::fromRgba(brand::accent));
    _setupButton->setObjectName(QStringLiteral("setupButton"));
    _setupButton->setIconName(QStringLiteral("shield"));
    connect(_setupButton, &QAbstractButton::clicked, this, [this] { _setup(); });
    l->addWidget(_setupButton, 0, Qt::AlignLeft);
    return w;
}

// Builds the enrolment with an empty QR code and secret; _refresh() fills both once _setup() has
// stored a reply.
QWidget *TwoStepVerificationSection::_enrollmentBody()
{
    QVBoxLayout *l;
    QWidget *w = column(&l, QStringLiteral("twoSvEnrollment"));
    l->addWidget(paragraph(QStringLiteral("Scan this QR code with your authenticator app, or enter the "
                                          "secret manually. Then confirm with the 6-digit code it shows."),
                           Role::textSecondary));
    l->addSpacing(18);
    _qr = new QrCodeView;
    _qr->setObjectName(QStringLiteral("qrCode"));
    l->addWidget(_qr, 0, Qt::AlignHCenter);
    l->addSpacing(18);
    l->addWidget(account::caption(QStringLiteral("Secret")));
    l->addSpacing(6);
    auto *secretRow = new QHBoxLayout;
    secretRow->setSpacing(6);
    _secretText = new ui::TextLabel({}, monospace(), Role::textStrong);
    _secretText->setObjectName(QStringLiteral("secretText"));
    _secretText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    secretRow->addWidget(_secretText);
    auto *copy = new ui::Button(QString(), ui::Button::Kind::text, Role::textSecondary);
    copy->setObjectName(QStringLiteral("copySecretButton"));
    copy->setIconName(QStringLiteral("content_copy"));
    copy->setPadding(8, 8);
    copy->setToolTip(QStringLiteral("Copy secret"));
    // The secret is read at the click, not when the button is built, since none exists yet at that
    // point and a later setup replaces it.
    connect(copy, &QAbstractButton::clicked, this,
            [this] { _copy(_secret.value_or(QString()), QStringLiteral("Secret")); });
    secretRow->addWidget(copy, 0, Qt::AlignVCenter);
    secretRow->addStretch(1);
    l->addLayout(secretRow);
    l->addSpacing(16);
    l->addWidget(account::caption(QStringLiteral("Verification code")));
    l->addSpacing(6);
    _enableCode = codeField(QStringLiteral("enableCodeField"));
    connect(_enableCode, &QLineEdit::returnPressed, this, [this] { _enable(); });
    l->addWidget(_enableCode);
    l->addSpacing(16);
    _enableButton = new ui::Button(QStringLiteral("Enable"), ui::Button::Kind::filled,
                                   QColor::fromRgba(brand::accent));
    _enableButton->setObjectName(QStringLiteral("enableButton"));
    _enableButton->setIconName(QStringLiteral("check"));
    connect(_enableButton, &QAbstractButton::clicked, this, [this] { _enable(); });
    l->addWidget(_enableButton, 0, Qt::AlignLeft);
    return w;
}

QWidget *TwoStepVerificationSection::_enabledBody()
{
    QVBoxLayout *l;
    QWidget *w = column(&l, QStringLiteral("twoSvEnabled"));
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new IconBox({.icon = QStringLiteral("check_circle"),
                                 .size = 24,
                                 .background = ui::Tint(QColor(Qt::transparent)),
                                 .iconColor = ui::Tint::rgba(brand::green),
                                 .iconSize = 22}));
    auto *on = new ui::TextLabel(QStringLiteral("Two-step verification is on"), appFont(15, 600),
                                 Role::textStrong);
    head->addWidget(on, 1);
    l->addLayout(head);
    l->addSpacing(8);
    // Left empty here; _refresh() writes the count from the loaded status.
    _remaining = paragraph({}, Role::textSecondary);
    _remaining->setObjectName(QStringLiteral("codesRemaining"));
    l->addWidget(_remaining);
    l->addSpacing(16);
    l->addWidget(paragraph(QStringLiteral("To turn it off, enter a current code (or a recovery code).")));
    l->addSpacing(10);
    _disableCode = codeField(QStringLiteral("disableCodeField"));
    l->addWidget(_disableCode); // Enter here does nothing: turning off asks first anyway
    l->addSpacing(16);
    _disableButton = new ui::Button(QStringLiteral("Disable"), ui::Button::Kind::outlined,
                                    QColor::fromRgba(brand::red));
    _disableButton->setObjectName(QStringLiteral("disableButton"));
    _disableButton->setIconName(QStringLiteral("lock_open"));
    connect(_disableButton, &QAbstractButton::clicked, this, [this] { _disable(); });
    l->addWidget(_disableButton, 0, Qt::AlignLeft);
    return w;
}

QWidget *TwoStepVerificationSection::_recoveryCodesCard()
{
    auto *box = account::amberBox();
    box->setObjectName(QStringLiteral("recoveryCodesCard"));
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new IconBox({.icon = QStringLiteral("warning_amber"),
                                 .size = 22,
                                 .background = ui::Tint(QColor(Qt::transparent)),
                                 .iconColor = ui::Tint::rgba(account::kAmber),
                                 .iconSize = 22}));
    auto *warning = new ui::TextLabel(QStringLiteral("Save these \u2014 they won't be shown again."),
                                      appFont(14, 600), Role::textStrong);
    warning->setWordWrap(true);
    head->addWidget(warning, 1);
    box->contentLayout()->addLayout(head);
    box->contentLayout()->addSpacing(4);
    _codeLines = new QWidget;
    _codeLines->setObjectName(QStringLiteral("recoveryCodeLines"));
    auto *lines = new QVBoxLayout(_codeLines);
    // The left margin puts the codes under the warning text rather than under the icon: 22 for the
    // icon plus 10 of row spacing makes 32.
    lines->setContentsMargins(32, 0, 0, 0);
    lines->setSpacing(4);
    box->contentLayout()->addWidget(_codeLines);
    box->contentLayout()->addSpacing(8);
    auto *copyAll = new ui::Button(QStringLiteral("Copy all"), ui::Button::Kind::outlined,
                                   QColor::fromRgba(brand::accent));
    copyAll->setObjectName(QStringLiteral("copyAllButton"));
    copyAll->setIconName(QStringLiteral("copy_all"));
    // Like the secret, the codes are read at the click. They are joined with line breaks, so two
    // codes are copied as two lines without a trailing break.
    connect(copyAll, &QAbstractButton::clicked, this, [this] {
        _copy(_recoveryCodes.value_or(QStringList()).join(u'\n'), QStringLiteral("Recovery codes"));
    });
    box->contentLayout()->addWidget(copyAll, 0, Qt::AlignLeft);
    return box;
}

TwoStepVerificationSection::View TwoStepVerificationSection::view() const
{
    // One-time recovery codes come first: a status reload that is running
    // or has failed must not hide codes that are never shown again.
    if (_recoveryCodes)
        return View::recoveryCodes;
    if (_loading)
        return View::loading;
    if (_error)
        return View::error;
    // Only a JSON true counts as on. A missing field, a null, the number 1 or the string "true"
    // all fall through to the enrolment or the invitation.
    const Json &enabled = member(_status, "enabled");
    if (enabled.is_boolean() && enabled.get<bool>())
        return View::enabled;
    // The presence of the URI marks an enrolment in progress, not its content: _setup() stores an
    // empty string when the reply has none, and _enable() resets the field to end the enrolment.
    return _otpauthUri ? View::enrollment : View::invitation;
}

// Brings every widget in line with the fields. It changes no state that view() depends on, so it
// can be called after any change and as often as needed.
void TwoStepVerificationSection::_refresh()
{
    const View v = view();
    if (v == View::loading) {
        _stateView->set({.loading = true});
        _stateView->setFixedHeight(80);
    } else if (v == View::error) {
        _stateView->set({.error = _error, .onRetry = [this] { _load(); }});
        // The loading branch's fixed height pins both minimum and maximum to 80. Both limits must
        // be lifted here, or the error text and its retry button would stay squeezed into that
        // height after a failed load.
        _stateView->setMinimumHeight(0);
        _stateView->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    _stateView->setVisible(v == View::loading || v == View::error);
    _codesCard->setVisible(v == View::recoveryCodes);
    _enabled->setVisible(v == View::enabled);
    _invitation->setVisible(v == View::invitation);
    _enrollment->setVisible(v == View::enrollment);

    // The enabled view's count: the text form, 0 when absent.
    const Json &remaining = member(_status, "recovery_codes_remaining");
    _remaining->setText((remaining.is_null() ? QStringLiteral("0") : read::textForm(remaining)) +
                        QStringLiteral(" recovery codes remaining"));

    // Outside an enrolment both values are absent, so the same two lines also wipe the QR code and
    // the secret from the hidden widgets once enabling has succeeded.
    _qr->setText(_otpauthUri.value_or(QString()));
    _secretText->setText(_secret.value_or(QString()));

    // The codes, one line each, rebuilt only when they change.
    const QStringList codes = _recoveryCodes.value_or(QStringList());
    // The codes last drawn are kept in a dynamic property. It is invalid at first, so the first
    // pass runs even for an empty list and hides the holder. Later passes with equal codes leave
    // the labels alone, so a text selection survives a status reload.
    if (!_codeLines->property("codes").isValid() || _codeLines->property("codes").toStringList() != codes) {
        _codeLines->setProperty("codes", codes);
        // Deleting the direct child widgets is enough, as each label takes its own children along.
        // The layout is not a widget, so it stays and receives the new lines.
        qDeleteAll(_codeLines->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
        for (const QString &code : codes) {
            auto *line = new ui::TextLabel(code, monospace(), Role::textStrong);
            line->setObjectName(QStringLiteral("recoveryCode"));
            line->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            _codeLines->layout()->addWidget(line);
        }
        _codeLines->setVisible(!codes.isEmpty());
    }

    // Each action's button shows its spinner while that action runs.
    _setupButton->setBusy(_busy == kSetup);
    _enableButton->setBusy(_busy == kEnable);
    _disableButton->setBusy(_busy == kDisable);
}

void TwoStepVerificationSection::_snack(const QString &message)
{
    // The qualifier is needed: a plain _snack would find this member again instead of the free
    // function.
    ui::_snack(this, message);
}

// Turns the failure of a request that carries a code into its message. Rethrowing recovers the
// exception's type: status 400 or 401 is reported as a wrong code, while another status, such as
// 500, and other exception types pass on to the general text. _setup() sends no code and uses that
// general text directly.
QString TwoStepVerificationSection::_codeActionError(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        if (e.statusCode == 400 || e.statusCode == 401)
            return kInvalidCode;
    } catch (...) {
    }
    return ui::actionErrorText(failure);
}

// ---- actions ----

QCoro::Task<> TwoStepVerificationSection::_load()
{
    if (!_state)
        co_return;
    // Numbers the loads, because replies can arrive out of order. With loads 1 and 2 running, if 2
    // answers first, _loadsApplied becomes 2 and the late reply 1 is dropped, as 1 < 2. If 1
    // answers first, it is shown and then replaced by 2.
    const quint64 asked = ++_loadsAsked;
    // A local client lives in the coroutine's frame, so the request does not depend on the card or
    // its state object while it is suspended.
    ApiClient api = _state->api();
    _loading = true;
    _error.reset();
    _refresh();

    // Becomes null when the card is destroyed during the wait. The outcome is gathered in locals,
    // so no member is touched before that check.
    QPointer<TwoStepVerificationSection> self(this);
    std::optional<Json> status;
    std::optional<QString> error;
    try {
        auto task = api.twoSvStatus();
        status = co_await std::move(task);
    } catch (...) {
        error = ui::permissionLoadErrorText(std::current_exception());
    }
    if (!self || asked < _loadsApplied)
        co_return;
    _loadsApplied = asked;
    _loading = false;
    // A failure leaves the previous status in place; view() ranks the error above it until the
    // next load clears the error.
    if (status)
        _status = std::move(*status);
    else
        _error = error;
    _refresh();
}

QCoro::Task<> TwoStepVerificationSection::_setup()
{
    // Any running action blocks this one, not just another setup, since the three share _busy.
    if (_busy || !_state)
        co_return;
    ApiClient api = _state->api();
    _busy = kSetup;
    _refresh();

    QPointer<TwoStepVerificationSection> self(this);
    std::optional<Json> reply;
    std::optional<QString> error;
    try {
        auto task = api.twoSvSetup();
        reply = co_await std::move(task);
    } catch (...) {
        error = ui::actionErrorText(std::current_exception());
    }
    if (!self)
        co_return;
    // Cleared on success and failure alike; otherwise the button would keep spinning and each
    // later action would return at its first check.
    _busy.reset();
    if (reply) {
        const Json &secret = member(*reply, "secret");
        const Json &uri = member(*reply, "otpauth_uri");
        _secret = secret.is_null() ? QString() : read::textForm(secret);
        _otpauthUri = uri.is_null() ? QString() : read::textForm(uri);
        // view() ranks recovery codes above an enrolment, so old ones must go before the new QR
        // code can appear. A code typed for an earlier secret is cleared along with them.
        _recoveryCodes.reset();
        _enableCode->clear();
    }
    _refresh();
    if (error)
        _snack(*error);
}

QCoro::Task<> TwoStepVerificationSection::_enable()
{
    // Enter in the code field must not start a second enable.
    if (_busy || !_state)
        co_return;
    const QString code = _enableCode->text().trimmed();
    // Checked after trimming and before _busy is set: " 123456 " is sent as "123456", while a
    // field of blanks only gives the hint and leaves nothing to undo.
    if (code.isEmpty()) {
        _snack(QStringLiteral("Enter the 6-digit code from your authenticator app."));
        co_return;
    }
    ApiClient api = _state->api();
    _busy = kEnable;
    _refresh();

    QPointer<TwoStepVerificationSection> self(this);
    std::optional<QStringList> codes;
    std::optional<QString> error;
    try {
        auto task = api.twoSvEnable(code);
        const Json reply = co_await std::move(task);
        QStringList list;
        // This refers into the reply, so the codes are copied out while the reply is still alive.
        // A reply without an array gives an empty list rather than an error.
        const Json &given = member(reply, "recovery_codes");
        if (given.is_array())
            for (const Json &c : given)
                list.append(read::textForm(c));
        codes = std::move(list);
    } catch (...) {
        error = _codeActionError(std::current_exception());
    }
    if (!self)
        co_return;
    _busy.reset();
    if (error) {
        // The enrolment stays open with the code as typed.
        _refresh();
        _snack(*error);
        co_return;
    }
    // From here on the card shows the codes for as long as it lives.
    _recoveryCodes = std::move(codes);
    _secret.reset();
    _otpauthUri.reset();
    _enableCode->clear();
    _refresh();
    // Replaces the status fetched before enabling, so the enabled flag and the remaining count are
    // current behind the recovery codes.
    auto reload = _load();
    co_await std::move(reload);
}

QCoro::Task<> TwoStepVerificationSection::_disable()
{
    if (_busy || !_state)
        co_return;
    // Read before the question is asked, so the code sent is the one in the field at the click.
    // Unlike in _enable(), an empty field does not stop the action.
    const QString code = _disableCode->text().trimmed();
    QPointer<TwoStepVerificationSection> self(this);
    const QString title = QStringLiteral("Disable two-step verification");
    const QString sentence = QStringLiteral("Turn off two-step verification for your account? Your "
                                            "authenticator and recovery codes will stop working.");
    const QString action = QStringLiteral("Disable");
    auto question = ui::confirm(this, title, sentence, action, QColor::fromRgba(brand::red));
    const bool yes = co_await std::move(question);
    // _busy is not yet set while the question is open, so another action may have started
    // meanwhile, and the card or the state object may be gone. The starting conditions are
    // therefore tested again, with self ahead of the members.
    if (!yes || !self || !_state || _busy)
        co_return;
    ApiClient api = _state->api();
    std::optional<QString> argument; // none leaves the decision to the server
    if (!code.isEmpty())
        argument = code;
    _busy = kDisable;
    _refresh();

    std::optional<QString> error;
    try {
        auto task = api.twoSvDisable(argument);
        co_await std::move(task);
    } catch (...) {
        error = _codeActionError(std::current_exception());
    }
    if (!self)
        co_return;
    _busy.reset();
    // The typed code stays in the field after a failure, so it can be corrected and sent again.
    if (error) {
        _refresh();
        _snack(*error);
        co_return;
    }
    _disableCode->clear();
    _refresh();
    _snack(QStringLiteral("Two-step verification disabled."));
    // Until this reload the stored status still says enabled. Nothing follows that needs its
    // result, so the task is left to finish by itself.
    _load();
}

void TwoStepVerificationSection::_copy(const QString &text, const QString &label)
{
    QGuiApplication::clipboard()->setText(text);
    _snack(label + QStringLiteral(" copied to clipboard."));
}

} // namespace ruvo
