#pragma once

#include "platform/display/Geometry.hpp"
#include "platform/driver/Gestures.hpp"

#include <optional>
#include <string>
#include <vector>

namespace wk {

class Engine;

enum class Layer { Stage, Overlay };

// A text as a person sees it: its words and where they are drawn, in stage points.
struct VisibleText {
    std::string text;
    // The whole text, and the part of it inside the screen and every clip.
    Box box;
    Box visibleBox;
    Layer layer = Layer::Stage;
    // Position in drawing order: a higher one is drawn above a lower one.
    int drawOrder = 0;
};

// Every Text actually drawn: shown, not fully transparent, at least partly inside the screen and its clips,
// in the stage and the overlay. Sorted top to bottom, then left to right.
std::vector<VisibleText> visibleTexts(Engine& engine);

// The visible text that reads exactly `text`, else one that contains it; the topmost-drawn when several.
std::optional<VisibleText> findVisibleText(const std::vector<VisibleText>& texts, const std::string& text);
// The middle of the visible part of that text.
std::optional<Point> findText(Engine& engine, const std::string& text);

} // namespace wk
