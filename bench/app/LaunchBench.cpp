#include "bench/support/DemoService.hpp"
#include "bench/support/LiveApp.hpp"
#include "bench/support/Timing.hpp"

#include "app/App.hpp"
#include "platform/engine/Engine.hpp"
#include "scenes/stagehand.hpp"
#include "state/AppFolders.hpp"
#include "state/SceneNames.hpp"

#include <cstdio>
#include <string>
#include <vector>

// From launch to the first drawn frame of the featured list, against a real seed service on loopback with
// a 10,000-seed catalogue per platform: probe, database download, status, local files, counts, versions
// and the list's entry. The scene manager's safe delay before a change without effect is taken off.

namespace {

constexpr int kSeedsPerPlatform = 10000;
constexpr int kLaunches = 7;

double launchOnce(const std::string& service)
{
    auto documents = wk::TemporaryFolder::create();
    auto temporary = wk::TemporaryFolder::create();
    if (!documents || !temporary)
        return -1;
    wk::AppFolders folders{documents.value().path(), temporary.value().path(), wk::defaultResourceFolder()};

    auto start = std::chrono::steady_clock::now();
    wk::bench::LiveApp live(service, folders);
    if (!live.app)
        return -1;
    wk::Engine& engine = live.engine;
    wk::App& app = *live.app;
    bool shown = engine.runUntil(
        [&] { return app.stagehand().getCurrScene() == wk::kFeaturedScene && !app.stagehand().isChangingScene(); }, 15000);
    engine.frame();
    double ms = wk::bench::elapsedMs(start);
    return shown ? ms - app.stagehand().safeDelay() : -1;
}

} // namespace

int main()
{
    auto made = std::chrono::steady_clock::now();
    wk::bench::DemoService demo(kSeedsPerPlatform);
    const std::string& service = demo.url();
    if (service.empty())
        return 1;
    std::printf("catalogue of %d seeds per platform made in %.0f ms\n", kSeedsPerPlatform, wk::bench::elapsedMs(made));

    std::vector<double> times;
    for (int launch = 0; launch < kLaunches; ++launch) {
        double ms = launchOnce(service);
        if (ms < 0) {
            std::printf("launch %d: the featured list did not show\n", launch + 1);
            return 1;
        }
        times.push_back(ms);
    }
    double median = wk::bench::percentile(times, 0.5);
    std::printf("launch to first featured frame (less the %g ms safe delay), %d launches at 2x: p50 %.1f ms, "
                "max %.1f ms (target under 250 ms)\n",
                wk::Stagehand::kDefaultSafeDelay, kLaunches, median, times.back());
    return 0;
}
