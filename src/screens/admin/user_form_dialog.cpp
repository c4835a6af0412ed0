/*
 * Describes the user form, checks its input and sends it as a create or an update. userForm()
 * lists the fields with their validators and getters, and the constructor passes that list and the
 * optional user to describe(). An edit then only needs its submit call, while a create also
 * installs a body builder that puts the keys in another order than the form's.
 */
#include "screens/admin/user_form_dialog.h"

#include "api/api_client.h"
#include "widgets/screen_helpers.h"

namespace ruvo {

namespace {

// The flag changes only the password field: a create demands a password, an edit has no validator
// there and a different hint.
ui::FormSpec<UserPublic> userForm(bool edit)
{
    using Kind = ui::Field::Kind;
    // The password's getter returns null for every user, so no stored value can reach the control.
    // The two toggles carry their own start values for a create, active on and superuser off,
    // since there is no record to read them from.
    return {{
        ui::FieldDef<UserPublic>{{.caption = QStringLiteral("Email"),
                                  .key = "email",
                                  .hint = QStringLiteral("user@example.com"),
                                  .validate = UserFormDialog::_emailValidator},
                                 [](const UserPublic &u) { return Json(u.email); }},
        ui::FieldDef<UserPublic>{{.caption = QStringLiteral("Full name"),
                                  .key = "full_name",
                                  .hint = QStringLiteral("optional")},
                                 [](const UserPublic &u) { return ui::jsonOf(u.fullName); }},
        ui::FieldDef<UserPublic>{
            {.caption = QStringLiteral("Password"),
             .key = "password",
             .hint = edit ? QStringLiteral("leave blank to keep current") : QStringLiteral("required"),
             .kind = Kind::password,
             .validate = edit ? ui::Validator()
                              : ui::Validator([](const std::optional<QString> &text) -> std::optional<QString> {
                                    // Not trimmed: a password of blanks is a password.
                                    if (text.value_or(QString()).isEmpty())
                                        return QStringLiteral("Password is required");
                                    // No message means accepted: three blanks pass, an empty or
                                    // absent text does not.
                                    return std::nullopt;
                                })},
            [](const UserPublic &) { return Json(); }},
        ui::FieldDef<UserPublic>{{.caption = QStringLiteral("Active"),
                                  .key = "is_active",
                                  .kind = Kind::toggle,
                                  .initial = Json(true),
                                  .onCreate = ui::Send::always},
                                 [](const UserPublic &u) { return Json(u.isActive); }},
        ui::FieldDef<UserPublic>{{.caption = QStringLiteral("Superuser"),
                                  .key = "is_superuser",
                                  .kind = Kind::toggle,
                                  .initial = Json(false),
                                  .onCreate = ui::Send::always},
                                 [](const UserPublic &u) { return Json(u.isSuperuser); }},
    }};
}

} // namespace

// Returns the message to show, or nullopt when the text is accepted. Only the at sign is looked
// for, so "a@b" passes and so does a lone "@".
std::optional<QString> UserFormDialog::_emailValidator(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    // Tested before the at sign, or a blank field would be reported as invalid instead of
    // required.
    if (trimmed.isEmpty())
        return QStringLiteral("Email is required");
    if (!trimmed.contains(QLatin1Char('@')))
        return QStringLiteral("Invalid email");
    return std::nullopt;
}

// The base is initialised before _user, so has_value() is read before the argument is moved from.
UserFormDialog::UserFormDialog(QWidget *parent, std::optional<UserPublic> user)
    : ui::FormDialog(parent, QStringLiteral("user"), user.has_value(), 480), _user(std::move(user))
{
    setObjectName(QStringLiteral("userForm"));
    describe(userForm(_user.has_value()), _user);
    if (auto *email = qobject_cast<QLineEdit *>(control("email")))
        email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    if (_user) {
        const QString id = _user->id;
        setSubmit([id](ApiClient api, Json body) { return api.updateUser(id, body); });
        // An edit leaves here and keeps the body builder of the base class.
        return;
    }
    // A create names the password right after the address, before the
    // optional full name (the form shows it last of the three).
    setBodyBuilder([this] {
        // The values come from createBody(); the loop only reorders them. A key it left out, such
        // as an empty full name, stays out. A field added to userForm() must be added to the
        // loop's list too, or a create drops it.
        const Json described = createBody();
        Json body = Json::object();
        for (const char *key : {"email", "password", "full_name", "is_active", "is_superuser"})
            if (described.contains(key))
                body[key] = described[key];
        return body;
    });
    setSubmit([](ApiClient api, Json body) { return api.createUser(body); });
}

} // namespace ruvo

#include "moc_user_form_dialog.cpp"
