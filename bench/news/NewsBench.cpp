// Enters the news page headless at 2x with an answer of 10,000 items and prints the time from the frame
// the answer arrives in to that frame drawn, the worst frame while the remaining cards are laid out, and
// how long until every card is measured.
#include "app/App.hpp"
#include "bench/support/Timing.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/engine/makeRenderer.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "scenes/SceneRegistry.hpp"
#include "service/ScriptAnswers.hpp"
#include "state/SceneNames.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace wk;

constexpr int kItems = 10000;
constexpr int kRuns = 11;
constexpr double kAnswerDelayMs = 100;

// News of the length the service publishes: a headline and one to four sentences from a small vocabulary.
std::string newsAnswer()
{
    const char* words[] = {"seeds",  "caves",  "village", "island", "update", "world", "players", "new",
                           "temple", "ravine", "snowy",   "peaks",  "fresh",  "every", "week",    "shared"};
    std::mt19937 random(7);
    std::string body = "[";
    for (int id = 1; id <= kItems; ++id) {
        std::string text;
        auto count = 8 + random() % 40;
        for (unsigned long w = 0; w < count; ++w)
            text += std::string(w ? " " : "") + words[random() % 16];
        body += (id == 1 ? "" : ",") + std::string(R"({"id":)") + std::to_string(id) + R"(,"header":"News item )" +
            std::to_string(id) + R"(","news":")" + text + R"(.","date":"14 Mar 2014"})";
    }
    return body + "]";
}

} // namespace

int main()
{
    fs::path folder = fs::temp_directory_path() / ("wk-news-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder / "documents");
    const std::string answer = newsAnswer();

    EngineConfig config{ClockMode::Virtual, DisplayConfig{},
                        AssetFolders{WORLDKEYS_RESOURCE_DIR, folder / "documents", folder}};
    config.display.windowScale = 2;
    Engine engine(config);
    engine.setRenderer(makeRenderer(RenderTarget::Headless, engine));
    auto network = std::make_unique<InProcessTransport>(
        [&answer](const HttpRequest&) {
            return HttpResponse{200, answer, false};
        },
        kAnswerDelayMs);
    InProcessTransport& transport = *network;
    engine.setTransport(std::move(network));

    AppOptions options;
    options.settings.serviceBaseUrl = "http://127.0.0.1:1/";
    options.folders = AppFolders{folder / "documents", folder, WORLDKEYS_RESOURCE_DIR};
    App app(engine, options);
    app.launch();

    std::vector<double> firstFrames;
    std::vector<double> laterFrames;
    std::vector<double> untilAllMeasured;
    for (int run = 0; run <= kRuns; ++run) {
        std::unique_ptr<SceneModule> module = (*app.scenes().find(kNewsScene))();
        auto& screen = engine.stage().insert(module->newScreen({}));
        // Up to the frame before the answer is due; the loading look is drawn meanwhile.
        while (transport.pendingCount() > 0) {
            double next = Engine::kFrameMs;
            auto start = std::chrono::steady_clock::now();
            engine.advance(next);
            if (transport.pendingCount() == 0 && run > 0)
                firstFrames.push_back(bench::elapsedMs(start));
        }
        // The rest of the cards are measured a batch a frame; the news page then has no timer left.
        auto measuring = std::chrono::steady_clock::now();
        while (engine.timers().pendingCount() > 0) {
            auto start = std::chrono::steady_clock::now();
            engine.advance(Engine::kFrameMs);
            if (run > 0)
                laterFrames.push_back(bench::elapsedMs(start));
        }
        if (run > 0)
            untilAllMeasured.push_back(bench::elapsedMs(measuring));
        engine.stage().remove(screen);
        engine.advance(Engine::kFrameMs);
    }

    auto parsed = std::chrono::steady_clock::now();
    auto items = seedscript::parseNews(HttpResponse{200, answer, false});
    double parseMs = bench::elapsedMs(parsed);

    std::printf("news page, %d items (%.1f MB answer), 2x headless; %d runs after a warm-up\n", kItems,
                static_cast<double>(answer.size()) / 1e6, kRuns);
    std::printf("  answer to its first frame drawn: median %.2f ms, worst %.2f ms (goal: under 50 ms)\n",
                bench::percentile(firstFrames, 0.5), bench::percentile(firstFrames, 1.0));
    std::printf("    of which parsing and sorting the answer: %.2f ms (%zu items)\n", parseMs,
                items ? items->size() : 0);
    std::printf("  frames while the remaining cards are laid out: median %.2f ms, 99th %.2f ms, worst %.2f ms\n",
                bench::percentile(laterFrames, 0.5), bench::percentile(laterFrames, 0.99),
                bench::percentile(laterFrames, 1.0));
    std::printf("  every card measured after: median %.0f ms\n", bench::percentile(untilAllMeasured, 0.5));
    fs::remove_all(folder);
    return 0;
}
