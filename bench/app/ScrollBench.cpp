#include "bench/support/DemoService.hpp"
#include "bench/support/LiveApp.hpp"
#include "bench/support/Timing.hpp"

#include "app/App.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "platform/net/Transport.hpp"
#include "platform/render/SdlRenderer.hpp"
#include "scenes/stagehand.hpp"
#include "state/SceneNames.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// A finger scrolling the featured list in a 2x window, against a real service on loopback: the time of each
// frame that draws, from the finger's move to the presented picture. The floor is SDL alone in a second
// window of the same size: a full-screen picture and 40 rectangles each frame, presented. The two take turns
// in short rounds, so a machine whose load changes during the run weighs on both alike.
// Run it under a display (xvfb-run ./scroll_bench on a machine without one).

namespace {

constexpr int kSeedsPerPlatform = 1000;
// Enough frames that a p99 rests on a couple of dozen of them, not on the few slowest a busy machine gave.
constexpr int kRounds = 40;
constexpr int kFramesPerRound = 60;
constexpr int kRectangles = 40;
// The finger goes up and down between these points, a few points a frame, as a slow scroll does.
constexpr float kFingerLow = 400;
constexpr float kFingerHigh = 120;
constexpr float kStep = 7;

struct Figures {
    double p50 = 0;
    double p99 = 0;
    std::size_t frames = 0;
};

// The mean of what was counted.
double meanOf(const std::vector<double>& values)
{
    double sum = 0;
    for (double value : values)
        sum += value;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

Figures figuresOf(std::vector<double> ms)
{
    Figures figures;
    figures.frames = ms.size();
    figures.p50 = wk::bench::percentile(ms, 0.5);
    figures.p99 = wk::bench::percentile(ms, 0.99);
    return figures;
}

// The app's window: the first one this process opened.
SDL_Window* theOpenWindow()
{
    for (Uint32 id = 1; id < 100; ++id)
        if (SDL_Window* window = SDL_GetWindowFromID(id))
            return window;
    return nullptr;
}

// SDL drawing directly what a list frame is made of, as fast as SDL allows.
class DirectSdlFloor {
public:
    DirectSdlFloor(int width, int height, const std::filesystem::path& picture)
        : m_width(width)
        , m_height(height)
    {
        m_window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, 0);
        m_renderer = m_window ? SDL_CreateRenderer(m_window, -1, 0) : nullptr;
        if (SDL_Surface* loaded = m_renderer ? IMG_Load(picture.c_str()) : nullptr) {
            m_texture = SDL_CreateTextureFromSurface(m_renderer, loaded);
            SDL_FreeSurface(loaded);
        }
        if (m_renderer)
            SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    }
    ~DirectSdlFloor()
    {
        if (m_texture)
            SDL_DestroyTexture(m_texture);
        if (m_renderer)
            SDL_DestroyRenderer(m_renderer);
        if (m_window)
            SDL_DestroyWindow(m_window);
    }
    DirectSdlFloor(const DirectSdlFloor&) = delete;
    DirectSdlFloor& operator=(const DirectSdlFloor&) = delete;

    bool isReady() const { return m_texture != nullptr; }

    void drawFrame(int frame)
    {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
        for (int i = 0; i < kRectangles; ++i) {
            SDL_Rect rect{(i % 4) * m_width / 4, (i * 23 + frame * 7) % m_height, m_width / 4 - 4, 44};
            SDL_SetRenderDrawColor(m_renderer, static_cast<Uint8>(i * 6), 80, 160, 200);
            SDL_RenderFillRect(m_renderer, &rect);
        }
        SDL_RenderPresent(m_renderer);
    }

private:
    int m_width;
    int m_height;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
};

// The GL implementation behind an "opengl" renderer (under Xvfb: Mesa's llvmpipe, drawing on the processor).
std::string glRendererName(SDL_Renderer* renderer)
{
    SDL_RendererInfo info{};
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || std::string_view(info.name) != "opengl")
        return "";
    constexpr unsigned kGlRenderer = 0x1F01;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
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

    Figures ours;
    Figures floorFigures;
    int width = 0, height = 0;
    std::string driver;
    double callsPerFrame = 0;
    {
        wk::bench::LiveApp live(service.url(), folders, wk::RenderTarget::Window);
        if (!live.app) {
            std::printf("no window could be opened; run under xvfb-run\n");
            return 1;
        }
        wk::Engine& engine = live.engine;
        auto& stagehand = live.app->stagehand();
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
        SDL_Window* window = theOpenWindow();
        SDL_RendererInfo info{};
        if (window && SDL_GetRendererInfo(SDL_GetRenderer(window), &info) == 0) {
            driver = info.name;
            if (std::string gl = glRendererName(SDL_GetRenderer(window)); !gl.empty())
                driver += ", " + gl;
        }
        if (window)
            SDL_GetWindowSize(window, &width, &height);

        DirectSdlFloor floor(width, height, wk::defaultResourceFolder() / "backgrounds/appBackground@2x.png");
        if (!floor.isReady()) {
            std::printf("the direct SDL floor could not draw\n");
            return 1;
        }
        std::vector<double> ms;
        std::vector<double> floorMs;
        std::vector<double> calls;
        auto* renderer = dynamic_cast<wk::SdlRenderer*>(engine.renderer());
        float finger = kFingerLow;
        float direction = -1;
        engine.input().pointerDown({160, finger});
        for (int round = 0; round < kRounds; ++round) {
            for (int frame = 0; frame < kFramesPerRound; ++frame) {
                finger += direction * kStep;
                if (finger <= kFingerHigh || finger >= kFingerLow)
                    direction = -direction;
                auto start = std::chrono::steady_clock::now();
                auto drawn = engine.framesDrawn();
                engine.input().pointerMove({160, finger});
                engine.frame();
                if (engine.framesDrawn() > drawn) {
                    ms.push_back(wk::bench::elapsedMs(start));
                    if (renderer)
                        calls.push_back(static_cast<double>(renderer->lastFrameDrawCalls()));
                }
            }
            for (int frame = 0; frame < kFramesPerRound; ++frame) {
                auto start = std::chrono::steady_clock::now();
                floor.drawFrame(round * kFramesPerRound + frame);
                floorMs.push_back(wk::bench::elapsedMs(start));
            }
        }
        engine.input().pointerUp({160, finger});
        ours = figuresOf(std::move(ms));
        callsPerFrame = meanOf(calls);
        floorFigures = figuresOf(std::move(floorMs));
    }
    std::printf("scrolling the featured list in a %d x %d window (%s renderer), %zu frames drawn: p50 %.2f ms, "
                "p99 %.2f ms\n",
                width, height, driver.c_str(), ours.frames, ours.p50, ours.p99);
    std::printf("SDL drawing calls per frame: %.1f\n", callsPerFrame);
    std::printf("direct SDL floor (a full-screen picture and %d rectangles, presented), %zu frames: p50 %.2f ms, "
                "p99 %.2f ms\n",
                kRectangles, floorFigures.frames, floorFigures.p50, floorFigures.p99);
    std::printf("ratio to the floor: p50 %.2fx, p99 %.2fx (target p99 at most 1.3x)\n", ours.p50 / floorFigures.p50,
                ours.p99 / floorFigures.p99);
    return 0;
}
