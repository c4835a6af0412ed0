/*
 * Lists the server's API tokens, revokes them one at a time and issues new ones for the selected
 * organisation. The screen turns each token's JSON into a list row and gives the list its request
 * and its revoke command. Issuing runs through two dialogs in turn: the form collects name,
 * lifetime and scopes and posts them, then its reply goes to a second dialog that shows the
 * secret. The list reloads once that second dialog has closed, or at once when the reply holds no
 * secret. In the form, one vector of scopes is the state; the scope rows are widgets rebuilt from
 * it after a row is added or removed.
 */
#include "screens/system/api_tokens_screen.h"
#include "screens/system/system_hub.h"

#include "core/readers.h"
#include "theme/app_theme.h"
#include "widgets/layout_util.h"
#include "widgets/looks.h"
#include "widgets/page_title_row.h"
#include "widgets/text_view.h"
#include "widgets/tool_page.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace ruvo {

namespace {

const QString kNever = QStringLiteral("never");
constexpr int kMaxScopesShown = 6;
constexpr int kTokenRowHeight = 84;

// A token without a usable id gives an empty text. Besides identifying rows, this is the fallback
// subject of the revoke question when a token has no name.
QString idOf(const Json &token) { return read::firstText(token, "id").value_or(QString()); }

// The once-only display of a new token: only "Close" ends it. The token
// shows whole, in monospace, wrapped at any character when it must wrap
// (a break at a hyphen would read as part of it), selectable as one text;
// "Copy" puts exactly that text on the clipboard.
class TokenDialog : public ui::AppDialog {
public:
    TokenDialog(QWidget *parent, const QString &token) : ui::AppDialog(parent)
    {
        setObjectName(QStringLiteral("tokenDialog"));
        setClosesOnlyByButtons(true);
        setFixedWidth(420);
        QVBoxLayout *column = contentLayout();
        column->setSpacing(0);
        ui::TextLabel *title = titleLabel(QStringLiteral("New API token"));
        title->setObjectName(QStringLiteral("tokenDialogTitle"));
        column->addWidget(title);
        column->addSpacing(16);
        auto *note = new ui::TextLabel(QStringLiteral("Copy this token now \u2014 it won't be shown again."),
                                       appFont(13), Role::textSecondary);
        note->setWordWrap(true);
        column->addWidget(note);
        column->addSpacing(12);
        auto *box = new ui::TextView;
        box->setObjectName(QStringLiteral("tokenText"));
        box->setWrapAnywhere(true);
        box->setText(token);
        box->setCopiedMessage(QStringLiteral("Token copied to clipboard."));
        box->editor()->setAccessibleName(QStringLiteral("Token")); // what the reader finds in the box
        column->addWidget(box);
        column->addSpacing(24);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch(1);
        auto *close = new ui::Button(QStringLiteral("Close"), ui::Button::Kind::text, Role::textSecondary);
        close->setObjectName(QStringLiteral("tokenClose"));
        auto *copy = new ui::Button(QStringLiteral("Copy"), ui::Button::Kind::filled);
        copy->setObjectName(QStringLiteral("tokenCopy"));
        copy->setIconName(QStringLiteral("content_copy"));
        buttons->addWidget(close);
        buttons->addWidget(copy);
        column->addLayout(buttons);
        // Ends as Rejected because there is no result to hand over: the opener ignores the result
        // and acts on the closing alone.
        connect(close, &QAbstractButton::clicked, this, [this] { done(Rejected); });
        // Copying does not end the dialog, so the token can be copied again or checked before
        // "Close".
        connect(copy, &QAbstractButton::clicked, box, &ui::TextView::copyAll);
        // The keyboard starts on "Copy", so a first press of Space copies the token instead of
        // dismissing it.
        copy->setFocus();
    }
};

} // namespace

// ---- the texts of a token ----

QString ApiTokensScreen::_scopesSummary(const Json &token)
{
    const Json &scopes = read::firstPresent(token, "scopes");
    // Missing, null, not a list and empty all read the same to the user.
    if (!scopes.is_array() || scopes.empty())
        return QStringLiteral("No scopes");
    QStringList parts;
    for (const Json &scope : scopes) {
        // Tested before appending: with eight scopes, six are added and the seventh pass stops the
        // loop.
        if (parts.size() == kMaxScopesShown)
            break;
        // An object gives its type, a colon and the label of its permission; an entry of any other
        // kind shows as its own text.
        if (scope.is_object())
            parts << read::shown(scope, "resource_type") + QLatin1Char(':')
                         + ui::_permissionLabel(read::firstPresent(scope, "permission"));
        else
            parts << read::textForm(scope);
    }
    return parts.join(QStringLiteral(", "));
}

ui::RowSpec ApiTokensScreen::_tokenRow(const Json &token)
{
    ui::Cell main = ui::Cell::textCell(read::shown(token, "name"), _scopesSummary(token));
    main.icon = QStringLiteral("vpn_key");
    // Without a prefix the trailing slot stays unset, so no lone ellipsis appears.
    const QString prefix = read::firstText(token, "token_prefix").value_or(QString());
    if (!prefix.isEmpty()) {
        main.trailing = prefix + QStringLiteral("\u2026");
        main.trailingFont = appMonoFont(12);
    }
    // Null means different things per key: no expiry, or not used yet. Both read "never". The
    // creation time below skips this helper, since "created never" would make no sense.
    auto when = [&token](const char *key) {
        const Json &v = read::firstPresent(token, key);
        return v.is_null() ? kNever : ui::_fmtTsMinutes(v);
    };
    main.third = QStringLiteral("created ") + ui::_fmtTsMinutes(read::firstPresent(token, "created_at"))
                 + QStringLiteral(" \u00b7 expires ") + when("expires_at") + QStringLiteral(" \u00b7 last used ")
                 + when("last_used_at");
    // The first text, "revoke", is the key under which the constructor registers the command; the
    // two must stay equal.
    ui::RowAction revoke{QStringLiteral("revoke"), {}, QStringLiteral("Revoke"), QColor::fromRgba(brand::red),
                         QStringLiteral("Revoke")};
    return ui::RowSpec{.cells = {main}, .actions = {revoke}};
}

// ---- the screen ----

ApiTokensScreen::ApiTokensScreen(QWidget *parent) : ui::Screen(parent)
{
    setObjectName(QStringLiteral("apiTokensScreen"));
    auto *page = new ui::ToolPage(this, QStringLiteral("API Tokens"), systemHub(),
                                  ui::ToolPage::Layout::fill);
    auto *create = new ui::Button(QStringLiteral("New token"), ui::Button::Kind::filled);
    create->setObjectName(QStringLiteral("newTokenButton"));
    create->setIconName(QStringLiteral("add"));
    page->header()->addAction(create);

    // A row opens nothing, yet the list stays a Tab stop: the menu key
    // (or Shift+F10) on a row offers its "Revoke".
    _tokens = new ui::ListSection<Json>(this, {.row = &ApiTokensScreen::_tokenRow,
                                               .id = &idOf,
                                               .emptyText = QStringLiteral("No API tokens"),
                                               .rule = ui::LoadRule::availability,
                                               .look = {.rowHeight = kTokenRowHeight, .activatable = false},
                                               .name = QStringLiteral("API tokens")});
    _tokens->setNames(QStringLiteral("tokenList"), QStringLiteral("tokenBody"), QStringLiteral("tokenCard"));
    // The subject fills the "%1" of the question: the token's name, or its id when it has none.
    // The request itself needs only the id, so the row's JSON is ignored.
    _tokens->addCommand({.action = QStringLiteral("revoke"),
                         .confirm = ui::Confirmation{.title = QStringLiteral("Revoke token"),
                                                     .message = QStringLiteral("Revoke the API token \"%1\"? Any "
                                                                               "client using it will stop working."),
                                                     .action = QStringLiteral("Revoke")},
                         .subject = [](const Json &token) { return read::firstText(token, "name").value_or(idOf(token)); },
                         .run = [](ApiClient api, QString id, Json) { return api.revokeApiToken(id); },
                         .snack = QStringLiteral("Token revoked.")});
    page->addSection(_tokens);

    connect(create, &QAbstractButton::clicked, this, [this] { _createDialog(); });
    loadWhenShown([this] { _load(); });
}

void ApiTokensScreen::_load()
{
    // The list is given a way to make the request, not a result, so the same call serves the first
    // showing and each reload after a token is issued.
    _tokens->start([](ApiClient api) { return api.apiTokens(); });
}

void ApiTokensScreen::_createDialog()
{
    // No context and no selected organisation end alike, in an empty optional. The form cannot do
    // without an id, so the message comes before any dialog opens.
    const std::optional<Organisation> org = context() ? context()->currentOrganisation() : std::nullopt;
    if (!org) {
        _snack(ui::kNoOrganisationText);
        return;
    }
    // The dialog keeps its own copy of the id, so changing the selected organisation while it is
    // open does not change where the token is issued.
    auto *dialog = new CreateTokenDialog(this, org->id);
    // The callbacks below run later, when the screen may be gone; the QPointer then reads null and
    // they do nothing.
    QPointer<ApiTokensScreen> self(this);
    openDialog(dialog, [self](Json reply) {
        if (!self)
            return;
        // The secret lives only in this call and in the display it opens.
        const Json &secret = read::firstPresent(reply, "token");
        // A null becomes an empty text here, so the one test below covers a missing, a null and an
        // empty secret.
        const QString token = secret.is_null() ? QString() : read::textForm(secret);
        // Nothing can be shown, but the server has answered, so the list is still brought up to
        // date.
        if (token.isEmpty()) {
            self->_load();
            return;
        }
        self->_showTokenDialog(token, [self] {
            if (self)
                self->_load();
        });
    });
}

void ApiTokensScreen::_showTokenDialog(const QString &token, std::function<void()> closed)
{
    ui::openDialog(this, new TokenDialog(this, token), [](Json) {}, std::move(closed));
}

// ---- the creation dialog ----

const QStringList &CreateTokenDialog::resourceTypes()
{
    // These texts serve both as the dropdown's labels and as the "resource_type" values sent, so
    // rewording one changes the request.
    static const QStringList types{QStringLiteral("organisation"), QStringLiteral("user"),
                                   QStringLiteral("reader"),       QStringLiteral("tag"),
                                   QStringLiteral("tag_template"), QStringLiteral("tag_reading"),
                                   QStringLiteral("tag_event"),    QStringLiteral("session"),
                                   QStringLiteral("item")};
    return types;
}

const std::vector<CreateTokenDialog::PermLevel> &CreateTokenDialog::permLevels()
{
    // The values are bit masks, each holding the one before: 1, then 7 (1 + 2 + 4), then 15 (7 +
    // 8).
    static const std::vector<PermLevel> levels{
        {QStringLiteral("Read"), 1}, {QStringLiteral("Read-Write"), 7}, {QStringLiteral("Full"), 15}};
    return levels;
}

// Its content 440 wide, inside insets of 24.
CreateTokenDialog::CreateTokenDialog(QWidget *parent, QString organisationId)
    : ui::FormDialog(parent, QStringLiteral("API token"), false, 440 + 48), _organisationId(std::move(organisationId))
{
    setObjectName(QStringLiteral("createTokenDialog"));
    setCreateLabel(QStringLiteral("Create"));
    setValidationInErrorLine(true);
    const ui::FormSpec<> form{{
        ui::Field{.caption = QStringLiteral("Name"),
                  .key = "name",
                  .hint = QStringLiteral("e.g. CI pipeline"),
                  .validate = [](const std::optional<QString> &text) -> std::optional<QString> {
                      // Counted after trimming, so a name of blanks has length 0 and is refused.
                      // An emoji outside the basic plane counts as two units.
                      const qsizetype units = ui::lineValue(text.value_or(QString())).size();
                      if (units < 1 || units > 100)
                          return QStringLiteral("Name is required (1\u2013100 characters).");
                      return std::nullopt;
                  }},
        ui::Field{.caption = QStringLiteral("Expires in (days)"),
                  .key = "expires_in_days",
                  .hint = QStringLiteral("blank = never"),
                  .validate = [](const std::optional<QString> &text) -> std::optional<QString> {
                      const QString t = ui::lineValue(text.value_or(QString()));
                      if (t.isEmpty())
                          return std::nullopt;
                      const std::optional<read::DecimalText> d = read::parseDecimalText(t);
                      // The missing value is tested first because the other tests read through it.
                      // "1" and "3650" pass; "0", "3651" and "-5" do not.
                      if (!d || d->negative || d->large || d->value < 1 || d->value > 3650)
                          return QStringLiteral("Expiry must be between 1 and 3650 days.");
                      return std::nullopt;
                  },
                  .initial = Json("90")},
    }};
    describe(form);
    // Only a hint to on-screen keyboards: other characters can still be typed, so the validator
    // above remains what enforces a number.
    if (auto *days = qobject_cast<QLineEdit *>(control("expires_in_days")))
        days->setInputMethodHints(Qt::ImhDigitsOnly);

    auto *scopes = new QWidget;
    scopes->setObjectName(QStringLiteral("scopes"));
    auto *scopeColumn = new QVBoxLayout(scopes);
    scopeColumn->setContentsMargins(0, 0, 0, 0);
    scopeColumn->setSpacing(8);
    auto *heading = new QHBoxLayout;
    heading->addWidget(ui::_label(QStringLiteral("Scopes")), 1, Qt::AlignVCenter);
    auto *add = new ui::Button(QStringLiteral("Add scope"), ui::Button::Kind::text);
    add->setObjectName(QStringLiteral("addScope"));
    add->setIconName(QStringLiteral("add"));
    heading->addWidget(add);
    scopeColumn->addLayout(heading);
    // The pointer has no initial value, and _rebuildScopes uses both it and its layout, so both
    // must be set before the first rebuild below.
    _rows = new QWidget;
    _rows->setObjectName(QStringLiteral("scopeRows"));
    auto *rowsColumn = new QVBoxLayout(_rows);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(8);
    scopeColumn->addWidget(_rows);
    addRow(scopes);
    // A new row starts with the same values as the one the dialog opens with.
    connect(add, &QAbstractButton::clicked, this, [this] {
        _scopes.push_back({QStringLiteral("tag"), 1});
        _rebuildScopes();
    });
    _rebuildScopes();

    // The scopes are not a described field, so no field validator covers them; this check does.
    setPrecheck([this]() -> std::optional<QString> {
        if (_scopes.empty())
            return QStringLiteral("At least one scope is required.");
        return std::nullopt;
    });
    setBodyBuilder([this] { return requestBody(); });
    setSubmit([](ApiClient api, Json body) { return api.createApiToken(body); });
}

// Reads the fields and the scopes afresh at each call. It checks no ranges: that is left to the
// fields' validators.
Json CreateTokenDialog::requestBody() const
{
    Json body = Json::object();
    body["name"] = value("name");
    body["organisation_id"] = _organisationId;
    // The field holds text while the body carries a number: "90" goes out as 90, a blank as null
    // for no expiry. Text that does not parse would also give null, so validation has to come
    // first.
    const Json days = value("expires_in_days");
    const std::optional<read::DecimalText> d =
        days.is_string() ? read::parseDecimalText(QString::fromStdString(days.get<std::string>())) : std::nullopt;
    body["expires_in_days"] = d ? Json(d->value) : Json();
    Json scopes = Json::array();
    // Each row becomes an object such as {"resource_type": "tag", "permission": 1}, in the order
    // shown. Equal rows are not merged.
    for (const ScopeRow &row : _scopes)
        scopes.push_back({{"resource_type", row.resourceType}, {"permission", row.permission}});
    body["scopes"] = scopes;
    return body;
}

// Replaces all the rows instead of patching them, because each row's handlers hold its index and
// its remove button depends on the number of rows. Whether the focus was inside must be read
// before the old rows are cleared.
void CreateTokenDialog::_rebuildScopes()
{
    // The focused control of a row is rebuilt: keep the focus near it.
    const bool hadFocus = _rows->isAncestorOf(QApplication::focusWidget());
    QLayout *layout = _rows->layout();
    // The old rows leave the window at once, so the focus below finds a
    // control of a new row, never one about to go.
    ui::clearLayout(layout);
    for (int i = 0; i < int(_scopes.size()); ++i)
        layout->addWidget(_scopeRow(i));
    // The focus goes to the first type dropdown found, whichever control had it before; if it was
    // elsewhere, such as on "Add scope", it stays there.
    if (hadFocus && !_scopes.empty())
        if (auto *first = _rows->findChild<QWidget *>(QStringLiteral("scopeType")))
            first->setFocus();
    fitToContent();
}

// Builds the controls for one entry of _scopes. The row is created without a parent; the caller's
// layout adopts it, so it must be added to one.
QWidget *CreateTokenDialog::_scopeRow(int index)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("scopeRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    std::vector<ui::Dropdown::Choice> types;
    for (const QString &t : resourceTypes())
        types.push_back({t, t});
    // Valid only while the row is being built: adding a scope can move the vector's storage. The
    // handlers therefore capture the index and look the entry up again.
    const ScopeRow &scope = _scopes[size_t(index)];
    // The range test matters between a removal and the queued rebuild, when old rows still exist:
    // of three rows, the last holds index 2 while only entries 0 and 1 are left.
    ui::Dropdown *type = ui::_dropdown(scope.resourceType, types, [this, index](const QString &v) {
        if (!v.isEmpty() && index < int(_scopes.size()))
            _scopes[size_t(index)].resourceType = v;
    });
    type->setObjectName(QStringLiteral("scopeType"));
    ui::nameField(type, QStringLiteral("Resource type"));
    std::vector<ui::Dropdown::Choice> levels;
    // The dropdown's keys are texts, so a mask travels as "7" and is turned back into a number on
    // selection.
    for (const PermLevel &l : permLevels())
        levels.push_back({QString::number(l.value), l.label});
    ui::Dropdown *perm =
        ui::_dropdown(QString::number(scope.permission), levels, [this, index](const QString &v) {
            // Without this flag, a text that is no number would be stored as permission 0.
            bool ok = false;
            const int mask = v.toInt(&ok);
            if (ok && index < int(_scopes.size()))
                _scopes[size_t(index)].permission = mask;
        });
    perm->setObjectName(QStringLiteral("scopePermission"));
    ui::nameField(perm, QStringLiteral("Permission"));
    const bool removable = _scopes.size() >= 2;
    // With one row left it cannot go, and shows so in the muted colour.
    auto *remove = new ui::IconAction(QStringLiteral("remove"), QStringLiteral("Remove scope"),
                                      removable ? ui::Tint(Role::textSecondary) : ui::Tint(Role::textMuted));
    // Tested again at the click, since the button's state dates from the last rebuild: with two
    // rows, a second removal before the rebuild finds one entry and stops.
    connect(remove, &QAbstractButton::clicked, this, [this, index] {
        if (_scopes.size() < 2 || index >= int(_scopes.size()))
            return;
        // Later entries move down by one, so the indexes held by the remaining rows match again
        // only after the rebuild.
        _scopes.erase(_scopes.begin() + index);
        // Rebuilt after this click has been handled: the pressed button
        // goes with its row.
        QMetaObject::invokeMethod(this, [this] { _rebuildScopes(); }, Qt::QueuedConnection);
    });
    remove->setObjectName(QStringLiteral("removeScope"));
    remove->setEnabled(removable);
    layout->addWidget(type, 3);
    layout->addWidget(perm, 2);
    layout->addWidget(remove);
    return row;
}

} // namespace ruvo

#include "moc_api_tokens_screen.cpp"
