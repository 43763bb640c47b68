#pragma once

namespace wk {

// The splash: the app background stays under every screen for the life of the app; the launch picture
// goes when start-up has finished.
inline constexpr const char* kAppBackgroundPicture = "backgrounds/appBackground.png";
inline constexpr const char* kLaunchPicture = "backgrounds/launch.png";
inline constexpr float kAppBackgroundAlpha = 0.6f;

} // namespace wk
