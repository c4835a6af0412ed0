#pragma once
// One user's permissions in the selected organisation
// ("/admin/users/:id/permissions"): the grants the server lists for that
// user there, and four role presets, of which the chosen one's key is sent
// to the server (the client holds no role definitions). It follows the
// selected organisation: a switch reloads the grants (the newest load
// wins, so one organisation's grants never show under another's name) and
// keeps the chosen preset.

#include "widgets/screen_kit.h"

#include <QList>

class QAbstractButton;

namespace ruvo {

namespace ui {
class RadioGroup;
class TileGrid;
}

class UserPermissionsScreen : public ui::Screen {
    Q_OBJECT
public:
    struct RolePreset {
        std::optional<QString> key; // none: "None"
        QString label;
        QString description;
        QString icon;
    };
    static const std::vector<RolePreset> &presets();

    UserPermissionsScreen(QString id, std::optional<UserPublic> user, QWidget *parent = nullptr);

    const ui::Loader<QList<Json>> &grants() const { return _grants; }
    bool roleChosen() const { return _roleChosen; }
    const std::optional<QString> &roleKey() const { return _roleKey; }
    bool applying() const { return _applying; }

    void _load();
    void _apply();
    void choose(int preset);

protected:
    void actionStateChanged() override;

private:
    void _refresh();
    void _showGrants();

    QString _id;
    std::optional<UserPublic> _user;
    ui::Loader<QList<Json>> _grants;
    std::optional<QString> _roleKey;
    bool _roleChosen = false;
    bool _applying = false;

    ui::TextLabel *_subtitle;
    ui::ContentStack *_body;
    QWidget *_content;
    ui::TileGrid *_grid;
    std::vector<QAbstractButton *> _cards;
    ui::RadioGroup *_presetGroup;
    ui::VisionCard *_grantsCard;
    QWidget *_grantLines;
    ui::Button *_applyButton;
};

} // namespace ruvo
