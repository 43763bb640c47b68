#include "platform/driver/Pacing.hpp"

#include "platform/engine/Engine.hpp"
#include "platform/net/Transport.hpp"

#include <algorithm>
#include <chrono>

namespace wk {

bool runFrames(Engine& engine, const std::function<bool()>& done, double limitMs, Pace pace)
{
    if (pace == Pace::Free || engine.clockMode() == ClockMode::Real)
        return engine.runUntil(done, limitMs);
    using Wall = std::chrono::steady_clock;
    const double end = engine.now() + limitMs;
    while (!done()) {
        if (engine.isQuitting() || engine.now() >= end)
            return false;
        auto frameStart = Wall::now();
        double step = std::min(Engine::kFrameMs, end - engine.now());
        engine.advance(step);
        // A frame that took longer than its step is not made up for: a busy machine runs slower, not
        // differently. The rest of a quicker one waits on transfers, read as they come so a long body flows.
        auto left = [&] { return step - std::chrono::duration<double, std::milli>(Wall::now() - frameStart).count(); };
        for (double wait = left(); wait > 0; wait = left()) {
            engine.transport().waitForActivity(wait);
            engine.transport().poll(engine.now());
        }
    }
    return true;
}

} // namespace wk
