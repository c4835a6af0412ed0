#pragma once
// The fixed texts of the screens and the five rules that turn a failure
// into the text a screen shows.

#include <QString>
#include <exception>

namespace ruvo::ui {

// ---- fixed texts ----
inline const QString kPermissionText = QStringLiteral(
    "You don't have permission for this action on this server (demo visitors are read-only).");
inline const QString kNotAvailableText = QStringLiteral("Not available on this server.");
inline const QString kEmptyDateText = QStringLiteral("\u2014");
// What a missing or empty value shows in a row, a badge or a field hint.
inline const QString kDash = QStringLiteral("\u2014");
inline const QString kNoOrganisationText = QStringLiteral("No organisation selected.");

// ---- error texts ----
// Each takes the failure as caught (catch (...) { f(std::current_exception()); })
// or as an exception object.

// The failure's own text: an ApiException's message, any other failure's
// text, cut to a readable length (ruvo::readableText). A null pointer gives
// an empty text.
QString failureText(std::exception_ptr failure);
QString failureText(const std::exception &failure);
// The load error rule (dashboard, tags, readers, catalog lists, users...).
QString loadErrorText(std::exception_ptr failure);
QString loadErrorText(const std::exception &failure);
// The permission load rule: 403 gives the permission text.
QString permissionLoadErrorText(std::exception_ptr failure);
QString permissionLoadErrorText(const std::exception &failure);
// The availability load rule (a Loader with LoadRule::availability): 403 the permission text, 404
// the not-available text.
QString availabilityLoadErrorText(std::exception_ptr failure);
QString availabilityLoadErrorText(const std::exception &failure);
// The feature load rule: 404 marks the feature missing; the screen shows
// the not-available text as its empty state, without "Retry".
struct FeatureLoadFailure {
    bool missing = false; // true: show `text` as the empty state, no "Retry"
    QString text;
};
FeatureLoadFailure featureLoadError(std::exception_ptr failure);
FeatureLoadFailure featureLoadError(const std::exception &failure);
// The action error rule (actions, form dialogs): 403 the permission text.
QString actionErrorText(std::exception_ptr failure);
QString actionErrorText(const std::exception &failure);

} // namespace ruvo::ui
