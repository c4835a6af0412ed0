#include "api/storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ruvo {

namespace {

const QString kAccessTokenKey = QStringLiteral("access_token");
// The settings are a handful of short texts; a file far larger is not ours.
constexpr qint64 kMaxFileBytes = 1024 * 1024;

} // namespace

AppStorage::AppStorage(std::shared_ptr<CredentialStore> credentials)
    : _credentials(std::move(credentials))
{
}

AppStorage &AppStorage::instance()
{
    static AppStorage store(std::make_shared<KeychainCredentialStore>());
    return store;
}

QString AppStorage::_file()
{
    const QString home = qEnvironmentVariableIsSet("HOME") ? qEnvironmentVariable("HOME")
                                                           : QDir::tempPath();
    const QString folder = home + QStringLiteral("/Library/Application Support/ruvo_dashboard");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/config.json");
}

QCoro::Task<void> AppStorage::_ensureLoaded()
{
    if (_loaded)
        co_return;
    // Marked first and filled without suspending, so a call that arrives
    // while a moved token is still being written sees the loaded map.
    _loaded = true;
    try {
        QFile file(_file());
        const QFileInfo info(file.fileName());
        if (info.exists() || info.isSymLink()) {
            // Only a regular file of a sensible size is read: opening a FIFO
            // waits for a writer forever, and a device or a huge file never
            // ends. Anything else reads as an unreadable file.
            if (!info.isFile() || info.size() > kMaxFileBytes || !file.open(QIODevice::ReadOnly))
                throw std::runtime_error("unreadable");
            const QByteArray bytes = file.read(kMaxFileBytes + 1);
            if (bytes.size() > kMaxFileBytes)
                throw std::runtime_error("too large");
            Json value = parseJson(bytes);
            if (value.is_object())
                _data = std::move(value);
        }
    } catch (...) {
        _data = Json::object();
    }

    // An earlier version kept the token in the file. Move it to the
    // credential store and take it out of the file right away, so the
    // clear-text copy does not linger until some other setting changes.
    if (_data.contains(kAccessTokenKey.toStdString())) {
        const Json old = _data[kAccessTokenKey.toStdString()];
        _data.erase(kAccessTokenKey.toStdString());
        if (old.is_string())
            co_await _credentials->write(kAccessTokenKey, jsonString(old));
        _flush();
    }
}

QCoro::Task<std::optional<QString>> AppStorage::getString(QString key)
{
    co_await _ensureLoaded();
    if (key == kAccessTokenKey)
        co_return co_await _credentials->read(key);
    const Json &value = member(_data, key.toStdString());
    if (!value.is_string())
        co_return std::nullopt;
    co_return jsonString(value);
}

QCoro::Task<void> AppStorage::setString(QString key, std::optional<QString> value)
{
    co_await _ensureLoaded();
    if (key == kAccessTokenKey) {
        // A failure leaves the token unkept; it is never written elsewhere.
        if (value)
            co_await _credentials->write(key, *value);
        else
            co_await _credentials->remove(key);
        co_return;
    }
    if (value)
        _data[key.toStdString()] = *value;
    else
        _data.erase(key.toStdString());
    _flush();
}

void AppStorage::_flush()
{
    // Replaced whole through a temporary file, so a crash or a full disk
    // leaves the previous content rather than a truncated one. The write is
    // synchronous: two writes can never interleave.
    try {
        QSaveFile file(_file());
        if (!file.open(QIODevice::WriteOnly))
            return;
        const QByteArray bytes = toJsonBytes(_data);
        if (file.write(bytes) != bytes.size()) {
            file.cancelWriting();
            return;
        }
        file.commit();
    } catch (...) {
        // Ignored: the map keeps the change for the rest of the run.
    }
}

} // namespace ruvo
