#include "screens/system/api_explorer_screen.h"
#include "screens/system/system_hub.h"

#include "api/http.h"
#include "theme/app_theme.h"
#include "widgets/card_page.h"
#include "widgets/filter_chip.h"
#include "widgets/form_dialog.h"
#include "widgets/large_text_edit.h"
#include "widgets/looks.h"
#include "widgets/page_title_row.h"
#include "widgets/text_view.h"
#include "widgets/vision_widgets.h"
#include "widgets/wrap_layout.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

namespace ruvo {

namespace {

// Wide replies read better with more room than a settings page gives.
constexpr int kPageWidth = 1240;
constexpr int kBodyMinLines = 3;
constexpr int kBodyMaxLines = 6;
constexpr int kBodyMargin = 10;

} // namespace

ApiExplorerScreen::ApiExplorerScreen(QWidget *parent) : ui::Screen(parent)
{
    setObjectName(QStringLiteral("apiExplorerScreen"));
    auto *page = new ui::CardPage(this, kPageWidth);
    page->setObjectName(QStringLiteral("explorerPage"));
    QVBoxLayout *column = page->column();

    auto *header = new ui::PageTitleRow(QStringLiteral("API Explorer"));
    header->setObjectName(QStringLiteral("explorerHeader"));
    header->setBackToHub(systemHub());
    column->addWidget(header);

    // ---- the request ----
    auto *request = new ui::VisionCard(nullptr, QMargins(16, 16, 16, 16));
    request->setObjectName(QStringLiteral("requestCard"));
    QVBoxLayout *card = request->contentLayout();
    card->setSpacing(0);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    std::vector<ui::Dropdown::Choice> methods;
    for (const QString &m : kMethods)
        methods.push_back({m, m});
    _methodDropdown = ui::_dropdown(_method, methods, [this](const QString &method) {
        _method = method;
        _refresh();
    });
    _methodDropdown->setObjectName(QStringLiteral("methodDropdown"));
    ui::nameField(_methodDropdown, QStringLiteral("Method"));
    _methodDropdown->setFont(appMonoFont(14));
    _methodDropdown->setFixedWidth(130);
    row->addWidget(_methodDropdown, 0, Qt::AlignTop);

    auto *pathColumn = new QVBoxLayout;
    pathColumn->setSpacing(6);
    _pathField = ui::textField(QStringLiteral("/users/me"), QStringLiteral("/users/me"));
    _pathField->setObjectName(QStringLiteral("pathField"));
    ui::nameField(_pathField, QStringLiteral("Path"));
    _pathField->setFont(appMonoFont(14));
    connect(_pathField, &QLineEdit::returnPressed, this, [this] {
        if (!_sending)
            _send();
    });
    pathColumn->addWidget(_pathField);
    auto *note = new ui::TextLabel(QStringLiteral("Relative to /api/v1"), appFont(12), Role::textMuted);
    note->setObjectName(QStringLiteral("pathNote"));
    pathColumn->addWidget(note);
    row->addLayout(pathColumn, 1);

    _sendButton = new ui::Button(QStringLiteral("Send"), ui::Button::Kind::filled);
    _sendButton->setObjectName(QStringLiteral("sendButton"));
    // As tall as the path field beside it.
    _sendButton->setFixedHeight(_pathField->sizeHint().height());
    connect(_sendButton, &QAbstractButton::clicked, this, [this] { _send(); });
    row->addWidget(_sendButton, 0, Qt::AlignTop);
    card->addLayout(row);

    card->addSpacing(12);
    auto *chips = new QWidget;
    chips->setObjectName(QStringLiteral("quickPaths"));
    auto *wrap = new ui::WrapLayout(8, 8, chips);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (const QString &path : kQuickPaths) {
        // A chip only fills the field: the user still chooses when to send.
        ui::FilterChip *chip = ui::_filterChip(path, false, [this, path] {
            _pathField->setText(path);
            _refresh();
        });
        chip->setObjectName(QStringLiteral("quickPath"));
        chip->setFont(appMonoFont(12));
        wrap->addWidget(chip);
    }
    card->addWidget(chips);

    _bodyBox = new QWidget;
    _bodyBox->setObjectName(QStringLiteral("bodyBox"));
    auto *bodyColumn = new QVBoxLayout(_bodyBox);
    bodyColumn->setContentsMargins(0, 12, 0, 0);
    bodyColumn->setSpacing(6);
    const QString bodyCaption = QStringLiteral("Request body (JSON)");
    auto *bodyLabel = new ui::TextLabel(bodyCaption, appFont(12), Role::textSecondary);
    bodyLabel->setObjectName(QStringLiteral("bodyCaption"));
    bodyColumn->addWidget(bodyLabel);
    _bodyField = new ui::LargeTextEdit;
    _bodyField->setObjectName(QStringLiteral("bodyEdit"));
    QPlainTextEdit *body = _bodyField->editor();
    body->setObjectName(QStringLiteral("bodyField"));
    ui::nameField(body, bodyCaption, bodyLabel);
    body->setFont(appMonoFont(13));
    body->setPlaceholderText(QStringLiteral("{\n  \"key\": \"value\"\n}"));
    body->setTabChangesFocus(true);
    body->document()->setDocumentMargin(kBodyMargin);
    connect(body->document(), &QTextDocument::contentsChanged, this, [this] { _fitBodyHeight(); });
    bodyColumn->addWidget(_bodyField);
    card->addWidget(_bodyBox);

    _inputErrorText = new ui::TextLabel({}, appFont(13), QColor::fromRgba(brand::red));
    _inputErrorText->setObjectName(QStringLiteral("inputError"));
    _inputErrorText->setWordWrap(true);
    _inputErrorText->setContentsMargins(0, 10, 0, 0);
    card->addWidget(_inputErrorText);
    page->addCard(request);

    // ---- the response ----
    _responseArea = new QWidget;
    _responseArea->setObjectName(QStringLiteral("responseArea"));
    auto *area = new QVBoxLayout(_responseArea);
    area->setContentsMargins(0, 0, 0, 0);
    _emptyText = new ui::TextLabel(QStringLiteral("Send a request to see the response"), type::bodyMedium(),
                                   Role::textMuted);
    _emptyText->setObjectName(QStringLiteral("responseEmpty"));
    _emptyText->setAlignment(Qt::AlignCenter);
    _emptyText->setContentsMargins(0, 32, 0, 32);
    area->addWidget(_emptyText);

    _responseCard = new ui::VisionCard(nullptr, QMargins(16, 16, 16, 16));
    _responseCard->setObjectName(QStringLiteral("responseCard"));
    QVBoxLayout *response = _responseCard->contentLayout();
    response->setSpacing(12);
    auto *title = new QHBoxLayout;
    title->setSpacing(10);
    title->addWidget(new ui::TextLabel(QStringLiteral("Response"), appFont(14, 600), Role::textStrong));
    _statusBadge = new ui::StatusBadge({}, QColor::fromRgba(brand::green));
    _statusBadge->setObjectName(QStringLiteral("statusBadge"));
    title->addWidget(_statusBadge, 0, Qt::AlignVCenter);
    title->addStretch(1);
    _responseView = new ui::TextView;
    _responseView->setObjectName(QStringLiteral("responseText"));
    // A long answer takes the rest of the page's height and scrolls inside.
    _responseView->setFillsPage(true);
    title->addWidget(
        _responseView->copyButton(QStringLiteral("Copy response"), QStringLiteral("Response copied to clipboard.")));
    response->addLayout(title);
    response->addWidget(_responseView);
    area->addWidget(_responseCard);
    page->addCard(_responseArea);
    page->addStretch();

    _fitBodyHeight();
    _refresh();
}

QString ApiExplorerScreen::_pretty(const RawResponse &reply)
{
    if (reply.isEmpty())
        return QStringLiteral("(empty response)");
    if (const QString *text = reply.text())
        return *text;
    const Json &json = *reply.json();
    if (json.is_string())
        return jsonString(json);
    // The reply's own text, indented: numbers and strings as the server
    // wrote them (digits beyond 64 bits, exponents, escapes).
    if (!reply.jsonText.isEmpty())
        return indentedJsonText(std::string_view(reply.jsonText.constData(), size_t(reply.jsonText.size())));
    return ui::_pretty(json);
}

ui::Tint ApiExplorerScreen::_statusColor(int status) { return ui::httpStatusTint(status); }

namespace {

// A typed text with the line breaks the body field keeps as typed (U+2028
// for Shift+Enter, U+2029) turned into blanks where they stand between
// tokens: they break lines there as a line feed does, but the JSON parser
// knows only its four blanks. Inside a string they stay as typed. A copy
// only when the text holds one; else the text itself.
std::string_view explorerBreaksAsBlanks(std::string_view utf8, std::string &copy)
{
    const auto isBreak = [&utf8](size_t i) {
        return utf8.compare(i, 3, "\xE2\x80\xA8") == 0 || utf8.compare(i, 3, "\xE2\x80\xA9") == 0;
    };
    bool inString = false;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '\xE2' && isBreak(i)) {
            if (copy.empty())
                copy.assign(utf8);
            copy.replace(i, 3, "   ");
            i += 2;
        }
    }
    return copy.empty() ? utf8 : std::string_view(copy);
}

// A JSON text without the blanks between its tokens: every string and
// number goes out exactly as typed (escapes, exponents, digits past 64
// bits, trailing zeros). The text must be valid JSON.
QByteArray compacted(std::string_view utf8)
{
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF")
        utf8.remove_prefix(3); // a byte order mark, which the parser skips too
    QByteArray out;
    out.reserve(qsizetype(utf8.size()));
    size_t i = 0;
    while (i < utf8.size()) {
        const char c = utf8[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        if (c != '"') {
            out += c;
            ++i;
            continue;
        }
        const size_t start = i++;
        while (i < utf8.size() && utf8[i] != '"')
            i += utf8[i] == '\\' ? 2 : 1;
        i = std::min(i + 1, utf8.size());
        out.append(utf8.data() + start, qsizetype(i - start));
    }
    return out;
}

// The code point that starts at `at` in valid UTF-8, and its length.
char32_t codePointAt(std::string_view utf8, size_t at, size_t *length)
{
    const auto byte = [&](size_t i) { return char32_t(static_cast<unsigned char>(utf8[i])); };
    const char32_t lead = byte(at);
    size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    n = std::min(n, utf8.size() - at);
    char32_t c = n == 1 ? lead : lead & (0x7F >> n);
    for (size_t i = 1; i < n; ++i)
        c = (c << 6) | (byte(at + i) & 0x3F);
    *length = n;
    return c;
}

// UTF-8 text without the Unicode blanks at its ends, as QString::trimmed
// leaves a text, without turning megabytes into a QString for it.
std::string_view trimmedUtf8(std::string_view utf8)
{
    size_t length = 0;
    while (!utf8.empty() && QChar::isSpace(uint(codePointAt(utf8, 0, &length))))
        utf8.remove_prefix(length);
    while (!utf8.empty()) {
        size_t start = utf8.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80)
            --start;
        if (!QChar::isSpace(uint(codePointAt(utf8, start, &length))))
            break;
        utf8.remove_suffix(utf8.size() - start);
    }
    return utf8;
}

} // namespace

QByteArray ApiExplorerScreen::_encodedBody(const QByteArray &utf8)
{
    const std::string_view typed = trimmedUtf8(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (typed.empty())
        return {};
    std::string withBlanks;
    const std::string_view text = explorerBreaksAsBlanks(typed, withBlanks);
    if (!isJsonText(text))
        throw BodyNotJson();
    QByteArray body = compacted(text);
    // Any JSON value is a body; a JSON null means none.
    return body == "null" ? QByteArray() : body;
}

namespace {

// The request of one "Send": the body checked and written on a worker
// thread (a paste of megabytes would stall the window), then sent; the
// reply indented on a worker too. Everything by value, no widget touched.
QCoro::Task<ApiExplorerScreen::ShownReply> checkedRequest(ApiClient api, QString method, QString path,
                                                          std::optional<QByteArray> bodyText)
{
    QByteArray body;
    if (bodyText) {
        std::function<QByteArray()> check = [text = std::move(*bodyText)] {
            return ApiExplorerScreen::_encodedBody(text);
        };
        QCoro::Task<QByteArray> checking = http::computeOnWorker(std::move(check));
        body = co_await std::move(checking);
    }
    QCoro::Task<ApiExplorerScreen::ShownReply> answer =
        ui::kit::thenOnWorker(api.rawRequestEncoded(std::move(method), std::move(path), std::move(body)),
                              &ApiExplorerScreen::_shownReply);
    co_return co_await std::move(answer);
}

bool isBodyRefusal(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiExplorerScreen::BodyNotJson &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

void ApiExplorerScreen::_send()
{
    if (_sending)
        return;
    const QString path = _pathField->text().trimmed();
    if (path.isEmpty()) {
        _inputError = QStringLiteral("Path is required.");
        _refresh();
        return;
    }
    // A GET never carries a body, so its text is not checked either. A
    // held text is shared, not copied: it is trimmed and read on the worker.
    std::optional<QByteArray> body;
    if (_hasBody())
        body = _bodyField->utf8();
    _inputError.reset();
    const QString method = _method;
    // The last answer stays on show until this one replaces it, and also
    // when the body is refused.
    act([method, path, body](ApiClient api) { return checkedRequest(api, method, path, body); },
        {.busy = &_sending,
         .failed =
             [this](std::exception_ptr failure) {
                 if (isBodyRefusal(failure)) {
                     _inputError = QStringLiteral("Request body is not valid JSON.");
                     _refresh();
                     return;
                 }
                 _statusCode.reset();
                 _responseText = ui::failureText(failure);
                 _responseView->setText(*_responseText);
                 _refresh();
             }},
        [this](ShownReply reply) {
            _statusCode = reply.statusCode;
            _responseText = std::move(reply.text);
            _responseView->setText(*_responseText);
            _refresh();
        });
}

void ApiExplorerScreen::_fitBodyHeight()
{
    // From three lines to six as the text grows; it scrolls beyond.
    QPlainTextEdit *body = _bodyField->editor();
    const int lines = std::clamp(int(body->document()->size().height()), kBodyMinLines, kBodyMaxLines);
    const int height = lines * QFontMetrics(body->font()).lineSpacing() + 2 * kBodyMargin + 4;
    if (body->height() != height)
        body->setFixedHeight(height);
}

void ApiExplorerScreen::_refresh()
{
    _sendButton->setBusy(_sending);
    _bodyBox->setVisible(_hasBody());
    _inputErrorText->setVisible(_inputError.has_value());
    _inputErrorText->setText(_inputError.value_or(QString()));

    _emptyText->setVisible(!_responseText);
    _responseCard->setVisible(_responseText.has_value());
    _statusBadge->setVisible(_statusCode.has_value());
    if (_statusCode) {
        _statusBadge->setLabel(QString::number(*_statusCode));
        _statusBadge->setColor(_statusColor(*_statusCode));
    }
}

} // namespace ruvo

#include "moc_api_explorer_screen.cpp"
