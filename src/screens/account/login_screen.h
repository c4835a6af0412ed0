#pragma once
// The sign-in page: password sign-in, the two-step verification challenge
// that may follow it, the public demo entry when the chosen server runs a
// demo, the server address, and the theme switch.
//
// The page never navigates: a completed sign-in makes the session notify,
// and the redirect replaces "/login" with "/". It reads the session once
// when first shown (for the server address) and again for each action;
// only the theme switch follows the session's notifications.

#include "core/errors.h"
#include "widgets/screen_kit.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QAction;
class QTimer;
class QAbstractButton;
class QScrollArea;

namespace ruvo {

class AppState;

namespace ui {
class Button;
class TextLabel;
class Spinner;
} // namespace ui

class LoginScreen : public ui::Screen {
    Q_OBJECT
public:
    explicit LoginScreen(AppState *state, QWidget *parent = nullptr);
    ~LoginScreen() override;

    // How long the server field waits after the last edit before it asks
    // the server about its demo.
    static constexpr int kDemoDelayMs = 600;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _submit();
    void _verify();
    void _cancelChallenge();
    // Shows a failure in the error box and reads it out.
    void _showError(const QString &text);
    void _openDemo();
    void _refreshDemo();
    bool _demoEnabled() const { return _demo.hasValue() && _demo.get().enabled; }
    void _onBaseUrlChanged(const QString &text);

    QString _baseUrlText() const;
    static QString _unreachable(const QString &server, std::exception_ptr failure);
    // A failed sign-in or code: 400 and 401 give `refused`.
    static QString _signInError(const QString &server, std::exception_ptr failure, const QString &refused);
    static QString _demoError(const QString &server, std::exception_ptr failure);
    // Brings every control in line with the fields.
    void _refresh();
    // Scrolls the page so that the error box is in view.
    void _revealError();
    void _refreshThemeSwitch();
    void _placeThemeSwitch();

    QPointer<AppState> _state;

    // ---- the page's state ----
    bool _busy = false;
    bool _demoBusy = false;
    bool _obscure = true;
    bool _showServer = false;
    std::optional<QString> _error;
    // A failure just came: told to assistive technology even when the box
    // already showed one.
    bool _errorToTell = false;
    std::optional<QString> _mfaToken;
    // The server the password step went to: the code goes there too, so a
    // failure of the code names it even if the field was edited since.
    QString _challengeServer;
    ui::Loader<DemoBanner> _demo{this, [this] { _refresh(); }};
    bool _adminForm = false;
    QTimer *_debounce = nullptr;
    bool _shownOnce = false;
    bool _emailFocused = false;
    // Where the keyboard goes once the next refresh has shown it (the
    // control that a press of a link brings up).
    QPointer<QWidget> _focusNext;

    // ---- controls ----
    QLineEdit *_email;
    QLineEdit *_password;
    QLineEdit *_code;
    QLineEdit *_baseUrl;
    QAction *_eye;
    ui::Button *_themeSwitch;
    ui::TextLabel *_subtitle;
    QWidget *_waiting;
    QWidget *_challengeSection;
    QWidget *_demoBox;
    ui::TextLabel *_demoLine;
    QAbstractButton *_openDemoButton;
    ui::Button *_adminLink;
    QWidget *_passwordForm;
    ui::Button *_backToDemo;
    QAbstractButton *_signInButton;
    QAbstractButton *_verifyButton;
    ui::Button *_challengeBack;
    QWidget *_errorBox;
    ui::TextLabel *_errorText;
    ui::Button *_serverLink;
    QWidget *_serverSection;
    QScrollArea *_scroll;
};

} // namespace ruvo
