#include "platform/driver/Gestures.hpp"

#include "platform/engine/Engine.hpp"
#include "platform/input/InputDispatcher.hpp"

#include <algorithm>
#include <cmath>

namespace wk {

void runFor(Engine& engine, double ms, Pace pace)
{
    runFrames(
        engine, [] { return false; }, ms, pace);
}

void tapAt(Engine& engine, Point point, Pace pace)
{
    engine.input().pointerDown(point);
    runFor(engine, Engine::kFrameMs, pace);
    engine.input().pointerUp(point);
    runFor(engine, Engine::kFrameMs, pace);
}

void drag(Engine& engine, Point from, Point to, double durationMs, Pace pace)
{
    engine.input().pointerDown(from);
    runFor(engine, Engine::kFrameMs, pace);
    int steps = std::max(1, static_cast<int>(std::lround(durationMs / Engine::kFrameMs)));
    for (int i = 1; i <= steps; ++i) {
        float f = static_cast<float>(i) / static_cast<float>(steps);
        engine.input().pointerMove({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        // Exactly one frame a move: a move waiting for a time on the clock would, by a rounding, share a
        // frame with the next one or wait two, and change how fast the list takes the finger to be.
        runFor(engine, Engine::kFrameMs, pace);
    }
    engine.input().pointerUp(to);
    runFor(engine, Engine::kFrameMs, pace);
}

} // namespace wk
