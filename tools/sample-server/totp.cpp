/*
 * Computes and checks short numeric codes from a shared secret and the time, and converts secrets
 * to and from base32 text. verify asks codeAt for neighbouring time steps, codeAt turns seconds
 * into a counter, and hotp turns that counter into digits through an HMAC. Nothing is stored
 * between calls: the caller keeps the secret and supplies the time.
 */
#include "totp.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUrl>
#include <array>

namespace ruvo::sample::totp {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
}

QString base32Encode(QByteArrayView bytes)
{
    QString out;
    quint32 buffer = 0;
    int bits = 0;
    for (const char c : bytes) {
        buffer = (buffer << 8) | quint8(c);
        bits += 8;
        // At most 12 bits wait here, so whatever the shift above pushes out of the 32-bit buffer
        // has already been written.
        while (bits >= 5) {
            out += QLatin1Char(kAlphabet[(buffer >> (bits - 5)) & 31]);
            bits -= 5;
        }
    }
    // Leftover bits are filled up with zeros on the right: the byte 0x66 splits into 01100 and
    // 110, which becomes 11000, giving "MY".
    if (bits > 0)
        out += QLatin1Char(kAlphabet[(buffer << (5 - bits)) & 31]);
    return out;
}

std::optional<QByteArray> base32Decode(QStringView text)
{
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    int symbols = 0;
    bool padding = false;
    for (const QChar ch : text) {
        if (ch == QLatin1Char(' ') || ch == QLatin1Char('-'))
            continue;
        if (ch == QLatin1Char('=')) {
            padding = true;
            continue;
        }
        if (padding)
            return std::nullopt; // data after the padding
        const char16_t u = ch.toUpper().unicode();
        int value = -1;
        if (u >= 'A' && u <= 'Z')
            value = u - 'A';
        else if (u >= '2' && u <= '7')
            value = 26 + (u - '2');
        if (value < 0)
            return std::nullopt;
        buffer = (buffer << 5) | quint32(value);
        bits += 5;
        ++symbols;
        // Fewer than eight bits left at the end are dropped: "MY" carries ten bits and yields the
        // single byte 0x66.
        if (bits >= 8) {
            out += char((buffer >> (bits - 8)) & 0xFF);
            bits -= 8;
        }
    }
    // 1, 3 and 6 trailing symbols are lengths no encoder writes.
    const int rest = symbols % 8;
    if (rest == 1 || rest == 3 || rest == 6)
        return std::nullopt;
    return out;
}

QString hotp(QByteArrayView key, quint64 counter, int digits)
{
    std::array<char, 8> message{};
    // The counter goes in big-endian: 1 becomes seven zero bytes followed by 0x01.
    for (int i = 7; i >= 0; --i) {
        message[size_t(i)] = char(counter & 0xFF);
        counter >>= 8;
    }
    const QByteArray mac = QMessageAuthenticationCode::hash(
        QByteArray(message.data(), int(message.size())), key.toByteArray(), QCryptographicHash::Sha1);
    // The offset is 0 to 15, so the four bytes read end at index 18 at the latest, inside the
    // 20-byte SHA-1 result.
    const int offset = quint8(mac.at(mac.size() - 1)) & 0x0F;
    const quint32 binary = (quint32(quint8(mac.at(offset)) & 0x7F) << 24)
                           | (quint32(quint8(mac.at(offset + 1))) << 16)
                           | (quint32(quint8(mac.at(offset + 2))) << 8)
                           | quint32(quint8(mac.at(offset + 3)));
    quint64 modulus = 1;
    for (int i = 0; i < digits; ++i)
        modulus *= 10;
    // Padding keeps leading zeros: 1284007081 cut to six digits gives "007081".
    return QStringLiteral("%1").arg(quint64(binary) % modulus, digits, 10, QLatin1Char('0'));
}

QString codeAt(QByteArrayView key, qint64 unixSeconds, int digits)
{
    return hotp(key, quint64(unixSeconds / kPeriodSeconds), digits);
}

bool verify(QByteArrayView key, QStringView code, qint64 unixSeconds)
{
    const QString typed = code.trimmed().toString().remove(QLatin1Char(' '));
    if (typed.size() != kDigits || key.isEmpty())
        return false;
    // At 65 seconds the loop tries 35, 65 and 95, which are counters 1, 2 and 3.
    for (int step = -1; step <= 1; ++step) {
        if (codeAt(key, unixSeconds + qint64(step) * kPeriodSeconds) == typed)
            return true;
    }
    return false;
}

QByteArray randomSecret()
{
    // Twenty bytes fill exactly 32 base32 symbols, with no bits left over.
    QByteArray secret(20, Qt::Uninitialized);
    QRandomGenerator::system()->generate(secret.begin(), secret.end());
    return secret;
}

QString provisioningUri(const QString &issuer, const QString &account, const QString &base32Secret)
{
    const auto enc = [](const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    return QStringLiteral("otpauth://totp/%1:%2?secret=%3&issuer=%1&algorithm=SHA1&digits=%4&period=%5")
        .arg(enc(issuer), enc(account), base32Secret)
        .arg(kDigits)
        .arg(kPeriodSeconds);
}

} // namespace ruvo::sample::totp
