/*
 * Benchmarks the seed page of the headless app over a generated catalogue in a temporary folder
 * named after the process. main fills that folder first, then builds Bench, whose constructor
 * launches the app on it and goes to the featured scene. The parts share that one Bench and
 * engine, and parts (a) and (b) go back to the list after each run so that the next tap finds it.
 * Engine time is virtual and moves by the amount asked for, while the reported durations are wall
 * time from steady_clock.
 */
#include "bench/support/SeedTables.hpp"
#include "bench/support/Timing.hpp"

#include "app/App.hpp"
#include "app/DisplayConfiguration.hpp"
#include "data/LocalFiles.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/engine/makeRenderer.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "scenes/stagehand.hpp"
#include "seedservice/pictures/ScreenshotPainter.hpp"
#include "state/SceneNames.hpp"

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

// (a) From the tap on a list row to the first frame of the seed page's body, every screenshot on disk (four
// 640 x 424 JPEGs a seed). (b) Frame times at scale 2, headless, while the scene change into the page runs
// and the gallery slides. (c) Resident memory after stepping with the next arrow through 20 and 200 pages.

namespace {

namespace fs = std::filesystem;
using namespace wk;

// Part (c) opens one page and steps 200 further, so it needs at least 201 seeds; 220 leaves 19 to
// spare.
constexpr int kSeeds = 220;
// Used both for the pictures column and for the number of files written, which must agree for the
// page to find each picture it counts.
constexpr int kPictures = 4;
constexpr int kOpenings = 15;
// Tap positions tied to the layout of the list and the page. If a control moves, these must
// follow, since part (a) waits without a limit for the page that the first tap opens.
constexpr Point kFirstRow{160, 140};
constexpr Point kBack{30, 42};
constexpr Point kNext{292, 458};

// Writes the rows in one transaction, which spares a commit per row. The version 1.8 matches the
// latest version that Bench puts into the app's state.
void fillCatalogue(const fs::path& documents)
{
    SQLite::Database db((documents / "db.sqlite").string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    bench::createSeedTables(db, {"iOS", "Xbox"});
    SQLite::Transaction fill(db);
    SQLite::Statement insert(db, "INSERT INTO PC VALUES (?, ?, ?, 'someone', ?, ?, ?, 12, 40, '1.8', 'Caves', 3)");
    for (int id = 1; id <= kSeeds; ++id) {
        insert.bind(1, id);
        insert.bind(2, "seed" + std::to_string(id));
        insert.bind(3, "A world numbered " + std::to_string(id));
        insert.bind(4, "Spawn on a beach. Head north to X: 120, Z: -40 for a village and a ravine beyond it.");
        // A file name prefix: seed 7 gets "shot7-", and placeScreenshots writes its second picture
        // as "PC-shot7-2.jpg". The two functions must keep to the same pattern.
        insert.bind(5, "shot" + std::to_string(id) + "-");
        insert.bind(6, kPictures);
        insert.exec();
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        insert.reset();
    }
    // Without the commit the transaction's destructor would roll all the rows back.
    fill.commit();
}

// Four real screenshots, stored under every seed's names: each page decodes its own files.
void placeScreenshots(const fs::path& documents)
{
    // The pictures are painted and encoded once, then written 220 times over, so 880 files cost
    // four encodings.
    std::vector<std::string> jpegs;
    for (int n = 1; n <= kPictures; ++n)
        jpegs.push_back(seedservice::encodeJpeg(seedservice::paintWorldMap("bench", n)).value());
    for (int id = 1; id <= kSeeds; ++id) {
        for (int n = 1; n <= kPictures; ++n)
            std::ofstream(documents / ("PC-shot" + std::to_string(id) + "-" + std::to_string(n) + ".jpg"),
                          std::ios::binary)
                << jpegs[static_cast<std::size_t>(n - 1)];
    }
}

// Takes the second field of Linux's statm, the resident pages, and scales it by the page size:
// with 4096-byte pages, 25,000 pages give 100,000 KiB. If the file can't be read the result is 0.
long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Searches the tree depth first and stops at the first match. The whole string must be equal, and
// the text must also report isShown(), so one that is merely present in the tree doesn't count.
bool showsText(const Group& group, const std::string& words)
{
    for (const auto& child : group.children()) {
        if (auto* text = dynamic_cast<const Text*>(child.get()); text && text->text() == words && text->isShown())
            return true;
        if (auto* inner = dynamic_cast<const Group*>(child.get()); inner && showsText(*inner, words))
            return true;
    }
    return false;
}

// Holds the launched app and drives it by taps and virtual time; the measuring itself is left to
// main and timeFrames.
class Bench {
public:
    // Expects the documents folder to be filled already. The renderer and transport are set before
    // launch, and the constructor returns once the featured scene has settled.
    explicit Bench(const fs::path& folder)
        : m_documents(folder / "documents")
    {
        EngineConfig config;
        config.clock = ClockMode::Virtual;
        config.display = displayConfigurationFor("iPhone", 2);
        config.folders = AssetFolders{WORLDKEYS_RESOURCE_DIR, m_documents, folder};
        m_engine = std::make_unique<Engine>(config);
        m_engine->setRenderer(makeRenderer(RenderTarget::Headless, *m_engine));
        // The page's own requests (its own vote) are answered; nothing else is on this network.
        m_engine->setTransport(std::make_unique<InProcessTransport>([](const HttpRequest& request) {
            bool ownVote = request.url.find("checkVotes=") != std::string::npos;
            return ownVote ? HttpResponse{200, "No vote", false} : HttpResponse{404, {}, false};
        }));
        AppOptions options;
        // Requests go to the function above, so nothing has to listen at this address.
        options.settings.serviceBaseUrl = "http://127.0.0.1:1/";
        options.folders = AppFolders{m_documents, folder, WORLDKEYS_RESOURCE_DIR};
        m_app = std::make_unique<App>(*m_engine, options);
        m_app->launch();
        // This bench doesn't run the start-up sequence, so the version and row count are set by
        // hand to fit what fillCatalogue wrote, before the scene change.
        AppState& state = m_app->state();
        state.versions["PC"].latest = {"1.8"};
        state.numrows["PC"] = kSeeds;
        state.stat = false;
        m_app->stagehand().changeScene(kFeaturedScene);
        settle();
    }

    Engine& engine() { return *m_engine; }
    Stagehand& stagehand() { return m_app->stagehand(); }
    void settle()
    {
        // One frame goes first because runUntil stops as soon as its condition holds: a change
        // asked for but not yet begun would otherwise pass for a finished one. The wait is limited
        // to 5000 ms of engine time.
        m_engine->advance(Engine::kFrameMs);
        m_engine->runUntil([this] { return !stagehand().isChangingScene(); }, 5000);
        m_engine->advance(100);
    }
    // Holds the pointer down for the given number of frames and runs none after the release, so
    // the caller must advance the engine to see what the tap did.
    void press(Point at, double frames = 1)
    {
        m_engine->input().pointerDown(at);
        m_engine->advance(Engine::kFrameMs * frames);
        m_engine->input().pointerUp(at);
    }
    // Takes the label "Seed:" anywhere on the stage as the sign of the body. Part (a) needs it
    // gone again after going back, or its next run would stop at once.
    bool bodyShown() { return showsText(m_engine->stage(), "Seed:"); }

private:
    fs::path m_documents;
    // The app is built on a reference to the engine, so it is declared after it and destroyed
    // before it.
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<App> m_app;
};

// Every frame's wall time while `frames` frames run.
void timeFrames(Engine& engine, int frames, std::vector<double>& out)
{
    for (int i = 0; i < frames; ++i) {
        auto start = std::chrono::steady_clock::now();
        engine.advance(Engine::kFrameMs);
        // Appends without clearing, so part (b) gathers its runs in one vector, in order.
        out.push_back(bench::elapsedMs(start));
    }
}

} // namespace

// Runs every measurement, or only those named on the command line ("a", "b", "c").
int main(int argc, char** argv)
{
    // With no arguments each part is wanted; with "a c" part (b) is skipped. Names must match
    // exactly.
    auto wanted = [&](const char* part) {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]) == part)
                return true;
        return false;
    };
    fs::path folder = fs::temp_directory_path() / ("wk-seed-bench-" + std::to_string(::getpid()));
    fs::path documents = folder / "documents";
    fs::create_directories(documents);
    fillCatalogue(documents);
    placeScreenshots(documents);
    createLocalFiles(documents);
    std::ofstream(documents / kHasRatedFile) << "true";

    Bench bench(folder);
    Engine& engine = bench.engine();

    // (a) The row's tap builds the page, whose body comes at once from disk; then the first frame is drawn.
    std::vector<double> openings;
    for (int run = 0; wanted("a") && run < kOpenings; ++run) {
        auto start = std::chrono::steady_clock::now();
        bench.press(kFirstRow);
        while (!bench.bodyShown())
            engine.advance(Engine::kFrameMs);
        // The loop above looks at the display tree, not at drawn pixels, so one more frame is
        // needed to draw the body it found.
        engine.advance(Engine::kFrameMs);
        openings.push_back(bench::elapsedMs(start));
        // Finishing the scene change and going back happen after the sample is taken and don't
        // count.
        bench.settle();
        bench.press(kBack);
        bench.settle();
    }
    // percentile sorts its argument in place, so it gets a copy and the samples keep their run
    // order.
    std::vector<double> sorted = openings;
    if (wanted("a"))
        std::printf("(a) tap to first frame of the body, %d pictures on disk: median %.1f ms, worst %.1f ms (%d runs; "
                    "the scene change lasts 320 ms)\n",
                    kPictures, bench::percentile(sorted, 0.5), bench::percentile(sorted, 1.0), kOpenings);

    // (b) The change into the page, then slides to the last picture and back.
    std::vector<double> frames;
    for (int run = 0; wanted("b") && run < kOpenings; ++run) {
        bench.press(kFirstRow);
        timeFrames(engine, 24, frames);
        // Three drags left go from the first of four pictures to the last, three right come back.
        // Each drag moves 20 units a frame: 140, 120 and so on to 40 for the first.
        for (float dx : {-120.0f, -120.0f, -120.0f, 120.0f, 120.0f, 120.0f}) {
            auto& input = engine.input();
            input.pointerDown({160, 150});
            for (int step = 1; step <= 6; ++step) {
                input.pointerMove({160 + dx * static_cast<float>(step) / 6, 150});
                timeFrames(engine, 1, frames);
            }
            input.pointerUp({160 + dx, 150});
            // The frames after the release are timed too, as the gallery goes on moving to its
            // resting place.
            timeFrames(engine, 26, frames);
        }
        bench.press(kBack);
        bench.settle();
    }
    // A run has 24 + 6 * (6 + 26) = 216 frames, so index 500 is frame 68 of the third run, in its
    // second slide. Without part (b) the vector is empty and the division is never reached.
    if (std::getenv("WK_BENCH_TRACE"))
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i] > 7)
                std::printf("    frame %zu (%zu of its run): %.2f ms\n", i, i % (frames.size() / kOpenings), frames[i]);
    std::vector<double> times = frames;
    if (wanted("b"))
        std::printf("(b) frames at 2x while the change runs and the gallery slides: p50 %.2f ms, p99 %.2f ms, "
                    "max %.2f ms (%zu frames)\n",
                    bench::percentile(times, 0.5), bench::percentile(times, 0.99), bench::percentile(times, 1.0),
                    frames.size());

    // (c) Stepping with the next arrow: nothing of a page may stay once it has been left.
    if (!wanted("c")) {
        fs::remove_all(folder);
        return 0;
    }
    bench.press(kFirstRow);
    bench.settle();
    long after20 = 0;
    for (int page = 1; page <= 200; ++page) {
        bench.press(kNext);
        bench.settle();
        // The first 20 pages are left out of the growth figure: 100,000 KiB here and 103,000 KiB
        // at the end print as +3.0 %.
        if (page == 20)
            after20 = residentKiB();
        if (std::getenv("WK_BENCH_TRACE") && page % 20 == 0)
            std::printf("    page %d: %ld KiB\n", page, residentKiB());
    }
    long after200 = residentKiB();
    std::printf("(c) resident memory after 20 pages %ld KiB, after 200 pages %ld KiB: %+.1f %%\n", after20, after200,
                100.0 * static_cast<double>(after200 - after20) / static_cast<double>(after20));
    fs::remove_all(folder);
    return 0;
}
