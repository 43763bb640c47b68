#pragma once

#include "platform/display/DisplayConfig.hpp"
#include "platform/display/Geometry.hpp"

#include <array>
#include <string>
#include <string_view>

namespace wk {

// The push-notification kinds the app asks for.
inline constexpr std::array<std::string_view, 3> kPushKinds{"badge", "sound", "alert"};

// The models whose screens the app knows; any other model text runs as a phone that stretches its content.
inline constexpr std::array<std::string_view, 4> kKnownModels{"iPhone", "iPod touch", "iPad", "Kindle Fire"};

// Only these models keep the content's aspect ratio; every other model stretches it to fill the screen.
ScaleMode scaleModeFor(const std::string& model);

// The device screen in points, for the desktop window: phones 320 x 480, an iPad's 3:4 screen, a Kindle
// Fire's 600 x 1024 screen at half size; unknown models are phones.
Size screenSizeFor(const std::string& model);

// The whole stage is drawn 20 points higher on a Kindle Fire.
float stageOffsetFor(const std::string& model);

// The dark status bar over the top of the content. A Kindle Fire keeps its system bar outside the app's
// screen, which is why its stage moves up into those 20 points, so nothing is drawn over them there.
StatusBarStyle statusBarFor(const std::string& model);

// The display configuration the platform takes before launch: 320 x 480 logical points scaled to the model's
// screen, 60 frames a second, pictures at windowScale pixels a point ("@2x" variants at 2).
DisplayConfig displayConfigurationFor(const std::string& model, int windowScale);

} // namespace wk
