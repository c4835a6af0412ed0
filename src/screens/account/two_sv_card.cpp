/*
 * Derives what the card shows from two sources: the status last loaded from the server and the
 * optional fields that the actions fill. view() picks one view from them, and _refresh() pushes
 * the result to sections that are built once and then only shown or hidden. The first showing
 * starts a load; a button or Enter starts an action through ui::act, whose success handler changes
 * the fields and refreshes, and enabling or disabling then reloads the status. The three busy
 * flags act as one lock: while one is set, no other action starts.
 */
#include "screens/account/two_sv_card.h"

#include "core/errors.h"
#include "models/models.h"
#include "platform/qr_painter.h"
#include "widgets/account_widgets.h"
#include "widgets/form_controls.h"
#include "widgets/screen_kit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

namespace ruvo {

namespace {

// Shown for a 400 or 401 answer to either code action, in place of the general error text.
const QString kCardInvalidCode = QStringLiteral("Invalid verification code");


ui::TextLabel *paragraph(const QString &text, Role role = Role::text)
{
    auto *label = new ui::TextLabel(text, type::bodyMedium(), role);
    label->setWordWrap(true);
    return label;
}

// Shared by the enable and disable fields. It sets no length limit and no digit filter, because
// the disable field also takes a recovery code. The sensitive-data hint asks input methods not to
// store what is typed.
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

// Returns the new widget and hands its layout back through the pointer argument. The widget owns
// the layout, and has no parent until the caller adds it to one. Margins and spacing are zero, so
// the gaps in a section are exactly its addSpacing() calls.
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

// Builds every section up front, in the order they stack in the card, although _refresh() leaves
// just one of them visible. Keeping them alive means that a code being typed survives a change of
// view or a reload.
TwoStepVerificationSection::TwoStepVerificationSection(QWidget *parent)
    : ui::VisionCard(nullptr, QMargins(22, 22, 22, 22), false, {}, parent)
{
    setObjectName(QStringLiteral("twoSvCard"));
    auto *layout = contentLayout();
    layout->setSpacing(0);
    auto *title = new ui::TextLabel(QStringLiteral("Two-step verification"), type::titleMedium(),
                                    Role::textStrong);
    title->setObjectName(QStringLiteral("sectionTitle"));
    layout->addWidget(title);
    layout->addSpacing(14);

    _stateView = new ui::StateView;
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

    // Must come last: it writes to labels, fields and buttons that the section builders above
    // create. It also hides the sections that do not apply before the card is first seen.
    _refresh();
}

void TwoStepVerificationSection::showEvent(QShowEvent *event)
{
    ui::VisionCard::showEvent(event);
    // Qt sends a show event each time the card reappears, for example after its page was hidden.
    // Only the first one loads; later ones keep the state as it stands.
    if (_started)
        return;
    _started = true;
    // As the card first shows, like every load of a screen: the spinner is
    // drawn before any answer can come, and whoever waits for the page's
    // content (the keyboard, into a page opened by it) sees it loading.
    _load();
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

// Builds the enrolment section with an empty QR code and secret. Both are filled by _refresh()
// once _setup() has stored the server's reply.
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
    _secretText = new ui::TextLabel({}, appMonoFont(14), Role::textStrong);
    _secretText->setObjectName(QStringLiteral("secretText"));
    // Makes the secret selectable by mouse and keyboard, so it can be copied by hand as well as
    // with the button.
    _secretText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    secretRow->addWidget(_secretText);
    auto *copy = new ui::Button(QString(), ui::Button::Kind::text, Role::textSecondary);
    copy->setObjectName(QStringLiteral("copySecretButton"));
    copy->setIconName(QStringLiteral("content_copy"));
    copy->setPadding(8, 8);
    copy->setToolTip(QStringLiteral("Copy secret"));
    // The secret is read at the press. It does not exist yet when this button is built, and a
    // later setup can replace it.
    connect(copy, &QAbstractButton::clicked, this,
            [this] { _copy(_secret.value_or(QString()), QStringLiteral("Secret")); });
    secretRow->addWidget(copy, 0, Qt::AlignVCenter);
    secretRow->addStretch(1);
    l->addLayout(secretRow);
    l->addSpacing(16);
    l->addWidget(account::caption(QStringLiteral("Verification code")));
    l->addSpacing(6);
    _enableCode = codeField(QStringLiteral("enableCodeField"));
    ui::nameField(_enableCode, QStringLiteral("Verification code"));
    // Enter and the button both lead to _enable(), which does its own busy and empty checks, so
    // neither caller needs any.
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
    head->addWidget(new ui::IconBox({.icon = QStringLiteral("check_circle"),
                                 .size = 24,
                                 .background = ui::Tint(QColor(Qt::transparent)),
                                 .iconColor = ui::Tint::rgba(brand::green),
                                 .iconSize = 22}));
    auto *on = new ui::TextLabel(QStringLiteral("Two-step verification is on"), appFont(15, 600),
                                 Role::textStrong);
    head->addWidget(on, 1);
    l->addLayout(head);
    l->addSpacing(8);
    // Starts empty; _refresh() writes the number of codes left.
    _remaining = paragraph({}, Role::textSecondary);
    _remaining->setObjectName(QStringLiteral("codesRemaining"));
    l->addWidget(_remaining);
    l->addSpacing(16);
    l->addWidget(paragraph(QStringLiteral("To turn it off, enter a current code (or a recovery code).")));
    l->addSpacing(10);
    _disableCode = codeField(QStringLiteral("disableCodeField"));
    ui::nameField(_disableCode, QStringLiteral("Current code or recovery code"));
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

// Builds the amber box around an empty list of codes. _refresh() adds the code lines when
// _enable() has received them.
QWidget *TwoStepVerificationSection::_recoveryCodesCard()
{
    auto *box = account::amberBox();
    box->setObjectName(QStringLiteral("recoveryCodesCard"));
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new ui::IconBox({.icon = QStringLiteral("warning_amber"),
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
    // The left margin of 32 is the 22 wide icon plus the 10 spacing of the row above, so the codes
    // line up with the warning text. Change the three numbers together.
    lines->setContentsMargins(32, 0, 0, 0);
    lines->setSpacing(4);
    box->contentLayout()->addWidget(_codeLines);
    box->contentLayout()->addSpacing(8);
    auto *copyAll = new ui::Button(QStringLiteral("Copy all"), ui::Button::Kind::outlined,
                                   QColor::fromRgba(brand::accent));
    copyAll->setObjectName(QStringLiteral("copyAllButton"));
    copyAll->setIconName(QStringLiteral("copy_all"));
    connect(copyAll, &QAbstractButton::clicked, this, [this] {
        // Puts one code on each line with no line break after the last: two codes give two lines.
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
    // A reload replaces even an open enrolment with the spinner. The secret and URI are kept
    // meanwhile, so the enrolment returns if the new status is still not enabled.
    if (_status.loading())
        return View::loading;
    if (_status.error())
        return View::error;
    // Only a JSON true counts as enabled. A missing field, or the text "true", falls through to
    // the enrolment or the invitation.
    const Json &enabled = member(_status.get(), "enabled");
    if (enabled.is_boolean() && enabled.get<bool>())
        return View::enabled;
    // The test is whether a URI is present, not whether it has text, so storing an empty string
    // also opens the enrolment.
    return _otpauthUri ? View::enrollment : View::invitation;
}

// Brings all widgets in line with the state fields. It can be called at any time and repeatedly:
// it starts no request and changes no state field, so every handler calls it after altering one.
void TwoStepVerificationSection::_refresh()
{
    const View v = view();
    if (v == View::loading) {
        _stateView->set({.loading = true});
        // Setting a fixed height sets the minimum and the maximum to 80, which stops the card from
        // collapsing around the spinner.
        _stateView->setFixedHeight(80);
    } else if (v == View::error) {
        _stateView->set({.error = _status.error(), .onRetry = [this] { _load(); }});
        // Undoes both halves of the fixed height left by the loading view; otherwise a long error
        // text would be held to 80 pixels.
        _stateView->setMinimumHeight(0);
        _stateView->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    // Loading and error share this one widget. In the other views it is hidden, so its old content
    // can stay.
    _stateView->setVisible(v == View::loading || v == View::error);
    _codesCard->setVisible(v == View::recoveryCodes);
    _enabled->setVisible(v == View::enabled);
    _invitation->setVisible(v == View::invitation);
    _enrollment->setVisible(v == View::enrollment);

    // The enabled view's count: the text form, 0 when absent.
    const Json &remaining = member(_status.get(), "recovery_codes_remaining");
    _remaining->setText((remaining.is_null() ? QStringLiteral("0") : read::textForm(remaining)) +
                        QStringLiteral(" recovery codes remaining"));

    // Without an enrolment both are set to empty text, so a secret that has been dropped does not
    // linger in a hidden widget.
    _qr->setText(_otpauthUri.value_or(QString()));
    _secretText->setText(_secret.value_or(QString()));

    // The codes, one line each, rebuilt only when they change.
    const QStringList codes = _recoveryCodes.value_or(QStringList());
    // The list last drawn is kept as a property on the container. The isValid() test matters on
    // the first run: an unset property reads as an empty list, which would equal the empty codes
    // and skip hiding the container below. Leaving unchanged lines alone also keeps the user's
    // text selection through a refresh.
    if (!_codeLines->property("codes").isValid() || _codeLines->property("codes").toStringList() != codes) {
        _codeLines->setProperty("codes", codes);
        // Deletes the direct child widgets only. The layout is not a widget, so it survives, and
        // each deleted line drops out of it by itself.
        qDeleteAll(_codeLines->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
        for (const QString &code : codes) {
            auto *line = new ui::TextLabel(code, appMonoFont(14), Role::textStrong);
            line->setObjectName(QStringLiteral("recoveryCode"));
            line->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            _codeLines->layout()->addWidget(line);
        }
        _codeLines->setVisible(!codes.isEmpty());
    }

    // Each action's button shows its spinner while that action runs.
    _setupButton->setBusy(_setupBusy);
    _enableButton->setBusy(_enableBusy);
    _disableButton->setBusy(_disableBusy);
}

// Rethrows the stored exception to learn its type, so the pointer must not be null. A 401 gives
// the wrong-code text; a 500, or an exception of another type, falls through to the general text,
// which is made from the same untouched pointer.
QString TwoStepVerificationSection::_codeActionError(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        if (e.statusCode == 400 || e.statusCode == 401)
            return kCardInvalidCode;
    } catch (...) {
    }
    return ui::actionErrorText(failure);
}

// ---- actions ----

void TwoStepVerificationSection::_load()
{
    // The loader calls _refresh() through the callback given to it in the header, so nothing has
    // to be done with the result here.
    _status.start([](ApiClient api) { return api.twoSvStatus(); });
}

// Asks the server for a new secret and opens the enrolment with it. The status is not reloaded,
// because nothing is enabled until _enable() succeeds.
void TwoStepVerificationSection::_setup()
{
    if (_anyBusy())
        return;
    ui::act(this, [](ApiClient api) { return api.twoSvSetup(); },
            {.busy = &_setupBusy, .changed = [this] { _refresh(); }}, [this](Json reply) {
                const Json &secret = member(reply, "secret");
                const Json &uri = member(reply, "otpauth_uri");
                // A missing field is stored as an empty string, not as no value, so view() still
                // moves on to the enrolment.
                _secret = secret.is_null() ? QString() : read::textForm(secret);
                _otpauthUri = uri.is_null() ? QString() : read::textForm(uri);
                // Recovery codes outrank the enrolment in view(), so any left over would hide it.
                _recoveryCodes.reset();
                _enableCode->clear();
                _refresh();
            });
}

void TwoStepVerificationSection::_enable()
{
    // Enter in the code field must not start a second enable.
    if (_anyBusy())
        return;
    // Spaces around a pasted code are dropped: " 123456 " is sent as "123456". Only an empty field
    // is refused here; length and digits are left to the server.
    const QString code = _enableCode->text().trimmed();
    if (code.isEmpty()) {
        ui::_snack(this, QStringLiteral("Enter the 6-digit code from your authenticator app."));
        return;
    }
    // A failure leaves the enrolment open with the code as typed.
    ui::act(this, [code](ApiClient api) { return api.twoSvEnable(code); },
            {.busy = &_enableBusy, .changed = [this] { _refresh(); },
             .failed = [this](std::exception_ptr failure) { ui::_snack(this, _codeActionError(failure)); }},
            [this](Json reply) {
                QStringList codes;
                const Json &given = member(reply, "recovery_codes");
                if (given.is_array())
                    for (const Json &c : given)
                        codes.append(read::textForm(c));
                // From here on the card shows the codes until they are dismissed.
                _recoveryCodes = std::move(codes);
                // The secret and URI are used up. If the URI stayed, view() could fall back to the
                // enrolment whenever the status was not enabled.
                _secret.reset();
                _otpauthUri.reset();
                _enableCode->clear();
                _refresh();
                // Runs after the codes are stored, so view() stays on them while the status is
                // loading, and even if the load fails.
                _load();
            });
}

// Turns verification off after a confirmation. The code is read at the press and carried in the
// request, and the field is cleared only on success, so a refused code stays there to be
// corrected.
void TwoStepVerificationSection::_disable()
{
    if (_anyBusy())
        return;
    const QString code = _disableCode->text().trimmed();
    std::optional<QString> argument; // none leaves the decision to the server
    if (!code.isEmpty())
        argument = code;
    ui::act(this, [argument](ApiClient api) { return api.twoSvDisable(argument); },
            {.confirm = ui::Confirmation{QStringLiteral("Disable two-step verification"),
                                         QStringLiteral("Turn off two-step verification for your account? Your "
                                                        "authenticator and recovery codes will stop working."),
                                         QStringLiteral("Disable"), QColor::fromRgba(brand::red)},
             .busy = &_disableBusy,
             .changed = [this] { _refresh(); },
             .failed = [this](std::exception_ptr failure) { ui::_snack(this, _codeActionError(failure)); }},
            [this] {
                _disableCode->clear();
                _refresh();
                ui::_snack(this, QStringLiteral("Two-step verification disabled."));
                // The stored status still says enabled at this point; only the reload lets view()
                // leave the enabled section.
                _load();
            });
}

// Puts the text on the system clipboard and confirms it by name: the label "Secret" gives "Secret
// copied to clipboard."
void TwoStepVerificationSection::_copy(const QString &text, const QString &label)
{
    QGuiApplication::clipboard()->setText(text);
    ui::_snack(this, label + QStringLiteral(" copied to clipboard."));
}

} // namespace ruvo

#include "moc_two_sv_card.cpp"
