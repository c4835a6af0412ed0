#pragma once
// The route table of the program and the redirect rule that ties the
// location to the session status.

#include "app/router.h"
#include "state/app_state.h"

namespace ruvo {

// The rule, on a location's path: unknown holds "/splash"; signed in leaves
// "/login" and "/splash" for "/"; signed out holds "/login".
std::optional<QString> redirectFor(AuthStatus status, const QString &path);

// "/splash" and "/login" outside the frame, then the 37 locations of the
// shell in their order.
QList<Route> routeTable(AppState *state);

} // namespace ruvo
