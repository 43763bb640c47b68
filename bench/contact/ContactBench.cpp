#include "bench/support/Timing.hpp"

#include "app/App.hpp"
#include "app/DisplayConfiguration.hpp"
#include "app/StartupSequence.hpp"
#include "platform/driver/Gestures.hpp"
#include "platform/driver/ScreenReader.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/engine/makeRenderer.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "platform/render/Renderer.hpp"
#include "scenes/stagehand.hpp"
#include "seedservice/catalogue/CatalogueExport.hpp"
#include "seedservice/demo/DemoCatalogue.hpp"
#include "seedservice/http/Router.hpp"
#include "seedservice/pictures/ScreenshotPainter.hpp"
#include "seedservice/store/Store.hpp"
#include "state/SceneNames.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// The suggest form's upload of four screenshots, from "Ok" on "Reminder" until the POST leaves, against a
// service router in this process. The form waits 800 ms before the captures and 500 ms before the
// read-backs; on the virtual clock those waits cost nothing. The engine draws its frames to a headless
// surface, as the desktop app does to its window, and the captures use that renderer. What is left of the
// wall time once the frames' drawing (the spinner and the alerts, drawn with or without an upload of
// pictures) and the service router's answer in this process are taken off is our own work: the upload's
// start, drawing and saving each capture, reading it back, Base64 and the body.

namespace {

constexpr int kPictures = 4;
constexpr int kRuns = 9;

using namespace wk;

struct Service {
    TemporaryFolder data;
    std::optional<seedservice::Store> store;
    std::optional<seedservice::Router> router;
};

struct Timings {
    double ownMs = -1;
    double drawingMs = 0;
    int frames = 0;
};

// Forwards to the real renderer and keeps the time its frames take to draw.
class TimedRenderer final : public Renderer {
public:
    explicit TimedRenderer(std::unique_ptr<Renderer> inner)
        : m_inner(std::move(inner))
    {}

    double drawingMs = 0;

    bool pumpEvents(InputDispatcher& input) override { return m_inner->pumpEvents(input); }
    bool waitForInput(double timeoutMs) override { return m_inner->waitForInput(timeoutMs); }
    void wake() override { m_inner->wake(); }
    void render(const Group& stage, const Group& overlay) override
    {
        auto start = std::chrono::steady_clock::now();
        m_inner->render(stage, overlay);
        drawingMs += bench::elapsedMs(start);
    }
    bool screenshot(const std::filesystem::path& png) override { return m_inner->screenshot(png); }
    bool capture(const DisplayObject& object, int width, int height, const std::filesystem::path& jpeg) override
    {
        return m_inner->capture(object, width, height, jpeg);
    }

private:
    std::unique_ptr<Renderer> m_inner;
};

bool tapText(Engine& engine, const std::string& text)
{
    auto at = findText(engine, text);
    if (!at)
        return false;
    tapAt(engine, *at);
    runFor(engine, 300);
    return true;
}

void typeAt(Engine& engine, Point field, const std::string& text)
{
    tapAt(engine, field);
    runFor(engine, 300);
    engine.input().textInput(text);
    engine.input().key(KeyEvent{Key::Return});
    runFor(engine, 300);
}

bool uploadSent(const InProcessTransport& network)
{
    for (const auto& request : network.sent()) {
        if (request.url.find("uploadSeed=") != std::string::npos)
            return true;
    }
    return false;
}

// One fresh app with the form filled in and four screenshots picked; then the upload, timed.
Timings runOnce(Service& service, const std::filesystem::path& photos, int run)
{
    double routerMs = 0;
    auto documents = TemporaryFolder::create();
    auto temporary = TemporaryFolder::create();
    if (!documents || !temporary)
        return {};
    AppFolders folders{documents.value().path(), temporary.value().path(), defaultResourceFolder()};
    EngineConfig config;
    config.clock = ClockMode::Virtual;
    config.display = displayConfigurationFor("iPhone", 2);
    config.folders = AssetFolders{folders.resources, folders.documents, folders.temporary};
    Engine engine(config);
    auto timed = std::make_unique<TimedRenderer>(makeRenderer(RenderTarget::Headless, engine));
    TimedRenderer& renderer = *timed;
    engine.setRenderer(std::move(timed));
    auto transport = std::make_unique<InProcessTransport>([&service, &routerMs](const HttpRequest& request) {
        auto start = std::chrono::steady_clock::now();
        seedservice::Request routed;
        routed.method = request.method == HttpRequest::Method::Post ? "POST" : "GET";
        std::string target = request.url.substr(request.url.find('/', request.url.find("://") + 3));
        auto question = target.find('?');
        routed.path = target.substr(0, question);
        if (question != std::string::npos)
            routed.query = target.substr(question + 1);
        routed.body = request.body;
        auto answer = service.router->handle(routed);
        routerMs += bench::elapsedMs(start);
        return HttpResponse{answer.status, std::move(answer.body), false};
    });
    InProcessTransport& network = *transport;
    engine.setTransport(std::move(transport));

    AppOptions options;
    options.settings = resolveSettings(buildSettings(), {});
    options.folders = folders;
    options.photos = photos;
    App app(engine, options);
    app.launch();
    auto startup = runStartup(app.context());
    auto settled = [&](wk::SceneName scene) {
        return engine.runUntil(
            [&] { return app.stagehand().getCurrScene() == scene && !app.stagehand().isChangingScene(); }, 15000);
    };
    if (!settled(kFeaturedScene))
        return {};
    tapAt(engine, {295, 42});
    if (!settled(kContactScene))
        return {};
    typeAt(engine, {197, 230}, "Bench");
    // A seed of its own each run: an earlier run's upload makes its seed "Exists".
    typeAt(engine, {197, 264}, "Bench seed " + std::to_string(run));
    if (!tapText(engine, "PC 1.9"))
        return {};
    // The picker's thumbnails lie in a row of four at y 105; the slot boxes stack at x 283.
    for (int slot = 0; slot < kPictures; ++slot) {
        tapAt(engine, {283, 87 + static_cast<float>(slot) * 29.67f});
        tapAt(engine, {127, 131});
        runFor(engine, 400);
        tapAt(engine, {41.5f + static_cast<float>(slot) * 79, 105});
        runFor(engine, 800);
    }

    tapAt(engine, {287, 451});
    runFor(engine, 100);
    auto ok = findText(engine, "Ok");
    if (!findText(engine, "Reminder") || !ok)
        return {};
    engine.input().pointerDown(*ok);
    routerMs = 0;
    renderer.drawingMs = 0;
    Timings timings;
    auto start = std::chrono::steady_clock::now();
    while (!uploadSent(network) && timings.frames < 600) {
        if (timings.frames == 1)
            engine.input().pointerUp(*ok);
        engine.advance(Engine::kFrameMs);
        ++timings.frames;
    }
    double wallMs = bench::elapsedMs(start);
    if (!uploadSent(network))
        return {};
    timings.drawingMs = renderer.drawingMs;
    timings.ownMs = wallMs - renderer.drawingMs - routerMs;
    return timings;
}

} // namespace

int main()
{
    auto data = TemporaryFolder::create();
    auto photoFolder = TemporaryFolder::create();
    if (!data || !photoFolder)
        return 1;
    Service service{std::move(data).value(), std::nullopt, std::nullopt};
    auto store = seedservice::Store::open(service.data.path() / "store.sqlite");
    if (!store)
        return 1;
    service.store.emplace(std::move(store).value());
    seedservice::DemoOptions demo;
    demo.seedsPerPlatform = 20;
    demo.paintScreenshots = false;
    if (!seedservice::generateDemo(*service.store, service.data.path(), demo) ||
        !seedservice::exportCatalogue(*service.store, service.data.path()))
        return 1;
    service.router.emplace(*service.store, service.data.path());
    // Photos of the size a phone camera roll holds would be larger; these are full-size screenshots.
    for (int n = 1; n <= kPictures; ++n) {
        auto painted = seedservice::paintWorldMap("bench" + std::to_string(n), n);
        if (!seedservice::writeJpeg(painted, photoFolder.value().path() / ("photo" + std::to_string(n) + ".jpg")))
            return 1;
    }

    std::vector<double> own;
    Timings last;
    for (int run = 0; run < kRuns; ++run) {
        last = runOnce(service, photoFolder.value().path(), run);
        if (last.ownMs < 0) {
            std::printf("run %d: the upload did not go out\n", run + 1);
            return 1;
        }
        own.push_back(last.ownMs);
    }
    double median = bench::percentile(own, 0.5);
    std::printf(
        "\"Ok\" to the POST leaving, %d screenshots at 2x, %d runs: %d frames, %.1f ms of drawing in the last\n",
        kPictures, kRuns, last.frames, last.drawingMs);
    std::printf("our own work besides the drawing: p50 %.1f ms, max %.1f ms; %.1f ms per screenshot (target under "
                "30 ms)\n",
                median, own.back(), median / kPictures);
    return 0;
}
