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
    play(engine.timers(), kFrames);
}

} // namespace wk
