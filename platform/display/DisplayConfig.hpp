#pragma once

namespace wk {

// "letterbox" keeps the aspect ratio and leaves bars; "zoomStretch" fills the screen in both directions.
enum class ScaleMode { Letterbox, ZoomStretch };

enum class StatusBarStyle { Hidden, Dark };

// How the logical screen maps to the real one.
struct DisplayConfig {
    float contentWidth = 320;
    float contentHeight = 480;
    ScaleMode scaleMode = ScaleMode::Letterbox;
    // Pixels per point of the window or headless surface: 1 or 2.
    int windowScale = 2;
    // The real screen's size in points; a device whose shape differs from the content shows the scale mode.
    float screenWidth = 320;
    float screenHeight = 480;
    // The whole stage is drawn this many points lower (negative: higher).
    float stageOffsetY = 0;
    StatusBarStyle statusBar = StatusBarStyle::Hidden;
    static constexpr float kStatusBarHeight = 20;
    int framesPerSecond = 60;
};

} // namespace wk
