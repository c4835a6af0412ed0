#pragma once
// The failures of the REST client. ApiException is the server saying no
// (a status outside 200..299); every other failure has a type of its own so
// callers can tell them apart, and each carries the text the user sees.

#include <QString>
#include <exception>
#include <string>

namespace ruvo {

// The longest failure text shown to a person, in characters.
inline constexpr qsizetype kReadableTextLength = 300;

// A failure text cut to a readable length: a longer one keeps its start
// and ends in "…". A server's error detail can be megabytes long, and a
// word-wrapped label holding it freezes the window; nobody reads past the
// first lines anyway.
QString readableText(QString text);

class RuvoError : public std::exception {
public:
    explicit RuvoError(QString text) : _text(readableText(std::move(text))), _what(_text.toStdString()) {}
    // The text shown to the user for this failure.
    const QString &text() const noexcept { return _text; }
    const char *what() const noexcept override { return _what.c_str(); }

private:
    QString _text;
    std::string _what;
};

class ApiException : public RuvoError {
public:
    ApiException(int statusCode, QString message)
        : RuvoError(message), statusCode(statusCode), message(text()) {}
    int statusCode;
    QString message; // cut to a readable length, like every failure text
};

// No complete reply within the time allowed.
class TimeoutError : public RuvoError {
public:
    using RuvoError::RuvoError;
};

// Connection refused, name not resolved, connection reset, TLS failure...
class TransportError : public RuvoError {
public:
    using RuvoError::RuvoError;
};

// A body that is not decodable in its charset, or not JSON.
class FormatError : public RuvoError {
public:
    using RuvoError::RuvoError;
};

// A reply of another shape than the operation expects, or a field of the
// wrong kind.
class TypeError : public RuvoError {
public:
    using RuvoError::RuvoError;
};

// A request that cannot be sent as asked: a bad base URL, an unusable path
// segment. Nothing was sent.
class ArgumentError : public RuvoError {
public:
    using RuvoError::RuvoError;
};

// A local file or folder that cannot be created, read or written (a
// download's destination).
class FileError : public RuvoError {
public:
    using RuvoError::RuvoError;
};

// The request was aborted because the object it was made for (a screen)
// was destroyed. Nobody is left to show it; code that awaits a request only
// needs to stop.
class Cancelled : public RuvoError {
public:
    Cancelled() : RuvoError(QStringLiteral("The request was cancelled")) {}
};

// The text of any failure caught as std::exception: our own text when it is
// one of ours, else the exception's what(); readable in either case.
QString errorText(const std::exception &e);

} // namespace ruvo
