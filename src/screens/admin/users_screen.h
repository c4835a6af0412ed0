#pragma once
// The users ("/admin/users"): the first page of accounts the server returns
// (at most 200; the server's total is not shown), whatever organisation the
// shell has selected. A list screen of the kit without organisation scope:
// created and edited in the user dialog, deleted one at a time or as a
// selection; a row's "Permissions" pushes the user's permissions screen
// with the account attached and leaves the list as it was.

#include "widgets/list_screen.h"

namespace ruvo {

class UsersScreen : public ui::ListScreen<UserPublic, Paginated<UserPublic>> {
    Q_OBJECT
public:
    explicit UsersScreen(QWidget *parent = nullptr);

    const QList<UserPublic> &users() const { return records(); }

    // A user as a row: the display name, the e-mail under it when a full
    // name shows, "SUPERUSER" when one, "ACTIVE" or "INACTIVE".
    static ui::RowSpec _row(const UserPublic &user);

    void _openPermissions(const UserPublic &user);

protected:
    void onRowAction(const QString &action, const UserPublic &user) override;
};

} // namespace ruvo
