#pragma once
// The user dialog: creates an account (none given) or edits one. Not tied
// to the selected organisation. The password is hidden, never prefilled and
// sent exactly as typed (blanks included); on an edit only when one was
// typed. A create sends "email", "password", "full_name" (when filled),
// "is_active" and "is_superuser"; an edit sends, in that order, "email",
// "full_name" (emptied: null), "password", "is_active" and "is_superuser",
// each only when it changed, and an empty object when nothing did.

#include "models/models.h"
#include "widgets/form_dialog.h"

#include <optional>

namespace ruvo {

class UserFormDialog : public ui::FormDialog {
    Q_OBJECT
public:
    UserFormDialog(QWidget *parent, std::optional<UserPublic> user);

    // Blank after trimming: "Email is required"; no at sign: "Invalid email".
    static std::optional<QString> _emailValidator(const std::optional<QString> &text);

    const std::optional<UserPublic> &user() const { return _user; }

private:
    std::optional<UserPublic> _user;
};

} // namespace ruvo
