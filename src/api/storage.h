#pragma once
// The local settings that survive between runs: a small map of texts kept
// as one JSON object in "config.json" under
// $HOME/Library/Application Support/ruvo_dashboard (the system's temporary
// folder standing in for HOME when it is not set), the same on every
// platform. "access_token" is the exception: it lives only in the credential
// store and never reaches the file.
//
// The file is read once, on first use; after that the map in memory is the
// truth and every change rewrites the file whole. Reads never fail (a broken
// file is an empty store) and failed writes are ignored.

#include "api/credential_store.h"
#include "core/json.h"

#include <QString>
#include <qcoro/qcorotask.h>
#include <memory>
#include <optional>

namespace ruvo {

class AppStorage {
public:
    explicit AppStorage(std::shared_ptr<CredentialStore> credentials);
    AppStorage(const AppStorage &) = delete;
    AppStorage &operator=(const AppStorage &) = delete;

    // The one store of the program, backed by the system credential store.
    static AppStorage &instance();

    // The text stored under key; none when the key is missing or holds
    // something other than a text.
    QCoro::Task<std::optional<QString>> getString(QString key);
    // Sets key to value, or removes it when value is none, and completes
    // once the change is written.
    QCoro::Task<void> setString(QString key, std::optional<QString> value);

private:
    // The settings file, its folder created when missing.
    static QString _file();
    QCoro::Task<void> _ensureLoaded();
    void _flush();

    std::shared_ptr<CredentialStore> _credentials;
    Json _data = Json::object();
    bool _loaded = false;
};

} // namespace ruvo
