#pragma once
// Time-based one-time passwords (RFC 6238 over RFC 4226 HOTP, HMAC-SHA-1),
// as phone authenticator apps compute them, and the base32 text in which
// their secrets travel.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace ruvo::sample::totp {

inline constexpr int kDigits = 6;
inline constexpr int kPeriodSeconds = 30;

// RFC 4648 base32, upper case, without "=" padding.
QString base32Encode(QByteArrayView bytes);
// Accepts either letter case, blanks and "=" padding; none for any other
// character or a length no encoder writes.
std::optional<QByteArray> base32Decode(QStringView text);

// The HOTP value of one counter, zero-padded to `digits`.
QString hotp(QByteArrayView key, quint64 counter, int digits = kDigits);
// The code of the 30-second step that holds `unixSeconds`.
QString codeAt(QByteArrayView key, qint64 unixSeconds, int digits = kDigits);
// True when `code` is the code of the step of `unixSeconds` or of one step
// either side (clocks of phones drift).
bool verify(QByteArrayView key, QStringView code, qint64 unixSeconds);

// A fresh 160-bit secret from the system's random source.
QByteArray randomSecret();
// "otpauth://totp/<issuer>:<account>?secret=...&issuer=...&algorithm=SHA1&digits=6&period=30"
QString provisioningUri(const QString &issuer, const QString &account, const QString &base32Secret);

} // namespace ruvo::sample::totp
