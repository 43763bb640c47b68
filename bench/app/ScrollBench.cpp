#include "bench/support/DemoService.hpp"
#include "bench/support/LiveApp.hpp"
#include "bench/support/Timing.hpp"

#include "app/App.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "platform/net/Transport.hpp"
#include "scenes/stagehand.hpp"
#include "state/SceneNames.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <vector>

// A finger scrolling the featured list in a 2x window, against a real service on loopback: the time of each
// frame that draws, from the finger's move to the presented picture. The floor is SDL alone in a window of
// the same size: a full-screen picture and 40 rectangles each frame, presented.
// Run it under a display (xvfb-run ./scroll_bench on a machine without one).

namespace {

constexpr int kSeedsPerPlatform = 1000;
constexpr int kFrames = 600;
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

Figures figuresOf(std::vector<double> ms)
{
    Figures figures;
    figures.frames = ms.size();
    figures.p50 = wk::bench::percentile(ms, 0.5);
    figures.p99 = wk::bench::percentile(ms, 0.99);
    return figures;
}

// The app's window: the only one this process has open.
SDL_Window* theOpenWindow()
{
    for (Uint32 id = 1; id < 100; ++id)
        if (SDL_Window* window = SDL_GetWindowFromID(id))
            return window;
    return nullptr;
}

Figures directSdlFloor(int width, int height, const std::filesystem::path& picture)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return {};
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Surface* loaded = IMG_Load(picture.c_str());
    SDL_Texture* texture = renderer && loaded ? SDL_CreateTextureFromSurface(renderer, loaded) : nullptr;
    std::vector<double> ms;
    if (texture) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        for (int frame = 0; frame < kFrames; ++frame) {
            auto start = std::chrono::steady_clock::now();
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
            }
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            for (int i = 0; i < kRectangles; ++i) {
                SDL_Rect rect{(i % 4) * width / 4, (i * 23 + frame * 7) % height, width / 4 - 4, 44};
                SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(i * 6), 80, 160, 200);
                SDL_RenderFillRect(renderer, &rect);
            }
            SDL_RenderPresent(renderer);
            ms.push_back(wk::bench::elapsedMs(start));
        }
    }
    if (texture)
        SDL_DestroyTexture(texture);
    if (loaded)
        SDL_FreeSurface(loaded);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return figuresOf(std::move(ms));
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
    int width = 0, height = 0;
    const char* driver = "";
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
        if (window && SDL_GetRendererInfo(SDL_GetRenderer(window), &info) == 0)
            driver = info.name;
        if (window)
            SDL_GetWindowSize(window, &width, &height);

        std::vector<double> ms;
        float finger = kFingerLow;
        float direction = -1;
        engine.input().pointerDown({160, finger});
        for (int frame = 0; frame < kFrames; ++frame) {
            finger += direction * kStep;
            if (finger <= kFingerHigh || finger >= kFingerLow)
                direction = -direction;
            auto start = std::chrono::steady_clock::now();
            auto drawn = engine.framesDrawn();
            engine.input().pointerMove({160, finger});
            engine.frame();
            if (engine.framesDrawn() > drawn)
                ms.push_back(wk::bench::elapsedMs(start));
        }
        engine.input().pointerUp({160, finger});
        ours = figuresOf(std::move(ms));
    }
    Figures floor = directSdlFloor(width, height, wk::defaultResourceFolder() / "backgrounds/appBackground@2x.png");
    if (floor.frames == 0) {
        std::printf("the direct SDL floor could not draw\n");
        return 1;
    }
    std::printf("scrolling the featured list in a %d x %d window (%s renderer), %zu frames drawn: p50 %.2f ms, "
                "p99 %.2f ms\n",
                width, height, driver, ours.frames, ours.p50, ours.p99);
    std::printf("direct SDL floor (a full-screen picture and %d rectangles, presented), %zu frames: p50 %.2f ms, "
                "p99 %.2f ms\n",
                kRectangles, floor.frames, floor.p50, floor.p99);
    std::printf("ratio to the floor: p50 %.2fx, p99 %.2fx (target p99 at most 1.3x)\n", ours.p50 / floor.p50,
                ours.p99 / floor.p99);
    return 0;
}
