#include "platform/widgets/ActivityIndicator.hpp"

#include "platform/engine/Engine.hpp"

namespace wk {

ActivityIndicator::ActivityIndicator(Engine& engine, float size, float opacity)
    : SpriteSheet(engine.images(), SheetLayout{{"anim/spinner.png"}, {kNaturalSize, kNaturalSize}, kFrames},
                  Size{size, size})
{
    alpha = opacity;
    // A spinner only shows; touches go to what lies below it.
    hitTestable = false;
    // A spinner nobody can see does not wake the app twelve times a second.
    play(engine.timers(), kFrames, Timers::kEndless, [this] { return isShown(); });
}

} // namespace wk
