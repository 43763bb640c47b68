#pragma once

#include "platform/display/Group.hpp"

#include <string>

namespace wk {

class Engine;

// A short confirmation ("Copied") in a small dark panel centred on a point, or moved once its size is known: it shows
// for a moment, fades and takes itself off the screen. It does not catch touches.
class FadingNote : public Group {
public:
    static constexpr double kShowMs = 900;
    static constexpr double kFadeMs = 400;

    FadingNote(Engine& engine, std::string text, Point centre);
};

} // namespace wk
