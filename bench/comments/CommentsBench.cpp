// Frame times of the seed page's comments at 2x headless while they scroll, with one "Load more comments"
// on the way, and the time to build the section from an answer of 10,000 comments.

#include "bench/support/Timing.hpp"
#include "platform/driver/ScreenReader.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/engine/makeRenderer.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "platform/net/Transport.hpp"
#include "platform/widgets/ScrollView.hpp"
#include "screens/seed/CommentsSection.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace wk;

// An odd count, so there is one middle run.
constexpr int kRuns = 21;
const char* kWords[] = {"seed",   "spawn", "village", "caves",  "awesome", "diamonds",   "north",    "ravine",
                        "temple", "build", "castle",  "island", "thanks",  "incredible", "mountain", "coordinates"};

// Comments of mixed lengths, from a few words up to 1,000 characters.
HttpResponse answerOf(int count, std::uint32_t seed)
{
    // The fixed seed makes the same answer on every run, so timings of different builds compare
    // the same text.
    std::mt19937 random(seed);
    nlohmann::json list = nlohmann::json::array();
    for (int n = 0; n < count; ++n) {
        // Comments 0, 5, 10 and so on get 1,000 characters, the rest 20 to 319.
        std::size_t length = n % 5 == 0 ? 1000 : 20 + random() % 300;
        std::string message;
        while (message.size() < length)
            message += std::string(kWords[random() % std::size(kWords)]) + " ";
        // Whole words overshoot the wanted length, so the cut makes it exact, even in the middle
        // of a word.
        message.resize(length);
        list.push_back({{"nickname", "Player" + std::to_string(random() % 1000)}, {"message", message}});
    }
    return {200, list.dump(), false};
}

// Holds references only: the stage owns the scroll view and, through it, the section, so a Page
// must not be used after its scroll view is removed.
struct Page {
    Engine& engine;
    ScrollView& scroll;
    CommentsSection& section;
};

// The viewport is 372 points high, from y 64 to 436. The drags in dragUp and the end-of-page test
// in scrollingFrames rely on these numbers.
Page buildPage(Engine& engine)
{
    auto& scroll = engine.stage().add<ScrollView>(engine, Box{0, 64, 320, 372}, Color::rgb(0x0E131A, 200));
    auto& section = scroll.content().add<CommentsSection>(engine, 320.0f, ReplyButton::Shown);
    return {engine, scroll, section};
}

// One frame, timed with everything the engine does in it, drawing included.
double timedFrame(Engine& engine)
{
    // The engine moves on by a fixed step of virtual time, while the steady clock measures the
    // real time this step takes.
    auto start = std::chrono::steady_clock::now();
    engine.advance(Engine::kFrameMs);
    return bench::elapsedMs(start);
}

// Drags the page up by `distance` points over `frames` frames, then lets it coast for as many.
void dragUp(Engine& engine, float distance, int frames, std::vector<double>& times)
{
    // Adds 2 * frames + 1 times: one for the press, then the moves, then the coasting. With 250
    // points over 12 frames the finger goes from y 380 to 130 in steps of about 20.8, staying
    // inside the viewport, and 25 times are added.
    InputDispatcher& input = engine.input();
    Point at{160, 380};
    input.pointerDown(at);
    times.push_back(timedFrame(engine));
    for (int f = 1; f <= frames; ++f) {
        input.pointerMove({at.x, at.y - distance * static_cast<float>(f) / static_cast<float>(frames)});
        times.push_back(timedFrame(engine));
    }
    input.pointerUp({at.x, at.y - distance});
    for (int f = 0; f < frames; ++f)
        times.push_back(timedFrame(engine));
}

// Shows 100 comments, then drags until the end of the page is reached and more comments have been
// loaded. The 30 frames before the first drag are left out of the times, so the first layout and
// drawing don't count as scrolling.
void scrollingFrames(Engine& engine)
{
    Page page = buildPage(engine);
    page.section.show(answerOf(100, 7));
    for (int warm = 0; warm < 30; ++warm)
        engine.advance(Engine::kFrameMs);

    std::vector<double> times;
    bool loadedMore = false;
    // The end counts as reached within one point of the largest offset, which absorbs rounding.
    // The limit of 120 drags ends the loop even if the row is never found.
    for (int drag = 0;
         drag < 120 && (page.scroll.contentOffset() < page.scroll.contentHeight() - 372 - 1 || !loadedMore); ++drag) {
        dragUp(engine, 250, 12, times);
        if (!loadedMore) {
            // The row is looked for after each drag until a tap on it has worked. The press and
            // the release are a frame apart, and the 20 frames after them are timed too, so the
            // cost of adding comments shows in the percentiles.
            if (auto row = findText(engine, CommentsSection::kLoadMore)) {
                engine.input().pointerDown(*row);
                times.push_back(timedFrame(engine));
                engine.input().pointerUp(*row);
                for (int f = 0; f < 20; ++f)
                    times.push_back(timedFrame(engine));
                // Only a count of exactly 90, twice the first 45, ends the search; otherwise the
                // next drag tries again.
                loadedMore = page.section.shownCount() == 90;
            }
        }
    }
    std::vector<double> sorted = times;
    std::printf("scrolling 45 comments, one Load more (%d shown), %zu frames at 2x headless:\n",
                page.section.shownCount(), times.size());
    std::printf("  frame median %.2f ms, p99 %.2f ms, max %.2f ms (goal: p99 under 8 ms)\n",
                bench::percentile(sorted, 0.5), bench::percentile(sorted, 0.99), bench::percentile(sorted, 1.0));
}

// The answer is made once, outside the timed work. Each run builds a new page and removes it
// again, so pages don't pile up on the stage; the removal is part of the measured time.
void buildingTenThousand(Engine& engine)
{
    HttpResponse answer = answerOf(10'000, 11);
    double ms = bench::medianMs(
        [&] {
            Page page = buildPage(engine);
            page.section.show(answer);
            engine.stage().remove(page.scroll);
        },
        kRuns);
    std::printf("building the section from 10,000 comments (%.1f MB answer): median %.2f ms (goal: under 50 ms)\n",
                static_cast<double>(answer.body.size()) / 1e6, ms);
}

} // namespace

int main()
{
    auto folder = std::filesystem::temp_directory_path() / "worldkeys-comments-bench";
    std::filesystem::create_directories(folder);
    Engine engine(
        EngineConfig{ClockMode::Virtual, DisplayConfig{}, AssetFolders{WORLDKEYS_RESOURCE_DIR, folder, folder}});
    engine.setRenderer(makeRenderer(RenderTarget::Headless, engine));
    scrollingFrames(engine);
    // Takes the scrolled page off the stage, so that the second measurement starts with an empty
    // one.
    engine.stage().clear();
    buildingTenThousand(engine);
    std::filesystem::remove_all(folder);
    return 0;
}
