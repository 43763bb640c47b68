#include "bench/support/DemoService.hpp"
#include "bench/support/Timing.hpp"

#include "app/App.hpp"
#include "app/DisplayConfiguration.hpp"
#include "app/StartupSequence.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/engine/makeRenderer.hpp"
#include "platform/net/CurlTransport.hpp"
#include "scenes/stagehand.hpp"
#include "state/AppFolders.hpp"

#include <cstdio>
#include <string>
#include <vector>

// From launch to the first drawn frame of the featured list, against a real seed service on loopback with
// a 10,000-seed catalogue per platform: probe, database download, status, local files, counts, versions
// and the list's entry. The scene manager's safe delay before a change without effect is taken off.

namespace {

constexpr int kSeedsPerPlatform = 10000;
constexpr int kLaunches = 7;

double launchOnce(const std::string& service, int scale)
{
    auto documents = wk::TemporaryFolder::create();
    auto temporary = wk::TemporaryFolder::create();
    if (!documents || !temporary)
        return -1;
    wk::AppFolders folders{documents.value().path(), temporary.value().path(), wk::defaultResourceFolder()};

    auto start = std::chrono::steady_clock::now();
    wk::EngineConfig config;
    config.clock = wk::ClockMode::Real;
    config.display = wk::displayConfigurationFor("iPhone", scale);
    config.folders = wk::AssetFolders{folders.resources, folders.documents, folders.temporary};
    wk::Engine engine(config);
    engine.setRenderer(wk::makeRenderer(wk::RenderTarget::Headless, engine));
    engine.setTransport(std::make_unique<wk::CurlTransport>());

    wk::AppOptions options;
    options.settings = wk::resolveSettings(wk::buildSettings(), {service, {}, {}});
    options.folders = folders;
    wk::App app(engine, options);
    app.launch();
    auto startup = wk::runStartup(app.context());
    bool shown = engine.runUntil(
        [&] { return app.stagehand().getCurrScene() == "featured" && !app.stagehand().isChangingScene(); }, 15000);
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
        double ms = launchOnce(service, 2);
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
