#pragma once

#include <functional>
#include <string_view>

namespace wk {

class Engine;
class Group;
class Owner;

// The transition effects of a scene change.
enum class SceneEffect {
    None,
    MoveFromRight,
    OverFromRight,
    ToRight,
    MoveFromLeft,
    OverFromLeft,
    MoveFromTop,
    OverFromTop,
    MoveFromBottom,
    OverFromBottom,
    ToBottom,
    Crossfade,
    Fade,
    Flip,
    DownFlip,
};

// The layers an effect moves. `view` holds them all, so that an effect can raise the current layer.
struct EffectLayers {
    Group& view;
    Group& current;
    Group& next;
    Group& effect;
};

struct EffectTiming {
    double fxTime;
    double safeDelay;
};

// The interim picture of the "fade" effect, from the resource folder.
inline constexpr std::string_view kFadePicture = "backgrounds/fade.png";

// Puts the next layer at the effect's start position and starts its motions; `done` runs once the last
// motion has ended, unless `owner`, which it may capture, has gone first. Every effect lives in this one place.
void runSceneEffect(SceneEffect effect, const EffectLayers& layers, EffectTiming timing, Engine& engine, Owner& owner,
                    std::function<void()> done);

} // namespace wk
