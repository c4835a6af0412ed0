#pragma once
// What every screen test starts from: a private HOME, the fake server, a
// session signed in against it with the root's wiring (the screens reach it
// through the same adapter as in the program), a recording navigator, and
// the ways a user meets a screen: finding widgets by name, answering a
// confirmation, reading the snack bar.
//
//   ScreenFixture f;
//   f.server.on("GET", "/organizations/o1/tag-skus-catalog/", Scripted::json(Json::array()));
//   f.signIn();
//   auto *screen = f.show(new TagSkusScreen);
//   QTRY_COMPARE(f.text("listCount"), "0 SKU(s)");

#include "api/credential_store.h"
#include "api/storage.h"
#include "app/screen_bridges.h"
#include "core/json.h"
#include "state/app_state.h"
#include "support/fake_server.h"
#include "widgets/record_list.h"

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>
#include <type_traits>
#include <vector>

namespace ruvo::ui {
class ContentStack;
}

namespace ruvo::test {

// Records navigation instead of moving.
class RecordingNavigator : public ui::Navigator {
public:
    QStringList log; // "go /tags", "push /tags/t1", "pop"
    Attached lastAttached;
    int depth = 1;
    void go(const QString &path) override;
    void push(const QString &path, Attached attached) override;
    bool canPop() const override { return depth > 1; }
    void pop() override;
    QString currentPath() const override { return _path; }

private:
    QString _path = QStringLiteral("/");
};

// Clicks on an item of a record view (a row list or a card grid): at its
// middle, or at a point of the viewport.
void clickItem(QAbstractItemView *view, int row, QPoint at = {});
// The field messages a form dialog shows now, top to bottom.
QStringList shownFieldErrors(QWidget *dialog);
// What a content area shows: "spinner", its error or empty text, or
// "content".
QString shownState(ui::ContentStack *stack);
// Clicks on a row's check box, or on one of its actions.
void clickCheck(ui::RecordList *list, int row);
void clickAction(ui::RecordList *list, int row, int action);

class ScreenFixture {
public:
    ScreenFixture();
    ~ScreenFixture();
    ScreenFixture(const ScreenFixture &) = delete;
    ScreenFixture &operator=(const ScreenFixture &) = delete;

    FakeServer server;
    RecordingNavigator navigator;

    // The account, version and organisations the sign-in fetches (orgs: a
    // list of {id, name}; by default o1 "Acme" and o2 "Beta").
    void serveAccount(Json user = {}, Json organisations = {});
    // A session from stored settings with token "tok" (or none: signed out)
    // against the fake server (bootstrap), registered for the screens; or
    // against another server at `baseUrl` (a benchmark's server process).
    AppState *signIn(bool withToken = true, const QString &baseUrl = {});
    AppState *state() const { return _state.get(); }
    // The session as the screens see it (registered by signIn()).
    ui::ScreenContext *context() const { return _context.get(); }
    MemoryCredentialStore &credentials() const { return *_credentials; }
    // Selects the organisation of that id (notifies, as a switch does).
    void selectOrganisation(const QString &id);

    // Shows a screen in a window of that size; the fixture owns it.
    template <typename W> W *show(W *screen, QSize size = QSize(1200, 800))
    {
        _show(screen, size);
        return screen;
    }
    QWidget *screen() const { return _screen; }
    // Closes and deletes the shown screen.
    void close();

    // A child of the shown screen by object name. When absent it fails the
    // test function, which goes on to its next check and returns there:
    // the program's other test functions still run. Meanwhile the caller
    // gets a stand-in widget of that type that is in no window (so that a
    // call on it does not crash the program), or null for a type that
    // cannot be made bare; a caller of such a type checks with QVERIFY.
    template <typename T = QWidget> T *find(const QString &name) const
    {
        if (T *found = _screen ? _screen->findChild<T *>(name) : nullptr)
            return found;
        QTest::qFail(qPrintable(QStringLiteral("no widget named ") + name), __FILE__, __LINE__);
        if constexpr (std::is_default_constructible_v<T> && std::is_base_of_v<QWidget, T>) {
            T *standIn = new T;
            _standIns.emplace_back(standIn);
            return standIn;
        } else {
            return nullptr;
        }
    }
    template <typename T = QWidget> T *tryFind(const QString &name) const
    {
        return _screen ? _screen->findChild<T *>(name) : nullptr;
    }
    QString text(const QString &name) const
    {
        const QLabel *label = find<QLabel>(name);
        return label ? label->text() : QString();
    }
    bool visible(const QString &name) const;

    // Waits for the open confirmation dialog and answers it; false when none
    // opened in time. `message` is the sentence as read (without the
    // invisible marks that isolate a quoted name), `raw` as the label holds
    // it.
    bool answerConfirmation(bool yes, QString *title = nullptr, QString *message = nullptr,
                            QString *raw = nullptr);
    // The snack bar's current message ("" when none), and it with the ones
    // waiting their turn (messages stay a minute in tests, so none is lost).
    QString snack() const;
    QStringList snacks() const;

    // Requests the server saw as "METHOD /path?query" lines, without the
    // sign-in's own.
    QList<QByteArray> screenRequests() const;

private:
    void _show(QWidget *screen, QSize size);

    QTemporaryDir _home;
    QByteArray _savedHome;
    std::shared_ptr<MemoryCredentialStore> _credentials;
    std::unique_ptr<AppStorage> _storage;
    std::unique_ptr<AppState> _state;
    std::unique_ptr<SessionContext> _context;
    QPointer<QWidget> _screen;
    qsizetype _signInRequests = 0;
    // What find() handed out for widgets that were missing.
    mutable std::vector<std::unique_ptr<QWidget>> _standIns;
};

} // namespace ruvo::test
