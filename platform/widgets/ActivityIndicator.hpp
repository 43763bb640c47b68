#pragma once

#include "platform/display/SpriteSheet.hpp"

namespace wk {

class Engine;

// The spinning activity animation: the 12-frame spinner sheet turning once a second, at any size, while it
// is shown (it and every group above it visible and not transparent).
class ActivityIndicator : public SpriteSheet {
public:
    static constexpr float kNaturalSize = 32;
    static constexpr int kFrames = 12;

    explicit ActivityIndicator(Engine& engine, float size = kNaturalSize, float opacity = 1);
};

} // namespace wk
