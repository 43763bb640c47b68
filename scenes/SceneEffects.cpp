/*
 * Moves the layers of a scene change from the old screen to the new one. The entry point first
 * looks the effect up in a table of plain slides; crossfade, fade and the two flips have their own
 * runners, and None waits out a timer instead. A runner puts the next layer at its start, queues
 * its motions at once with delays that set their order, and gives the completion to the one that
 * ends last. Layers stay where their motions end, so bringing them back to rest is the caller's
 * part.
 */
#include "scenes/SceneEffects.hpp"

#include "platform/display/Image.hpp"
#include "platform/engine/Engine.hpp"

#include <optional>
#include <utility>

namespace wk {
namespace {

// A slide, in screen widths (W) and heights (H): where the next layer starts, and where the current layer
// goes, if it moves. The next layer always ends at (0, 0).
struct Slide {
    float nextX;
    float nextY;
    bool nextMoves;
    std::optional<std::pair<float, float>> currentTo;
    // The current layer slides away above every layer, uncovering the next one.
    bool raiseCurrent = false;
};

// When both layers move they go the same way: on a display 320 wide, MoveFromRight brings the next
// layer from 320 to 0 while the current one goes from 0 to -320. The two To effects lay the next
// layer at (0, 0) from the start and move only the current one. An empty result means the effect
// is not a slide.
std::optional<Slide> slideOf(SceneEffect effect)
{
    switch (effect) {
    case SceneEffect::MoveFromRight: return Slide{1, 0, true, std::pair{-1.0f, 0.0f}};
    case SceneEffect::OverFromRight: return Slide{1, 0, true, std::nullopt};
    case SceneEffect::ToRight: return Slide{0, 0, false, std::pair{1.0f, 0.0f}, true};
    case SceneEffect::MoveFromLeft: return Slide{-1, 0, true, std::pair{1.0f, 0.0f}};
    case SceneEffect::OverFromLeft: return Slide{-1, 0, true, std::nullopt};
    case SceneEffect::MoveFromTop: return Slide{0, -1, true, std::pair{0.0f, 1.0f}};
    case SceneEffect::OverFromTop: return Slide{0, -1, true, std::nullopt};
    case SceneEffect::MoveFromBottom: return Slide{0, 1, true, std::pair{0.0f, -1.0f}};
    case SceneEffect::OverFromBottom: return Slide{0, 1, true, std::nullopt};
    case SceneEffect::ToBottom: return Slide{0, 0, false, std::pair{0.0f, 1.0f}, true};
    default: return std::nullopt;
    }
}

TransitionSpec motion(double durationMs, double delayMs, Easing easing)
{
    TransitionSpec transition;
    transition.durationMs = durationMs;
    transition.delayMs = delayMs;
    transition.easing = easing;
    return transition;
}

// Each effect's last motion carries `done`, bound to the owner it captures as well as to the layer it moves.
struct Completion {
    Owner& owner;
    std::function<void()> done;
};

// Both motions last fxTime, so the completion can ride on the next layer's when that one moves,
// and otherwise on the current layer's. Each row of slideOf moves at least one layer, which keeps
// that choice from landing on an empty optional.
void runSlide(const Slide& slide, const EffectLayers& layers, double fxTime, float w, float h, Animator& animator,
              Completion completion)
{
    layers.next.setPosition(slide.nextX * w, slide.nextY * h);
    if (slide.raiseCurrent)
        layers.view.toFront(layers.current);

    std::optional<TransitionSpec> current;
    if (slide.currentTo) {
        current = motion(fxTime, 0, Easing::InOutQuad);
        current->x = slide.currentTo->first * w;
        current->y = slide.currentTo->second * h;
    }
    std::optional<TransitionSpec> next;
    if (slide.nextMoves) {
        next = motion(fxTime, 0, Easing::InOutQuad);
        next->x = 0;
        next->y = 0;
    }
    (next ? next : current)->onComplete = std::move(completion.done);
    if (current)
        animator.start(completion.owner, layers.current, std::move(*current));
    if (next)
        animator.start(completion.owner, layers.next, std::move(*next));
}

// Both layers lie at (0, 0) and trade opacity over twice fxTime, so 320 gives 640 ms.
void runCrossfade(const EffectLayers& layers, double fxTime, Animator& animator, Completion completion)
{
    layers.next.setPosition(0, 0);
    layers.next.alpha = 0;
    auto current = motion(2 * fxTime, 0, Easing::Linear);
    current.alpha = 0;
    auto next = motion(2 * fxTime, 0, Easing::Linear);
    next.alpha = 1;
    next.onComplete = std::move(completion.done);
    animator.start(layers.current, std::move(current));
    animator.start(completion.owner, layers.next, std::move(next));
}

// The picture hides the swap: with fxTime 320 it fades in until 320 ms, the layers change places
// at that moment, and it fades out until 640 ms.
void runFade(const EffectLayers& layers, double fxTime, float w, Engine& engine, Completion completion)
{
    Animator& animator = engine.animator();
    layers.next.setPosition(w, 0);
    auto& picture = layers.effect.add<Image>(engine.images(), ImageSource{std::string(kFadePicture)},
                                             Size{w, engine.display().contentHeight});
    picture.alpha = 0;

    auto cover = motion(fxTime, 0, Easing::Linear);
    cover.alpha = 1;
    animator.start(picture, std::move(cover));

    // A zero-length motion with a delay is a jump, timed for when the picture is fully opaque.
    auto swapCurrent = motion(0, fxTime, Easing::Linear);
    swapCurrent.x = w;
    animator.start(layers.current, std::move(swapCurrent));
    auto swapNext = motion(0, fxTime, Easing::Linear);
    swapNext.x = 0;
    animator.start(layers.next, std::move(swapNext));

    auto uncover = motion(fxTime, fxTime, Easing::Linear);
    uncover.alpha = 0;
    // Bound to the group itself because `layers` may be a local of the caller, gone before the
    // motion ends.
    Group& effectLayer = layers.effect;
    uncover.onComplete = [&effectLayer, &picture, done = std::move(completion.done)] {
        effectLayer.remove(picture);
        done();
    };
    animator.start(completion.owner, picture, std::move(uncover));
}

// The x position marks the left edge, so it has to move while the width shrinks to keep the fold
// centred: at w 320, half way through, the scale is about 0.5 and x is 80, covering 80 to 240. The
// next layer waits as a sliver in the middle and opens once the fold is done.
void runFlip(const EffectLayers& layers, double fxTime, float w, Animator& animator, Completion completion)
{
    layers.next.setPosition(w / 2, 0);
    layers.next.xScale = 0.001f;

    auto fold = motion(fxTime, 0, Easing::Linear);
    fold.xScale = 0.001f;
    fold.x = w / 2;
    animator.start(layers.current, std::move(fold));

    auto unfold = motion(fxTime, fxTime, Easing::Linear);
    unfold.xScale = 1;
    unfold.x = 0;
    unfold.onComplete = std::move(completion.done);
    animator.start(completion.owner, layers.next, std::move(unfold));
}

// Four steps of fxTime each: shrink, fold, unfold, grow. The 0.15 offset is half of what a scale
// of 0.7 leaves free, so at w 320 the layer is 224 wide with 48 on either side.
void runDownFlip(const EffectLayers& layers, double fxTime, float w, float h, Animator& animator, Completion completion)
{
    layers.next.setPosition(w / 2, 0.15f * h);
    layers.next.setScale(0.001f, 0.7f);

    auto shrink = motion(fxTime, 0, Easing::Linear);
    shrink.xScale = 0.7f;
    shrink.yScale = 0.7f;
    shrink.x = 0.15f * w;
    shrink.y = 0.15f * h;
    animator.start(layers.current, std::move(shrink));

    auto fold = motion(fxTime, fxTime, Easing::Linear);
    fold.xScale = 0.001f;
    fold.x = w / 2;
    animator.start(layers.current, std::move(fold));

    auto unfold = motion(fxTime, 2 * fxTime, Easing::Linear);
    unfold.xScale = 0.7f;
    unfold.x = 0.15f * w;
    animator.start(layers.next, std::move(unfold));

    auto grow = motion(fxTime, 3 * fxTime, Easing::Linear);
    grow.xScale = 1;
    grow.yScale = 1;
    grow.x = 0;
    grow.y = 0;
    grow.onComplete = std::move(completion.done);
    animator.start(completion.owner, layers.next, std::move(grow));
}

} // namespace

void runSceneEffect(SceneEffect effect, const EffectLayers& layers, EffectTiming timing, Engine& engine, Owner& owner,
                    std::function<void()> done)
{
    float w = engine.display().contentWidth;
    float h = engine.display().contentHeight;
    Animator& animator = engine.animator();
    Completion completion{owner, std::move(done)};
    if (auto slide = slideOf(effect)) {
        runSlide(*slide, layers, timing.fxTime, w, h, animator, std::move(completion));
        return;
    }
    switch (effect) {
    case SceneEffect::Crossfade: runCrossfade(layers, timing.fxTime, animator, std::move(completion)); return;
    case SceneEffect::Fade: runFade(layers, timing.fxTime, w, engine, std::move(completion)); return;
    case SceneEffect::Flip: runFlip(layers, timing.fxTime, w, animator, std::move(completion)); return;
    case SceneEffect::DownFlip: runDownFlip(layers, timing.fxTime, w, h, animator, std::move(completion)); return;
    default: break;
    }
    // No effect: the old screen stays for the safe delay, then the new one shows at once.
    layers.next.setPosition(w, 0);
    engine.timers().after(owner, timing.safeDelay, std::move(completion.done));
}

} // namespace wk
