#pragma once
// The selected organisation's logo: its address in one field, a live
// preview of the image it gives, and "Save" storing it on the server.
//
// The organisation is taken once, when the screen opens: switching it in
// the shell afterwards leaves the open screen on the one it opened with.

#include "models/models.h"
#include "widgets/screen_kit.h"

#include <QImage>
#include <QPointer>
#include <optional>

class QLineEdit;
class QNetworkReply;

namespace ruvo {

// The preview box: 120 high, the image of one address, or a muted text.
// The image is fetched without the session's token and outside the REST
// client: the address is server data and may point anywhere.
class LogoPreview : public QWidget {
    Q_OBJECT
public:
    enum class Shown { none, loading, image, failed };
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;

    explicit LogoPreview(QWidget *parent = nullptr);
    ~LogoPreview() override;

    // Shows the image of that address (none: "No logo set"); the same
    // address again keeps what is shown. Only the newest address's answer
    // is applied.
    void setUrl(const std::optional<QString> &url);
    std::optional<QString> url() const { return _url; }
    Shown shown() const { return _shown; }
    QSize sizeHint() const override { return QSize(320, 120); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void _finished(QNetworkReply *reply);
    // Shows that state: repaints, and says it to assistive technology.
    void showState(Shown shown);

    std::optional<QString> _url;
    Shown _shown = Shown::none;
    QImage _image;
    QPointer<QNetworkReply> _reply;
};

class BrandingScreen : public ui::Screen {
    Q_OBJECT
public:
    explicit BrandingScreen(QWidget *parent = nullptr);

    // The address to preview for the field's text, against the server's
    // base URL; none for a blank text.
    static std::optional<QString> _resolved(const QString &text, const QString &baseUrl);

protected:
    void actionStateChanged() override;

private:
    void _refresh();
    void _save();

    std::optional<Organisation> _org;
    QString _baseUrl;
    bool _saving = false;
    QLineEdit *_logoUrl = nullptr;
    LogoPreview *_preview = nullptr;
    ui::Button *_saveButton = nullptr;
};

} // namespace ruvo
