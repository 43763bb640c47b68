#include "platform/driver/Gestures.hpp"

#include "platform/engine/Engine.hpp"
#include "platform/input/InputDispatcher.hpp"

#include <algorithm>
#include <cmath>

namespace wk {

void runFor(Engine& engine, double ms)
{
    engine.runUntil([] { return false; }, ms);
}

void tapAt(Engine& engine, Point point)
{
    engine.input().pointerDown(point);
    runFor(engine, Engine::kFrameMs);
    engine.input().pointerUp(point);
    runFor(engine, Engine::kFrameMs);
}

void drag(Engine& engine, Point from, Point to, double durationMs)
{
    engine.input().pointerDown(from);
    runFor(engine, Engine::kFrameMs);
    int steps = std::max(1, static_cast<int>(std::lround(durationMs / Engine::kFrameMs)));
    double start = engine.now();
    for (int i = 1; i <= steps; ++i) {
        float f = static_cast<float>(i) / static_cast<float>(steps);
        engine.input().pointerMove({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        // Paced by the clock, not by frame count, so a drag is as fast on the real clock as on the virtual one.
        double due = start + durationMs * f;
        engine.runUntil([&] { return engine.now() >= due; }, durationMs + Engine::kFrameMs);
    }
    engine.input().pointerUp(to);
    runFor(engine, Engine::kFrameMs);
}

} // namespace wk
