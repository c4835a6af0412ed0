#pragma once
// The two looks of the app; shared by the session (which stores the choice)
// and the theme (which shows it).

namespace ruvo {

enum class ThemeMode { light, dark };

} // namespace ruvo
