/*
 * Animates a control to a given x, using the stagehand's default effect time as the length of the
 * move.
 */
#include "screens/parts/NativeSlide.hpp"

#include "platform/engine/Engine.hpp"
#include "scenes/stagehand.hpp"

namespace wk {

void slideOffWithScene(Engine& engine, DisplayObject& control, float towardsX)
{
    TransitionSpec out;
    out.x = towardsX;
    out.durationMs = Stagehand::kDefaultFxTime;
    out.easing = Easing::InOutQuad;
    engine.animator().start(control, out);
}

} // namespace wk
