#include "bench/support/DemoService.hpp"
#include "bench/support/LiveApp.hpp"
#include "bench/support/Timing.hpp"

#include "app/App.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/net/Transport.hpp"
#include "scenes/stagehand.hpp"
#include "state/SceneNames.hpp"

#include <sys/resource.h>

#include <cstdio>
#include <ctime>

// The app in a window at 2x on the featured list against a real service on loopback: the processor time
// it takes while the user looks at the list without touching it, and the frames one scene change draws.
// Run it under a display (xvfb-run ./idle_bench on a machine without one).

namespace {

constexpr double kIdleMs = 10'000;
constexpr int kSeedsPerPlatform = 1000;

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Each sleep the event thread ends is one voluntary switch back to it: its wake-ups.
long threadSleeps()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace

int main()
{
    wk::bench::DemoService service(kSeedsPerPlatform);
    if (service.url().empty()) {
        std::printf("the seed service did not start\n");
        return 1;
    }
    auto documents = wk::TemporaryFolder::create();
    auto temporary = wk::TemporaryFolder::create();
    if (!documents || !temporary)
        return 1;
    wk::AppFolders folders{documents.value().path(), temporary.value().path(), wk::defaultResourceFolder()};

    wk::bench::LiveApp live(service.url(), folders, wk::RenderTarget::Window);
    if (!live.app) {
        std::printf("no window could be opened; run under xvfb-run\n");
        return 1;
    }
    wk::Engine& engine = live.engine;
    wk::App& app = *live.app;
    auto& stagehand = app.stagehand();
    // Settled: the list is on show and the refresh of its database has finished.
    bool settled = engine.runUntil(
        [&] {
            return stagehand.getCurrScene() == wk::kFeaturedScene && !stagehand.isChangingScene() &&
                engine.transport().pendingCount() == 0;
        },
        20'000);
    if (!settled) {
        std::printf("the featured list did not settle\n");
        return 1;
    }
    engine.runUntil([] { return false; }, 1000);

    // One run: idle for kIdleMs, then one scene change as a sort tab starts it, whose every frame must
    // still be drawn.
    auto framesBefore = engine.framesDrawn();
    double cpuBefore = processCpuSeconds();
    double threadBefore = threadCpuSeconds();
    long sleepsBefore = threadSleeps();
    auto start = std::chrono::steady_clock::now();
    double idleSeconds = 0, idleCpu = 0, idleThread = 0, changeMs = 0;
    long idleSleeps = 0;
    std::uint64_t idleFrames = 0, changeFrames = 0;
    bool changing = false;
    engine.timers().after(engine.scope(), kIdleMs, [&] {
        idleSeconds = wk::bench::elapsedMs(start) / 1000;
        idleCpu = processCpuSeconds() - cpuBefore;
        idleThread = threadCpuSeconds() - threadBefore;
        idleSleeps = threadSleeps() - sleepsBefore;
        idleFrames = engine.framesDrawn() - framesBefore;

        auto changeStart = std::chrono::steady_clock::now();
        auto framesAtChange = engine.framesDrawn();
        changing = stagehand.changeScene(wk::kFeaturedScene, wk::SceneEffect::MoveFromLeft);
        engine.timers().every(engine.scope(), 1, wk::Timers::kEndless, [&, changeStart, framesAtChange] {
            if (stagehand.isChangingScene())
                return;
            changeMs = wk::bench::elapsedMs(changeStart);
            changeFrames = engine.framesDrawn() - framesAtChange;
            engine.quit();
        });
    });
    engine.run();
    if (!changing) {
        std::printf("the scene change did not start\n");
        return 1;
    }

    std::printf("idle on the featured list in a 2x window for %.1f s: %.2f %% of a core for the process "
                "(%.2f %% on the event thread), %llu frames drawn (target under 2 %%); the event thread woke %.1f "
                "times a second\n",
                idleSeconds, 100 * idleCpu / idleSeconds, 100 * idleThread / idleSeconds,
                static_cast<unsigned long long>(idleFrames), static_cast<double>(idleSleeps) / idleSeconds);
    double effectMs = stagehand.fxTime();
    std::printf("one scene change (moveFromLeft, a %.0f ms effect after a %.0f ms safe delay): %llu frames drawn "
                "in %.0f ms; the effect alone spans %.1f frames at 60 a second\n",
                effectMs, stagehand.safeDelay(), static_cast<unsigned long long>(changeFrames), changeMs,
                effectMs / wk::Engine::kFrameMs);
    return 0;
}
