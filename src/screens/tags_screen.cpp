/*
 * Maps a lifecycle state to its display colour by exact string comparison: brand colours for
 * working, failed, finished and new states, text colours of the current palette for the others.
 */
#include "screens/tags_screen.h"

#include "theme/app_theme.h"

namespace ruvo {

QColor stateColor(const std::optional<QString> &state)
{
    const VisionColors &c = vc();
    if (!state)
        return c.textMuted;
    const QString &s = *state;
    if (s == QLatin1String("LOGGING") || s == QLatin1String("ARMED") || s == QLatin1String("READY"))
        return QColor::fromRgba(brand::green);
    if (s == QLatin1String("ALERT") || s == QLatin1String("INVALID"))
        return QColor::fromRgba(brand::red);
    if (s == QLatin1String("FINISHED"))
        return QColor::fromRgba(brand::blue);
    if (s == QLatin1String("NEW"))
        return QColor::fromRgba(brand::accent);
    if (s == QLatin1String("SLEEP") || s == QLatin1String("STANDBY") || s == QLatin1String("BAP_MODE"))
        return c.textSecondary;
    // An unlisted state, an empty string included, looks the same as no state.
    return c.textMuted;
}

} // namespace ruvo
