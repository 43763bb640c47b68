#pragma once

#include "platform/display/Geometry.hpp"

namespace wk::look {

// The colours and measures the native controls share, taken from the app's palette so that alerts,
// sheets and the keyboard sit with the art.
inline constexpr Color kDim = Color::rgb(0x000000, 120);
inline constexpr Color kPanel = Color::rgb(0x1B2430, 248);
inline constexpr Color kPanelEdge = Color::rgb(0x3A4759);
inline constexpr Color kRaisedTop = Color::rgb(0x2A3646);
inline constexpr Color kRaisedBottom = Color::rgb(0x1E2733);
inline constexpr Color kAccent = Color::rgb(0x3D8EF0);
inline constexpr Color kAccentLight = Color::rgb(0x5AA6FF);
inline constexpr Color kAccentDark = Color::rgb(0x2467C2);
inline constexpr Color kText = Color::rgb(0xEEF2F6);
inline constexpr Color kMuted = Color::rgb(0x8B97A6);
inline constexpr Color kSeparator = Color::rgb(0x3A4759);
// The dark ground of sheets and forms, and of lists, which let a little of the backdrop through.
inline constexpr Color kGround = Color::rgb(0x0E131A);
inline constexpr Color kListGround = Color::rgb(0x0E131A, 225);
// The line under each row of the app's lists.
inline constexpr Color kRowSeparator = Color::rgb(0x2A3646);
inline constexpr Color kHint = Color::rgb(0x9AA3AE);
inline constexpr Color kInk = Color::rgb(0x000000);
inline constexpr Color kFieldFill = Color::rgb(0xFFFFFF);
inline constexpr Color kFieldEdge = Color::rgb(0x8B97A6);

inline constexpr float kScreenWidth = 320;
inline constexpr float kScreenHeight = 480;
inline constexpr float kCornerRadius = 6;
inline constexpr float kPanelRadius = 12;
inline constexpr float kKeyboardHeight = 216;

} // namespace wk::look
