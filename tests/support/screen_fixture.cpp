/*
 * Drives a screen in tests as a user would, over a real session that talks to the fake server. A
 * test scripts its answers, calls signIn() to build storage, state and context on top of each
 * other, and then shows a screen whose widgets are found by object name and clicked with simulated
 * mouse events. The navigator and the context are registered with the ui code as plain pointers,
 * so the destructor unregisters them before the objects go. The request count taken at the end of
 * signIn() is what lets screenRequests() list the screen's own traffic.
 */
#include "support/screen_fixture.h"

#include "api/http.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/confirm_dialog.h"
#include "widgets/snack.h"
#include "widgets/vision_widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

namespace ruvo::test {

// Setting depth back to 1 makes canPop() false again, however many pushes came before.
void RecordingNavigator::go(const QString &path)
{
    log << QStringLiteral("go ") + path;
    depth = 1;
    _path = path;
}

void RecordingNavigator::push(const QString &path, Attached attached)
{
    log << QStringLiteral("push ") + path;
    lastAttached = std::move(attached);
    ++depth;
    _path = path;
}

void RecordingNavigator::pop()
{
    log << QStringLiteral("pop");
    --depth;
}

void clickItem(QAbstractItemView *view, int row, QPoint at)
{
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // view. QPoint::isNull() is true for (0, 0), so that point also means the middle of the row.
    const QRect r = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at.isNull() ? r.center() : at);
}

void clickCheck(ui::RecordList *list, int row) { clickItem(list, row, list->rowGeometry(row).check.center()); }

void clickAction(ui::RecordList *list, int row, int action)
{
    // The index counts from 0 and must be within the actions the row has.
    clickItem(list, row, list->rowGeometry(row).actions[size_t(action)].center());
}

ScreenFixture::ScreenFixture() : _savedHome(qgetenv("HOME"))
{
    qputenv("HOME", _home.path().toUtf8());
    ThemeController::instance().setMode(ThemeMode::dark, false);
    ui::SnackHost::setDisplayMs(60'000);
    ui::setNavigator(&navigator);
}

// Tears down in the reverse order of signIn(): the screen goes first, while the session it uses
// still exists, then the context, which holds a plain pointer to the state, then the state, which
// was built on a reference to the storage.
ScreenFixture::~ScreenFixture()
{
    close();
    ui::setScreenContext(nullptr);
    ui::setNavigator(nullptr);
    _context.reset();
    _state.reset();
    _storage.reset();
    // Timeouts are shared by the whole process, so a value set in one test would otherwise reach
    // the next.
    http::timeouts() = {};
    ThemeController::instance().setMode(ThemeMode::dark, false);
    qputenv("HOME", _savedHome);
}

QString shownState(ui::ContentStack *stack)
{
    ui::StateView *state = stack->stateView();
    switch (state->shown()) {
    case ui::StateView::Shown::loading:
        return QStringLiteral("spinner");
    case ui::StateView::Shown::error:
        return state->findChild<QLabel *>(QStringLiteral("stateErrorText"))->text();
    case ui::StateView::Shown::empty:
        return state->findChild<QLabel *>(QStringLiteral("stateEmpty"))->text();
    // No state is shown in place of the content, so the content itself is what the user sees.
    case ui::StateView::Shown::nothing:
        break;
    }
    return QStringLiteral("content");
}

QStringList shownFieldErrors(QWidget *dialog)
{
    QStringList shown;
    for (auto *l : dialog->findChildren<QLabel *>(QStringLiteral("fieldError")))
        if (l->isVisibleTo(dialog))
            shown << l->text();
    return shown;
}

// Call this before signIn(), whose bootstrap needs the answers. Only null picks a default: passing
// Json::array() for the organisations gives an account with none.
void ScreenFixture::serveAccount(Json user, Json organisations)
{
    if (user.is_null())
        user = {{"id", "u1"}, {"email", "ann@example.com"}, {"full_name", "Ann Lee"},
                {"is_superuser", true}, {"is_active", true}};
    if (organisations.is_null())
        organisations = Json::array({{{"id", "o1"}, {"name", "Acme"}}, {{"id", "o2"}, {"name", "Beta"}}});
    server.on("GET", "/users/me", Scripted::json(user));
    server.on("GET", "/utils/version", Scripted::json({{"version", "2.4.1"}}));
    server.on("GET", "/organisations/", Scripted::json(organisations));
}

AppState *ScreenFixture::signIn(bool withToken, const QString &baseUrl)
{
    _credentials = std::make_shared<MemoryCredentialStore>();
    _storage = std::make_unique<AppStorage>(_credentials);
    // The settings are stored before AppState exists, so bootstrap() finds them as if left by an
    // earlier run.
    runSync(_storage->setString(QStringLiteral("base_url"), baseUrl.isEmpty() ? server.baseUrl() : baseUrl));
    if (withToken)
        runSync(_storage->setString(QStringLiteral("access_token"), QStringLiteral("tok")));
    _state = std::make_unique<AppState>(*_storage);
    // Connected before bootstrap() so that a theme change announced during it is applied too. The
    // state is also the receiver, so the connection ends with it.
    QObject::connect(_state.get(), &AppState::changed, _state.get(),
                     [s = _state.get()] { ThemeController::instance().setMode(s->themeMode(), false); });
    runSync(_state->bootstrap());
    // If bootstrap made 3 requests, this is 3 and screenRequests() starts at index 3.
    _signInRequests = server.requests().size();
    _context = std::make_unique<SessionContext>(_state.get());
    ui::setScreenContext(_context.get());
    return _state.get();
}

// An id that matches no organisation changes nothing and does not fail the test.
void ScreenFixture::selectOrganisation(const QString &id)
{
    for (const Organisation &org : _state->organisations())
        if (org.id == id)
            runSync(_state->selectOrganisation(org));
}

void ScreenFixture::_show(QWidget *screen, QSize size)
{
    close();
    _screen = screen;
    screen->resize(size);
    screen->show();
    // A window that is not exposed in time only logs a warning; the test goes on.
    if (!QTest::qWaitForWindowExposed(screen))
        qWarning("the screen was not exposed");
}

void ScreenFixture::close()
{
    // The QPointer is null if the screen has already been deleted elsewhere, and deleting null
    // does nothing.
    delete _screen.data();
    _screen = nullptr;
}

bool ScreenFixture::visible(const QString &name) const
{
    // tryFind() and not find(): a missing widget means false here, not a failed test.
    QWidget *w = tryFind(name);
    return w && w->isVisibleTo(_screen);
}

bool ScreenFixture::answerConfirmation(bool yes, QString *title, QString *message, QString *raw)
{
    ui::ConfirmDialog *dialog = nullptr;
    QElapsedTimer clock;
    clock.start();
    // Polls about every 10 ms for up to 5 seconds, since the dialog may open only after an answer
    // arrives. It may be a window of its own or a child of the screen, so both places are
    // searched.
    while (clock.elapsed() < 5000) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<ui::ConfirmDialog *>(w); d && d->isVisible())
                dialog = d;
        if (!dialog && _screen)
            if (auto *d = _screen->findChild<ui::ConfirmDialog *>(); d && d->isVisible())
                dialog = d;
        if (dialog)
            break;
        QTest::qWait(10);
    }
    if (!dialog)
        return false;
    // The texts are read before the click, because answering may close the dialog and take its
    // labels along.
    if (title)
        *title = dialog->findChild<QLabel *>(QStringLiteral("confirmTitle"))->text();
    const QString sentence = dialog->findChild<QLabel *>(QStringLiteral("confirmMessage"))->text();
    if (raw)
        *raw = sentence;
    if (message) {
        // As read: the marks that isolate a quoted name show nothing.
        *message = sentence;
        message->removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    }
    QTest::mouseClick(yes ? dialog->yesButton() : dialog->noButton(), Qt::LeftButton);
    return true;
}

QString ScreenFixture::snack() const
{
    auto *host = _screen ? ui::SnackHost::find(_screen->window()) : nullptr;
    return host ? host->currentMessage() : QString();
}

QStringList ScreenFixture::snacks() const
{
    auto *host = _screen ? ui::SnackHost::find(_screen->window()) : nullptr;
    if (!host)
        return {};
    QStringList all;
    if (!host->currentMessage().isEmpty())
        all << host->currentMessage();
    return all + host->pending();
}

QList<QByteArray> ScreenFixture::screenRequests() const
{
    const QList<QByteArray> all = server.lines();
    return all.mid(_signInRequests);
}

} // namespace ruvo::test
