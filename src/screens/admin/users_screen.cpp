/*
 * Fits the generic list screen to user accounts and adds one row action of its own. The
 * constructor passes ListScreen the texts and the callbacks for listing, deleting, editing and
 * drawing a user, then calls _refresh(). _row() puts a permissions action beside edit and delete;
 * when it is used, onRowAction() recognises it by its id and _openPermissions() pushes that user's
 * permissions location.
 */
#include "screens/admin/users_screen.h"

#include "screens/admin/user_form_dialog.h"
#include "theme/app_theme.h"

namespace ruvo {

namespace {

const QString kSuperuser = QStringLiteral("SUPERUSER");
const QString kActive = QStringLiteral("ACTIVE");
const QString kInactive = QStringLiteral("INACTIVE");

ui::Cell fixedBadge(const QString &label, std::optional<QColor> color, int width)
{
    // This call takes a plain QColor, so a missing colour goes in as an invalid one. The next line
    // stores the optional itself, which keeps "none" distinct from a colour.
    ui::Cell c = ui::Cell::badge(label, color.value_or(QColor()), 0);
    c.badgeColor = color; // none: the muted text colour of the theme shown
    c.fixed = width;
    return c;
}

} // namespace

ui::RowSpec UsersScreen::_row(const UserPublic &u)
{
    // As displayName decides it, without a copy of the name on every paint.
    const bool named = u.fullName && !QStringView(*u.fullName).trimmed().isEmpty();
    // The address becomes the second line only under a full name; a name of blanks counts as none.
    ui::Cell name = ui::Cell::textCell(u.displayName(), named ? u.email : QString());
    name.icon = QStringLiteral("person");
    const int superWidth = ui::StatusBadge::sizeFor(kSuperuser).width();
    // The wider of the two labels sets the width, so the column is the same for active and
    // inactive users.
    const int stateWidth = std::max(ui::StatusBadge::sizeFor(kActive).width(),
                                    ui::StatusBadge::sizeFor(kInactive).width());
    // The spacer is as wide as the badge, which keeps the state column in place for ordinary
    // users.
    ui::Cell super = u.isSuperuser ? fixedBadge(kSuperuser, QColor::fromRgba(brand::accent), superWidth)
                                   : ui::Cell::spacer(superWidth);
    ui::Cell state = u.isActive ? fixedBadge(kActive, QColor::fromRgba(brand::green), stateWidth)
                                : fixedBadge(kInactive, std::nullopt, stateWidth);
    // The first string is the id that onRowAction() compares, so both must change together.
    ui::RowAction permissions{QStringLiteral("permissions"), QStringLiteral("security"),
                              QStringLiteral("Permissions")};
    return ui::RowSpec{.cells = {name, super, state},
                       .actions = {permissions, ui::editAction(), ui::deleteAction()}};
}

UsersScreen::UsersScreen(QWidget *parent)
    : ListScreen(
          {
              .noun = QStringLiteral("user(s)"),
              .createLabel = QStringLiteral("New user"),
              .emptyText = QStringLiteral("No users"),
              .deleteTitle = QStringLiteral("Delete user"),
              .subject = [](const UserPublic &u) { return u.displayName(); },
              .orgScoped = false,
              .rule = ui::LoadRule::plain,
              .list = [](ApiClient api, QString) { return api.users(); },
              .remove = [](ApiClient api, QString, QString id) { return api.deleteUser(id); },
              .form = [](QWidget *parent, std::optional<UserPublic> user) -> QDialog * {
                  return new UserFormDialog(parent, std::move(user));
              },
              .row = &UsersScreen::_row,
          },
          parent)
{
    setObjectName(QStringLiteral("usersScreen"));
    _refresh();
}

// Handles the permissions action alone; any other id passes without effect here.
void UsersScreen::onRowAction(const QString &action, const UserPublic &user)
{
    if (action == QLatin1String("permissions"))
        _openPermissions(user);
}

void UsersScreen::_openPermissions(const UserPublic &user)
{
    // For the id "7" the location is "/admin/users/7/permissions". The record is handed over as
    // well, next to the id in the path.
    _push(ui::locationWithId(QStringLiteral("/admin/users/"), user.id) + QStringLiteral("/permissions"), user);
}

} // namespace ruvo

#include "moc_users_screen.cpp"
