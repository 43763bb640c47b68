#pragma once

namespace wk {

// The splash: the app background stays under every screen for the life of the app; the launch picture
// goes when start-up has finished.
inline constexpr const char* kAppBackgroundPicture = "backgrounds/appBackground.png";
inline constexpr const char* kLaunchPicture = "backgrounds/launch.png";
inline constexpr float kAppBackgroundAlpha = 0.6f;
// In stage points: the launch picture's cube, its point and its shadow end above kLaunchArtBottom, and the
// app's name, drawn under it, begins at kLaunchNameTop. What the splash shows while it waits goes between.
inline constexpr float kLaunchArtBottom = 322;
inline constexpr float kLaunchNameTop = 378;
inline constexpr float kLaunchNameCentreY = 395;

} // namespace wk
