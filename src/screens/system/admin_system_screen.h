#pragma once
// System information: whether the server answers its health check, the
// server and organisation the dashboard works with, who is signed in, and
// the dashboard's own build.
//
// Only the health check goes to the server (after the first frame and on
// "Re-check"); every other row follows each notification of the session.

#include "widgets/screen_kit.h"

namespace ruvo {

namespace ui {
class IconAction;
class LabelValueRow;
} // namespace ui

class AdminSystemScreen : public ui::Screen {
    Q_OBJECT
public:
    static inline const QString kPlatform = QStringLiteral("Windows x86-64");
    static inline const QString kVersion = QStringLiteral("1.1.0");

    explicit AdminSystemScreen(QWidget *parent = nullptr);

protected:
    void actionStateChanged() override { _refresh(); }

private:
    void _check();
    void _refresh();

    // Set by the check itself (ui::act starts none while it is set).
    bool _checking = false;
    // None until the first answer: "Checking…" until then.
    std::optional<bool> _healthy;

    ui::IconAction *_recheck = nullptr;
    ui::TextLabel *_healthLine = nullptr;
    ui::Spinner *_spinner = nullptr;
    ui::StatusBadge *_badge = nullptr;
    ui::LabelValueRow *_server = nullptr;
    ui::LabelValueRow *_organisation = nullptr;
    ui::LabelValueRow *_organisationCount = nullptr;
    ui::LabelValueRow *_signedInAs = nullptr;
    ui::LabelValueRow *_role = nullptr;
};

} // namespace ruvo
