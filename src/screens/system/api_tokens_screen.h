#pragma once
// The API tokens ("/admin/api-tokens"): every token the server lists (not
// organisation-scoped, not paged), revoked one at a time, and new ones
// issued for the selected organisation. A new token's secret shows once, in
// a dialog that only its "Close" ends (a lost reply is a lost token); it is
// never stored, logged or kept once that dialog has closed: the list shows
// only its prefix.

#include "widgets/form_dialog.h"
#include "widgets/list_section.h"

#include <QList>

namespace ruvo {

// The dialog that issues a token for one organisation: a name (1 to 100
// UTF-16 units once trimmed), a lifetime in days (1 to 3650, blank for
// none) and at least one scope. It sends the request itself and answers
// the server's reply to its opener; the fields stay usable while the
// request runs, but nothing closes the dialog meanwhile.
class CreateTokenDialog : public ui::FormDialog {
    Q_OBJECT
public:
    struct ScopeRow {
        QString resourceType;
        int permission = 1;
    };
    struct PermLevel {
        QString label;
        int value;
    };
    static const QStringList &resourceTypes();
    // "Read" 1, "Read-Write" 7 (read, create, update: no delete, and not
    // "Full"), "Full" 15.
    static const std::vector<PermLevel> &permLevels();

    CreateTokenDialog(QWidget *parent, QString organisationId);

    const std::vector<ScopeRow> &scopes() const { return _scopes; }
    // The request body the entries give now.
    Json requestBody() const;

private:
    void _rebuildScopes();
    QWidget *_scopeRow(int index);

    QString _organisationId;
    std::vector<ScopeRow> _scopes{{QStringLiteral("tag"), 1}};
    QWidget *_rows;
};

class ApiTokensScreen : public ui::Screen {
    Q_OBJECT
public:
    explicit ApiTokensScreen(QWidget *parent = nullptr);

    // Up to six "type:label" scopes joined by ", ", else "No scopes".
    static QString _scopesSummary(const Json &token);
    static ui::RowSpec _tokenRow(const Json &token);

    ui::ListSection<Json> *tokens() const { return _tokens; }

    void _load();
    void _createDialog();
    // The once-only display; `closed` runs when its "Close" ends it.
    void _showTokenDialog(const QString &token, std::function<void()> closed);

private:
    ui::ListSection<Json> *_tokens;
};

} // namespace ruvo
