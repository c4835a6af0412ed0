#pragma once
// The dialogs of the licences screen: minting a licence, editing one, and
// the decision on a licence request (approve with optional overrides, or
// reject with an optional reason).
//
// The mint and edit dialogs send their own request and close answering
// Accepted once the server took it; a failure, like every failed check,
// shows in the red line and the dialog stays open, and neither closes while
// its request runs. The two decision dialogs only collect: they close with
// the entries to send (an empty object when none were given), and the
// screen sends them.
//
// Whole numbers read as the administration dialogs read them
// (read::parseWhole): "0x10" is 16, "010" is 10, "1.5" and "1e3" fail.

#include "core/json.h"
#include "widgets/form_dialog.h"

namespace ruvo {

class MintLicenseDialog : public ui::FormDialog {
    Q_OBJECT
public:
    explicit MintLicenseDialog(QWidget *parent);

    // The keys of the mint body, in the order they are sent.
    static const std::vector<std::string> &bodyKeys();
};

// Edits a licence's status, validity and tag limit.
//
// A stored status other than "active" or "revoked" ("trial", "expired")
// shows as an extra, selected entry, and "status" is sent only when the
// administrator picks Active or Revoked: changing a tag limit must not
// re-activate an expired licence or end a trial. An active or revoked
// licence always sends its status. A filled "Max tags" is sent again even
// when unchanged, as the whole number it shows (a stored 50.0 or "50" as
// 50), and so is checked as a typed one (a stored 7.5 or "lots" is
// refused); an emptied one sends no "max_tags" (no change).
class EditLicenseDialog : public ui::FormDialog {
    Q_OBJECT
public:
    EditLicenseDialog(QWidget *parent, Json licence);

    // The status the dialog starts with: the stored one lower-cased, or
    // "active" when it is missing or blank.
    static QString startingStatus(const Json &licence);
};

// Approves a licence request: "Max tags override" starts with the text
// form of "requested_max_tags" (so a fractional 10.5 is refused until it
// is corrected), "Valid days override" empty. Closes with {"max_tags",
// "valid_days"} as given, or {}.
class ApproveRequestDialog : public ui::FormDialog {
    Q_OBJECT
public:
    ApproveRequestDialog(QWidget *parent, const Json &request);
};

// Rejects a licence request: closes with {"reason": the trimmed reason},
// or {} when it is blank.
class RejectRequestDialog : public ui::FormDialog {
    Q_OBJECT
public:
    RejectRequestDialog(QWidget *parent, const Json &request);
};

// The requester as both decision dialogs and the request rows name them:
// "name", else "email", else "—".
QString requesterOf(const Json &request);

} // namespace ruvo
