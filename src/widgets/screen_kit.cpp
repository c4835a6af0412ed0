/*
 * Runs the screens' loads, dialogs and answers so that callbacks do not reach a screen that has
 * gone. Dialog coroutines and reload chains hold their owner through a QPointer and look at it
 * again after a wait. A failed load becomes a LoadState by the rule given, and viewOf() turns that
 * state into what a view shows. Answers pass through one shared turn queue that resumes their
 * coroutines. Screen adds keyboard order, load triggers and short ways to the navigator and
 * dialogs.
 */
#include "widgets/screen_kit.h"

#include "core/turn_queue.h"
#include "theme/focus_ring.h"
#include "widgets/layout_util.h"
#include "widgets/snack.h"

#include <QCoreApplication>
#include <QEvent>

namespace ruvo::ui {

namespace kit {

ApiClient sessionClient()
{
    if (ScreenContext *c = screenContext())
        return c->api();
    // No session: every request fails as an argument error, nothing is sent.
    return ApiClient(QString());
}

std::optional<QString> currentOrganisation()
{
    ScreenContext *c = screenContext();
    return c ? c->currentOrganisationId() : std::nullopt;
}

void failLoad(LoadState &state, LoadRule rule, std::exception_ptr failure)
{
    // Both flags are reset first, so a feature found missing by an earlier load does not stick;
    // the feature case alone may set missing again, and then leaves error empty.
    state.loading = false;
    state.missing = false;
    switch (rule) {
    case LoadRule::plain:
        state.error = loadErrorText(failure);
        break;
    case LoadRule::permission:
        state.error = permissionLoadErrorText(failure);
        break;
    case LoadRule::availability:
        state.error = availabilityLoadErrorText(failure);
        break;
    case LoadRule::feature: {
        const FeatureLoadFailure f = featureLoadError(failure);
        state.missing = f.missing;
        state.error = f.missing ? std::nullopt : std::optional<QString>(f.text);
        break;
    }
    }
}

void chainReloads(QPointer<QWidget> owner, std::vector<Reload> reloads, size_t i, std::function<void()> end)
{
    if (!owner)
        return;
    if (i >= reloads.size()) {
        if (end)
            end();
        return;
    }
    const Reload reload = reloads[i];
    reload.start();
    // The next reload starts when this one settles, not beside it. With two reloads the index runs
    // 0, 1, and at 2 the end callback is called; if the owner goes in between, the chain stops
    // without calling it.
    reload.whenSettled([owner, reloads, i, end] { chainReloads(owner, reloads, i + 1, end); });
}

StateView::State viewOf(const LoadState &state, bool empty, const QString &emptyMessage,
                        std::function<void()> retry)
{
    // A missing feature wins over loading and error, and carries no retry callback.
    if (state.missing)
        return {.loading = false, .error = std::nullopt, .empty = true, .emptyMessage = kNotAvailableText};
    return {.loading = state.loading, .error = state.error, .empty = empty, .emptyMessage = emptyMessage,
            .onRetry = std::move(retry)};
}

namespace {

// The answers waiting for their turn, pace::kAnswerTurns turns each.
pace::TurnQueue<std::coroutine_handle<>> &answerTurns()
{
    static pace::TurnQueue<std::coroutine_handle<>> turns(pace::Pace::spaced(pace::kAnswerTurns),
                                                          [](std::coroutine_handle<> &next) {
                                                              next.resume();
                                                              return true;
                                                          });
    return turns;
}

} // namespace

namespace {
quint64 gAnswersTaken = 0;
} // namespace

quint64 answersTaken() { return gAnswersTaken; }

AnswerTaken::~AnswerTaken() { ++gAnswersTaken; }

bool AnswerTurn::await_ready() const noexcept
{
    if (!QCoreApplication::instance())
        return true; // no event loop to wait for
    return answerTurns().enterNow();
}

// The coroutine is not resumed here: its handle is queued, and the queue's callback resumes it.
void AnswerTurn::await_suspend(std::coroutine_handle<> waiting) { answerTurns().push(waiting); }

bool isCancelled(std::exception_ptr failure)
{
    try {
        // An exception_ptr gives up its type only by being rethrown, so failure must hold an
        // exception; a null one is undefined behaviour.
        std::rethrow_exception(failure);
    } catch (const Cancelled &) {
        return true;
    } catch (...) {
        return false;
    }
}

QCoro::Task<void> confirmThen(QPointer<QWidget> owner, Confirmation confirmation, std::function<void()> next)
{
    if (!owner)
        co_return;
    auto asked = confirm(owner, confirmation);
    const bool yes = co_await std::move(asked);
    if (yes && owner && next)
        next();
}

QCoro::Task<void> dialogThen(QPointer<QWidget> owner, QDialog *dialog, std::function<void()> accepted,
                             std::function<void()> closed)
{
    auto shown = execDialog(dialog);
    const int result = co_await std::move(shown);
    // With the owner gone neither callback runs. Otherwise closed runs whatever the result, after
    // accepted when the dialog was accepted.
    if (!owner)
        co_return;
    if (result == QDialog::Accepted && accepted)
        accepted();
    if (closed)
        closed();
}

} // namespace kit

Screen::Screen(QWidget *parent) : QWidget(parent) {}

bool Screen::focusNextPrevChild(bool next)
{
    if (FocusRing::keepFromDisabled(this))
        return true;
    if (!_readingOrder)
        return QWidget::focusNextPrevChild(next);
    // Rows and chips are made when their data comes, after the controls
    // below them: Tab follows the screen as it is laid out now.
    const std::vector<ReadingStop> order = chainInReadingOrder(this);
    // The focus held for a control that turned busy: Tab goes on from
    // where that control stood, also once its row was built anew.
    if (const std::optional<QRect> spot = FocusRing::takeParkedSpot(this); spot && focusBeside(order, *spot, next))
        return true;
    return QWidget::focusNextPrevChild(next);
}

void Screen::followOrganisation(std::function<void()> load)
{
    // A second call replaces the first load rule; deleting the old scope also removes its event
    // filter and ends its session subscription, which lives as long as its receiver.
    delete _orgScope;
    _orgScope = new OrgScope(this, std::move(load));
}

void Screen::loadWhenShown(std::function<void()> load)
{
    // Loads on the first show only.
    class Once : public QObject {
    public:
        Once(QWidget *screen, std::function<void()> load) : QObject(screen), _load(std::move(load))
        {
            screen->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show && _load) {
                // Emptied before the call, so a Show event raised while the load runs finds
                // nothing to start. The running load lives in a local, apart from this object.
                auto load = std::exchange(_load, {});
                watched->removeEventFilter(this);
                load();
            }
            return false;
        }

    private:
        std::function<void()> _load;
    };
    // A visible screen has no first Show event left to wait for, so it loads now. Otherwise the
    // screen owns the watcher as its parent.
    if (isVisible())
        load();
    else
        new Once(this, std::move(load));
}

void openDialog(QWidget *owner, QDialog *dialog, std::function<void()> accepted, std::function<void()> closed)
{
    // The task is not kept: a QCoro task starts at once and runs on after its Task object is
    // destroyed.
    kit::dialogThen(owner, dialog, std::move(accepted), std::move(closed));
}

void Screen::openDialog(QDialog *dialog, std::function<void()> accepted, std::function<void()> closed)
{
    ui::openDialog(this, dialog, std::move(accepted), std::move(closed));
}

void Screen::_snack(const QString &message) { ui::_snack(this, message); }

void Screen::_go(const QString &path)
{
    if (Navigator *n = navigatorFor(this))
        n->go(path);
}

void Screen::_push(const QString &path, Attached attached)
{
    if (Navigator *n = navigatorFor(this))
        n->push(path, std::move(attached));
}

} // namespace ruvo::ui

#include "moc_screen_kit.cpp"
