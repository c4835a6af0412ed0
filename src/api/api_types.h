#pragma once
// Result records of the REST operations that are not data models.

#include "core/json.h"

#include <QString>
#include <exception>
#include <variant>

namespace ruvo {

// A password sign-in that opened a session.
struct LoginSuccess {
    QString token; // the access token of the new session
};

// A password sign-in that asks for a two-step verification code first.
struct LoginMfaRequired {
    QString mfaToken; // sent back with the code to verify2sv
};

// The outcome of ApiClient::login: one of the two.
//   if (auto *mfa = std::get_if<LoginMfaRequired>(&result)) ... ask for a code
//   else std::get<LoginSuccess>(result).token
using LoginResult = std::variant<LoginSuccess, LoginMfaRequired>;

// The answer to a free request of the API explorer, whatever its status.
struct RawResponse {
    // Nothing for an empty body, the JSON value when the body is JSON,
    // else the body's text.
    std::variant<std::monostate, Json, QString> body;
    // A JSON body as the server wrote it (UTF-8), for showing it so.
    QByteArray jsonText;
    int statusCode = 0;

    bool isEmpty() const { return std::holds_alternative<std::monostate>(body); }
    const Json *json() const { return std::get_if<Json>(&body); }
    const QString *text() const { return std::get_if<QString>(&body); }
};

// A backup export or restore that has ended (they run on the session,
// AppState::exportBackup and restoreBackup).
struct BackupEnd {
    enum class Task { exported, restored };
    Task task = Task::exported;
    QString path;               // the file written (export) or sent (restore)
    std::exception_ptr failure; // none: it succeeded
};

} // namespace ruvo
