#include "screens/account/login_screen.h"

#include "state/app_state.h"
#include "theme/app_theme.h"
#include "widgets/account_widgets.h"
#include "widgets/accessibility.h"
#include "widgets/form_dialog.h"
#include "widgets/icons.h"
#include "widgets/vision_widgets.h"

#include <QAction>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRadialGradient>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace ruvo {

namespace {

const QString kIncorrectPassword = QStringLiteral("Incorrect email or password");
const QString kLoginInvalidCode = QStringLiteral("Invalid verification code");
const QString kEnterCode = QStringLiteral("Enter your verification code.");
const QString kDemoFull = QStringLiteral("The demo is at capacity. Please try again in a few minutes.");
const QString kNoDemo = QStringLiteral("This server is not running in demo mode.");

// The dark green of the lower-left glow.
constexpr QRgb kGlowGreen = 0xFF0F5A46;

// A small left- or centre-aligned link in the accent colour.
ui::Button *link(const QString &text, const QString &name)
{
    auto *b = new ui::Button(text, ui::Button::Kind::text, QColor::fromRgba(brand::accent));
    b->setObjectName(name);
    b->setFont(appFont(13, 500));
    b->setPadding(6, 6);
    return b;
}

QLineEdit *field(const QString &name, const QString &hint)
{
    auto *f = new QLineEdit;
    f->setObjectName(name);
    f->setPlaceholderText(hint);
    f->setFont(appFont(14));
    f->setMinimumHeight(46);
    return f;
}

// A circle filled with a radial gradient from the colour to transparent.
void paintGlow(QPainter &p, QPointF centre, qreal diameter, QColor colour)
{
    QRadialGradient g(centre, diameter / 2);
    g.setColorAt(0, colour);
    QColor clear = colour;
    clear.setAlpha(0);
    g.setColorAt(1, clear);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, diameter / 2, diameter / 2);
}

} // namespace

LoginScreen::LoginScreen(AppState *state, QWidget *parent) : ui::Screen(parent), _state(state)
{
    setObjectName(QStringLiteral("loginScreen"));

    // ---- the card ----
    auto *card = new ui::VisionCard(nullptr, QMargins(32, 32, 32, 28), /*highlight=*/true);
    card->setObjectName(QStringLiteral("signInCard"));
    card->setFixedWidth(420);
    card->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    auto *column = card->contentLayout();
    column->setSpacing(0);

    auto *brand = new account::BrandMark(40);
    brand->setObjectName(QStringLiteral("brandMark"));
    column->addWidget(brand, 0, Qt::AlignHCenter);
    column->addSpacing(14);

    _subtitle = new ui::TextLabel({}, type::bodyMedium(), Role::textSecondary);
    _subtitle->setObjectName(QStringLiteral("subtitle"));
    _subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(_subtitle);
    column->addSpacing(24);

    // ---- the auth section ----
    auto *auth = new QWidget;
    auth->setObjectName(QStringLiteral("authSection"));
    auto *authColumn = new QVBoxLayout(auth);
    authColumn->setContentsMargins(0, 0, 0, 0);
    authColumn->setSpacing(14);

    // Waiting for the first demo answer.
    _waiting = new QWidget;
    _waiting->setObjectName(QStringLiteral("waiting"));
    _waiting->setMinimumHeight(72);
    auto *waitingLayout = new QVBoxLayout(_waiting);
    waitingLayout->addWidget(new ui::Spinner(24, 3, QColor::fromRgba(brand::accent)), 0,
                             Qt::AlignCenter);
    authColumn->addWidget(_waiting);

    // The demo offer.
    auto *demoBox = account::amberBox();
    _demoBox = demoBox;
    _demoBox->setObjectName(QStringLiteral("demoBox"));
    auto *demoTitle = new ui::TextLabel(QStringLiteral("Just exploring?"), appFont(16, 600),
                                        Role::textStrong);
    demoBox->contentLayout()->addWidget(demoTitle);
    _demoLine = new ui::TextLabel({}, appFont(13), Role::textSecondary);
    _demoLine->setObjectName(QStringLiteral("demoLine"));
    _demoLine->setWordWrap(true);
    demoBox->contentLayout()->addWidget(_demoLine);
    demoBox->contentLayout()->addSpacing(6);
    auto *openDemo = new account::GradientButton(QStringLiteral("Open the demo"),
                                                 QStringLiteral("play_arrow"));
    openDemo->setObjectName(QStringLiteral("openDemoButton"));
    _openDemoButton = openDemo;
    demoBox->contentLayout()->addWidget(openDemo);
    authColumn->addWidget(_demoBox);

    _adminLink = link(QStringLiteral("Sign in as administrator instead"), QStringLiteral("adminFormLink"));
    authColumn->addWidget(_adminLink, 0, Qt::AlignHCenter);

    // The password form.
    _passwordForm = new QWidget;
    _passwordForm->setObjectName(QStringLiteral("passwordForm"));
    auto *form = new QVBoxLayout(_passwordForm);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    _backToDemo = link(QStringLiteral("\u2190 Back to demo access"), QStringLiteral("backToDemoLink"));
    _backToDemo->setPadding(0, 6); // its text lines up with the captions below
    form->addWidget(_backToDemo, 0, Qt::AlignLeft);
    form->addSpacing(8);
    form->addWidget(account::caption(QStringLiteral("Email")));
    form->addSpacing(6);
    _email = field(QStringLiteral("emailField"), QStringLiteral("you@company.com"));
    ui::nameField(_email, QStringLiteral("Email"));
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    form->addWidget(_email);
    form->addSpacing(16);
    form->addWidget(account::caption(QStringLiteral("Password")));
    form->addSpacing(6);
    _password = field(QStringLiteral("passwordField"), QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"));
    _password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    ui::nameField(_password, QStringLiteral("Password"));
    _eye = _password->addAction(ui::themedIcon(QStringLiteral("visibility"), Role::textSecondary),
                                QLineEdit::TrailingPosition);
    _eye->setObjectName(QStringLiteral("passwordEye"));
    form->addWidget(_password);
    form->addSpacing(22);
    auto *signIn = new account::GradientButton(QStringLiteral("Sign In"));
    signIn->setObjectName(QStringLiteral("signInButton"));
    _signInButton = signIn;
    form->addWidget(signIn);
    authColumn->addWidget(_passwordForm);

    // The two-step verification challenge.
    _challengeSection = new QWidget;
    _challengeSection->setObjectName(QStringLiteral("challengeSection"));
    auto *challenge = new QVBoxLayout(_challengeSection);
    challenge->setContentsMargins(0, 0, 0, 0);
    challenge->setSpacing(0);
    auto *challengeText = new ui::TextLabel(
        QStringLiteral("Enter the 6-digit code from your authenticator app, or a recovery code."),
        type::bodyMedium(), Role::text);
    challengeText->setObjectName(QStringLiteral("challengeText"));
    challengeText->setWordWrap(true);
    challenge->addWidget(challengeText);
    challenge->addSpacing(18);
    challenge->addWidget(account::caption(QStringLiteral("Verification code")));
    challenge->addSpacing(6);
    _code = field(QStringLiteral("codeField"), QStringLiteral("123456"));
    ui::nameField(_code, QStringLiteral("Verification code"));
    // Recovery codes may hold letters: no digit-only keyboard.
    _code->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData);
    challenge->addWidget(_code);
    challenge->addSpacing(22);
    auto *verify = new account::GradientButton(QStringLiteral("Verify"));
    verify->setObjectName(QStringLiteral("verifyButton"));
    _verifyButton = verify;
    challenge->addWidget(verify);
    challenge->addSpacing(8);
    _challengeBack = link(QStringLiteral("Back"), QStringLiteral("challengeBackLink"));
    challenge->addWidget(_challengeBack, 0, Qt::AlignHCenter);
    authColumn->addWidget(_challengeSection);

    column->addWidget(auth);

    // ---- the error box ----
    auto *errorBox = new account::TintedBox(QColor::fromRgba(brand::error), 0x1F, 0x4D,
                                            QMargins(14, 12, 14, 12));
    _errorBox = errorBox;
    _errorBox->setObjectName(QStringLiteral("errorBox"));
    _errorText = new ui::TextLabel({}, appFont(13), QColor::fromRgba(brand::red));
    _errorText->setObjectName(QStringLiteral("errorText"));
    _errorText->setWordWrap(true);
    _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Read out each time it shows, as a form's message is: the answer to
    // a press of Sign In or Verify.
    ui::markAlert(_errorText);
    errorBox->contentLayout()->addWidget(_errorText);
    column->addSpacing(16);
    column->addWidget(_errorBox);

    // ---- the server address ----
    column->addSpacing(14);
    _serverLink = link(QStringLiteral("Change server"), QStringLiteral("serverLink"));
    _serverLink->setFont(appFont(12, 500));
    _serverLink->setPadding(0, 6);
    column->addWidget(_serverLink, 0, Qt::AlignLeft);
    _serverSection = new QWidget;
    _serverSection->setObjectName(QStringLiteral("serverSection"));
    auto *server = new QVBoxLayout(_serverSection);
    server->setContentsMargins(0, 8, 0, 0);
    server->setSpacing(6);
    server->addWidget(account::caption(QStringLiteral("API base URL")));
    _baseUrl = field(QStringLiteral("serverField"), AppState::defaultBaseUrl());
    ui::nameField(_baseUrl, QStringLiteral("API base URL"));
    _baseUrl->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    server->addWidget(_baseUrl);
    column->addWidget(_serverSection);

    // ---- the page: the card centred in a scrolling area over the glows ----
    auto *scroll = _scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("loginScroll"));
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    auto *content = new QWidget;
    auto *centre = new QGridLayout(content);
    centre->setContentsMargins(24, 56, 24, 40);
    centre->addWidget(card, 0, 0, Qt::AlignCenter);
    scroll->setWidget(content);
    // setWidget turns the content's background on; the glows must show through.
    content->setAutoFillBackground(false);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(scroll);

    _themeSwitch = new ui::Button(QString(), ui::Button::Kind::text, Role::textSecondary, this);
    _themeSwitch->setObjectName(QStringLiteral("themeSwitch"));
    _themeSwitch->setPadding(10, 10);
    _themeSwitch->raise();

    _debounce = new QTimer(this);
    _debounce->setSingleShot(true);
    _debounce->setInterval(kDemoDelayMs);

    // ---- wiring ----
    connect(_signInButton, &QAbstractButton::clicked, this, [this] { _submit(); });
    connect(_email, &QLineEdit::returnPressed, this, [this] { _submit(); });
    connect(_password, &QLineEdit::returnPressed, this, [this] { _submit(); });
    connect(_verifyButton, &QAbstractButton::clicked, this, [this] { _verify(); });
    connect(_code, &QLineEdit::returnPressed, this, [this] { _verify(); });
    connect(_challengeBack, &QAbstractButton::clicked, this, [this] { _cancelChallenge(); });
    connect(_openDemoButton, &QAbstractButton::clicked, this, [this] { _openDemo(); });
    // Each link hands the keyboard to what it opens, or back to the link
    // that opened it.
    connect(_adminLink, &QAbstractButton::clicked, this, [this] {
        _adminForm = true;
        _focusNext = _email;
        _refresh();
    });
    connect(_backToDemo, &QAbstractButton::clicked, this, [this] {
        _adminForm = false;
        _focusNext = _adminLink;
        _refresh();
    });
    connect(_eye, &QAction::triggered, this, [this] {
        _obscure = !_obscure;
        _refresh();
    });
    connect(_serverLink, &QAbstractButton::clicked, this, [this] {
        _showServer = !_showServer;
        _refresh();
        if (_showServer)
            _baseUrl->setFocus();
    });
    // Only edits by the user count, not the text set when the page opens.
    connect(_baseUrl, &QLineEdit::textEdited, this, &LoginScreen::_onBaseUrlChanged);
    // Enter asks at once; a delayed question still pending asks again later.
    connect(_baseUrl, &QLineEdit::returnPressed, this, [this] { _refreshDemo(); });
    connect(_debounce, &QTimer::timeout, this, [this] { _refreshDemo(); });
    connect(_themeSwitch, &QAbstractButton::clicked, this, [this] {
        if (_state)
            _state->toggleTheme();
    });
    if (_state)
        connect(_state, &AppState::changed, this, &LoginScreen::_refreshThemeSwitch);

    _refreshThemeSwitch();
    _refresh();
}

LoginScreen::~LoginScreen()
{
    _debounce->stop();
}

void LoginScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _placeThemeSwitch();
    if (_shownOnce)
        return;
    _shownOnce = true;
    if (_state)
        _baseUrl->setText(_state->baseUrl());
    _refresh();
    _refreshDemo();
}

void LoginScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _placeThemeSwitch();
}

void LoginScreen::_placeThemeSwitch()
{
    _themeSwitch->adjustSize();
    _themeSwitch->move(width() - _themeSwitch->width() - 16, 16);
    _themeSwitch->raise();
}

void LoginScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VisionColors &c = vc();
    p.fillRect(rect(), c.background);
    // Two glows behind the card, partly outside the window.
    QColor accent = QColor::fromRgba(brand::accent);
    accent.setAlpha(c.isDark ? 0x59 : 0x40);
    paintGlow(p, QPointF(width() - 60, 40), 620, accent);
    QColor green = QColor::fromRgba(kGlowGreen);
    green.setAlpha(c.isDark ? 0x73 : 0x33);
    paintGlow(p, QPointF(40, height() - 20), 560, green);
}

QString LoginScreen::_baseUrlText() const
{
    return _baseUrl->text().trimmed();
}

QString LoginScreen::_unreachable(const QString &server, std::exception_ptr failure)
{
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        text = errorText(e);
    } catch (...) {
        text = QStringLiteral("Unknown error");
    }
    return QStringLiteral("Could not reach ") + server + QStringLiteral(".\n") + text;
}

void LoginScreen::_submit()
{
    if (_busy || _demoBusy || !_state)
        return;
    const QString email = _email->text().trimmed();
    const QString password = _password->text(); // as typed: blanks may belong to it
    const QString server = _baseUrlText();
    AppState *state = _state;
    _error.reset();
    // A completed sign-in makes the session notify; the redirect then
    // closes this page.
    ui::act(this, [state, email, password, server] { return state->login(email, password, server); },
            {.busy = &_busy, .changed = [this] { _refresh(); },
             .failed = [this, server](std::exception_ptr failure) {
                 _showError(_signInError(server, failure, kIncorrectPassword));
             }},
            [this, server](std::optional<LoginMfaRequired> challenge) {
                if (!challenge)
                    return;
                _mfaToken = challenge->mfaToken;
                _challengeServer = server;
                _code->clear();
                _refresh();
            });
}

void LoginScreen::_verify()
{
    if (!_mfaToken || _busy || _demoBusy || !_state)
        return;
    const QString code = _code->text().trimmed();
    if (code.isEmpty()) {
        _showError(kEnterCode);
        return;
    }
    const QString token = *_mfaToken;
    const QString server = _challengeServer;
    AppState *state = _state;
    _error.reset();
    ui::act(this, [state, token, code] { return state->verifyTwoSv(token, code); },
            {.busy = &_busy, .changed = [this] { _refresh(); },
             .failed = [this, server](std::exception_ptr failure) {
                 _showError(_signInError(server, failure, kLoginInvalidCode));
             }});
}

void LoginScreen::_showError(const QString &text)
{
    _error = text;
    _errorToTell = true;
    _refresh();
}

void LoginScreen::_cancelChallenge()
{
    if (_busy)
        return;
    _mfaToken.reset();
    _code->clear();
    _error.reset();
    _focusNext = _email;
    _refresh();
}

void LoginScreen::_openDemo()
{
    if (_busy || _demoBusy || !_state)
        return;
    const QString server = _baseUrlText();
    AppState *state = _state;
    _error.reset();
    ui::act(this, [state, server] { return state->loginAsVisitor(server); },
            {.busy = &_demoBusy, .changed = [this] { _refresh(); },
             .failed = [this, server](std::exception_ptr failure) {
                 _showError(_demoError(server, failure));
             }});
}

void LoginScreen::_refreshDemo()
{
    const QString server = _baseUrlText();
    if (server.isEmpty() || !_state)
        return; // nothing to ask: the page keeps what it shows
    AppState *state = _state;
    // Never fails; the newest question wins, so a slow answer for an
    // address the user has since replaced is dropped.
    _demo.start([state, server] { return state->demoBanner(server); }, [this](DemoBanner &banner) {
        if (!banner.enabled)
            _adminForm = false;
    });
}

QString LoginScreen::_signInError(const QString &server, std::exception_ptr failure, const QString &refused)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return (e.statusCode == 400 || e.statusCode == 401) ? refused : e.message;
    } catch (...) {
        return _unreachable(server, failure);
    }
}

QString LoginScreen::_demoError(const QString &server, std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        if (e.statusCode == 503)
            return kDemoFull;
        if (e.statusCode == 404)
            return kNoDemo;
        return e.message;
    } catch (...) {
        return _unreachable(server, failure);
    }
}

void LoginScreen::_onBaseUrlChanged(const QString &)
{
    // Restarted on every edit: only the last edit of a burst asks, and the
    // timer reads the field when it fires.
    _debounce->start();
}

void LoginScreen::_refreshThemeSwitch()
{
    const bool dark = !_state || _state->themeMode() == ThemeMode::dark;
    _themeSwitch->setIconName(dark ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"));
    _themeSwitch->setToolTip(dark ? QStringLiteral("Switch to light mode")
                                  : QStringLiteral("Switch to dark mode"));
    _placeThemeSwitch();
}

void LoginScreen::_refresh()
{
    const bool demoEnabled = _demoEnabled();
    const bool challenge = _mfaToken.has_value();
    if (challenge)
        _subtitle->setText(QStringLiteral("Two-step verification"));
    else if (demoEnabled)
        _subtitle->setText(QStringLiteral("Explore a live RUVO demo"));
    else
        _subtitle->setText(QStringLiteral("Sign in to your dashboard"));

    // The auth section, first case that applies: waiting, challenge, the
    // demo offer and/or the password form.
    const bool waiting = !_demo.hasValue();
    const bool offer = !waiting && !challenge;
    const bool showDemo = offer && demoEnabled;
    const bool showForm = offer && (!demoEnabled || _adminForm);
    const bool formWasHidden = _passwordForm->isHidden();
    const bool challengeWasHidden = _challengeSection->isHidden();
    // What comes is shown first, then the keyboard moves, then what goes is
    // hidden: the focus never passes by a control on its way out, which a
    // reader would announce.
    const std::pair<QWidget *, bool> parts[] = {{_waiting, waiting},
                                                {_challengeSection, !waiting && challenge},
                                                {_demoBox, showDemo},
                                                {_adminLink, showDemo && !_adminForm},
                                                {_passwordForm, showForm},
                                                {_backToDemo, demoEnabled}};
    for (const auto &[part, on] : parts)
        if (on)
            part->setVisible(true);

    // Focus: the e-mail field the first time it shows with the demo off,
    // the code field whenever the challenge opens, else what a link asked
    // for. Never while the user is typing a server address: the next keys
    // would land in the e-mail field.
    QWidget *focusTo = _focusNext && _focusNext->isVisibleTo(this) ? _focusNext.data() : nullptr;
    if (_focusNext && !focusTo) // it did not show: the first control that did
        for (QWidget *w : {static_cast<QWidget *>(_email), static_cast<QWidget *>(_adminLink)})
            if (w->isVisibleTo(this)) {
                focusTo = w;
                break;
            }
    _focusNext = nullptr;
    if (showForm && formWasHidden && !demoEnabled && !_emailFocused && !_baseUrl->hasFocus()) {
        _emailFocused = true;
        focusTo = _email;
    }
    if (!waiting && challenge && challengeWasHidden)
        focusTo = _code;
    if (focusTo)
        focusTo->setFocus(Qt::OtherFocusReason);

    for (const auto &[part, on] : parts)
        if (!on)
            part->setVisible(false);

    _demoLine->setText(QStringLiteral("No signup required. Data resets every ") +
                       QString::number(_demo.get().purgeIntervalHours.value_or(4)) + QStringLiteral("h."));

    // The password stays hidden unless the user asked to see it.
    _password->setEchoMode(_obscure ? QLineEdit::Password : QLineEdit::Normal);
    _eye->setIcon(ui::themedIcon(_obscure ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                 Role::textSecondary));
    _eye->setToolTip(_obscure ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
    _eye->setText(_eye->toolTip()); // the name of its button inside the field

    // One sign-in action at a time: every main button is off while either runs.
    const bool anyBusy = _busy || _demoBusy;
    // A pressed button that turns off would pass the keyboard on to
    // whatever follows it; the field it answers for holds it meanwhile, and
    // a failure finds the user there.
    if (anyBusy && _signInButton->hasFocus())
        _password->setFocus(Qt::OtherFocusReason);
    if (anyBusy && _verifyButton->hasFocus())
        _code->setFocus(Qt::OtherFocusReason);
    static_cast<account::GradientButton *>(_signInButton)->setRunning(_busy);
    static_cast<account::GradientButton *>(_verifyButton)->setRunning(_busy);
    static_cast<account::GradientButton *>(_openDemoButton)->setRunning(_demoBusy);
    _signInButton->setEnabled(!anyBusy);
    _verifyButton->setEnabled(!anyBusy);
    _openDemoButton->setEnabled(!anyBusy);
    _challengeBack->setEnabled(!_busy);

    // The text first: it is read out as the box shows.
    const bool errorShown = _errorBox->isVisible();
    _errorText->setText(_error.value_or(QString()));
    _errorBox->setVisible(_error.has_value());
    if (_error && errorShown && _errorToTell)
        ui::alert(_errorText); // shown already: told again, as it answers a press
    const bool reveal = _error && _errorToTell;
    _errorToTell = false;

    _serverLink->setText(_showServer ? QStringLiteral("Hide server") : QStringLiteral("Change server"));
    _serverLink->updateGeometry();
    _serverSection->setVisible(_showServer);

    if (reveal)
        _revealError();
}

void LoginScreen::_revealError()
{
    // Laid out at once, from the box outwards (the card, the page, then the
    // scrolled area sizes the page), so the scroll reaches its new place.
    for (QWidget *w = _errorBox->parentWidget(); w && w != _scroll; w = w->parentWidget())
        if (w->layout())
            w->layout()->activate();
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(_scroll, &relayout);
    _scroll->ensureWidgetVisible(_errorBox, 0, 16);
}

} // namespace ruvo

#include "moc_login_screen.cpp"
