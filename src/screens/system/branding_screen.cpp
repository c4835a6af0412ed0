/*
 * Edits one organisation's logo address and previews the image it gives. Each change of the field
 * runs BrandingScreen::_refresh(), which resolves the text to a full address and passes it to
 * LogoPreview::setUrl(). The preview downloads the image, decodes it on a worker and paints it.
 * _reply, _load and _deadline together decide whether an answer still counts: a new address or a
 * failure drops whatever is on its way. Saving sends the field's text, not the resolved address,
 * and _saving blocks a second save meanwhile.
 */
#include "screens/system/branding_screen.h"
#include "screens/system/system_hub.h"

#include "api/http.h"
#include "theme/app_theme.h"
#include "widgets/accessibility.h"
#include "widgets/card_page.h"
#include "widgets/form_dialog.h"
#include "widgets/page_title_row.h"
#include "widgets/vision_widgets.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace ruvo {


// ---- the preview ----

namespace {

// Shared by all previews and read when a load starts: a new value leaves a timer that is already
// running as it is.
int gDeadlineMs = LogoPreview::kDeadlineMs;

} // namespace

int LogoPreview::deadlineMs() { return gDeadlineMs; }
void LogoPreview::setDeadlineMs(int ms) { gDeadlineMs = ms; }

// Runs on a worker thread, so it works on its own copy of the bytes. With a bound of 1024 x 96, a
// 5600 x 5600 picture is read at 96 x 96. A 10000 x 1 strip would scale to a height of 0, and
// expandedTo() makes it 1024 x 1.
QImage LogoPreview::_decode(QByteArray bytes, QSize bound)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header gives the size first: a large picture is read straight
    // to the box's size (an SVG drawn at it), not at its own.
    const QSize full = reader.size();
    if (full.isValid() && !full.isEmpty() && (full.width() > bound.width() || full.height() > bound.height()))
        reader.setScaledSize(full.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    // Gives a null image when the data cannot be read. That is passed on as it is, and _finished()
    // turns it into the failed state.
    QImage image = reader.read();
    // A format that gives no size first is scaled once read.
    if (!image.isNull() && (image.width() > bound.width() || image.height() > bound.height()))
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

LogoPreview::LogoPreview(QWidget *parent) : QWidget(parent), _deadline(new QTimer(this))
{
    setObjectName(QStringLiteral("logoPreview"));
    setFixedHeight(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _deadline->setSingleShot(true);
    // Counts only while loading; an image or a failure already shown is not replaced by a late
    // timeout.
    connect(_deadline, &QTimer::timeout, this, [this] {
        if (_shown == Shown::loading)
            _fail();
    });
    // The painted texts are read as a label's.
    ui::setAccessibleRole(this, QAccessible::StaticText);
    showState(Shown::none);
}

// The one place that changes _shown, so the accessible name and the painted state stay in step.
// Callers set or clear _image before calling it, as paintEvent() draws _image whenever the state
// is image.
void LogoPreview::showState(Shown shown)
{
    _shown = shown;
    switch (shown) {
    case Shown::none:
        setAccessibleName(QStringLiteral("No logo set"));
        break;
    case Shown::loading:
        setAccessibleName(QStringLiteral("Loading the logo"));
        break;
    case Shown::image:
        setAccessibleName(QStringLiteral("Logo preview"));
        break;
    case Shown::failed:
        setAccessibleName(QStringLiteral("Could not load image"));
        break;
    }
    update();
}

// The reply belongs to the network manager and would go on downloading without the preview.
// abort() emits finished(), so _finished() still runs here and hands the reply to deleteLater().
LogoPreview::~LogoPreview()
{
    if (_reply)
        _reply->abort();
}

// Starts over for a new address: older work is cancelled first, then the address is checked, then
// the request is sent. An address that fails the check never reaches the network.
void LogoPreview::setUrl(const std::optional<QString> &url)
{
    // BrandingScreen::_refresh() also calls this when only the saving state has changed; without
    // this check each such call would load the image again. It holds for a failed address too,
    // which is not retried until the address changes.
    if (url == _url && _shown != Shown::none)
        return;
    if (url == _url && !url)
        return;
    _url = url;
    // Makes a decode still running for the earlier address stale; it cannot be stopped, only
    // ignored when it ends.
    ++_load;
    _deadline->stop();
    if (_reply) {
        // Its answer belongs to an address no longer in the field.
        QNetworkReply *old = _reply;
        // Cleared before abort(), which emits finished() during the call. _finished() then sees a
        // reply that is not the current one and only deletes it, where it would otherwise show a
        // failure.
        _reply = nullptr;
        old->abort();
    }
    _image = QImage();
    if (!url) {
        showState(Shown::none);
        return;
    }
    // Refuses what is not a full web address. A field text of "logo.png" with an empty base URL
    // resolves to "/logo.png", which has no host, and shows as failed.
    const QUrl address(*url, QUrl::StrictMode);
    const QString scheme = address.scheme();
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        showState(Shown::failed);
        return;
    }
    QNetworkRequest request(address);
    // No token, no cookies: nothing of the session goes to that address.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Silence ends it early; the deadline ends a host that is slow but
    // never silent.
    request.setTransferTimeout(20'000);
    QNetworkReply *reply = http::manager()->get(request);
    _reply = reply;
    showState(Shown::loading);
    // One timer for download and decoding together; it is stopped when the decoded image arrives,
    // not when the download ends.
    _deadline->start(gDeadlineMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { _finished(reply); });
    // Stops an oversized download early, by the announced total or by what has arrived. An unknown
    // total is -1 and passes, leaving the received count to decide. The abort ends in _finished()
    // with an error, and so in _fail().
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kMaxBytes || total > kMaxBytes)
            reply->abort();
    });
}

// The common end of a timeout, a bad answer and an unreadable image. _url is kept, so setUrl()
// with the same address leaves the failure showing.
void LogoPreview::_fail()
{
    ++_load; // a decode on its way is dropped
    _deadline->stop();
    if (_reply) {
        QNetworkReply *old = _reply;
        _reply = nullptr;
        old->abort();
    }
    _image = QImage();
    showState(Shown::failed);
}

void LogoPreview::_finished(QNetworkReply *reply)
{
    // Before the check below, so that replies already replaced are freed as well. Deletion is
    // deferred because the reply is still emitting its signal.
    reply->deleteLater();
    if (reply != _reply)
        return;
    _reply = nullptr;
    // Without an HTTP status the attribute converts to 0, which lies outside 200 to 299 and counts
    // as a failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray bytes;
    // One byte more than allowed is asked for, to tell a full-size body from one that is too
    // large: 8388608 bytes pass, and reading 8388609 fails.
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
        bytes = reply->read(kMaxBytes + 1);
    if (bytes.isEmpty() || bytes.size() > kMaxBytes) {
        _fail();
        return;
    }
    // Decoded on a worker; the answer counts while this load is the newest
    // and the preview exists.
    const qreal ratio = std::max<qreal>(1, devicePixelRatioF());
    // The bound in device pixels. At a ratio of 2 it is 2048 x 192, so a 5600 x 5600 logo is
    // decoded to 192 x 192. That is over kMaxShown, so it is given the ratio 2 and measures 96 x
    // 96 logical pixels. A 50 x 50 logo is within kMaxShown and keeps its own size.
    const QSize bound = (QSizeF(kMaxShown) * ratio).toSize();
    const quint64 load = _load;
    auto decoding = [bytes, bound] {
        std::function<QImage()> decode = [bytes, bound] { return _decode(bytes, bound); };
        return http::computeOnWorker(std::move(decode));
    };
    ui::kit::perform<decltype(decoding), QImage>(
        QPointer<const QObject>(this), std::move(decoding),
        [this, load, ratio](QImage image) {
            // setUrl() or _fail() has moved the counter on since: the address changed or the
            // deadline passed, and the state now shown must stay.
            if (load != _load)
                return;
            _deadline->stop();
            if (image.isNull()) {
                _fail();
                return;
            }
            // Drawn at its size in logical pixels.
            if (image.height() > kMaxShown.height() || image.width() > kMaxShown.width())
                image.setDevicePixelRatio(ratio);
            _image = std::move(image);
            showState(Shown::image);
        },
        [this, load](std::exception_ptr) {
            if (load == _load)
                _fail();
        });
}

void LogoPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VisionColors &c = vc();
    // Moved in by half a pixel, so the 1 pixel border falls on whole pixels and is not cut at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.fill);
    p.drawRoundedRect(box, 12, 12);
    if (_shown == Shown::image) {
        const QRect inner = rect().adjusted(12, 12, -12, -12);
        // At least 1 x 1, so the scaling below never starts from an empty size.
        const QSize own = _image.deviceIndependentSize().toSize().expandedTo(QSize(1, 1));
        QSize size = own;
        // Small logos grow to at most four times their size and never beyond the box. With 96
        // pixels of inner height, a 20 x 20 logo is drawn at 80 x 80, and a 50 x 50 one at 96 x 96
        // instead of 200 x 200.
        size.scale(inner.size().boundedTo(own * 4), Qt::KeepAspectRatio);
        size = size.boundedTo(inner.size());
        QRect target(QPoint(0, 0), size);
        target.moveCenter(inner.center());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, _image);
        return;
    }
    // Stays empty while loading: the box is then painted bare, and only the accessible name tells
    // of the load.
    QString text;
    if (_shown == Shown::none)
        text = QStringLiteral("No logo set");
    else if (_shown == Shown::failed)
        text = QStringLiteral("Could not load image");
    if (text.isEmpty())
        return;
    p.setPen(c.textMuted);
    p.setFont(type::bodyMedium());
    p.drawText(rect(), Qt::AlignCenter, text);
}

// ---- the screen ----

std::optional<QString> BrandingScreen::_resolved(const QString &text, const QString &baseUrl)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Case-sensitive on purpose: "HTTPS://" is taken as a path.
    if (trimmed.startsWith(QLatin1String("http://")) || trimmed.startsWith(QLatin1String("https://")))
        return trimmed;
    // Trailing slashes come off the base, and one is added only when the text brings none: base
    // "srv//" gives "srv/a.png" for both "a.png" and "/a.png".
    QString base = baseUrl;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!trimmed.startsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + trimmed;
}

BrandingScreen::BrandingScreen(QWidget *parent) : ui::Screen(parent)
{
    setObjectName(QStringLiteral("brandingScreen"));
    // Copied, not referenced, so the preview and the save keep using the values from opening.
    // Without a session _org stays empty and the screen shows the same message as with no
    // organisation selected.
    if (ui::ScreenContext *session = context()) {
        _org = session->currentOrganisation();
        _baseUrl = session->baseUrl();
    }

    auto *page = new ui::CardPage(this);
    page->setObjectName(QStringLiteral("brandingPage"));
    QVBoxLayout *column = page->column();
    auto *header = new ui::PageTitleRow(QStringLiteral("Branding"));
    header->setObjectName(QStringLiteral("brandingHeader"));
    header->setBackToHub(systemHub());
    column->addWidget(header);

    if (!_org) {
        auto *empty = new ui::StateView(
            {.empty = true, .emptyMessage = QStringLiteral("Select an organisation first.")});
        empty->setObjectName(QStringLiteral("brandingState"));
        column->addWidget(empty, 1);
        // Leaves the field, preview and button null. _refresh() tests _logoUrl for all three, and
        // _save() stops at the missing organisation.
        return;
    }

    auto *card = new ui::VisionCard;
    card->setObjectName(QStringLiteral("brandingCard"));
    QVBoxLayout *content = card->contentLayout();
    content->setSpacing(0);
    auto *name = new ui::TextLabel(_org->name, type::titleMedium(), Role::textStrong);
    name->setObjectName(QStringLiteral("organisationName"));
    name->setWordWrap(true);
    content->addWidget(name);
    content->addSpacing(16);

    auto *caption = new ui::TextLabel(QStringLiteral("Logo URL"), type::bodySmall(), Role::textSecondary);
    content->addWidget(caption);
    content->addSpacing(6);
    _logoUrl = ui::textField(QStringLiteral("https://\u2026 or /api/v1/uploads/\u2026"), _org->logoUrl.value_or(QString()));
    _logoUrl->setObjectName(QStringLiteral("logoUrlField"));
    ui::nameField(_logoUrl, QStringLiteral("Logo URL"), caption);
    content->addWidget(_logoUrl);
    content->addSpacing(16);

    content->addWidget(new ui::TextLabel(QStringLiteral("Preview"), type::bodySmall(), Role::textSecondary));
    content->addSpacing(6);
    _preview = new LogoPreview;
    content->addWidget(_preview);
    content->addSpacing(12);

    auto *note = new ui::TextLabel(QStringLiteral("Uploading a logo file is available in the web dashboard."),
                                   type::bodySmall(), Role::textMuted);
    note->setObjectName(QStringLiteral("uploadNote"));
    note->setWordWrap(true);
    content->addWidget(note);
    content->addSpacing(16);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    _saveButton = new ui::Button(QStringLiteral("Save"), ui::Button::Kind::filled);
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    _saveButton->setIconName(QStringLiteral("save"));
    actions->addWidget(_saveButton);
    content->addLayout(actions);

    page->addCard(card);
    page->addStretch();

    connect(_logoUrl, &QLineEdit::textChanged, this, [this] { _refresh(); });
    connect(_logoUrl, &QLineEdit::returnPressed, this, [this] { _save(); });
    connect(_saveButton, &QAbstractButton::clicked, this, [this] { _save(); });
    // The field got its text before textChanged was connected, so this call loads the stored
    // logo's preview.
    _refresh();
}

void BrandingScreen::_refresh()
{
    if (!_logoUrl)
        return;
    // There is no delay after typing: each text that resolves to another address cancels the
    // running load and starts a new one.
    _preview->setUrl(_resolved(_logoUrl->text(), _baseUrl));
    _saveButton->setBusy(_saving);
    _saveButton->setEnabled(!_saving);
}

// Runs the whole refresh to update the button from _saving; the preview is left alone because its
// address has not changed.
void BrandingScreen::actionStateChanged() { _refresh(); }

// Enter in the field arrives here even while the button is disabled, so a running save is checked
// for again.
void BrandingScreen::_save()
{
    if (!_org || _saving)
        return;
    // Stored as typed, without the base URL, so a path on the server stays relative to it.
    const QString trimmed = _logoUrl->text().trimmed();
    Json body = Json::object();
    // A blank field is sent as null, not as an empty string, and removes the address.
    body["logo_url"] = trimmed.isEmpty() ? Json(nullptr) : Json(trimmed.toStdString());
    const QString id = _org->id;
    // The answer is not used: the session keeps its organisations as they
    // were loaded.
    act([id, body](ApiClient api) { return api.updateOrganisation(id, body); }, {.busy = &_saving},
        [this](Organisation) { _snack(QStringLiteral("Branding saved.")); });
}

} // namespace ruvo

#include "moc_branding_screen.cpp"
