/*
 * Turns a caught failure into the text a screen shows. Each rule comes as a pair: the
 * exception_ptr overload unwraps the pointer, through withFailure or a sibling rule, and the
 * std::exception overload picks the text. The rules build on each other: a status code they treat
 * specially gives a fixed text, and the rest falls through to failureText.
 */
#include "widgets/error_texts.h"

#include "core/errors.h"

namespace ruvo::ui {

namespace {

// Runs f on the failure as an exception object; a failure that is not a
// std::exception still gets a text.
template <typename F> QString withFailure(std::exception_ptr failure, F f)
{
    // Checked first because std::rethrow_exception must not be given a null pointer.
    if (!failure)
        return QString();
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        // f runs inside the handler, while the exception object is alive; if f itself throws, the
        // catch below does not take it and it reaches the caller.
        return f(e);
    } catch (...) {
        return QStringLiteral("Unexpected error");
    }
}

const ApiException *asApi(const std::exception &e) { return dynamic_cast<const ApiException *>(&e); }

} // namespace

QString failureText(const std::exception &e)
{
    // Every rule ends here or in a fixed text: the one place that keeps a
    // shown text readable, whatever length the server sent.
    if (auto *api = asApi(e))
        return readableText(api->message);
    return readableText(errorText(e));
}

QString failureText(std::exception_ptr f)
{
    return withFailure(f, [](const std::exception &e) { return failureText(e); });
}

QString loadErrorText(const std::exception &e) { return failureText(e); }
QString loadErrorText(std::exception_ptr f) { return failureText(f); }

QString permissionLoadErrorText(const std::exception &e)
{
    if (auto *api = asApi(e); api && api->statusCode == 403)
        return kPermissionText;
    return failureText(e);
}

QString permissionLoadErrorText(std::exception_ptr f)
{
    return withFailure(f, [](const std::exception &e) { return permissionLoadErrorText(e); });
}

QString availabilityLoadErrorText(const std::exception &e)
{
    if (auto *api = asApi(e)) {
        if (api->statusCode == 403)
            return kPermissionText;
        if (api->statusCode == 404)
            return kNotAvailableText;
    }
    return failureText(e);
}

QString availabilityLoadErrorText(std::exception_ptr f)
{
    return withFailure(f, [](const std::exception &e) { return availabilityLoadErrorText(e); });
}

FeatureLoadFailure featureLoadError(const std::exception &e)
{
    // Tested before the permission rule, which knows only 403 and would give a 404 the server's
    // own message.
    if (auto *api = asApi(e); api && api->statusCode == 404)
        return {true, kNotAvailableText};
    return {false, permissionLoadErrorText(e)};
}

FeatureLoadFailure featureLoadError(std::exception_ptr f)
{
    // Stays at missing = false when the lambda never runs: for a null pointer or a failure that is
    // not a std::exception.
    FeatureLoadFailure result;
    const QString text = withFailure(f, [&](const std::exception &e) {
        result = featureLoadError(e);
        return result.text;
    });
    // In those cases the text comes from withFailure alone: empty, or "Unexpected error".
    result.text = text;
    return result;
}

QString actionErrorText(const std::exception &e) { return permissionLoadErrorText(e); }
QString actionErrorText(std::exception_ptr f) { return permissionLoadErrorText(f); }

} // namespace ruvo::ui
