#pragma once
// The API explorer: one request of the administrator's choosing to the
// server's REST interface, with the session's token, and its raw answer:
// the status in a badge and the body, indented when it is JSON.
//
// Every status is an answer here (a 404 or a 302 shows like a 200); only a
// request that gets no answer (no connection, the time-out, an unusable
// address) shows the failure's text, without a badge. One request at a
// time; the controls stay usable meanwhile and affect the next one.
//
// Sizes: the path field holds a path of any length, sent as it stands; the
// body field holds a paste of tens of megabytes (ui::LargeTextEdit), and
// the body is checked as JSON on a worker thread; the answer
// takes the page's free height and shows the start of a long one.

#include "api/api_types.h"
#include "widgets/screen_kit.h"

#include <exception>
#include <optional>

class QLineEdit;

namespace ruvo {

namespace ui {
class Dropdown;
class LargeTextEdit;
class TextView;
} // namespace ui

class ApiExplorerScreen : public ui::Screen {
    Q_OBJECT
public:
    static inline const QStringList kMethods = {QStringLiteral("GET"), QStringLiteral("POST"), QStringLiteral("PUT"),
                                                QStringLiteral("PATCH"), QStringLiteral("DELETE")};
    static inline const QStringList kQuickPaths = {QStringLiteral("/users/me"), QStringLiteral("/utils/health-check/"),
                                                   QStringLiteral("/organisations/")};

    explicit ApiExplorerScreen(QWidget *parent = nullptr);

    // The text shown for a reply's body: "(empty response)" for none, a
    // text (or a JSON string) as it is, any other value indented.
    static QString _pretty(const RawResponse &reply);
    // A reply as the page shows it: its status and _pretty of its body.
    struct ShownReply {
        int statusCode = 0;
        QString text;
    };
    static ShownReply _shownReply(RawResponse reply) { return {reply.statusCode, _pretty(reply)}; }
    // The body as it goes out: the typed text (UTF-8) trimmed, checked as JSON and sent
    // as typed, only the blanks between its tokens left out (a number read
    // and written again would change: 100000000000000000001 as 1e+20);
    // empty for no body (a blank text, a JSON null).
    // Throws BodyNotJson for a text that does not parse.
    struct BodyNotJson : std::exception {};
    static QByteArray _encodedBody(const QByteArray &utf8);
    // The badge colour of a status.
    static ui::Tint _statusColor(int status);

protected:
    void actionStateChanged() override { _refresh(); }

private:
    bool _hasBody() const { return _method != QLatin1String("GET"); }
    void _send();
    void _refresh();
    void _fitBodyHeight();

    QString _method = QStringLiteral("GET");
    bool _sending = false;
    std::optional<QString> _inputError;
    std::optional<int> _statusCode;
    std::optional<QString> _responseText;

    ui::Dropdown *_methodDropdown = nullptr;
    QLineEdit *_pathField = nullptr;
    ui::Button *_sendButton = nullptr;
    QWidget *_bodyBox = nullptr;
    ui::LargeTextEdit *_bodyField = nullptr;
    ui::TextLabel *_inputErrorText = nullptr;
    QWidget *_responseArea = nullptr;
    ui::TextLabel *_emptyText = nullptr;
    ui::VisionCard *_responseCard = nullptr;
    ui::StatusBadge *_statusBadge = nullptr;
    ui::TextView *_responseView = nullptr;
};

} // namespace ruvo
