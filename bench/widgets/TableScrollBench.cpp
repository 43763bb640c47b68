// Scrolls a 10,000-row table headless at 2x and prints frame times, row objects alive and memory.
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/engine/makeRenderer.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "platform/widgets/TableView.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Returns the resident memory of this process, as Linux reports it in /proc/self/status. The text
// after "VmRSS:" starts with blanks and ends in a unit; stol skips the blanks and stops at the
// unit, so only the number is kept.
long rssKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    // Where /proc does not exist the stream never opens, the first getline fails and this line is
    // reached, so -1 means "not known" rather than a size.
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace wk;
    int frames = argc > 1 ? std::stoi(argv[1]) : 1200;
    EngineConfig config;
    config.display.windowScale = 2;
    config.folders.resources = WORLDKEYS_RESOURCE_DIR;
    Engine engine(config);
    auto renderer = makeRenderer(RenderTarget::Headless, engine);
    if (!renderer) {
        std::printf("no headless renderer\n");
        return 1;
    }
    engine.setRenderer(std::move(renderer));
    // Taken once the engine and renderer exist, so their cost is in both readings and the growth
    // printed at the end leaves it out.
    long rssBefore = rssKilobytes();

    auto& table = engine.stage().add<TableView>(
        engine,
        TableOptions{.frame = {0, 64, 320, 367}, .pinFirstRow = PinFirstRow::Yes, .background = Color::rgb(0x0E131A)},
        TableSource{.rowCount = [] { return std::size_t{10000}; },
                    .rowHeight = [](std::size_t i) { return i == 0 ? 30.0f : 40.0f; },
                    .renderRow =
                        [&engine](std::size_t index, Group& row) {
                            row.add<Rect>(320, 40, Color::rgb(0x1B2430));
                            row.add<Text>(engine.fonts(), "Seed " + std::to_string(index),
                                          TextStyle{{kSystemFontBold, 14}, Color::rgb(0xEEF2F6)})
                                .setPosition(24, 3);
                            row.add<Text>(engine.fonts(), "A header of the seed " + std::to_string(index * 7),
                                          TextStyle{{kSystemFontBold, 9}, Color::rgb(0x8B97A6)})
                                .setPosition(92, 24);
                            row.add<Rect>(320, 1, Color::rgb(0xFFFFFF, 28)).y = 39;
                        }});

    std::vector<double> times;
    std::size_t mostRows = 0;
    auto& input = engine.input();
    // Each cycle presses at y 400, moves to 340, 280, 220 and 160, and releases at 100. Phases 6
    // to 29 send no input, so those frames measure what the table does after the release.
    for (int f = 0; f < frames; ++f) {
        // A fling every 30 frames: a quick upward drag over five frames.
        int phase = f % 30;
        if (phase == 0)
            input.pointerDown({160, 400});
        else if (phase < 5)
            input.pointerMove({160, 400 - 60.0f * static_cast<float>(phase)});
        else if (phase == 5)
            input.pointerUp({160, 100});
        // The clock starts after the input calls, so a sample covers engine.advance alone.
        auto start = std::chrono::steady_clock::now();
        engine.advance(Engine::kFrameMs);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        mostRows = std::max(mostRows, table.renderedRowCount());
    }
    // Sorting turns a position in the list into a percentile and puts the slowest frame last,
    // where times.back() reads it.
    std::sort(times.begin(), times.end());
    // Picks a measured sample without interpolating: for 1200 frames, q = 0.99 gives 0.99 * 1199 =
    // 1187.01, cut to index 1187.
    auto at = [&](double q) { return times[static_cast<std::size_t>(q * static_cast<double>(times.size() - 1))]; };
    std::printf("frames %d, scrolled to %.0f of %.0f points\n", frames, table.getContentOffset(),
                table.contentHeight());
    std::printf("frame time ms: p50 %.2f  p90 %.2f  p99 %.2f  max %.2f\n", at(0.5), at(0.9), at(0.99), times.back());
    std::printf("row objects alive: at most %zu, now %zu\n", mostRows, table.renderedRowCount());
    std::printf("RSS: %ld kB before the table, %ld kB after scrolling\n", rssBefore, rssKilobytes());
    return 0;
}
