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
class QTimer;

namespace ruvo {

// The preview box: 120 high, the image of one address, or a muted text.
// The image is fetched without the session's token and outside the REST
// client: the address is server data and may point anywhere. It is
// decoded on a worker thread, scaled to the box as it is read, so a logo
// of 5600 x 5600 pixels costs a preview's memory; the whole load, answer
// and decoding, ends within deadlineMs() or shows "Could not load image".
class LogoPreview : public QWidget {
    Q_OBJECT
public:
    enum class Shown { none, loading, image, failed };
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
    // The box's inner size at its widest (the page's readable width): no
    // logo is kept larger, in device pixels.
    static constexpr QSize kMaxShown{1024, 96};

    explicit LogoPreview(QWidget *parent = nullptr);
    ~LogoPreview() override;

    // Shows the image of that address (none: "No logo set"); the same
    // address again keeps what is shown. Only the newest address's answer
    // is applied.
    void setUrl(const std::optional<QString> &url);
    std::optional<QString> url() const { return _url; }
    Shown shown() const { return _shown; }
    // The image shown (null unless Shown::image).
    const QImage &image() const { return _image; }
    QSize sizeHint() const override { return QSize(320, 120); }

    // How long one load may take in all (kDeadlineMs; tests shorten it).
    static constexpr int kDeadlineMs = 20'000;
    static int deadlineMs();
    static void setDeadlineMs(int ms);

    // The image in `bytes`, read scaled down to fit `bound` when its header
    // gives a larger size (never scaled up); null when no decoder reads it
    // within its allocation limit. Touches nothing but its arguments.
    static QImage _decode(QByteArray bytes, QSize bound);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void _finished(QNetworkReply *reply);
    void _fail();
    // Shows that state: repaints, and says it to assistive technology.
    void showState(Shown shown);

    std::optional<QString> _url;
    Shown _shown = Shown::none;
    QImage _image;
    QPointer<QNetworkReply> _reply;
    QTimer *_deadline;
    quint64 _load = 0; // the newest load: a decode of an earlier one is dropped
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
